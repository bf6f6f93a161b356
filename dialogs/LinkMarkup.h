#pragma once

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
    // The title last fetched from a web page into the label: outside text.
    // Where the label holds it, it is encoded so that it can put no markup
    // into the entry; what the user typed around it stays as typed.
    QString FetchedTitle;
    // The address is the one found in the text under a double-click, left
    // as it was: it goes back unchanged.
    bool URLAsFound = false;
};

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
// text; the title is never encoded. A fetched title is outside text, wherever
// it stands in the label: OutsideText encodes it as Markdown text, or as the
// text of the HTML element (with Markdown's escapes too when the entry's
// format is Markdown, which reads inside the element).
QString Build(const Input& input);

// The address field split into the address and the title after it (the
// title with its quotes or parentheses; empty when the field ends in none).
struct AddressAndTitle {
    QString Address;
    QString Title;
};
AddressAndTitle SplitTitle(const QString& field);

} // namespace LinkMarkup
