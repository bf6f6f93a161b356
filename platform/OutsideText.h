#pragma once

#include <QString>

// Text that comes from outside the writer's own typing (a page's title, a
// file's name, an asset's label, what a server replies) put into an entry's
// markup as text. Whatever it holds reaches the reader as those characters:
// it can start no element, attribute, emphasis, code span, link or block.
// Every markup builder takes outside text through here, never by an escape
// of its own.
//
// Both converters the entries meet (the blog server's Markdown.pl and
// Discount in the preview) pass character references such as "&amp;",
// "&lt;" and "&#93;" through and take a backslash before any of
// \ ` * _ { } [ ] ( ) # + - . ! as the character itself. Neither takes "\<"
// as an escape, so "<" and ">" always go as references, and where an escape
// is read too late (brackets, the backslash, the backtick) so do those.
namespace OutsideText {

// The text of an HTML element: "&", "<", ">" and "`" as character references
// (Markdown.pl reads code spans before escapes, inside elements too), and so
// are "\\", "*", "_", "[", "]", "~" and "^": an entry's body is read as
// Markdown whatever its markup's form (by the server, or by the converter
// before an HTML deploy), and Markdown reads the text of an element for
// emphasis, links, escapes, strikethrough and superscript. A reference is the
// character itself to Markdown and to HTML alike, so the text is the same
// where no Markdown reads it.
// CR and LF become blanks: outside text is one line, and a line break in
// Markdown could end the paragraph or start a block. A NUL becomes U+FFFD, as
// an HTML parser reads it.
QString HTMLText(const QString& text);

// The value of a double-quoted HTML attribute: as HTMLText, and '"', "[",
// "]", "(" and ")" as references too. Markdown reads code spans before it
// reads tags, so a backtick could cut a tag apart, and Markdown.pl reads
// links and images inside a tag's attributes, so "[x](x onerror=y)" would
// put an attribute into the element.
QString HTMLAttribute(const QString& text);
// What HTMLAttribute wrote, read back: its references as their characters;
// every other text as it stands.
QString FromHTMLAttribute(const QString& value);

// Text in a Markdown document (link text, alternative text, the text of an
// element that Markdown reads): as HTMLText, a backslash before each of
// * _ { } ( ) # + - . ! so that "E2EB_photo_full" stays one word, and
// "\", "[", "]", "~" and "^" as the references "&#92;", "&#91;", "&#93;",
// "&#126;" and "&#94;" (a "]:" in a link's text is read as a link definition
// before any escape is, Discount takes "\\" before a link text's "]" for an
// escaped bracket, and with its extensions "~~" and "^" for strikethrough and
// superscript, which no backslash escapes).
QString MarkdownText(const QString& text);

// An address that came from outside (an upload's, an asset's or an entry's
// address from the server) as the address of a link or image: itself when
// it starts with "http://" or "https://" (any letter case) or is relative (the
// server's own form: not empty, and no ":" or "&" before the first "/", "?"
// or "#", so no scheme even once a browser has read its references);
// otherwise "#". Any other scheme could run a script ("javascript:") or, in
// the converter, make another element of the link ("abbr:", "class:", "id:",
// "raw:"). It then goes through MarkdownURL or HTMLAttribute like any address.
QString Address(const QString& url);

// An address as the target of a Markdown link or image: blanks, quotes,
// "(", ")", "[", "]", "<", ">", "`", "\\" and control characters
// percent-encoded, which would end the target, start a title or a code span,
// make the line a link definition ("]:") or bring an attribute into the
// element.
QString MarkdownURL(const QString& url);

} // namespace OutsideText
