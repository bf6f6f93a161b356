/*
 * Runs the program's three text converters as real Perl and PHP scripts and checks their output,
 * their failures and what they leave on disk. A test takes its Options, picks a Kind, wraps the
 * input as a text or file source and passes all three to Converters::Run. The result carries OK,
 * Text and Error, and a failed run has an empty Text. Options are changed on copies, so one test's
 * missing interpreter or short time limit does not reach another.
 */
#include "editor/Converters.h"

#include "platform/AppPaths.h"
#include "settings/AppSettings.h"
#include "settings/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

Converters::Options Program() {
    Converters::Options options;
    options.ScriptsFolder = Platform::ScriptsFolder();
    return options;
}

QStringList WorkingFolderItems() {
    return QDir(SettingsStore::GetWorkingDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
}

// The template holds line breaks as a backslash followed by n. They are turned into real ones
// because Markdown works by line, and the editor area markers are dropped so they do not reach the
// output as text.
QString DefaultTemplatePage() {
    QString page = AppSettings::DefaultEntryTemplate();
    page.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    page.remove(QStringLiteral("{{EditorArea}}"));
    page.remove(QStringLiteral("{{/EditorArea}}"));
    return page;
}

// Writes a file with the given bytes.
void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed open returns only from this helper, as ASSERT macros do, so the caller runs on. The
    // file closes on leaving the scope, which gets the bytes written before a converter reads
    // them.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

ConversionResult ToHTML(const QString& text, const QString& suffix = QString(),
                        bool extensions = false) {
    // With the defaults, no suffix and no extensions, the output has the server's own form.
    Converters::Options options = Program();
    options.Extensions = extensions;
    options.EmptyElementSuffix = suffix;
    return Converters::Run(Converters::Kind::MarkdownToHTML, ConversionSource::FromText(text),
                           options);
}

} // namespace

TEST(Converters, TemplatePageKeepsItsStyleAndGetsAHeading) {
    const ConversionResult result = ToHTML(DefaultTemplatePage());
    ASSERT_TRUE(result.OK) << result.Error.toStdString();
    EXPECT_TRUE(result.Text.contains("<style type=\"text/css\">"));
    EXPECT_TRUE(result.Text.contains("font-size: 90%;"));
    EXPECT_TRUE(result.Text.contains("<h1>Title</h1>"));
    EXPECT_TRUE(WorkingFolderItems().isEmpty());
}

TEST(Converters, RawHTMLPassesAndCodeIsEncoded) {
    const ConversionResult result = ToHTML(
        "Text <span class=\"x\">in</span> with <a id=\"caret\"></a>caret\n\n<div>block</div>\n\n"
        "`a<b & c`\n\n    if (x < 1) {}\n");
    ASSERT_TRUE(result.OK);
    EXPECT_TRUE(result.Text.contains("<span class=\"x\">in</span>"));
    EXPECT_TRUE(result.Text.contains("<a id=\"caret\"></a>caret"));
    EXPECT_TRUE(result.Text.contains("<div>block</div>"));
    EXPECT_TRUE(result.Text.contains("<code>a&lt;b &amp; c</code>"));
    EXPECT_TRUE(result.Text.contains("if (x &lt; 1) {}"));
}

