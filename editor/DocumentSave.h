#pragma once

#include <QString>

#include <functional>

class QWidget;

// Saving an entry to a local document, as a plain function over injected
// steps: which file is written, in which format, when the save dialog shows
// and what name it offers. The editor supplies the prompts and the writing
// (EditEntrySave.cpp).
//
// The setting's format (".json" in any case: the entry document, anything
// else the Markdown document, the body text alone) is the default: the name
// the dialog offers carries its extension, and a name chosen without either
// extension gets it. A name chosen with the other format's extension is
// written in that format: what the user chose is what is saved. A Save onto a
// document of the other format goes through the dialog, so a Markdown save
// never replaces an entry document without the user choosing that file.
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

// What the user answered to the format hint.
enum class HintAnswer {
    GoOn,         // OK: the save goes on
    Cancel,       // Cancel or Escape: nothing is saved
    ShowSettings, // the editor settings are shown instead
};

struct Steps {
    // The hint before a save in the Markdown setting that only the entry
    // document keeps the metadata, the status and the date.
    std::function<HintAnswer()> Hint;
    // Shows the settings window's Entry panel.
    std::function<void()> ShowSettings;
    std::function<bool(const QString& path)> Exists;
    // The save dialog offering `suggested` (a name, or a path in its folder);
    // "" when it was cancelled.
    std::function<QString(const QString& suggested)> ChooseFile;
    // Writes the document to `path` in `format`: "" when it was written, else
    // the reason.
    std::function<QString(const QString& path, Format format)> Write;
};

struct Outcome {
    bool Written = false;
    QString File;                   // the file written, or whose write failed
    Format Kind = Format::Markdown; // the format it was written in
    // The editor's document no longer exists: the editor forgets it, also
    // when the save then writes nothing.
    bool ForgetDocument = false;
    QString Error; // why a write failed ("" otherwise)
};

Outcome Run(const Request& request, const Steps& steps);

// The editor's save dialog, offering the setting's format first; tests
// replace it.
std::function<QString(QWidget* parent, const QString& suggested, Format format)>& SaveDialog();

} // namespace DocumentSave
