/*
 * Checks the rules behind the insertion dialogs through plain function calls, without opening a
 * dialog. The link tests pass a label, an address and format choices to LinkMarkup: first to
 * decide which buttons are enabled, then to build the markup, where the characters of the label
 * that came from a page are encoded and typed ones are not. The page tests go from reply bytes to
 * a charset to a decoded title, and the table tests from rows of text to HTML and its place in an
 * entry. Many checks walk a table of cases, so a further rule is usually a further row.
 */
#include "StandInEditor.h"
#include "dialogs/LinkMarkup.h"
#include "dialogs/PageTitle.h"
#include "dialogs/TableHTML.h"
#include "tests/support/Printers.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

// ---------------------------------------------------------------- OK and title button

TEST(LinkRules, OKNeedsALabelAndAnAddressThatIsSet) {
    // A label counts as soon as it is not empty, so a single blank is enough. An address that is
    // empty or just the http prefix, in capitals or not, does not count, but a bare word does.
    // With a blank in front, the prefix no longer equals the bare one and passes.
    struct Case {
        const char* Label;
        const char* URL;
        bool OK;
        // Depends on the address alone. The second row has an empty label, which blocks OK but not
        // this button, because fetching a title is a way to fill the label.
        bool Title;
    } cases[] = {
        {"", "http://", false, false},     {"", "http://x.org", false, true},
        {" ", "http://x.org", true, true}, {"a", "HTTP://", false, false},
        {"a", "Http://", false, false},    {"a", "", false, false},
        {"a", "word", true, true},         {"a", " http://", true, true}, // nothing trimmed
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows fail at the same two expectations.
        SCOPED_TRACE(std::string(c.Label) + " | " + c.URL);
        EXPECT_EQ(LinkMarkup::OKEnabled(c.Label, c.URL), c.OK);
        EXPECT_EQ(LinkMarkup::TitleButtonEnabled(c.URL), c.Title);
    }
}

// ---------------------------------------------------------------- markup

struct MarkupCase {
    // Becomes the last part of the test's name, so it has to be unique and made of ASCII letters
    // and digits, as googletest requires.
    const char* Name;
    bool Image;
    // For a link this wins over the entry's format: with Markdown also set, the result is still an
    // HTML anchor. With both clear it is HTML too, so Markdown syntax comes out only when Markdown
    // is set and this is not.
    bool AsHTML;
    bool Markdown;
    // Expected in the result only when AsHTML is set and the text is not empty.
    // LinkOtherFormatNeverTarget passes one without AsHTML and gets none.
    const char* Target;
    const char* Label;
    // May carry a quoted or bracketed title after a blank, which is split off and not
    // percent-encoded. A quoted string with no address before it is itself the address, so "New"
    // with its quotes turns into %22New%22.
    const char* URL;
    const char* Fetched; // the title the button fetched into the label
    // Puts the address in unchanged. With it, a b.png keeps its blank; without it, the Markdown
    // image gets a%20b.png.
    bool AsFound;
    const char* Expected;
};

// googletest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of MarkupCase. Without it, a failure would show the struct's raw bytes.
void PrintTo(const MarkupCase& c, std::ostream* out) {
    *out << c.Name;
}

// Empty, but the parameterized test and its instantiation are joined through this name, so a
// rename has to reach both.
class Markup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(Markup, IsBuiltForKindBoxFormatAndTarget) {
    const MarkupCase& c = GetParam();
    LinkMarkup::Input in;
    in.Image = c.Image;
    in.AsHTML = c.AsHTML;
    in.MarkdownFormat = c.Markdown;
    in.Target = QString::fromUtf8(c.Target);
    in.Label = QString::fromUtf8(c.Label);
    in.URL = QString::fromUtf8(c.URL);
    // The label as the user left it after the title came from the page.
    const QString fetched = QString::fromUtf8(c.Fetched);
    // Starts with every character of the fetched title marked as the page's and carries the marks
    // over to the label as it now stands, so Label must be set first. With "A & B" fetched and
    // bold tags typed around it, only those five characters stay marked: the ampersand is encoded
    // and the tags are kept. An empty fetched title gives an empty list of marks, and the whole
    // label is the user's.
    in.FromPage = LinkMarkup::FromPage(fetched, QList<bool>(fetched.size(), true), in.Label);
    in.URLAsFound = c.AsFound;
    EXPECT_EQ(LinkMarkup::Build(in), QString::fromUtf8(c.Expected));
}

