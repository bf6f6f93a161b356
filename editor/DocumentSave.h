#pragma once

#include <QString>

#include <functional>

class QWidget;

// Saving an entry to a local document, as a plain function over injected
// steps: which file is written, when the save dialog shows and what name it
// offers. The editor supplies the prompts and the writing (EditEntrySave.cpp).
//
// The format is the setting's, never the chosen file's: ".json" (any case)
// writes the entry document, anything else the Markdown document (the body
// text alone). The file written always carries its format's extension, so a
// Markdown save never replaces an entry document: a Save onto a document of
// the other format goes through the dialog, with the name in this format. A
// name typed with the other format's extension is not refused without a word:
// the user is told that the setting decides and which file is written.
namespace DocumentSave {

enum class Format { Markdown, EntryDocument };

// The format the setting SaveFileExtension names.
Format FormatOf(const QString& setting);
// ".md" or ".json".
QString ExtensionOf(Format format);

// True when the path ends in the format's extension (any case).
bool HasExtension(const QString& path, Format format);
// The path as the format writes it: with its extension kept, the other
// format's extension replaced, any other name with the extension added.
QString WithExtension(const QString& path, Format format);

// The name the dialog offers for a new document: the entry's title (a "/"
// in it becomes "-": it would name a folder), or `untitled` when the title is
// empty, followed by the format's extension.
QString DefaultName(const QString& title, const QString& untitled, Format format);

struct Request {
    bool SaveAs = false; // always ask for the file
    Format Kind = Format::Markdown;
    QString SavedFile; // the editor's document, "" when it has none
    QString Title;     // the entry's title
    QString Untitled;  // the name of an entry without a title
};

struct Steps {
    // The hint before a Markdown save that only the entry document keeps the
    // metadata, the status and the date; true when the user chose to see the
    // editor settings, which ends the save.
    std::function<bool()> HintShowsSettings;
    // Shows the settings window's Entry panel.
    std::function<void()> ShowSettings;
    std::function<bool(const QString& path)> Exists;
    // The save dialog offering `suggested` (a name, or a path in its folder);
    // "" when it was cancelled.
    std::function<QString(const QString& suggested)> ChooseFile;
    // Tells that `chosen` names the other format and the document is written
    // as `written` (the setting decides the format).
    std::function<void(const QString& chosen, const QString& written)> OtherFormat;
    // Writes the document to `path`: "" when it was written, else the reason.
    std::function<QString(const QString& path)> Write;
};

struct Outcome {
    bool Written = false;
    QString File; // the file written, or whose write failed
    // The editor's document no longer exists: the editor forgets it, also
    // when the save then writes nothing.
    bool ForgetDocument = false;
    QString Error; // why a write failed ("" otherwise)
};

Outcome Run(const Request& request, const Steps& steps);

// The editor's save dialog, filtering by the format written; tests replace it.
std::function<QString(QWidget* parent, const QString& suggested, Format format)>& SaveDialog();

} // namespace DocumentSave
