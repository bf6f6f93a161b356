/*
 * Checks how an entry's HTML becomes a short excerpt. SourceText strips the markup, GradedText
 * splits the text into sentences and grades them, Summary(n) picks up to n of them, and Tidy makes
 * the result presentable. The first tests take the steps singly, the fixture tests run them in a
 * row, and the last one drives Summarizer, which grades in the background and has to be waited
 * for.
 */
#include "metadata/Summary.h"
#include "tests/support/Waits.h"
#include "texts/HtmlEntities.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An entry's HTML as the Markdown converter makes it: a heading, a
// preformatted block of several lines, entities and a "...".
const char* kEntryHTML =
    "<h2>Garden notes</h2>\n"
    "<p>The tomato plants grew tall this summer &amp; the tomato harvest was large.</p>\n"
    "<pre><code>tomato = 2 litres\ntomato sun = 6 hours\n</code></pre>\n"
    "<p>We waited for the tomato rain... and then the rain came.</p>\n"
    "<p>Rain helps tomato plants, but too much rain splits the tomato skins.</p>\n"
    "<p>Next year we plant beans &#8212; &quot;runner&quot; beans &#x2603;.</p>\n";

// Runs the whole chain in the calling thread, so the expected texts depend on every step, Tidy's
// line breaks included.
QString Excerpt(const QString& html, int n) {
    Summary::GradedText graded(Summary::SourceText(html), QStringLiteral("en_us"));
    return Summary::Tidy(graded.Summary(n));
}

} // namespace

