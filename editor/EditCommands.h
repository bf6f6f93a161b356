#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The editor's Markdown editing commands as plain functions of a text area's
// state: the whole text, the selection start (characters from 0) and the
// selection length. Each command returns the edit it makes, which the editor
// window applies through the text area's selection, so the text area's change
// handling runs exactly as for typing. Nothing here needs a window.
//
// Line breaks: the commands read every CR as an LF when they look for lines
// (one character for one, so positions stay valid) and insert only LF.
// GetFirstChr and InsertAtLine count LF alone.
namespace EditCommands {

struct TextState {
    QString Text;
    int SelStart = 0;
    int SelLength = 0;

    QString SelText() const { return Text.mid(SelStart, SelLength); }
    bool operator==(const TextState&) const = default;
};

// One edit: Length characters at Start are replaced by Insert, then the
// selection becomes SelStart/SelLength. An edit with Changes false does
// nothing at all (no undo snapshot, no change). Snapshot says whether the
// editor records an undo snapshot before applying it.
struct TextEdit {
    bool Changes = false;
    bool Snapshot = true;
    int Start = 0;
    int Length = 0;
    QString Insert;
    int SelStart = 0;
    int SelLength = 0;
};

// The state after an edit (the state itself when the edit changes nothing).
TextState Apply(const TextState& state, const TextEdit& edit);
// Length characters at start replaced by insert, the caret after the insert.
TextEdit Replacement(int start, int length, const QString& insert);
// The one replacement that turns from into to: the span between their common
// start and their common end.
TextEdit ChangeBetween(const QString& from, const QString& to);

using TextConversion = std::function<QString(const QString&)>;

// ---- Line markers ----

// Marker at the start of the caret's line (a selection is collapsed first and
// stays in the text); a level below 1 gives the blank alone.
TextEdit InsertHeading(const TextState& s, int level);
// The marker at the line start, or in front of every line of a selection of
// several lines (empty lines and the line after a final break included).
TextEdit InsertList(const TextState& s, const QString& marker);
TextEdit InsertCode(const TextState& s);
// As InsertList with "> "; a quote of several lines that starts inside a line
// gets an LF in front, so it begins on a line of its own.
TextEdit InsertBlockQuote(const TextState& s);

// ---- Around the selection ----

// Escapes (or unescapes) the selection with the given conversion and selects
// the result; without a selection nothing changes.
TextEdit TextEscape(const TextState& s, const TextConversion& convert);
// Wraps the selection in prefix and suffix (an empty suffix repeats the
// prefix) and selects the whole wrapped text. Without a selection an empty
// pair is inserted with the caret between the two; a selection that holds a
// CR gets the empty pair at its start and stays unwrapped.
TextEdit MarkdownSelection(const TextState& s, const QString& prefix,
                           const QString& suffix = QString());
// Two blanks and an LF at the selection start; the selection stays in the text.
TextEdit HardBreak(const TextState& s);
// Shift+Return: continues the line's list, quote or code marker on a new line
// (in place of the selection), otherwise a hard break before the selection.
TextEdit ShiftReturn(const TextState& s);
// The conversions of the Convert menu: the selection is replaced by its
// converted text, the caret after it.
TextEdit ConvertSelection(const TextState& s, const TextConversion& convert);
// Replaces the selection (or inserts at the caret).
TextEdit ReplaceSelection(const TextState& s, const QString& text);

// ---- Text queries ----

// The first count characters from the caret's LF line start (may run on into
// the next line; shorter at the end of the text).
QString GetFirstChr(const TextState& s, int count);
// 1-based position of the last occurrence before the caret; 0 for none.
int getLastPos(const TextState& s, const QString& sought);
// 1-based index of the first occurrence in the text that begins at the
// character just before the caret (the whole text with the caret at 0).
int getNextPos(const TextState& s, const QString& sought);
// Inserts the text at the caret's LF line start (no undo snapshot).
TextEdit InsertAtLine(const TextState& s, const QString& text);

// ---- Link and image markup under a double-click ----

enum class MarkupKind { Image, Link };
struct MarkupFound {
    MarkupKind Kind = MarkupKind::Link;
    int SelStart = 0; // the whole markup, to be selected
    int SelLength = 0;
    QString Label; // alt text or link text
    QString URL;
};
// Image markup "![alt](url)" or link markup "[text](url)" around the caret, as
// the double-click finds it; none when no ")" follows the caret.
std::optional<MarkupFound> LookupMarkup(const TextState& s);

// The second press of a double-click: within 400 ms of the last mouse-down.
inline bool IsDoubleClick(double nowMs, double lastClickMs) {
    return nowMs - lastClickMs < 400.0;
}

// ---- Find and replace ----

// The next occurrence, ignoring case, that begins at or after the end of the
// selection; never wraps. None for an empty find text.
std::optional<int> FindForward(const TextState& s, const QString& find);
// Replace and Find: the replacement of the selection (none without one) and,
// in the text after it, the next occurrence selected when there is one.
struct ReplaceAndFindResult {
    TextEdit Replacement; // Changes false: no selection, nothing done
    bool Found = false;   // false: the beep sounds, the replacement stays
};
ReplaceAndFindResult ReplaceAndFind(const TextState& s, const QString& find,
                                    const QString& replace);
// Every occurrence (ignoring case, left to right, no overlaps) replaced; none
// when the find text is empty or the result is exactly the old text.
std::optional<QString> ReplaceAll(const QString& text, const QString& find, const QString& replace);

// ---- Conversions ----

QString URLEncode(const QString& text);
QString Lowercase(const QString& text);
QString Uppercase(const QString& text);
// Every word begins with a capital and its other letters are lowered. A word
// is a run of letters, digits and marks; an apostrophe between two letters
// belongs to the word ("don't" gives "Don't").
QString Titlecase(const QString& text);

// ---- Colour ----

// One upper-case hexadecimal digit for 0 to 15; "" for 16 and above.
QString Int2Hex(int n);
// "#RRGGBB" with upper-case digits.
QString ColorToHex(const QColor& color);

// ---- Paste as Table ----

struct PastedTable {
    QList<QStringList> Rows;
    int RowCount = 0;
    int ColumnCount = 0;
};
// Rows split at LF when the text holds one, otherwise at CR (a CR LF pair is
// one line end, so no cell keeps a CR); cells split at TAB. One line end at
// the very end closes the last row and adds none. None for an empty text.
std::optional<PastedTable> ParseTable(const QString& clipboardText);
// The extra width of the table sheet for c columns: 50 points per column
// beyond 10.
inline int TableSheetExtraWidth(int columns) {
    return columns > 10 ? (columns - 10) * 50 : 0;
}

// ---- The preview follows the caret ----

enum class PreviewScroll { None, Top, Bottom };
// Within the last 30 characters the preview goes to its end, within the first
// 30 to its top (the end wins in a short text).
PreviewScroll CaretFollow(int selStart, int textLength);

} // namespace EditCommands
