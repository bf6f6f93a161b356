#pragma once

#include "app/EntryPoints.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

// Opening an entry of the list in an editor, as plain functions: which open
// editor already shows it, how its texts are converted and placed in the
// entry template's text, and its og:image. The reply is checked here, before
// any editor exists: an error, a reply that is no entry or a failed
// conversion gives a message and no editor (an editor with an empty body
// would write that body back at its next deploy).
namespace EntryOpening {

// An open editor shows the entry when blog and entry id are the same and its
// settings name the same endpoint (ignoring case). An editor without
// settings shows no entry of the list.
bool SameEntry(const EditorEntryLink& editor, int blogID, int entryID, const QString& endPoint);

// The template's first line L, the text R after it, and the heading marks H:
// as many "#" as L holds anywhere ("##" when it holds none).
struct TemplateLine {
    QString L;
    QString R;
    QString H;
};
TemplateLine SplitTemplate(const QString& templateText);

// The body text area's text: the template's first line becomes the heading
// marks, a blank and the title; the body takes the place of what followed it
// (after the title line when nothing followed). The title is selected.
struct PlacedText {
    QString Text;
    int TitleStart = 0;
    int TitleLength = 0;
};
PlacedText PlaceEntry(const QString& templateText, const QString& title, const QString& body);

// How body and extended text are turned into what the editor shows.
struct Conversion {
    bool Breaks = false;         // through the line-break filter first
    bool HTMLToMarkdown = false; // then from HTML to Markdown, with the list marks tidied
};
// From the entry's "convertBreaks" (ignoring case): absent or "markdown" as
// stored; "__default__" the line-break filter, then HTML to Markdown when the
// setting asks; any other value HTML to Markdown when the setting asks.
Conversion ConversionFor(const QJsonObject& entry, bool htmlToMarkdownSetting);

// The two converters the conversion runs.
struct Converters {
    std::function<ConversionResult(const QString& text)> ConvertBreaks;
    std::function<ConversionResult(const QString& text)> HTMLToMarkdown;
};
// One text converted; a failure carries the converter's message.
ConversionResult Convert(const QString& text, const Conversion& conversion,
                         const Converters& converters);

// The og:image of the entry: the last custom field whose basename is the
// blog's og:image field (ignoring case). None when the blog has no such
// field, the entry no custom fields or none matches.
struct OgImage {
    QString ID;
    QString URL;
};
std::optional<OgImage> ReadOgImage(const QJsonObject& entry, const QString& ogImageCF);

// What the editor gets, or the message that stops the opening.
struct Prepared {
    bool OK = false;
    QString Error; // the detail of the error box
    ServerEntryFill Fill;
};
struct Inputs {
    QString TemplateText; // the template's text as a new editor holds it
    bool HTMLToMarkdownSetting = false;
    QString OgImageCF;
    Converters Convert;
};
Prepared PrepareEntry(const QJsonObject& reply, const Inputs& inputs);

} // namespace EntryOpening