TEST(Converters, EmptyElementsFollowTheSetting) {
    // One sample of each empty element: two trailing spaces make a line break, --- a rule, then an
    // image, and a br written as raw HTML that the HTML form must leave alone.
    const QString text = QStringLiteral("one  \ntwo\n\n---\n\n![alt](a.png)\n\n<br />\n");
    for (const char* suffix : {"HTML", "html", "Html"}) {
        const ConversionResult html = ToHTML(text, suffix, true);
        ASSERT_TRUE(html.OK);
        EXPECT_TRUE(html.Text.contains("one<br>\ntwo")) << html.Text.toStdString();
        EXPECT_TRUE(html.Text.contains("<hr>"));
        EXPECT_TRUE(html.Text.contains("<img src=\"a.png\" alt=\"alt\">"));
        EXPECT_TRUE(html.Text.contains("<br />")) << "raw HTML stays as written";
    }
    // A value other than HTML falls back to the XHTML form, the empty string included. There the
    // break has no space before its slash, while rule and image do.
    for (const char* suffix : {"XHTML", "", "other"}) {
        const ConversionResult xhtml = ToHTML(text, suffix, true);
        ASSERT_TRUE(xhtml.OK);
        EXPECT_TRUE(xhtml.Text.contains("one<br/>")) << suffix;
        EXPECT_TRUE(xhtml.Text.contains("<hr />"));
        EXPECT_TRUE(xhtml.Text.contains("alt=\"alt\" />"));
    }
    // The server's own form, whatever the setting says.
    for (const char* suffix : {"HTML", "XHTML"}) {
        // Extensions stay off here, so the suffix has no effect: both values give the same break
        // with a space before it and an image with an empty title.
        const ConversionResult server = ToHTML(text, suffix);
        ASSERT_TRUE(server.OK);
        EXPECT_TRUE(server.Text.contains("one <br />\ntwo")) << server.Text.toStdString();
        EXPECT_TRUE(server.Text.contains("<hr />"));
        EXPECT_TRUE(server.Text.contains("<img src=\"a.png\" alt=\"alt\" title=\"\" />"));
    }
    // The other two converters never take the flag: a script that refuses
    // unknown arguments would fail.
    Converters::Options options = Program();
    options.EmptyElementSuffix = QStringLiteral("HTML");
    EXPECT_TRUE(
        Converters::Run(Converters::Kind::ConvertBreaks, ConversionSource::FromText("a"), options)
            .OK);
    EXPECT_TRUE(Converters::Run(Converters::Kind::HTMLToMarkdown,
                                ConversionSource::FromText("<p>a</p>"), options)
                    .OK);
}

TEST(Converters, UnicodeComesBackTheSame) {
    // The emoji lies outside the 16-bit range and takes two QChar units, so this also covers a
    // pair split or lost on the way to the script and back.
    const QString words = QStringLiteral("日本語のテキスト 😀 café");
    const ConversionResult html = ToHTML(words);
    ASSERT_TRUE(html.OK);
    EXPECT_EQ(html.Text.trimmed(), "<p>" + words + "</p>");
    const ConversionResult markdown = Converters::Run(
        Converters::Kind::HTMLToMarkdown,
        ConversionSource::FromText("<h1>" + words + "</h1><p><b>" + words + "</b></p>"), Program());
    ASSERT_TRUE(markdown.OK) << markdown.Error.toStdString();
    EXPECT_EQ(markdown.Text.trimmed(), "# " + words + "\n\n**" + words + "**");
    const ConversionResult breaks = Converters::Run(Converters::Kind::ConvertBreaks,
                                                    ConversionSource::FromText(words), Program());
    ASSERT_TRUE(breaks.OK);
    EXPECT_EQ(breaks.Text, "<p>" + words + "</p>");
}

// A single line break becomes a br, a blank line starts a new paragraph, and a div block is left
// as it is with its inner line break. Had the CR LF counted twice, a and b would be two
// paragraphs.
TEST(Converters, LineBreakFilterMakesParagraphsAndBreaks) {
    const ConversionResult result =
        Converters::Run(Converters::Kind::ConvertBreaks,
                        ConversionSource::FromText("a\r\nb\n\nc\n\n<div>x\ny</div>"), Program());
    ASSERT_TRUE(result.OK);
    // A CR LF of a text source is one line break, not two.
    EXPECT_EQ(result.Text, "<p>a<br />\nb</p>\n\n<p>c</p>\n\n<div>x\ny</div>");
}

TEST(Converters, FileSourceIsReadInPlaceAndKept) {
    QTemporaryDir dir;
    const QString path = dir.filePath("entry.md");
    Put(path, "# Head\r\n\r\nx\n");
    const ConversionResult result = Converters::Run(Converters::Kind::MarkdownToHTML,
                                                    ConversionSource::FromFile(path), Program());
    ASSERT_TRUE(result.OK);
    EXPECT_TRUE(result.Text.contains("<h1>Head</h1>"));
    // The source belongs to the caller, so a run must not remove it.
    EXPECT_TRUE(QFile::exists(path));
}