TEST(SummarySource, TagsGoTheTextBetweenThemStays) {
    // Tags leave no blank behind, so "two</b><br/>three" closes up to "twothree". The comment
    // spans a line break and must still go as a whole.
    EXPECT_EQ(Summary::RemoveHTMLTags("<p class=\"a\">One <b>two</b><br/>three</p><!-- x\ny -->"),
              "One twothree");
    // A "<" followed by a blank opens no tag, so comparisons in the text survive.
    EXPECT_EQ(Summary::RemoveHTMLTags("1 < 2 and 3 > 2"), "1 < 2 and 3 > 2");
    struct Case {
        const char* in;
        const char* out;
    };
    // The last case lists what must stay as written: code 0, a surrogate, 1114112 (0x110000, one
    // past the last Unicode code point), an unknown name, a bare "&" and a name without its
    // semicolon.
    const Case entities[] = {
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"&eacute;t&eacute; &mdash; &hellip;", "\u00e9t\u00e9 \u2014 \u2026"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"&#0; &#xD800; &#1114112; &nosuch; & plain &amp",
         "&#0; &#xD800; &#1114112; &nosuch; & plain &amp"},
    };
    for (const Case& c : entities)
        EXPECT_EQ(Texts::DecodeHTMLEntities(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
}

TEST(SummarySource, PreformattedBlocksAndLineBreakRunsGo) {
    EXPECT_EQ(Summary::SourceText("<pre><code>a\nb\n\nc</code></pre>"), "");
    // Once the block is gone, the breaks before and after it form one run, which shrinks to a
    // single "\r" between "a" and "b".
    EXPECT_EQ(Summary::SourceText("<p>a</p>\r\n\r\n<pre>x\ny</pre>\n\n<p>b</p>"), "a\rb");
}

TEST(SummaryPipeline, FixtureGivesExactExcerptsPerLevel) {
    EXPECT_EQ(Excerpt(kEntryHTML, 1),
              "Rain helps tomato plants, but too much rain splits the tomato skins.");
    // Sentences are picked by grade but given in text order: the one that won alone at level 1
    // comes last here. The "..." ends no sentence, so "We waited ... came." counts as one of the
    // three, and Tidy turns its dots into the line break.
    EXPECT_EQ(Excerpt(kEntryHTML, 3),
              "The tomato plants grew tall this summer & the tomato harvest was large. We waited "
              "for the tomato rain\nand then the rain came. Rain helps tomato plants, but too much "
              "rain splits the tomato skins.");
    // More sentences than the text has: all of them, in text order, and nothing
    // of the preformatted block.
    const QString all = Excerpt(kEntryHTML, 10);
    // The heading is missing from the level 3 excerpt but opens the full one, so it is graded as a
    // sentence of its own and joined to the next with a blank.
    EXPECT_TRUE(all.startsWith("Garden notes The tomato plants"));
    EXPECT_TRUE(all.endsWith("\"runner\" beans \u2603."));
    EXPECT_FALSE(all.contains("litres"));
    EXPECT_EQ(Excerpt(kEntryHTML, 0), "");
    EXPECT_EQ(Excerpt("", 3), "");
}

TEST(SummaryPipeline, TidyMakesOneLineBreakingOnlyAtEllipses) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Runs of blanks, tabs and line breaks become one blank, and both ends are trimmed, also of
    // the ideographic space U+3000. Each "..." becomes a line break that swallows the blanks after
    // it but not the one before, so "Wait ... then" gives "Wait \nthen". Two ellipses with only
    // blanks between them make one break, and one at either end makes none.
    const Case cases[] = {
        {"  one\r\r\n two\tthree  ", "one two three"},
        {"Wait... then", "Wait\nthen"},
        {"Wait ... then ...   ...more", "Wait \nthen \nmore"},
        {"...start and end...", "start and end"},
        {"\u3000\u5168\u89d2\u3000", "\u5168\u89d2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Summary::Tidy(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SummaryPipeline, JapaneseSentencesEndAtTheFullStop) {
    const QString text = QString::fromUtf8(
        "\u4eca\u65e5\u306f\u6674\u308c\u3067\u3059\u3002\u660e\u65e5\u306f\u96e8\u304c\u964d"
        "\u308b\u3067\u3057\u3087\u3046\u3002\u9031\u672b\u306f\u53cb\u9054\u3068\u516c\u5712"
        "\u3078\u884c\u304d\u307e\u3059\u3002\u516c\u5712\u306b\u306f\u685c\u304c\u54b2\u3044"
        "\u3066\u3044\u307e\u3059\u3002");
    Summary::GradedText graded(text, QStringLiteral("ja"));
    EXPECT_EQ(graded.Sentences().size(), 4);
    // Level 5 asks for more than the four sentences there are, so the count of full stops (U+3002)
    // stays at 4.
    for (int n = 1; n <= 5; ++n) {
        const QString excerpt = Summary::Tidy(graded.Summary(n));
        EXPECT_EQ(excerpt.count(QChar(0x3002)), std::min(n, 4)) << n;
        EXPECT_TRUE(text.contains(excerpt.left(4)));
    }
    // The region is cut off, and an empty language counts as English.
    EXPECT_EQ(Summary::LanguageCode("en_us"), "en");
    EXPECT_EQ(Summary::LanguageCode("ja"), "ja");
    EXPECT_EQ(Summary::LanguageCode(""), "en");
}

TEST(SummaryWorker, ARequestWaitsForTheGradingAndOnlyTheLatestCounts) {
    Summary::Summarizer summarizer;
    QStringList delivered;
    // All three requests are made before the grading is ready. The third replaces the other two,
    // and its own condition then says no, so nothing may be delivered at all.
    summarizer.SetHTML(kEntryHTML, "en");
    summarizer.Request(3, [&](const QString& e) { delivered << "3:" + e.left(9); });
    summarizer.Request(1, [&](const QString& e) { delivered << "1:" + e.left(9); });
    summarizer.Request(
        2, [&](const QString& e) { delivered << "2:" + e.left(9); },
        [] { return false; }); // overtaken before it arrives
    ASSERT_TRUE(QTest::qWaitFor([&] { return summarizer.Ready(); }))
        << "the summarizer never got ready";
    // Gives a delivery still in the event queue its chance to arrive, without which the empty list
    // would prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.isEmpty());
    summarizer.Request(1, [&](const QString& e) { delivered << "1:" + e.left(9); });
    EXPECT_EQ(delivered, QStringList{"1:Rain help"}); // at once once graded

    // A new opening's HTML forgets the old grading; empty HTML answers at once.
    summarizer.SetHTML(QString(), "en");
    // Answered inside the call: the list is read on the next line with no event loop run between.
    summarizer.Request(4, [&](const QString& e) { delivered << "4:" + e; });
    EXPECT_EQ(delivered.last(), "4:");
}
