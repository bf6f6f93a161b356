/*
 * Computes the editor's Markdown commands as values: a command reads a TextState and returns a
 * TextEdit that says what to replace and what to select afterwards, and the state passed in is not
 * modified. Most commands build their edit with Replacement and then adjust the selection or the
 * snapshot flag. Positions count QChars from 0 in the text before the edit for Start and Length,
 * but in the text after it for SelStart and SelLength. The position queries getLastPos and
 * getNextPos instead answer from 1, with 0 for "none", and LookupMarkup converts between the two.
 */
#include "editor/EditCommands.h"

#include <QUrl>

#include <algorithm>

namespace EditCommands {

namespace {

const QChar kLF(10);
const QChar kCR(13);

bool IsBreak(QChar c) {
    return c == kLF || c == kCR;
}

// The start of the line that holds pos, CR and LF both ending a line.
int LineStart(const QString& text, int pos) {
    // The clamp lets a caret outside the text count as its nearest end, so at(pos - 1) stays in
    // range.
    pos = std::clamp(pos, 0, int(text.size()));
    while (pos > 0 && !IsBreak(text.at(pos - 1)))
        --pos;
    return pos;
}

// The same with LF alone.
int LFLineStart(const QString& text, int pos) {
    pos = std::clamp(pos, 0, int(text.size()));
    while (pos > 0 && text.at(pos - 1) != kLF)
        --pos;
    return pos;
}

// One character replaces one, so a CR LF pair becomes two LFs and the length stays that of the
// selection.
QString CRAsLF(QString text) {
    return text.replace(kCR, kLF);
}

// The replaced length is 0, so selected text is kept, and the caret ends up right after the marker
// rather than where it was.
TextEdit MarkerAtLineStart(const TextState& s, const QString& marker) {
    return Replacement(LineStart(s.Text, s.SelStart), 0, marker);
}

// The marker in front of every line of a selection of several lines, or at the
// line start of a single line.
TextEdit MarkLines(const TextState& s, const QString& marker) {
    // The break test runs on the normalized copy, so a selection whose lines end in CR counts as
    // several lines too; its CRs are then written back as LFs.
    const QString selected = CRAsLF(s.SelText());
    if (s.SelLength == 0 || !selected.contains(kLF))
        return MarkerAtLineStart(s, marker);
    // Each LF takes a marker behind it and the first line gets its own in front: "a\nb" with "- "
    // becomes "- a\n- b". A final LF is therefore followed by a marker as well.
    QString marked = selected;
    marked.replace(kLF, QString(kLF) + marker);
    return Replacement(s.SelStart, s.SelLength, marker + marked);
}

} // namespace

TextEdit Replacement(int start, int length, const QString& insert) {
    TextEdit e;
    e.Changes = true;
    e.Start = start;
    e.Length = length;
    e.Insert = insert;
    e.SelStart = start + int(insert.size());
    e.SelLength = 0;
    return e;
}

// The common start is measured first and the common end may not reach back into it, which matters
// with repeated characters. From "aa" to "aaa" the start is 2, so the end must stay 0, and the
// result inserts one "a" at 2; without the bound the replaced length would be negative.
TextEdit ChangeBetween(const QString& from, const QString& to) {
    const int common = int(std::min(from.size(), to.size()));
    int start = 0;
    while (start < common && from.at(start) == to.at(start))
        ++start;
    int end = 0;
    while (end < common - start && from.at(from.size() - 1 - end) == to.at(to.size() - 1 - end))
        ++end;
    return Replacement(start, int(from.size()) - start - end,
                       to.mid(start, to.size() - start - end));
}

TextState Apply(const TextState& state, const TextEdit& edit) {
    if (!edit.Changes)
        return state;
    TextState out;
    out.Text = state.Text;
    out.Text.replace(edit.Start, edit.Length, edit.Insert);
    out.SelStart = edit.SelStart;
    out.SelLength = edit.SelLength;
    return out;
}

// A level of 2 gives "## "; a negative level is raised to 0, as QString needs a count of at least
// 0 here.
TextEdit InsertHeading(const TextState& s, int level) {
    return MarkerAtLineStart(s, QString(std::max(level, 0), QChar('#')) + QChar(' '));
}

TextEdit InsertList(const TextState& s, const QString& marker) {
    return MarkLines(s, marker);
}

TextEdit InsertCode(const TextState& s) {
    return MarkLines(s, QStringLiteral("    "));
}

TextEdit InsertBlockQuote(const TextState& s) {
    const QString marker = QStringLiteral("> ");
    const QString selected = CRAsLF(s.SelText());
    if (s.SelLength == 0 || !selected.contains(kLF))
        return MarkerAtLineStart(s, marker);
    QString quoted = marker + QString(selected).replace(kLF, QString(kLF) + marker);
    // Text before the selection would share a line with the first "> ". With "b\nc" selected in
    // "ab\ncd", the line starts at 0 and the selection at 1, so the insert is "\n> b\n> c".
    if (LineStart(s.Text, s.SelStart) != s.SelStart)
        quoted.prepend(kLF);
    return Replacement(s.SelStart, s.SelLength, quoted);
}

TextEdit TextEscape(const TextState& s, const TextConversion& convert) {
    // A default TextEdit has Changes false, so Apply returns the state untouched.
    if (s.SelLength == 0)
        return {};
    const QString converted = convert(s.SelText());
    TextEdit e = Replacement(s.SelStart, s.SelLength, converted);
    // Replacement leaves the caret behind the insert; the selection is set to the converted text,
    // whose length can differ from the old one, so that a second command can work on it.
    e.SelStart = s.SelStart;
    e.SelLength = int(converted.size());
    return e;
}

TextEdit MarkdownSelection(const TextState& s, const QString& prefix, const QString& suffix) {
    const QString after = suffix.isEmpty() ? prefix : suffix;
    if (s.SelLength == 0) {
        // The caret goes between the two halves: with "**" at position 4, "****" is inserted and
        // the caret stands at 6.
        TextEdit e = Replacement(s.SelStart, 0, prefix + after);
        e.SelStart = s.SelStart + int(prefix.size());
        return e;
    }
    if (s.SelText().contains(kCR))
        return Replacement(s.SelStart, 0, prefix + after);
    TextEdit e = Replacement(s.SelStart, s.SelLength, prefix + s.SelText() + after);
    e.SelStart = s.SelStart;
    // Wrapping "word" in "**" selects 4 + 2 + 2 = 8 characters, markers included.
    e.SelLength = s.SelLength + int(prefix.size()) + int(after.size());
    return e;
}

TextEdit HardBreak(const TextState& s) {
    return Replacement(s.SelStart, 0, QStringLiteral("  ") + kLF);
}

TextEdit ShiftReturn(const TextState& s) {
    // The two lists pair up by index. The markers are two characters long because that is what
    // GetFirstChr returns, so a numbered line is recognised by "1." and continued with "1. "; a
    // line that starts with "12." matches none of them.
    static const QStringList kMarkers = {QStringLiteral("- "), QStringLiteral("* "),
                                         QStringLiteral("1."), QStringLiteral("+ "),
                                         QStringLiteral("> ")};
    static const QStringList kContinuations = {QStringLiteral("- "), QStringLiteral("* "),
                                               QStringLiteral("1. "), QStringLiteral("+ "),
                                               QStringLiteral("> ")};
    const QString first2 = GetFirstChr(s, 2);
    QString continuation;
    for (int i = 0; i < kMarkers.size() && continuation.isNull(); ++i) {
        if (first2 == kMarkers.at(i))
            continuation = kContinuations.at(i);
    }
    // The code marker is four characters wide, so it needs its own look at the line start, after
    // the two-character markers have failed.
    if (continuation.isNull() && GetFirstChr(s, 4) == QStringLiteral("    "))
        continuation = QStringLiteral("    ");
    if (continuation.isNull())
        return HardBreak(s);
    return Replacement(s.SelStart, s.SelLength, kLF + continuation);
}

TextEdit ConvertSelection(const TextState& s, const TextConversion& convert) {
    return Replacement(s.SelStart, s.SelLength, convert(s.SelText()));
}

TextEdit ReplaceSelection(const TextState& s, const QString& text) {
    return Replacement(s.SelStart, s.SelLength, text);
}

QString GetFirstChr(const TextState& s, int count) {
    return s.Text.mid(LFLineStart(s.Text, s.SelStart), std::max(count, 0));
}

int getLastPos(const TextState& s, const QString& sought) {
    // An empty text would be found at each position without moving the search forward, so the loop
    // below would not end.
    if (sought.isEmpty())
        return 0;
    const QString before = s.Text.left(std::max(s.SelStart, 0));
    // Occurrences counted from the left without overlapping: the last of them.
    int last = -1;
    // In "aaa" the text "aa" is found at 0, and the search resumes at 2 and finds nothing, so the
    // answer is 1. Searching from the right would have given 2.
    for (int at = before.indexOf(sought); at >= 0;
         at = before.indexOf(sought, at + int(sought.size())))
        last = at;
    return last + 1;
}

int getNextPos(const TextState& s, const QString& sought) {
    // The search begins one character before the caret, and the result counts from there: a match
    // on that very character gives 1. The cap keeps the start within the text.
    const int from = s.SelStart > 0 ? std::min(s.SelStart - 1, int(s.Text.size())) : 0;
    const int at = s.Text.indexOf(sought, from);
    return at < 0 ? 0 : at - from + 1;
}

TextEdit InsertAtLine(const TextState& s, const QString& text) {
    TextEdit e = Replacement(LFLineStart(s.Text, s.SelStart), 0, text);
    e.Snapshot = false;
    return e;
}

std::optional<MarkupFound> LookupMarkup(const TextState& s) {
    // With the caret at 2 in "[a](b)", the search starts at index 1 and finds ")" at index 5, so n
    // is 5 and end becomes 2 + 5 - 1 = 6, its position counted from 1. The formula needs a caret
    // of at least 1, and at 0 no opening marker could stand before it anyway.
    const int n = getNextPos(s, QStringLiteral(")"));
    // Without a ")" after the caret there is no markup to close.
    if (n == 0 || s.SelStart < 1)
        return std::nullopt;
    const int end = s.SelStart + n - 1; // 1-based position of that ")"
    // Takes the text from the 1-based position p up to and including the ")".
    const auto candidate = [&](int p) { return s.Text.mid(p - 1, end - p + 1); };
    const QString separator = QStringLiteral("](");
    // The label is the first part without its opening marker, the URL the
    // second without its first ")".
    const auto found = [](MarkupKind kind, int p, const QString& markup, const QStringList& parts,
                          int opening) {
        MarkupFound f;
        f.Kind = kind;
        f.SelStart = p - 1;
        f.SelLength = int(markup.size());
        f.Label = QString(parts.at(0)).remove(0, opening);
        f.URL = QString(parts.at(1)).remove(parts.at(1).indexOf(QChar(')')), 1);
        return std::optional<MarkupFound>(f);
    };

    // Images are tried before links, since the "[" of "![alt](url)" would match as a link too. A
    // "!" that is ordinary punctuation fails the "![" test and the link is tried next.
    const int bang = getLastPos(s, QStringLiteral("!"));
    if (bang != 0) {
        const QString markup = candidate(bang);
        const QStringList parts = markup.split(separator);
        if (markup.startsWith(QStringLiteral("![")) && parts.size() == 2)
            return found(MarkupKind::Image, bang, markup, parts, 2);
    }
    const int bracket = getLastPos(s, QStringLiteral("["));
    if (bracket != 0) {
        const QString markup = candidate(bracket);
        const QStringList parts = markup.split(separator);
        // A link has to stand on one line and hold exactly one "](", which gives the two parts
        // that the label and the URL are cut from.
        if (markup.startsWith(QChar('[')) && !markup.contains(kLF) && parts.size() == 2)
            return found(MarkupKind::Link, bracket, markup, parts, 1);
    }
    return std::nullopt;
}

std::optional<int> FindForward(const TextState& s, const QString& find) {
    if (find.isEmpty())
        return std::nullopt;
    const int at = s.Text.indexOf(find, s.SelStart + s.SelLength, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    return at;
}

ReplaceAndFindResult ReplaceAndFind(const TextState& s, const QString& find,
                                    const QString& replace) {
    ReplaceAndFindResult result;
    if (s.SelLength == 0)
        return result;
    result.Replacement = ReplaceSelection(s, replace);
    // The search runs on the replaced text with the caret behind the insert, so the replacement
    // itself is not found again. With the first "cat" of "cat cat" replaced by "catty", the search
    // starts at 5 and finds the next one at 6.
    const TextState replaced = Apply(s, result.Replacement);
    if (const auto at = FindForward(replaced, find)) {
        result.Found = true;
        // One edit carries both steps: the text change stays as it is and only the selection
        // afterwards moves to the match.
        result.Replacement.SelStart = *at;
        result.Replacement.SelLength = int(find.size());
    }
    return result;
}

std::optional<QString> ReplaceAll(const QString& text, const QString& find,
                                  const QString& replace) {
    if (find.isEmpty())
        return std::nullopt;
    QString out = text;
    out.replace(find, replace, Qt::CaseInsensitive);
    // Replacing a text by itself leaves nothing to apply, so the caller gets the same answer as
    // for no match.
    if (out == text)
        return std::nullopt;
    return out;
}

QString URLEncode(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString Lowercase(const QString& text) {
    return text.toLower();
}

QString Uppercase(const QString& text) {
    return text.toUpper();
}

QString Titlecase(const QString& text) {
    const auto inWord = [](QChar c) { return c.isLetterOrNumber() || c.isMark(); };
    const auto isApostrophe = [](QChar c) { return c == QChar('\'') || c == QChar(0x2019); };
    QString out;
    out.reserve(text.size());
    bool wordGoing = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inWord(c)) {
            // The first character of a word is raised and the following ones are lowered; a digit
            // can be that first character, so "3D" becomes "3d".
            out += wordGoing ? QString(c).toLower() : QString(c).toUpper();
            wordGoing = true;
        } else {
            out += c;
            // An apostrophe between two letters keeps the word going.
            wordGoing =
                wordGoing && isApostrophe(c) && i + 1 < text.size() && text.at(i + 1).isLetter();
        }
    }
    return out;
}

QString Int2Hex(int n) {
    if (n < 0 || n > 15)
        return QString();
    return QString(QChar(n < 10 ? '0' + n : 'A' + n - 10));
}

QString ColorToHex(const QColor& color) {
    QString out = QStringLiteral("#");
    // Each component lies between 0 and 255, so both digits are within 0 to 15: 171 gives 10 and
    // 11, written "AB".
    for (const int c : {color.red(), color.green(), color.blue()})
        out += Int2Hex(c / 16) + Int2Hex(c % 16);
    return out;
}

std::optional<PastedTable> ParseTable(const QString& clipboardText) {
    if (clipboardText.isEmpty())
        return std::nullopt;
    QString text = clipboardText;
    // Pairs are joined before the separator is chosen; otherwise the CR of each pair would stay at
    // the end of the row's last cell.
    text.replace(QStringLiteral("\r\n"), QString(kLF));
    const QChar separator = text.contains(kLF) ? kLF : kCR;
    // A spreadsheet ends its last row with a line end: no row follows it.
    if (text.size() > 1 && text.endsWith(separator))
        text.chop(1);
    PastedTable table;
    for (const QString& row : text.split(separator)) {
        const QStringList cells = row.split(QChar(9));
        // Rows may differ in length: "a\tb\nc" gives a row of two cells and one of one, with
        // ColumnCount 2. Code that walks the columns must check each row's own size.
        table.ColumnCount = std::max(table.ColumnCount, int(cells.size()));
        table.Rows << cells;
    }
    table.RowCount = int(table.Rows.size());
    return table;
}

PreviewScroll CaretFollow(int selStart, int textLength) {
    // The end is tested first: with 40 characters and the caret at 15, 40 - 30 = 10 is below 15,
    // so the answer is Bottom although 15 is also within the first 30.
    if (textLength - 30 < selStart)
        return PreviewScroll::Bottom;
    if (selStart < 30)
        return PreviewScroll::Top;
    return PreviewScroll::None;
}

} // namespace EditCommands
