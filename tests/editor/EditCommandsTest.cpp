#include "editor/EditCommands.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace EditCommands;

namespace {

// A text area's state written as its text with the selection in braces, or a
// "|" for a plain caret: "ab{cd}ef", "ab|cd".
TextState Parse(const QString& marked) {
    TextState s;
    QString text;
    for (const QChar c : marked) {
        if (c == QChar('|')) {
            s.SelStart = int(text.size());
        } else if (c == QChar('{')) {
            s.SelStart = int(text.size());
        } else if (c == QChar('}')) {
            s.SelLength = int(text.size()) - s.SelStart;
        } else {
            text += c;
        }
    }
    s.Text = text;
    return s;
}

QString Show(const TextState& s) {
    QString out = s.Text;
    if (s.SelLength == 0)
        return out.insert(s.SelStart, QChar('|'));
    out.insert(s.SelStart + s.SelLength, QChar('}'));
    return out.insert(s.SelStart, QChar('{'));
}

// A stand-in for the Markdown escape pair: a backslash before "*" and "_".
QString FakeEscape(QString t) {
    return t.replace(QStringLiteral("*"), QStringLiteral("\\*"))
        .replace(QStringLiteral("_"), QStringLiteral("\\_"));
}
QString FakeUnescape(QString t) {
    return t.replace(QStringLiteral("\\*"), QStringLiteral("*"))
        .replace(QStringLiteral("\\_"), QStringLiteral("_"));
}

struct CommandCase {
    const char* name;
    std::function<TextEdit(const TextState&)> command;
    const char* before;
    const char* after;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandTable : public ::testing::TestWithParam<CommandCase> {};

const auto Heading = [](int level) {
    return [level](const TextState& s) { return InsertHeading(s, level); };
};
const auto List = [](const char* marker) {
    return [marker](const TextState& s) { return InsertList(s, QString::fromUtf8(marker)); };
};
const auto Wrap = [](const char* prefix, const char* suffix = "") {
    return [prefix, suffix](const TextState& s) {
        return MarkdownSelection(s, QString::fromUtf8(prefix), QString::fromUtf8(suffix));
    };
};

const CommandCase kCommandCases[] = {
    // Line markers go to the start of the caret's line; a selection is left in place.
    {"HeadingMidLine", Heading(2), "ab\ncd|ef", "ab\n## |cdef"},
    {"HeadingFirstLine", Heading(1), "ab|c", "# |abc"},
    {"HeadingInFrontOfHeading", Heading(2), "# x|", "## |# x"},
    {"HeadingWithSelectedWord", Heading(1), "a\nx {word} y", "a\n# |x word y"},
    {"HeadingAfterCR", Heading(3), "a\rb|", "a\r### |b"},
    {"HeadingLevelZero", Heading(0), "x|", " |x"},
    {"ListAtEndAfterBreak", List("* "), "ab\n|", "ab\n* |"},
    {"ListOnEmptyText", List("* "), "|", "* |"},
    {"ListOnEmptyLine", List("* "), "a\n|\nb", "a\n* |\nb"},
    // Several lines: every line gets the marker, the line after a final break too.
    {"ListTwoLinesWithBreak", List("* "), "{a\nb\n}c", "* a\n* b\n* |c"},
    {"OrderedListThreeLines", List("1. "), "{a\nb\nc}", "1. a\n1. b\n1. c|"},
    {"ListEmptyLineInside", List("- "), "{a\n\nb}", "- a\n- \n- b|"},
    {"ListCRLinesBecomeLF", List("* "), "{a\rb}", "* a\n* b|"},
    {"CodeFromMidLine", InsertCode, "xx{yy\nzz}", "xx    yy\n    zz|"},
    {"CodeWithinOneLine", InsertCode, "ab{c}d", "    |abcd"},
    // A block quote of several lines that starts inside a line begins on its own line.
    {"QuoteWholeLines", InsertBlockQuote, "{a\nb}", "> a\n> b|"},
    {"QuoteStartsMidLine", InsertBlockQuote, "ab{cd\nef}", "ab\n> cd\n> ef|"},
    {"QuoteAfterLineBreak", InsertBlockQuote, "x\n{cd\nef}", "x\n> cd\n> ef|"},
    {"QuoteSingleLine", InsertBlockQuote, "a\nb{c}d", "a\n> |bcd"},
    {"QuoteCRLines", InsertBlockQuote, "{a\rb}", "> a\n> b|"},
    // Wrapping selects the whole wrapped text; nothing toggles.
    {"StrongNoSelection", Wrap("__"), "a|b", "a__|__b"},
    {"StrongWord", Wrap("__"), "a {word} b", "a {__word__} b"},
    {"StrongTwice", Wrap("__"), "{__w__}", "{____w____}"},
    {"StrongOverCR", Wrap("__"), "x{a\rb}y", "x____|a\rby"},
    {"StrongOverLF", Wrap("__"), "{a\nb}", "{__a\nb__}"},
    {"StrikeOneChar", Wrap("<del>", "</del>"), "{x}", "{<del>x</del>}"},
    {"StrikeNoSelection", Wrap("<del>", "</del>"), "|", "<del>|</del>"},
    {"InlineCodeNoSelection", Wrap("`"), "|", "`|`"},
    {"Comment", Wrap("<!--", "-->"), "{c}", "{<!--c-->}"},
    // The toolbar's hard break goes in front of a selection, which stays.
    {"HardBreakBeforeWord", HardBreak, "a {word}", "a   \n|word"},
    {"HardBreakAtEnd", HardBreak, "ab|", "ab  \n|"},
    {"EscapeSelection", [](const TextState& s) { return TextEscape(s, FakeEscape); }, "{a*b}",
     "{a\\*b}"},
    {"UnescapeSelection", [](const TextState& s) { return TextEscape(s, FakeUnescape); },
     "x{a\\*b}", "x{a*b}"},
    {"InsertAtLineStart", [](const TextState& s) { return InsertAtLine(s, "> "); }, "a\nb|c",
     "a\n> |bc"},
};

INSTANTIATE_TEST_SUITE_P(Commands, CommandTable, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CommandTable, GivesTextAndSelection) {
    const CommandCase& c = GetParam();
    const TextEdit edit = c.command(Parse(QString::fromUtf8(c.before)));
    EXPECT_TRUE(edit.Changes);
    EXPECT_EQ(Show(Apply(Parse(QString::fromUtf8(c.before)), edit)), QString::fromUtf8(c.after));
}

TEST(Commands, EscapeThenUnescapeWorksOnTheSameRange) {
    const TextState escaped =
        Apply(Parse("x {a*b_c} y"), TextEscape(Parse("x {a*b_c} y"), FakeEscape));
    EXPECT_EQ(Show(escaped), "x {a\\*b\\_c} y");
    const TextState back = Apply(escaped, TextEscape(escaped, FakeUnescape));
    EXPECT_EQ(Show(back), "x {a*b_c} y");
}

TEST(Commands, EscapeWithoutSelectionDoesNothing) {
    const TextEdit edit = TextEscape(Parse("a|*b"), FakeEscape);
    EXPECT_FALSE(edit.Changes);
    EXPECT_EQ(Show(Apply(Parse("a|*b"), edit)), "a|*b");
}

TEST(Commands, EveryCommandButInsertAtLineRecordsASnapshot) {
    EXPECT_TRUE(InsertHeading(Parse("|"), 1).Snapshot);
    EXPECT_TRUE(MarkdownSelection(Parse("|"), "__").Snapshot);
    EXPECT_TRUE(ShiftReturn(Parse("x|")).Snapshot);
    EXPECT_FALSE(InsertAtLine(Parse("|"), "x").Snapshot);
}

// ---- Shift+Return ----

struct ReturnCase {
    const char* before;
    const char* after;
};

class ShiftReturnTable : public ::testing::TestWithParam<ReturnCase> {};

INSTANTIATE_TEST_SUITE_P(
    Continuation, ShiftReturnTable,
    ::testing::Values(ReturnCase{"- item|", "- item\n- |"}, // unordered list
                      ReturnCase{"- |", "- \n- |"},         // an empty item stays
                      ReturnCase{"- it|em", "- it\n- |em"}, // splits the item
                      ReturnCase{"* x|", "* x\n* |"}, ReturnCase{"+ x|", "+ x\n+ |"},
                      ReturnCase{"> x|", "> x\n> |"},      // block quote
                      ReturnCase{"1. x|", "1. x\n1. |"},   // ordered list
                      ReturnCase{"1.5 x|", "1.5 x\n1. |"}, // "1." then a digit
                      ReturnCase{"2. x|", "2. x  \n|"},    // only "1." continues
                      ReturnCase{"10. x|", "10. x  \n|"},
                      ReturnCase{"    code|", "    code\n    |"},      // four spaces
                      ReturnCase{"  - x|", "  - x  \n|"},              // two spaces: a hard break
                      ReturnCase{"\t- x|", "\t- x  \n|"},              // a tab: a hard break
                      ReturnCase{"a\n- b|", "a\n- b\n- |"},            // the caret's own line
                      ReturnCase{"- a {sel} b", "- a \n- | b"},        // replaces the selection
                      ReturnCase{"plain {sel} b", "plain   \n|sel b"}, // keeps it after the break
                      ReturnCase{"|", "  \n|"}));

TEST_P(ShiftReturnTable, ContinuesOrBreaks) {
    const TextState s = Parse(QString::fromUtf8(GetParam().before));
    EXPECT_EQ(Show(Apply(s, ShiftReturn(s))), QString::fromUtf8(GetParam().after));
}

// ---- Text queries ----

TEST(TextQueries, FirstCharactersOfTheCaretsLine) {
    EXPECT_EQ(GetFirstChr(Parse("- a|"), 2), "- ");
    // Runs on into the next line; shorter at the end of the text.
    EXPECT_EQ(GetFirstChr(Parse("a|b\ncd"), 4), "ab\nc");
    EXPECT_EQ(GetFirstChr(Parse("x\na|"), 4), "a");
    // CR does not end a line here.
    EXPECT_EQ(GetFirstChr(Parse("- a\r> b|"), 2), "- ");
}

TEST(TextQueries, PositionsBeforeAndAfterTheCaret) {
    EXPECT_EQ(getLastPos(Parse("abc|"), "!"), 0);
    EXPECT_EQ(getLastPos(Parse("!a!b|"), "!"), 3);
    EXPECT_EQ(getLastPos(Parse("!a|!b"), "!"), 1);
    EXPECT_EQ(getNextPos(Parse("(x)|"), ")"), 1);
    EXPECT_EQ(getNextPos(Parse("a|b)"), ")"), 3);
    EXPECT_EQ(getNextPos(Parse("|)"), ")"), 1);
    EXPECT_EQ(getNextPos(Parse("a|b"), ")"), 0);
}

// ---- Double-click lookup ----

struct LookupCase {
    const char* name;
    const char* text; // with the caret the first click placed
    bool found;
    MarkupKind kind;
    const char* selected;
    const char* label;
    const char* url;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

class LookupTable : public ::testing::TestWithParam<LookupCase> {};

INSTANTIATE_TEST_SUITE_P(
    DoubleClick, LookupTable,
    ::testing::Values(
        LookupCase{"Image", "see ![al|t](http://x/a.png) end", true, MarkupKind::Image,
                   "![alt](http://x/a.png)", "alt", "http://x/a.png"},
        LookupCase{"Link", "a [te|xt](http://x) b", true, MarkupKind::Link, "[text](http://x)",
                   "text", "http://x"},
        LookupCase{"LinkOverTwoLines", "[te\nx|t](http://x)", false, MarkupKind::Link, "", "", ""},
        LookupCase{"ImageOverTwoLines", "![a\n|b](u)", true, MarkupKind::Image, "![a\nb](u)",
                   "a\nb", "u"},
        LookupCase{"ParenthesisInURLCaretBefore", "[t](http://x/a_|(b)c)", true, MarkupKind::Link,
                   "[t](http://x/a_(b)", "t", "http://x/a_(b"},
        LookupCase{"ParenthesisInURLCaretAfter", "[t](http://x/a_(b)c|)", true, MarkupKind::Link,
                   "[t](http://x/a_(b)c)", "t", "http://x/a_(bc)"},
        LookupCase{"ExclamationBeforeLink", "Wow! see [t|](u)", true, MarkupKind::Link, "[t](u)",
                   "t", "u"},
        LookupCase{"ImageThenLinkOnOneLine", "![a](i) [t|](u)", true, MarkupKind::Link, "[t](u)",
                   "t", "u"},
        LookupCase{"TitleEndsInURL", "[t|](http://x \"T\")", true, MarkupKind::Link,
                   "[t](http://x \"T\")", "t", "http://x \"T\""},
        LookupCase{"EmptyLinkText", "[|](u)", true, MarkupKind::Link, "[](u)", "", "u"},
        // Nothing closes the markup: nothing is read past the text's end.
        LookupCase{"NoClosingParenthesis", "![alt](http://x|", false, MarkupKind::Link, "", "", ""},
        LookupCase{"NoClosingParenthesisLink", "[t](u|", false, MarkupKind::Link, "", "", ""},
        LookupCase{"PlainText", "just |text)", false, MarkupKind::Link, "", "", ""},
        LookupCase{"CaretAtStart", "|[t](u)", false, MarkupKind::Link, "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(LookupTable, FindsTheMarkup) {
    const LookupCase& c = GetParam();
    const TextState s = Parse(QString::fromUtf8(c.text));
    const auto found = LookupMarkup(s);
    ASSERT_EQ(found.has_value(), c.found);
    if (!found)
        return;
    EXPECT_EQ(found->Kind, c.kind);
    EXPECT_EQ(s.Text.mid(found->SelStart, found->SelLength), QString::fromUtf8(c.selected));
    EXPECT_EQ(found->Label, QString::fromUtf8(c.label));
    EXPECT_EQ(found->URL, QString::fromUtf8(c.url));
}

TEST(DoubleClick, StrictlyWithin400Milliseconds) {
    EXPECT_TRUE(IsDoubleClick(1399.9, 1000));
    EXPECT_FALSE(IsDoubleClick(1400, 1000));
    EXPECT_FALSE(IsDoubleClick(5000, 0)); // a new editor's first click (LastClick 0)
}

// ---- Find and replace ----

TEST(Find, ForwardIgnoringCaseWithoutWrapping) {
    TextState s = Parse("|Alpha beta ALPHA");
    auto at = FindForward(s, "alpha");
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, 0);
    s.SelStart = *at;
    s.SelLength = 5;
    at = FindForward(s, "alpha");
    ASSERT_TRUE(at);
    EXPECT_EQ(*at, 11);
    s.SelStart = *at;
    EXPECT_FALSE(FindForward(s, "alpha")); // no wrap-around
    EXPECT_FALSE(FindForward(Parse("alpha|"), "alpha"));
    // An occurrence that begins inside the selection is passed over.
    EXPECT_FALSE(FindForward(Parse("{aa}a"), "aa"));
    // An empty find text finds nothing (the caller beeps).
    EXPECT_FALSE(FindForward(Parse("|abc"), ""));
}

TEST(Find, ReplaceAndFind) {
    EXPECT_FALSE(ReplaceAndFind(Parse("one |two"), "one", "1").Replacement.Changes);

    TextState s = Parse("one {two} one");
    auto r = ReplaceAndFind(s, "one", "1");
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(Show(Apply(s, r.Replacement)), "one 1 {one}");

    // The search starts behind the inserted text: nothing found, the replacement stays.
    s = Parse("{a} b");
    r = ReplaceAndFind(s, "a", "aa");
    EXPECT_FALSE(r.Found);
    EXPECT_EQ(Show(Apply(s, r.Replacement)), "aa| b");
}

TEST(Find, ReplaceAllComparesExactly) {
    EXPECT_EQ(ReplaceAll("Cat cat", "cat", "dog"), std::optional<QString>("dog dog"));
    // Only the letter case changes: still a change.
    EXPECT_EQ(ReplaceAll("Cat cat", "cat", "CAT"), std::optional<QString>("CAT CAT"));
    EXPECT_EQ(ReplaceAll("a cat b cat", "cat", ""), std::optional<QString>("a  b "));
    EXPECT_FALSE(ReplaceAll("no such", "cat", "dog"));
    EXPECT_FALSE(ReplaceAll("cat", "cat", "cat"));
    // An empty find text never loops and changes nothing.
    EXPECT_FALSE(ReplaceAll("abc", "", "x"));
}

// ---- Conversions ----

TEST(Conversions, OfTheSelection) {
    EXPECT_EQ(URLEncode("a b&c/\xC3\xA9-_.~"), "a%20b%26c%2F%C3%A9-_.~");
    EXPECT_EQ(Lowercase("MiXed \xC3\x84"), "mixed \xC3\xA4");
    EXPECT_EQ(Uppercase("stra\xC3\x9F"
                        "e"),
              "STRASSE");
    EXPECT_EQ(Titlecase("hello wORLD, don't stop-now 3rd"), "Hello World, Don't Stop-Now 3rd");
    EXPECT_EQ(Titlecase(""), "");
    const TextState s = Parse("x {ab} y");
    EXPECT_EQ(Show(Apply(s, ConvertSelection(s, Uppercase))), "x AB| y");
    // An empty selection converts to nothing and still counts as a change.
    EXPECT_TRUE(ConvertSelection(Parse("a|b"), Uppercase).Changes);
}

TEST(Colour, ToHex) {
    EXPECT_EQ(ColorToHex(QColor(255, 0, 0)), "#FF0000");
    EXPECT_EQ(ColorToHex(QColor(0, 0, 0)), "#000000");
    EXPECT_EQ(ColorToHex(QColor(255, 255, 255)), "#FFFFFF");
    EXPECT_EQ(ColorToHex(QColor(10, 11, 12)), "#0A0B0C");
    EXPECT_EQ(ColorToHex(QColor(255, 128, 15)), "#FF800F");
    EXPECT_EQ(Int2Hex(9), "9");
    EXPECT_EQ(Int2Hex(15), "F");
    EXPECT_EQ(Int2Hex(16), "");
}

// ---- Paste as Table ----

TEST(PasteAsTable, RowsAndCells) {
    auto t = ParseTable("a\tb\nc\td");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->RowCount, 2);
    EXPECT_EQ(t->ColumnCount, 2);
    EXPECT_EQ(t->Rows.at(1), (QStringList{"c", "d"}));

    // A spreadsheet's final line end closes the last row and adds none, in
    // each of the three forms; a blank line before it is a row of its own.
    for (const char* copied : {"a\tb\nc\td\n", "a\tb\r\nc\td\r\n", "a\tb\rc\td\r"}) {
        t = ParseTable(QString::fromLatin1(copied));
        EXPECT_EQ(t->RowCount, 2) << copied;
        EXPECT_EQ(t->Rows.at(0), (QStringList{"a", "b"})) << copied; // no CR left in a cell
        EXPECT_EQ(t->Rows.at(1), (QStringList{"c", "d"})) << copied;
    }
    t = ParseTable("a\tb\n\n");
    EXPECT_EQ(t->RowCount, 2);
    EXPECT_EQ(t->Rows.at(1), QStringList{""});

    t = ParseTable("a\tb\rc\td"); // CR alone
    EXPECT_EQ(t->RowCount, 2);
    EXPECT_EQ(t->Rows.at(1), (QStringList{"c", "d"}));

    t = ParseTable("a\tb\tc\nd"); // ragged rows: the widest counts
    EXPECT_EQ(t->ColumnCount, 3);
    EXPECT_EQ(t->Rows.at(1), QStringList{"d"});

    t = ParseTable("x");
    EXPECT_EQ(t->RowCount, 1);
    EXPECT_EQ(t->ColumnCount, 1);

    EXPECT_FALSE(ParseTable(""));
}

TEST(PasteAsTable, LargeTableWidensTheSheet) {
    QStringList rows;
    for (int r = 0; r < 45; ++r) {
        QStringList cells;
        for (int c = 0; c < 12; ++c)
            cells << QString::number(r * 12 + c);
        rows << cells.join('\t');
    }
    const auto t = ParseTable(rows.join('\n'));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->RowCount, 45);
    EXPECT_EQ(t->ColumnCount, 12);
    EXPECT_EQ(t->Rows.at(44).at(11), "539");
    EXPECT_EQ(TableSheetExtraWidth(t->ColumnCount), 100);
    EXPECT_EQ(TableSheetExtraWidth(10), 0);
}

// ---- The preview follows the caret ----

TEST(CaretFollow, TheTwoEnds) {
    EXPECT_EQ(CaretFollow(70, 100), PreviewScroll::None);
    EXPECT_EQ(CaretFollow(71, 100), PreviewScroll::Bottom);
    EXPECT_EQ(CaretFollow(100, 100), PreviewScroll::Bottom);
    EXPECT_EQ(CaretFollow(29, 100), PreviewScroll::Top);
    EXPECT_EQ(CaretFollow(30, 100), PreviewScroll::None);
    EXPECT_EQ(CaretFollow(15, 40), PreviewScroll::Bottom); // the end wins in a short text
}

} // namespace
