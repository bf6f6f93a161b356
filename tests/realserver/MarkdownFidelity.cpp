// The live preview's HTML against the page the real server publishes: each
// case is posted as an entry of format "markdown", its published page is read
// back, and the entry's body there must be the HTML the preview shows for the
// same text (converted by the program's own script), white space between
// tags aside.

#include "tests/realserver/RealServer.h"

#include "dataapi/DataApiClient.h"
#include "editor/Converters.h"
#include "editor/PreviewRender.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Runs a table of Markdown snippets through two converters and requires equal HTML from both. Each
// snippet is first wrapped in a pair of comment marks. That one source string is published as an
// entry on the real server and also converted locally by the preview's render, so the same marks
// turn up in both results. The part from the opening mark up to the closing one is cut from each,
// numeric character references are decoded where the case asks for it, and white space is evened
// out before the two are compared as strings.
struct FidelityCase {
    const char* Name;
    // Read as UTF-8, which the Japanese and emoji cases depend on.
    const char* Markdown;
    // The server writes an e-mail address as character references chosen at
    // random on every publish: compare the characters they stand for.
    bool DecodeReferences = false;
};

// The name serves as the entry's title and as the trace in a failure. The position counts too: the
// entry's basename is numbered in table order, so a case put in the middle renumbers those after
// it.
const FidelityCase kCases[] = {
    {"emphasis", "One *star* and _under_ here, *two words* and _two words_.\n"},
    {"strong", "Some **bold** and __bold__ too.\n"},
    {"strong_and_emphasis", "***both*** and ___both___ and **bold *inner* bold**\n"},
    {"intra_word", "snake_case_name and a_b_c and foo*bar*baz and foo**bar**baz\n"},
    {"quotes_dashes_ellipses",
     "He said \"hi\" -- ok... and it's --- fine, 'single' and ``double''.\n"},
    {"code_spans", "Use `code`, `` a `tick` here `` and `<b>&amp;` and ``` `` ```.\n"},
    {"indented_code", "Para:\n\n    code line <b>\n    & more\n\n        deeper\n\nafter\n"},
    {"fenced_code", "```\nfenced <x> *y*\n```\n\n~~~\ntilde\n~~~\n"},
    {"atx_headings", "# One\n\n## Two ##\n\n### Three ###   \n\n###### Six\n\n# C# here #\n"},
    {"setext_headings", "Title\n=====\n\nSub *em*\n---\n"},
    {"heading_with_spans", "## With `code` and *em* and [a](/x) ##\n"},
    {"nested_lists", "* a\n    * b\n    * c\n* d\n"},
    {"bullets_then_numbers", "* one\n* two\n1. three\n2. four\n"},
    {"numbers_then_bullets", "1. one\n2. two\n* three\n"},
    {"lists_apart", "* one\n\n1. two\n"},
    {"list_from_three", "3. three\n4. four\n\ntext\n\n1. one\n1. one again\n"},
    {"loose_list", "* a\n\n* b\n\n    more of b\n"},
    {"list_not_after_text", "para\n* not a list\n\nI upgraded to version\n8. Oops\n"},
    {"quote_with_list_and_code", "> quote\n>\n> * item\n> * item2\n>\n>     code\n"},
    {"raw_html_block", "<div class=\"x\">\n*not* md\n</div>\n\nafter *md*\n"},
    {"raw_table", "<table>\n<tr><td>cell</td></tr>\n</table>\n"},
    {"inline_html", "Text with <span style=\"color:red\">red *md*</span> and <br> tag.\n"},
    {"html_comment", "<!-- a comment -->\n\ntext\n"},
    {"entities", "AT&T &amp; &copy; 4 < 5 > 3 &#169; &nbsp;x a & b && c\n"},
    {"autolinks", "<http://example.com/> and <https://example.com/a?b=1&c=2>\n"},
    {"mail_autolinks", "<mailto:foo@example.com> and <foo@example.com>\n", true},
    {"bare_addresses", "Visit http://example.com/page and www.example.com today.\n"},
    {"underscores_in_addresses", "http://x.com/a_b_c_d\n"},
    {"reference_links", "See [the site][s] and [Site] and [s][] and [other] [o].\n\n"
                        "[s]: http://example.com/ \"Title\"\n[site]: http://example.org/\n"
                        "[o]: <http://example.net/> (Paren title)\n"},
    {"inline_links", "A [link](http://example.com/ \"T\") and [plain](/p) and [e](<>).\n"},
    {"image_with_title", "![Alt text](/pic.png \"Pic title\")\n"},
    {"image_without_title", "![a](/a.png) and `![b](/b.png)` and <![c](<c.png>)>\n"},
    {"reference_image", "![ref][i]\n\n[i]: /i.jpg \"Ref title\"\n"},
    {"image_in_link", "[![img](/a.png \"t\")](http://x/)\n"},
    {"hard_breaks", "line one  \nline two\nline three   \nfour\n"},
    {"rules", "* * *\n\n***\n\n- - -\n\n---------\n\n_ _ _\n"},
    {"backslash_escapes",
     "\\*not em\\* \\_no\\_ \\# \\[a\\] 1\\. \\\\ \\{ \\} \\( \\) \\> \\! \\+ \\- \\.\n"},
    {"japanese", "日本語の*強調*と**太字**、「引用」。\n\n# 見出し\n\n* 項目\n"},
    {"emoji", "Smile 😀 and 👍🏽 *em 🎉* and **👨‍👩‍👧**\n"},
    {"pipe_table", "| a | b |\n|---|---|\n| 1 | 2 |\n"},
    {"strikethrough_and_superscript", "~~struck~~ and x^2 and H~2~O\n"},
    {"footnote_like", "Text[^1].\n\n[^1]: The note.\n"},
    {"definition_like", "Term\n: definition\n"},
    {"alphabetic_like", "a. one\nb. two\n"},
    {"class_quote_like", ">%class%\n> text\n"},
    {"tabs", "*\tfoo\n\n\tcode\ttab\n"},
    {"numbered_item_paragraph_under_indented", "1. one\n\n  para under one\n\n2. two\n"},
    {"bulleted_item_paragraph_under_indented", "* a\n\n   three spaces\n\n* b\n\n para\n"},
    {"strong_next_to_intra_word",
     "__strong_with_underscore__ next to snake_case and snake_case __strong__ here\n"},
    {"not_a_tag", "a <notatag and b, x <b and y, 1 <2 and <a\n"},
};

