/*
 * Pins down the text helpers of MarkdownText with tables of inputs and exact expected results. The
 * template and title/body tables run each text in three line-break forms and expect the same LF
 * result from all of them. A template is cut into head, inner part and tail, and the inner part
 * then yields the title range to select. The remaining tests cover Markdown escaping and its
 * inverse, HTML encoding, and regular expression replacement. The tests share no state and can run
 * in any order.
 */
#include "editor/MarkdownText.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

namespace {

const QString kDefaultHead = QStringLiteral("<html>\n<head>\n<style type=\"text/css\">\nbody{\n"
                                            "    font-family:'Lucida Grande', Meiryo, sans-serif;\n"
                                            "    font-size: 90%;\n}\n</style>\n</head>\n<body>\n");

// The three line-break forms of one text.
QStringList LineBreakForms(const QString& withLF) {
    // The input may hold LF only; a CRLF already in it would turn into CR CR LF here and no longer
    // be the same text.
    QString crlf = withLF;
    crlf.replace(u'\n', QStringLiteral("\r\n"));
    QString cr = withLF;
    cr.replace(u'\n', u'\r');
    return {withLF, crlf, cr};
}

} // namespace

TEST(EntryTemplate, DefaultTemplateGivesHeadTitleAndTail) {
    QString setting = AppSettings::DefaultEntryTemplate();
    // The default holds line breaks as a backslash and an n, so they must become real line feeds
    // before the size and the pieces can match.
    setting.replace(QStringLiteral("\\n"), QStringLiteral("\n")); // as the settings reader does
    // The pieces hold 143, 9 and 16 characters, 168 in all. The other 30 are the markers, 14 and
    // 15 long, and the one line feed that is dropped.
    ASSERT_EQ(setting.size(), 198);
    const QStringList pieces = MarkdownText::GetTemplate(setting);
    // Asserted, not just expected, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0], kDefaultHead);
    EXPECT_EQ(pieces[1], "# Title\n\n");
    EXPECT_EQ(pieces[2], "\n</body>\n</html>");
    const MarkdownText::Selection title = MarkdownText::TitleSelection(pieces[1]);
    EXPECT_EQ(title.Start, 2);
    EXPECT_EQ(title.Length, 5);
}

TEST(EntryTemplate, MarkerCasesAndLineBreaks) {
    struct Case {
        QString Template, Head, Inner, Tail;
    };
    // Without an opening marker the whole text is the head, and markers match by exact case.
    // Without a closing marker the inner part runs to the end and the tail is empty.
    const Case cases[] = {
        {"<p>no markers</p>\n", "<p>no markers</p>\n", "", ""},
        {"A{{EditorArea}}\n# T\nrest", "A", "# T\nrest", ""},
        // The first line feed goes wherever it stands.
        {"<b>{{EditorArea}}# Title\n\nWord{{/EditorArea}}</b>", "<b>", "# Title\nWord", "</b>"},
        // A second opening marker ends the inner part; a second closing one ends the tail.
        {"H{{EditorArea}}\nI{{/EditorArea}}T1{{/EditorArea}}T2{{EditorArea}}X", "H", "I", "T1"},
        {"{{editorarea}}\nx", "{{editorarea}}\nx", "", ""},
    };
    for (const Case& c : cases)
        for (const QString& form : LineBreakForms(c.Template)) {
            const QStringList pieces = MarkdownText::GetTemplate(form);
            // The inner parentheses keep the preprocessor from taking the commas in the braces as
            // macro argument separators.
            EXPECT_EQ(pieces, (QStringList{c.Head, c.Inner, c.Tail})) << form.toStdString();
        }
}

TEST(EntryTemplate, TitleSelectionSkipsAtMostTwoMarksAndOneBlank) {
    struct Case {
        QString Inner;
        int Start, Length;
    };
    // In "### Deep" two marks are skipped and the third stops the blank from being skipped, so the
    // selection starts at 2 and covers the 6 characters of "# Deep". The line break is never part
    // of the length.
    const Case cases[] = {
        {"## Sub\n", 3, 3},   {"##Sub\n", 2, 3},    {"# Title\n\n", 2, 5}, {"#Tag\n", 1, 3},
        {"Plain\n", 0, 5},    {"### Deep\n", 2, 6}, {"\n", 0, 0},          {"#\n", 1, 0},
        {"# No break", 2, 8}, {"", 0, 0},           {"#", 1, 0},
    };
    for (const Case& c : cases) {
        const MarkdownText::Selection s = MarkdownText::TitleSelection(c.Inner);
        EXPECT_EQ(s.Start, c.Start) << c.Inner.toStdString();
        EXPECT_EQ(s.Length, c.Length) << c.Inner.toStdString();
        EXPECT_LE(s.Start + s.Length, c.Inner.size());
    }
}

