#pragma once

#include <QList>
#include <QString>

// The rules of the link-and-image dialog that need no window: when OK and the
// title button are enabled, and the markup that OK puts into the entry.
namespace LinkMarkup {

// The address field still holds nothing of its own: empty, or "http://" in
// any letter case.
bool IsUnsetURL(const QString& url);
// OK: a label and an address, neither unset. Nothing is trimmed, so a label
// of one blank counts.
bool OKEnabled(const QString& label, const QString& url);
// The title button: an address that is not unset; the label plays no part.
bool TitleButtonEnabled(const QString& url);

struct Input {
    bool Image = false;         // an image (else a link)
    bool AsHTML = false;        // "Insert as HTML" ticked (links only)
    bool MarkdownFormat = true; // the text-format setting is "Markdown"
    QString Target;             // "", "_blank" or "_self" (ticked links only)
    QString Label;
    QString URL;
    // For each character of Label, whether it came from a web page's title
    // (FromPage below): outside text, encoded so that it can put no markup
    // into the entry; what the user typed around it stays as typed. Shorter
    // than Label: the rest is the user's.
    QList<bool> FromPage;
    // The address is the one found in the text under a double-click, left
    // as it was: it goes back unchanged.
    bool URLAsFound = false;
    // The address is the one the server gave for an upload, unchanged since:
    // outside text, encoded as an attribute's value in HTML.
    bool URLFromServer = false;
};

// Which characters of a label came from a page after an edit turned
// `before` (with `fromPage`, one flag per character) into `after`: those
// kept from before keep their flag, those the edit brought are the user's.
// A single edit (typing, deleting, pasting over a selection) is the part
// between the longest common start and end; within it, the characters of the
// before-text that still stand in order (a longest common subsequence) are
// kept, so that wrapping a title in markup by setting the whole text keeps
// the title the page's (unless both middles are long: then it is the
// user's).
QList<bool> FromPage(const QString& before, const QList<bool>& fromPage, const QString& after);

// The markup of OK:
//   link, ticked           <a href="U" target="T">L</a> (no target for the empty item)
//   link, Markdown         [L](U)
//   link, other format     <a href="U">L</a>
//   image, Markdown        ![L](U)
//   image, other format    <img alt="L" src="U" />
// What the user typed goes in as typed. The address field may end in a link
// title, as Markdown writes it after the address ("http://x.org/a "Old"",
// also in single quotes or parentheses): the title is kept apart, written
// after the address in Markdown and as a title attribute in HTML. In Markdown
// the address is made a link target by OutsideText::MarkdownURL (blanks,
// parentheses, angle brackets, quotes), unless it is the address found in the
// text; the title is never encoded. The characters of the label that came
// from a page are outside text, wherever they stand: OutsideText encodes
// them as Markdown text, as the text of the HTML element (safe for the
// Markdown that reads the entry whatever its format), or, for an image in
// HTML, as the alt attribute's value. An address from the server is taken
// as OutsideText::Address takes it, and goes into an HTML attribute through
// OutsideText as well.
QString Build(const Input& input);

// The address field split into the address and the title after it (the
// title with its quotes or parentheses; empty when the field ends in none).
struct AddressAndTitle {
    QString Address;
    QString Title;
};
AddressAndTitle SplitTitle(const QString& field);

} // namespace LinkMarkup
