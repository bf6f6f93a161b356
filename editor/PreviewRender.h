#pragma once

#include "app/EntryPoints.h"

#include <QJsonValue>
#include <QString>

#include <functional>

// The live preview's page, as plain functions: the caret anchor, the page
// around the converter's HTML, the window title, and the file work of one
// render, which runs off the main thread (it touches no widget and no App
// state). EditEntry::SetPreview decides when to render and what to do with
// the result (EditEntryPreview.cpp).
namespace PreviewRender {

// The empty span that marks the caret's place in the page, and the form a
// converter gives it when it escapes the span (in a code block, say).
QString Anchor();
QString EscapedAnchor();
// The fragment that scrolls a page to the anchor.
inline QString AnchorFragment() {
    return QStringLiteral("VURNViewPoint");
}
// The element that tells the web view the page is UTF-8.
QString CharsetElement();

// The Markdown with the anchor placed six lines above the caret's line (at
// the end of that line), when the caret stands on line 8 or further down;
// when that line is empty the anchor stands between line feeds, as a block of
// its own. `text` has line feeds only; `caret` is a position in it.
struct Anchored {
    QString Text;
    bool Inserted = false;
    QString AnchorText; // the anchor as inserted, line feeds included
};
Anchored InsertAnchor(const QString& text, int caret);

// The converter's HTML with the live anchor back in place of the first
// escaped one, when the anchor as inserted is missing from it.
QString RepairAnchor(const QString& html, const QString& anchorText);

// The template's head with the charset element directly after its first
// <head> tag (any letter case), or in front of it when it has none. The head
// given is never changed, so the element appears once however often a page
// is built.
QString PageHeader(const QString& header);
// The whole page: head (with the charset element), HTML and tail, every line
// break a line feed.
QString BuildPage(const QString& header, const QString& html, const QString& footer);
// The page shown when the converter failed: its message, escaped.
QString ErrorPage(const QString& message);

// The window title for a body text: its title line, else "Untitled", and
// " - " with the blog name when there is one.
QString WindowTitle(const QString& bodyText, const QString& blogName);

// The text with the entry's excerpt, extended text, keywords and date filled
// into their placeholders; unchanged when the text is empty or there is no
// entry object.
QString BuildMTML(const QString& text, const QJsonValue& entry);

// What changed between two pages whose body is a row of whole elements
// (with white space, text or comments between them): the elements from
// `From` to `To` (indices among the body's elements) go, and `HTML` (the
// next page's source from the end of element From - 1 to the start of the
// element that follows the change) takes their place, holding `Added`
// elements. OK is false where the pages cannot be compared so (another head,
// a body whose tags do not close as they open, another kind of page): the
// whole body is compared then, in the page.
struct Patch {
    bool OK = false;
    int Count = 0; // the shown page's elements in its body
    int From = 0;
    int To = 0;
    int Added = 0;
    QString HTML;
};
Patch Difference(const QString& shown, const QString& next);

// ---- One render's file work ----

// Writes a working file of the preview whole, for its owner alone (0600);
// false, with the file's path and the reason, where it could not (a full
// disk, a folder that cannot be written).
bool WriteFile(const QString& path, const QString& text, QString* error);

using Converter = std::function<ConversionResult(const ConversionSource& source)>;

struct Job {
    QString Folder;          // the editor's temporary folder (exists)
    QString Markdown;        // the text to convert, anchor included
    QString AnchorText;      // the anchor as inserted; empty when none was
    bool SourceView = false; // only the HTML is wanted; "entry.html" is left alone
    QString Header;
    QString Footer;
    Converter Convert;
    QString Shown; // the page the viewer holds, to compare the new one with
};

struct Outcome {
    bool Converted = false; // the converter gave HTML
    bool PageWritten = false;
    QString HTML;     // the converter's HTML (anchor repaired), line feeds only
    QString Error;    // why the render failed
    QString PagePath; // "entry.html"
    QString Page;     // what was written to it
    Patch Change;     // from Shown to Page
};

// Removes and writes "entry.md", converts it, and (unless SourceView) puts
// the page in "entry.html" (or the error page when the converter failed).
// The old "entry.html" stays until the new one replaces it whole, since the
// viewer may still be loading it; where the new one cannot be written, none
// is left.
Outcome Run(const Job& job);

// The script that puts a render's page into the viewer's loaded page in
// place of its content, and shows the anchor when one was inserted (else the
// top). With `inBody` (the page's head and tail are those of the page shown)
// only the parts of the body that differ are replaced, and the scripts among
// them run; otherwise the whole document is written anew, as a load would.
// The script's value is true once it has run.
QString ReplaceScript(const QString& page, bool anchored, bool inBody);

// How many characters two texts share at their start, and then at their end
// (the end never reaching back into the start).
struct SharedEnds {
    qsizetype Start = 0;
    qsizetype End = 0;
};
SharedEnds Shared(const QString& a, const QString& b);

// Whether the two share at their start and end at least half of the longer
// one: a page that is replaced in place rather than loaded.
bool MostlyAlike(const QString& shown, const QString& next);

// The script that makes a patch in the loaded page; it leaves the page as it
// is and its value is false when the page's body does not hold the elements
// the patch counts (a script of the entry added some), true once done.
QString PatchScript(const Patch& patch, bool anchored);

// The script the viewer runs as each page is made, before the page's own.
// A long page that opens at its top shows its first screen without waiting
// for the rest to be laid out: until the first frame with the parsed page
// is drawn, the body's elements from the 150th on (well below any screen)
// count an estimated size and are not laid out (`content-visibility`); then
// they are, and the page is laid out as its template has it. The page's
// scripts see `VURNDrawing.lift()`, which lays the whole page out at once
// (before it is scrolled, since an element not laid out has only its
// estimated size). A page that opens at a fragment is laid out whole from
// the start. The page file stays as the template makes it.
QString LazyDrawingScript();

// The script the viewer runs as each page is made, which tells the viewer
// once the page's document is parsed (its pictures, frames and style sheets
// may still be loading): it prints ParsedMessage() and the page's address on
// the page's console.
QString ParsedScript();
QString ParsedMessage();

// The script that scrolls the viewer's page to its end or its top.
QString ScrollScript(bool toEnd);

// The address a render loads: the page file's URL, a query that makes the web
// view read the file again although only the fragment would change, and the
// anchor's fragment when one was inserted.
QString PageAddress(const QString& pagePath, quint64 serial, bool anchored);

} // namespace PreviewRender