// The blank line after the opening mark keeps the mark a block of its own, so the snippet starts a
// fresh block. Each snippet ends in a newline, and the one added before the closing mark makes a
// blank line there too: "a\n" becomes the mark, a blank line, "a", a blank line and the end mark.
QString CaseSource(const FidelityCase& c) {
    // The body's own marks, so that the page's body can be cut out of it.
    return QStringLiteral("<!--vorn-body-->\n\n") + QString::fromUtf8(c.Markdown) +
           QStringLiteral("\n<!--vorn-end-->\n");
}

QString Between(const QString& page) {
    const qsizetype begin = page.indexOf(QStringLiteral("<!--vorn-body-->"));
    const qsizetype end = page.indexOf(QStringLiteral("<!--vorn-end-->"));
    // A missing end mark gives -1, which is below any begin that was found, so the second test
    // covers it even when the opening mark stands at 0.
    if (begin < 0 || end < begin)
        return QStringLiteral("(no body marks in the page)");
    // The opening mark stays in the result and the closing one does not. Both sides are cut alike,
    // so the mark compares equal.
    return page.mid(begin, end - begin);
}

// Decodes numeric references, decimal or hexadecimal: "&#102;&#x6f;" becomes "fo". Named ones such
// as "&amp;" stay as written.
QString DecodeReferences(QString html) {
    static const QRegularExpression reference(QStringLiteral("&#(x?)([0-9A-Fa-f]+);"));
    QString out;
    qsizetype at = 0;
    // "at" is the end of the last reference handled, so each round first copies the plain text
    // between two references.
    for (auto it = reference.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += html.mid(at, match.capturedStart() - at);
        const uint code = match.captured(2).toUInt(nullptr, match.captured(1).isEmpty() ? 10 : 16);
        // A code point above U+FFFF takes two UTF-16 units, which fromUcs4 produces and a single
        // QChar could not hold.
        out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        at = match.capturedEnd();
    }
    // The text after the last reference, or the whole input when there was none.
    return out + html.mid(at);
}