TEST(TitleBody, TableOfTitlesAndBodies) {
    // 104 is the most leading marks that are removed, so a 105th stays in the title.
    const QString marks104(104, u'#');
    struct Case {
        QString Text, Title, Body;
    };
    // Marks go only at the very start of the line: "  # Word" loses its blanks but keeps its mark,
    // and closing marks stay too. In the body only leading line feeds go, while indentation and
    // trailing line feeds survive. With 105 line feeds after "T", 105 - 104 = 1 is left in front
    // of "x".
    const Case cases[] = {
        {"# Title\n\n\nWord", "Title", "Word"},
        {"## Word ##\nx", "Word ##", "x"},
        {"  # Word\nx", "# Word", "x"},
        {"\nbody", "", "body"},
        {"# Title\n\n  indented\n\n\n", "Title", "  indented\n\n\n"},
        {"Only a title", "Only a title", ""},
        {marks104 + "#Deep\nx", "#Deep", "x"},
        {marks104 + "\nx", "", "x"},
        // At most 104 line feeds go, the first line's own one included.
        {"T" + QString(105, u'\n') + "x", "T", "\nx"},
        {"T" + QString(104, u'\n') + "x", "T", "x"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        for (const QString& form : LineBreakForms(c.Text)) {
            const QStringList withBody = MarkdownText::GetTitleBody(form, true);
            EXPECT_EQ(withBody, (QStringList{c.Title, c.Body})) << form.toStdString();
            // Without the body the list still has two entries. QString compares null and empty as
            // equal, so this check accepts either.
            EXPECT_EQ(MarkdownText::GetTitleBody(form, false), (QStringList{c.Title, QString()}));
        }
}

TEST(Escaping, EscapesExactlyTheMarkdownPunctuation) {
    EXPECT_EQ(MarkdownText::EscapeMarkdown("{a}"), "\\{a\\}");
    // Both characters get their own backslash: the two characters \* become the four characters
    // \\\*.
    EXPECT_EQ(MarkdownText::EscapeMarkdown("\\*"), "\\\\\\*");
    EXPECT_EQ(MarkdownText::EscapeMarkdown("`*_{}[]()#+-.!"),
              "\\`\\*\\_\\{\\}\\[\\]\\(\\)\\#\\+\\-\\.\\!");
    const QString untouched = QStringLiteral("Abc 123 <>&|~= 日本語");
    EXPECT_EQ(MarkdownText::EscapeMarkdown(untouched), untouched);
    EXPECT_EQ(MarkdownText::UnEscapeMarkdown("\\{a\\}"), "{a}");
    // A backslash before a character that is not escapable stays, so letters pass through with it.
    EXPECT_EQ(MarkdownText::UnEscapeMarkdown("\\a\\n"), "\\a\\n");
}

TEST(Escaping, UnescapingAnEscapedTextGivesItBack) {
    const QString texts[] = {
        "\\*",        "a\\\\b",   "\\",         "\\\\\\",         "*\\",        "\\`code`\\",
        "[x](y) #1!", "\\{\\}\\", "1. - + \\.", "\\\\*\\\\_\\\\", "plain text", "",
    };
    for (const QString& text : texts) {
        const QString escaped = MarkdownText::EscapeMarkdown(text);
        EXPECT_EQ(MarkdownText::UnEscapeMarkdown(escaped), text) << text.toStdString();
    }
    // Every text of up to four characters over a small alphabet.
    const QString alphabet = QStringLiteral("\\*a#");
    // The list keeps all shorter texts, so the rounds check 4, 20, 100 and 500 texts, with the
    // shorter ones repeated. The empty text is covered by the table above.
    QStringList all{QString()};
    for (int length = 0; length < 4; ++length) {
        QStringList longer;
        for (const QString& text : all)
            for (const QChar c : alphabet)
                longer << text + c;
        all << longer;
        for (const QString& text : longer)
            ASSERT_EQ(MarkdownText::UnEscapeMarkdown(MarkdownText::EscapeMarkdown(text)), text)
                << text.toStdString();
    }
}

// The ampersand of an existing &amp; is encoded again, but those of the new entities are not, so
// ampersands cannot be encoded after the other characters. The apostrophe stays as it is.
TEST(Escaping, EncodeHTMLEncodesFourCharacters) {
    EXPECT_EQ(MarkdownText::EncodeHTML("<a href=\"x\">&amp;'</a>"),
              "&lt;a href=&quot;x&quot;&gt;&amp;amp;'&lt;/a&gt;");
    EXPECT_EQ(MarkdownText::EncodeHTML(""), "");
}

TEST(PatternReplace, MatchesLineBreaksAsOneCarriageReturn) {
    struct Case {
        QString Text, Pattern, Replacement, Result;
    };
    // CRLF counts as one character, so \s puts a single "_" in its place. Breaks that survive the
    // replacement come back as LF, even where the text had CRLF.
    const Case cases[] = {
        {"a\r\nb\nc\rd", "\\s", "_", "a_b_c_d"},
        {"a\r\nb", "\\r", "|", "a|b"},
        {"a\n\nb", "\\n", "|", "a\n\nb"}, // no LF is left to meet
        {"a  \n  b", "\\s+", " ", "a b"},
        {"<pre>x</pre>y<pre>z</pre>", "<pre>.*</pre>", "", ""},   // greedy
        {"<pre>x</pre>y<pre>z</pre>", "<pre>.*?</pre>", "", "y"}, // lazy
        {"one\ntwo", "^two", "2", "one\ntwo"},                    // ^ is the text's start
        {"one\r\ntwo", "o$", "0", "one\ntw0"},
        {"ab", "(a)(b)", "\\2\\1", "ba"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkdownText::RegExMBS_ReplaceAll(c.Text, c.Pattern, c.Replacement), c.Result)
            << c.Pattern.toStdString();
}

TEST(PatternReplace, BadPatternLeavesTheTextUnchanged) {
    // The mixed breaks show that the original text comes back, not a copy with its breaks turned
    // into LF as after a valid pattern.
    const QString text = QStringLiteral("keep\r\nthis\rtext");
    EXPECT_EQ(MarkdownText::RegExMBS_ReplaceAll(text, "(unclosed", "x"), text);
    EXPECT_EQ(MarkdownText::RegExMBS_ReplaceAll(text, "[a-", "x"), text);
}