TEST(Converters, PathsWithShellCharactersWork) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Cleanup At Startup; $HOME 'q' \"d\" `x`");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The scripts folder itself under such a name.
    const QString scripts = folder + "/src";
    // QFile::copy creates no folders, so the subfolder must exist first; the copies keep the
    // layout of the program's own folder, two scripts on top and one in markdownify.
    ASSERT_TRUE(QDir().mkpath(scripts + "/markdownify"));
    for (const char* script : {"Markdown", "__dalault__", "markdownify/HTM2Markdown.php"})
        ASSERT_TRUE(QFile::copy(Platform::ScriptsFolder() + "/" + script, scripts + "/" + script));
    const QString path = folder + "/an entry; rm -rf $x.md";
    Put(path, "*it*\n");
    Converters::Options options = Program();
    options.ScriptsFolder = scripts;
    const ConversionResult result = Converters::Run(Converters::Kind::MarkdownToHTML,
                                                    ConversionSource::FromFile(path), options);
    ASSERT_TRUE(result.OK) << result.Error.toStdString();
    EXPECT_EQ(result.Text.trimmed(), "<p><em>it</em></p>");
    const QString html = folder + "/page $(x).html";
    Put(html, "<p><em>it</em></p>");
    // The way back runs the PHP script from the same folder, so both interpreters meet the odd
    // characters in the script path and in the file name.
    const ConversionResult back = Converters::Run(Converters::Kind::HTMLToMarkdown,
                                                  ConversionSource::FromFile(html), options);
    ASSERT_TRUE(back.OK) << back.Error.toStdString();
    EXPECT_EQ(back.Text.trimmed(), "*it*");
}

TEST(Converters, FailuresAreReportedAndLeaveNoFileBehind) {
    QTemporaryDir dir;
    const QString stalled = dir.filePath("stalled");
    ASSERT_TRUE(QDir().mkpath(stalled + "/markdownify"));
    // Both stub scripts print something before they go wrong, so the check for an empty Text shows
    // that partial output is dropped. This one sleeps for 30 s, far past the 300 ms limit set
    // below; the other writes to standard error and exits with 3.
    Put(stalled + "/Markdown", "print \"partial\"; sleep 30;\n");
    Put(stalled + "/__dalault__", "print STDERR \"broken\\n\"; print \"half\"; exit 3;\n");

    struct Case {
        const char* What;
        Converters::Kind Kind;
        Converters::Options Options;
    };
    Converters::Options missingScripts = Program();
    missingScripts.ScriptsFolder = dir.filePath("nothing here");
    Converters::Options missingPerl = Program();
    missingPerl.Perl = dir.filePath("no-perl");
    Converters::Options missingPhp = Program();
    missingPhp.Php = QStringLiteral("vorn-no-such-php");
    Converters::Options stalls;
    stalls.ScriptsFolder = stalled;
    stalls.TimeoutMs = 300;
    // The same folder and limit serve both cases, since the Kind picks the script: MarkdownToHTML
    // runs Markdown and stalls, ConvertBreaks runs __dalault__ and exits with 3.
    Converters::Options exits = stalls;
    const Case cases[] = {
        {"missing script", Converters::Kind::MarkdownToHTML, missingScripts},
        {"missing script (php)", Converters::Kind::HTMLToMarkdown, missingScripts},
        {"missing interpreter", Converters::Kind::ConvertBreaks, missingPerl},
        {"missing interpreter (php)", Converters::Kind::HTMLToMarkdown, missingPhp},
        {"stalled", Converters::Kind::MarkdownToHTML, stalls},
        {"non-zero exit", Converters::Kind::ConvertBreaks, exits},
    };
    for (const Case& c : cases) {
        const ConversionResult result =
            Converters::Run(c.Kind, ConversionSource::FromText("some text"), c.Options);
        EXPECT_FALSE(result.OK) << c.What;
        EXPECT_TRUE(result.Text.isEmpty()) << c.What;
        EXPECT_FALSE(result.Error.isEmpty()) << c.What;
        EXPECT_TRUE(WorkingFolderItems().isEmpty()) << c.What;
    }
    // Standard error reaches the message, not the result.
    const ConversionResult failed =
        Converters::Run(Converters::Kind::ConvertBreaks, ConversionSource::FromText("x"), exits);
    EXPECT_TRUE(failed.Error.contains("broken"));
}

TEST(Converters, EmptyTextIsAnEmptyResult) {
    for (const auto kind : {Converters::Kind::MarkdownToHTML, Converters::Kind::HTMLToMarkdown,
                            Converters::Kind::ConvertBreaks}) {
        const ConversionResult result =
            Converters::Run(kind, ConversionSource::FromText(QString()), Program());
        // Nothing to convert is a success, not a failure. White space alone still counts as empty,
        // so a script may end its output with a line break.
        EXPECT_TRUE(result.OK) << result.Error.toStdString();
        EXPECT_TRUE(result.Text.trimmed().isEmpty());
    }
}