// White space between tags and at the inner edges of block elements is left
// out, and other runs of it become one blank; the contents of <pre> stay
// exactly as they are.
QString Normalised(const QString& html) {
    // The lazy match ends at the first closing tag, so two code blocks are not taken as one along
    // with the text between them.
    static const QRegularExpression pre(QStringLiteral("<pre>[\\s\\S]*?</pre>"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    static const QRegularExpression betweenTags(QStringLiteral(">\\s+<"));
    // After the name there must be a blank or ">", so "p" does not match the start of "<pre>".
    // Inline elements are not listed: a blank just inside "<em>" still counts as a difference.
    static const QRegularExpression innerEdgeOpen(
        QStringLiteral("(<(?:p|li|ul|ol|blockquote|h[1-6])(?: [^>]*)?>)\\s+"));
    static const QRegularExpression innerEdgeClose(
        QStringLiteral("\\s+(</(?:p|li|ul|ol|blockquote|h[1-6])>)"));
    QString out;
    qsizetype at = 0;
    // Works on its own copy of a stretch outside <pre>. For example "<p> a\n b </p>\n<p>c</p>"
    // ends as "<p>a b</p><p>c</p>".
    const auto flow = [&](QString text) {
        text.replace(space, QStringLiteral(" "));
        text.replace(betweenTags, QStringLiteral("><"));
        text.replace(innerEdgeOpen, QStringLiteral("\\1"));
        text.replace(innerEdgeClose, QStringLiteral("\\1"));
        return text;
    };
    for (auto it = pre.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += flow(html.mid(at, match.capturedStart() - at));
        out += match.captured();
        at = match.capturedEnd();
    }
    out += flow(html.mid(at));
    // Blanks next to a <pre> block are between tags too.
    out.replace(betweenTags, QStringLiteral("><"));
    return out.trimmed();
}

// The HTML the live preview shows for a text: the render's own file work with
// the program's converter script.
QString PreviewHTML(const QString& markdown, QString* error) {
    QTemporaryDir folder;
    PreviewRender::Job job;
    job.Folder = folder.path();
    job.Markdown = markdown;
    // The script is taken from the source tree, so the test follows the converter as it stands
    // there.
    job.Convert = [](const ConversionSource& source) {
        Converters::Options options;
        options.ScriptsFolder = QStringLiteral(VORN_SOURCE_DIR "/resources/src");
        return Converters::Run(Converters::Kind::MarkdownToHTML, source, options);
    };
    const PreviewRender::Outcome out = PreviewRender::Run(job);
    // The error is written on failure alone, so the caller has to pass in an empty string to tell
    // the two outcomes apart.
    if (!out.Converted)
        *error = out.Error;
    return out.HTML;
}

TEST(MarkdownFidelity, ThePreviewShowsWhatTheServerPublishes) {
    VORN_NEEDS_REAL_SERVER();
    DataApiClient api;
    api.CGIPath = RealServer::CGIPath();
    api.APIVersion = QStringLiteral("v4");
    api.UserName = QStringLiteral("admin");
    api.Password = QStringLiteral("Passw0rd-vorn-api");

    int number = 0;
    for (const FidelityCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        const QString source = CaseSource(c);
        std::string why;
        const QString page = RealServer::PublishMarkdownEntry(
            api, QString::fromUtf8(c.Name),
            QStringLiteral("fidelity_%1").arg(++number, 2, 10, QLatin1Char('0')), source, &why);
        // A failed publish ends the whole test, while a mismatch further down is recorded and the
        // loop goes on to the next case.
        ASSERT_FALSE(page.isEmpty()) << why;

        QString error;
        QString preview = Between(PreviewHTML(source, &error));
        // Checked before the comparison, so that a failed conversion is reported with its own
        // reason and not as differing HTML.
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QString published = Between(page);
        // Both sides are decoded, because either may hold references and they need not be written
        // the same way.
        if (c.DecodeReferences) {
            preview = DecodeReferences(preview);
            published = DecodeReferences(published);
        }
        EXPECT_EQ(Normalised(preview).toStdString(), Normalised(published).toStdString())
            << "Markdown:\n"
            << c.Markdown;
    }
}

} // namespace