// What the user typed goes in as typed; only the address of a Markdown link
// is made safe, and only a title from a page is encoded.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, Markup,
    ::testing::Values(
        MarkupCase{"LinkTickedBlank", false, true, true, "_blank", "A \"&\" <b>",
                   "http://x/?a=1&b=\"2\"", "", false,
                   "<a href=\"http://x/?a=1&b=\"2\"\" target=\"_blank\">A \"&\" <b></a>"},
        MarkupCase{"LinkTickedSelf", false, true, false, "_self", "t", "u", "", false,
                   "<a href=\"u\" target=\"_self\">t</a>"},
        MarkupCase{"LinkTickedNoTarget", false, true, true, "", "t", "u", "", false,
                   "<a href=\"u\">t</a>"},
        MarkupCase{"LinkMarkdownTyped", false, false, true, "", "a ] [b] & <i>",
                   "http://x.org/a b(1)<2>\"q\"", "", false,
                   "[a ] [b] & <i>](http://x.org/a%20b%281%29%3C2%3E%22q%22)"},
        MarkupCase{"LinkMarkdownAsFound", false, false, true, "", "t", "u \"title\"", "", true,
                   "[t](u \"title\")"},
        MarkupCase{"LinkOtherFormatNeverTarget", false, false, false, "_blank", "a&b", "u v", "",
                   false, "<a href=\"u v\">a&b</a>"},
        MarkupCase{"ImageMarkdown", true, false, true, "", "alt ]", "a b.png", "", false,
                   "![alt ]](a%20b.png)"},
        MarkupCase{"ImageMarkdownAsFound", true, false, true, "", "alt", "a b.png", "", true,
                   "![alt](a b.png)"},
        MarkupCase{"ImageOtherFormat", true, false, false, "", "a\"b", "u\"v", "", false,
                   "<img alt=\"a\"b\" src=\"u\"v\" />"},
        MarkupCase{"PageTitleHTML", false, true, true, "", "A & B <script>x</script>", "u",
                   "A & B <script>x</script>", false,
                   "<a href=\"u\">A &amp; B &lt;script&gt;x&lt;/script&gt;</a>"},
        MarkupCase{"PageTitleOtherFormat", false, false, false, "", "<b>", "u", "<b>", false,
                   "<a href=\"u\">&lt;b&gt;</a>"},
        MarkupCase{"PageTitleMarkdown", false, false, true, "", "a\\b [c] <img>", "u",
                   "a\\b [c] <img>", false, "[a&#92;b &#91;c&#93; &lt;img&gt;](u)"},
        // Neither converter takes "\<" as an escape: a tag from a page is
        // made text, and Markdown's specials keep their characters.
        MarkupCase{"PageTitleTagInMarkdown", false, false, true, "",
                   "Nice <img src=x onerror=alert(1)>", "u", "Nice <img src=x onerror=alert(1)>",
                   false, "[Nice &lt;img src=x onerror=alert\\(1\\)&gt;](u)"},
        MarkupCase{"PageTitleSpecialsInMarkdown", false, false, true, "", "E2EB_photo_full *1.*",
                   "u", "E2EB_photo_full *1.*", false, "[E2EB\\_photo\\_full \\*1\\.\\*](u)"},
        // The text of an <a> is read as Markdown in an entry of any format.
        MarkupCase{"PageTitleHTMLInMarkdownEntry", false, true, true, "", "a_b_c", "u", "a_b_c",
                   false, "<a href=\"u\">a&#95;b&#95;c</a>"},
        MarkupCase{"PageTitleHTMLInOtherEntry", false, true, false, "", "a_b_c", "u", "a_b_c",
                   false, "<a href=\"u\">a&#95;b&#95;c</a>"},
        // A title after the address is a title: only the address is encoded.
        MarkupCase{"TitledLinkEdited", false, false, true, "", "x", "http://x.org/a \"New\"", "",
                   false, "[x](http://x.org/a \"New\")"},
        MarkupCase{"TitledLinkBlankInAddress", false, false, true, "", "x",
                   "http://x.org/a b  'It\\'s'", "", false, "[x](http://x.org/a%20b 'It\\'s')"},
        MarkupCase{"TitleWithEscapedQuote", false, false, true, "", "x",
                   "http://x.org/(a) \"say \\\"hi\\\"\"", "", false,
                   "[x](http://x.org/%28a%29 \"say \\\"hi\\\"\")"},
        MarkupCase{"TitledImageMarkdown", true, false, true, "", "alt", "a b.png (Old pic)", "",
                   false, "![alt](a%20b.png (Old pic))"},
        MarkupCase{"TitledLinkAsHTML", false, true, true, "", "x", "http://x/ \"A \\\"q\\\" & B\"",
                   "", false, "<a href=\"http://x/\" title=\"A &quot;q&quot; &amp; B\">x</a>"},
        MarkupCase{"TitledImageOtherFormat", true, false, false, "", "alt", "p.png 'T'", "", false,
                   "<img alt=\"alt\" src=\"p.png\" title=\"T\" />"},
        MarkupCase{"OnlyATitleIsNoTitle", false, false, true, "", "x", "\"New\"", "", false,
                   "[x](%22New%22)"},
        // The fetched title is encoded; the user's markup around it is not.
        MarkupCase{"PageTitleInsideUserHTML", false, true, true, "", "<b>A & B</b> <i>x</i>", "u",
                   "A & B", false, "<a href=\"u\"><b>A &amp; B</b> <i>x</i></a>"},
        // What is left of a title the user trimmed is still the page's.
        MarkupCase{"PageTitleTrimmed", false, true, false, "", "<img src=x onerror=alert(1)> A",
                   "u", "<img src=x onerror=alert(1)> A | Site", false,
                   "<a href=\"u\">&lt;img src=x onerror=alert(1)&gt; A</a>"},
        MarkupCase{"PageTitleTrimmedInMarkdown", false, false, true, "", "[x]: A", "u",
                   "Site | [x]: A", false, "[&#91;x&#93;: A](u)"},
        MarkupCase{"PageTitleInsideUserMarkdown", false, false, true, "", "*see [T]*", "u", "[T]",
                   false, "[*see &#91;T&#93;*](u)"},
        MarkupCase{"PageTitleReplacedByTheUser", false, true, true, "", "<b>Mine</b>", "u",
                   "Fetched", false, "<a href=\"u\"><b>Mine</b></a>"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Edits keep the page's characters the page's and make what they bring the
// user's.
TEST(LinkText, EditsKeepWhatCameFromThePage) {
    // Changing Title to TiXtle keeps the marks on both sides of the inserted X, giving pp.ppp. In
    // the last row the user types a bold tag in front of a title that itself ends in one; the new
    // tag gets three dots and all four old characters keep their marks.
    struct Case {
        const char* Before;
        // One character for each character of Before, so the two strings must be equally long.
        const char* Flags; // 'p': from the page
        const char* After;
        const char* Expected;
    } cases[] = {
        {"Title | Site", "pppppppppppp", "Title", "ppppp"},
        {"Title", "ppppp", "<b>Title</b>", "...ppppp...."},
        {"Title", "ppppp", "TiXtle", "pp.ppp"},
        {"ab", "..", "aXb", "..."},
        {"Title", "ppppp", "", ""},
        {"", "", "typed", "....."},
        {"A<b>", "pppp", "<b>A<b>", "...pppp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.After);
        QList<bool> flags;
        for (const char* f = c.Flags; *f; ++f)
            flags << (*f == 'p');
        // The marks are turned back into the notation of the table, so that a mismatch shows at
        // which character it occurs.
        QString got;
        for (bool page : LinkMarkup::FromPage(c.Before, flags, c.After))
            got += page ? 'p' : '.';
        EXPECT_EQ(got, QString::fromLatin1(c.Expected));
    }
}

// The server's address for an upload goes into the attribute as outside
// text; one the user typed stays theirs.
TEST(LinkText, TheServersAddressIsOutsideTextInHTML) {
    // One input serves all three builds, each changing only some fields, so the order of the
    // blocks matters: Label stays set throughout, and URLFromServer holds until it is cleared for
    // the last one.
    LinkMarkup::Input in;
    in.AsHTML = true;
    in.Label = QStringLiteral("file");
    // The quote in the middle would end the href attribute and start a second one if it went in as
    // it is. The expected text has entities for the quotes and the parentheses, so the whole
    // string stays one attribute value.
    in.URL = QStringLiteral("http://h/a\" onmouseover=\"alert(1).pdf");
    in.URLFromServer = true;
    EXPECT_EQ(LinkMarkup::Build(in),
              "<a href=\"http://h/a&quot; onmouseover=&quot;alert&#40;1&#41;.pdf\">file</a>");
    in.MarkdownFormat = false;
    in.AsHTML = false;
    // Blank and quoted T have the form of an address with a title. While the address counts as the
    // server's, it is not split and the quotes become entities; once it counts as typed, the same
    // string yields a title attribute.
    in.URL = QStringLiteral("http://h/a b \"T\"");
    EXPECT_EQ(LinkMarkup::Build(in), "<a href=\"http://h/a b &quot;T&quot;\">file</a>");
    in.URLFromServer = false;
    EXPECT_EQ(LinkMarkup::Build(in), "<a href=\"http://h/a b\" title=\"T\">file</a>");
}

// ---------------------------------------------------------------- page titles

TEST(PageTitle, IsTheTextOfTheTitleElement) {
    struct Case {
        // The DEL byte stands in a literal of its own because a hex escape takes in all hex digits
        // that follow, and the c after it is one. Control characters are dropped whether written
        // as a reference or as a raw byte, while runs of white space inside a title shrink to one
        // blank and those at its ends vanish.
        const char* Page;
        const char* Title;
    } cases[] = {
        {"<html><head><title>Plain</title></head></html>", "Plain"},
        {"<HTML><HEAD><TITLE>Capitals</TITLE>", "Capitals"},
        {"<title lang=\"en\" data-x='1'>With attributes</title>", "With attributes"},
        {"<title>Two\n   lines</title>", "Two lines"},
        {"<title>A > B</title>", "A > B"},
        {"<title>Fish &amp; Chips &lt;3 &#x263A; &eacute;</title>",
         "Fish & Chips <3 \u263A \u00E9"},
        {"<title>\t  padded \r\n </title>", "padded"},
        {"<title>a&#1;b\x7F"
         "c</title>",
         "abc"},
        {"<titlebar>no</titlebar><title>yes</title>", "yes"},
        {"<title>never closed", ""},
        {"<html><body>no title</body></html>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Page);
        EXPECT_EQ(PageTitle::FromText(QString::fromUtf8(c.Page)), QString::fromUtf8(c.Title));
    }
    // A title is cut at 300 characters; the 400 given here make sure the limit is reached.
    EXPECT_EQ(PageTitle::FromText(QStringLiteral("<title>") + QString(400, QLatin1Char('x')) +
                                  QStringLiteral("</title>"))
                  .size(),
              300);
}

// The Japanese checks need a Qt whose converters know Shift_JIS and EUC-JP, since the page bytes
// are produced by its own encoders.
TEST(PageTitle, CharsetFromHeaderElseMetaElseUtf8OrWindows1252) {
    const QString japanese = QStringLiteral("日本語のページ");
    const QByteArray sjis = QStringEncoder("Shift_JIS").encode(japanese);
    const QByteArray page = "<html><head><meta http-equiv=\"Content-Type\" "
                            "content=\"text/html; charset=Shift_JIS\"><title>" +
                            sjis + "</title></head></html>";
    const PageTitle::Headers none;
    EXPECT_EQ(PageTitle::Charset(none, page), "Shift_JIS");
    EXPECT_EQ(PageTitle::FromReply(none, page), japanese);

    // The header wins over the page's own declaration.
    const QByteArray eucjp = QStringEncoder("EUC-JP").encode(japanese);
    // The bytes are EUC-JP while the page claims Shift_JIS, so the right title can come out only
    // if the header is believed.
    const QByteArray mislabelled = "<meta charset=\"Shift_JIS\"><title>" + eucjp + "</title>";
    const PageTitle::Headers header{{"Content-Type", "text/html; charset=EUC-JP"}};
    EXPECT_EQ(PageTitle::FromReply(header, mislabelled), japanese);

    // Quotes and later parameters are not part of the name.
    EXPECT_EQ(PageTitle::Charset({{"content-type", "text/html; charset=\"Big5\"; q=1"}}, ""),
              "Big5");
    EXPECT_EQ(PageTitle::Charset({{"Content-Type", "text/html;charset=GB18030;x=y"}}, ""),
              "GB18030");

    // Without a charset: valid UTF-8 as UTF-8, anything else as windows-1252.
    EXPECT_EQ(PageTitle::FromReply(none, "<title>caf\xC3\xA9 \xE2\x80\x94</title>"),
              QStringLiteral("café —"));
    // In UTF-8 the byte E9 opens a three-byte sequence, and the blank after it breaks that, so the
    // page is not valid UTF-8. In windows-1252 E9 is é and 97 is the em dash; Latin-1 would give a
    // control character for the latter.
    EXPECT_EQ(PageTitle::FromReply(none, "<title>caf\xE9 \x97</title>"), QStringLiteral("café —"));
    // An unknown name decodes as if none was given.
    EXPECT_EQ(PageTitle::FromReply({{"Content-Type", "text/html; charset=x-nonsense"}},
                                   "<title>caf\xC3\xA9</title>"),
              QStringLiteral("café"));
}

// Two conditions must hold before reading can stop: the title has ended, and either a charset has
// been seen or the head is over. The end of the head is taken from its closing tag or from the
// start of the body.
TEST(PageTitle, ReadingStopsOnceTheTitleAndTheCharsetAreKnown) {
    EXPECT_FALSE(PageTitle::HasTitleEnd("<title>still coming"));
    EXPECT_TRUE(PageTitle::HasTitleEnd("<title>done</TiTlE>"));
    EXPECT_FALSE(PageTitle::ReadEnough("<head><title>still coming"));
    // A charset may still follow the title in the head.
    EXPECT_FALSE(PageTitle::ReadEnough("<head><title>done</title>"));
    // A meta element without a charset settles nothing, so reading goes on.
    EXPECT_FALSE(PageTitle::ReadEnough("<head><title>done</title><meta name=\"x\" content=\"y\">"));
    EXPECT_TRUE(PageTitle::ReadEnough("<head><title>done</title><META CHARSET=\"EUC-JP\">"));
    EXPECT_TRUE(PageTitle::ReadEnough("<meta charset=utf-8><title>done</title>"));
    EXPECT_TRUE(PageTitle::ReadEnough("<head><title>done</title></HEAD>"));
    EXPECT_TRUE(PageTitle::ReadEnough("<title>done</title><body>"));

    // A page that names its charset after the title reads in that charset.
    const QString japanese = QStringLiteral("日本語のページ");
    const QByteArray page = "<html><head><title>" + QStringEncoder("EUC-JP").encode(japanese) +
                            "</title><meta http-equiv=\"Content-Type\" content=\"text/html; "
                            "charset=EUC-JP\"></head>";
    // The title's bytes come before the charset that explains them, so decoding has to wait until
    // the declaration has been read.
    EXPECT_TRUE(PageTitle::ReadEnough(page));
    EXPECT_EQ(PageTitle::FromReply({}, page), japanese);
}

// ---------------------------------------------------------------- the table

TEST(TableHTML, TheWorkedExample) {
    // The second argument makes the cells of the first row header cells, the third those of the
    // first column. Cell text and summary are both escaped.
    const QString html = TableHTML::Build({{"Item", "Qty", "Price"}, {"Tea <green>", "2", "3.50"}},
                                          true, false, QStringLiteral("Prices & tax"));
    EXPECT_EQ(html, QStringLiteral("<table summary=\"Prices &amp; tax\">\n"
                                   "<tr><th>Item</th><th>Qty</th><th>Price</th></tr>\n"
                                   "<tr><td>Tea &lt;green&gt;</td><td>2</td><td>3.50</td></tr>\n"
                                   "</table>"));
}

TEST(TableHTML, HeaderCellsSummaryAndAnEmptyCell) {
    EXPECT_EQ(TableHTML::Build({{""}}, false, false, {}),
              QStringLiteral("<table>\n<tr><td></td></tr>\n</table>"));
    // With both kinds of header on, a, b and c become header cells and only d remains a data cell.
    EXPECT_EQ(TableHTML::Build({{"a", "b"}, {"c", "d"}}, true, true, {}),
              QStringLiteral("<table>\n<tr><th>a</th><th>b</th></tr>\n"
                             "<tr><th>c</th><td>d</td></tr>\n</table>"));
    // The carriage return becomes a blank, while the tab and the apostrophe stay. The summary
    // keeps its outer blanks and has only its quotes escaped.
    EXPECT_EQ(TableHTML::Build({{"x'\t\r"}}, false, true, QStringLiteral(" \"q\" ")),
              QStringLiteral("<table summary=\" &quot;q&quot; \">\n<tr><th>x'\t </th></tr>\n"
                             "</table>"));
}

// A table goes in as a block of its own: a blank line between it and the text
// on either side, only as many line feeds as are missing, none at the start
// or end of the text.
TEST(TableHTML, AsBlockSeparatesTheTableFromTheTextAround) {
    // A text ending in one line feed gets one more, and one ending in three keeps all three. Four
    // blanks still count as text, so a table after them gets its two line feeds.
    struct Case {
        const char* before;
        const char* after;
        const char* placed;
    } cases[] = {
        {"", "", "T"},
        {"Prices: ", " more", "Prices: \n\nT\n\n more"},
        {"a\n", "\nb", "a\n\nT\n\nb"},
        {"a\n\n", "\n\nb", "a\n\nT\n\nb"},
        {"a\n\n\n", "", "a\n\n\nT"},
        {"    ", "x", "    \n\nT\n\nx"},
    };
    for (const Case& c : cases) {
        const QString before = QString::fromUtf8(c.before), after = QString::fromUtf8(c.after);
        // AsBlock returns only the table with the line feeds it adds, so the text on both sides is
        // joined on here to compare the whole.
        EXPECT_EQ(before + TableHTML::AsBlock("T", before, after) + after,
                  QString::fromUtf8(c.placed))
            << c.before << "|" << c.after;
    }
}

TEST(TableHTML, SizesAndSteppers) {
    // The three heights fit 59 plus 20 for each row: 59 + 20 = 79, 59 + 40 = 99 and 59 + 800 =
    // 859.
    EXPECT_EQ(TableHTML::SheetHeight(1), 79);
    EXPECT_EQ(TableHTML::SheetHeight(2), 99);
    EXPECT_EQ(TableHTML::SheetHeight(40), 859);
    // The widths fit 50 for each column, held between 500 and 1000: 12 columns give 600, and 25
    // would give 1250 but stop at 1000.
    EXPECT_EQ(TableHTML::PastedWidth(500, 10), 500);
    EXPECT_EQ(TableHTML::PastedWidth(500, 12), 600);
    EXPECT_EQ(TableHTML::PastedWidth(500, 25), 1000);
    EXPECT_EQ(TableHTML::StepUp(39, 40), 40);
    // A step past a bound gives no value instead of the bound itself, so a caller can tell that
    // nothing changed.
    EXPECT_EQ(TableHTML::StepUp(40, 40), std::nullopt);
    EXPECT_EQ(TableHTML::StepDown(2), 1);
    EXPECT_EQ(TableHTML::StepDown(1), std::nullopt);
}

} // namespace
