#pragma once

#include <QString>
#include <QStringList>

// The text operations behind an entry's Markdown: cutting the entry template,
// splitting title and body, Markdown escaping, HTML encoding and the pattern
// replace-all. Pure functions of their arguments; no window and no settings.
namespace MarkdownText {

// Every line break as one LF: CR LF and a lone CR both become LF.
QString NormalizeLineBreaks(const QString& text);

// The entry template cut at its markers "{{EditorArea}}" and "{{/EditorArea}}"
// (matched exactly, letter case included): [head, inner text, tail].
//   head  the text before the first opening marker (all of it when there is none);
//   inner the Markdown between the first and the second opening marker (or the
//         end), up to its first closing marker, less its first line feed
//         wherever that stands;
//   tail  the text between the first and the second closing marker of that part
//         (or its end); empty when there is no closing marker.
// Line breaks are normalized first.
QStringList GetTemplate(const QString& entryTemplate);

// [title, body] of an entry's Markdown. The title is the first line with at
// most 104 leading "#" removed, then trimmed (a line that begins with a blank
// keeps its "#"). The body, when asked for, is the text from the first line
// break on with at most 104 leading line feeds removed (the first line's own
// one included); it is not trimmed. A text without a line break is all title.
// Line breaks are normalized first.
QStringList GetTitleBody(const QString& text, bool withBody);

// Where a new editor selects its title in the template's inner text: after at
// most two "#" and one blank, to the end of the first line. Start and length
// count characters from 0 and always stay within the text; without a line
// break the selection runs to the text's end.
struct Selection {
    int Start = 0;
    int Length = 0;
};
Selection TitleSelection(const QString& inner);

// A backslash before every Markdown punctuation character (\ ` * _ { } [ ] ( )
// # + - . !), the backslash first so the added ones are not doubled.
QString EscapeMarkdown(const QString& text);
// The escapes taken away again, in the same order; unescaping an escaped text
// gives the text back. A backslash before any other character stays.
QString UnEscapeMarkdown(const QString& text);

// "&", "<", ">" and the double quote as character references (the ampersand
// first, so an existing reference is encoded once more); apostrophes stay.
QString EncodeHTML(const QString& text);

// Every match of a Perl-style pattern replaced ("^" and "$" refer to the whole
// text, quantifiers greedy unless followed by "?"). While matching, every line
// break is one CR, so "\s" and "\r" meet it; the result has LF line breaks.
// A pattern that does not compile leaves the text as it was, line ends included.
QString RegExMBS_ReplaceAll(const QString& text, const QString& pattern,
                            const QString& replacement);

} // namespace MarkdownText
