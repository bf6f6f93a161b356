/*
 * Checks the preview code without a window, a browser or a network. Texts and pages go in as plain
 * strings and the results are compared letter by letter, mostly in tables of cases named in the
 * failure message. The work that would reach outside comes in as function objects: a converter for
 * the page run, and a post and a password question for the server preview, which record what they
 * were given and return set answers. The page run writes real files, but in a temporary folder of
 * its own. The later server tests build on one sample entry and one sample account, altered where
 * a case needs it.
 */
#include "editor/PreviewRender.h"
#include "editor/ServerPreview.h"
#include "editor/SourceColouring.h"
#include "tests/support/Printers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using PreviewRender::Anchor;

namespace {

QString Lines(int count, const QString& line2 = QStringLiteral("two")) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << (i == 2 ? line2 : QString::number(i));
    return lines.join(QLatin1Char('\n'));
}

// The caret at the start of line `line` of `text`.
int LineStart(const QString& text, int line) {
    int at = 0;
    for (int n = 1; n < line; ++n)
        at = text.indexOf(QLatin1Char('\n'), at) + 1;
    return at;
}

} // namespace

// ---- The caret anchor ----

TEST(PreviewAnchor, StandsSixLinesAboveTheCaretFromLineEight) {
    const struct {
        const char* Name;
        QString Text;
        int CaretLine;
        bool Inserted;
        QString Expected;
    } cases[] = {
        {"line 7: none", Lines(9), 7, false, Lines(9)},
        {"line 8: end of line 2", Lines(9), 8, true,
         Lines(9).replace(QStringLiteral("two"), QStringLiteral("two") + Anchor())},
        {"line 8, empty line 2: a block of its own", Lines(9, QString()), 8, true,
         QStringLiteral("1\n\n") + Anchor() + QStringLiteral("\n\n3\n4\n5\n6\n7\n8\n9")},
        {"leading empty lines", QStringLiteral("\n\nA\nB\nC\nD\nE\nF\nG\nH"), 9, true,
         QStringLiteral("\n\nA") + Anchor() + QStringLiteral("\nB\nC\nD\nE\nF\nG\nH")},
        {"only empty lines above", QStringLiteral("\n\n\n\n\n\n\n\nX"), 9, true,
         QStringLiteral("\n\n\n") + Anchor() + QStringLiteral("\n\n\n\n\n\n\nX")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // InsertAnchor takes the caret as an offset into the text, not as a line number, so the
        // case's line is turned into one first.
        const PreviewRender::Anchored a =
            PreviewRender::InsertAnchor(c.Text, LineStart(c.Text, c.CaretLine));
        EXPECT_EQ(a.Inserted, c.Inserted);
        EXPECT_EQ(a.Text, c.Expected);
    }
}

TEST(PreviewAnchor, AnEscapedAnchorIsRepairedOnlyWhenTheLiveOneIsMissing) {
    const QString escaped = PreviewRender::EscapedAnchor();
    // Only the first escaped copy becomes live again. The second stays as text, so the page never
    // gets two elements with the same id from one anchor.
    EXPECT_EQ(
        PreviewRender::RepairAnchor("<pre>" + escaped + "</pre><p>" + escaped + "</p>", Anchor()),
        "<pre>" + Anchor() + "</pre><p>" + escaped + "</p>");
    // With a live anchor present the escaped copy may be the entry's own text, so the page must
    // come back unchanged.
    const QString both = "<p>" + Anchor() + "</p><pre>" + escaped + "</pre>";
    EXPECT_EQ(PreviewRender::RepairAnchor(both, Anchor()), both);
    // The anchor as inserted includes its line feeds; the converter's copy
    // without them does not count.
    const QString block = "\n" + Anchor() + "\n";
    EXPECT_EQ(PreviewRender::RepairAnchor("<p>" + Anchor() + "</p>" + escaped, block),
              "<p>" + Anchor() + "</p>" + block);
    // An empty anchor text stands for a render without an anchor, and nothing is looked for.
    EXPECT_EQ(PreviewRender::RepairAnchor("<p>x</p>", QString()), "<p>x</p>");
}

// ---- The page ----

TEST(PreviewPage, TheCharsetElementFollowsTheHeadTagOnce) {
    const QString charset = PreviewRender::CharsetElement();
    EXPECT_EQ(charset, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />");
    // The head tag is found whatever its case and keeps its own spelling; the element goes
    // directly behind it, ahead of the title.
    EXPECT_EQ(PreviewRender::PageHeader("<html><HEAD><title>t</title></HEAD>"),
              "<html><HEAD>" + charset + "<title>t</title></HEAD>");
    // Without a head tag the element goes in front of everything, so that even a bare fragment is
    // read as UTF-8.
    EXPECT_EQ(PreviewRender::PageHeader("<body>"), charset + "<body>");
    EXPECT_EQ(PreviewRender::BuildPage({}, "<p>x</p>\r\n", {}), charset + "<p>x</p>\n");
    // Line ends become single line feeds in all three parts, a lone carriage return as well as a
    // pair. The one after the head tag ends up behind the charset element.
    EXPECT_EQ(PreviewRender::BuildPage("<head>\r", "a\rb", "</html>\r\n"),
              "<head>" + charset + "\na\nb</html>\n");
}

TEST(PreviewPage, TheTitleIsTheFirstLineOrUntitledWithTheBlogName) {
    // The heading marks are dropped from the first line. If nothing is left, as with "## ", the
    // title is "Untitled"; with an empty blog name the " - " goes too.
    EXPECT_EQ(PreviewRender::WindowTitle("# Hello\nbody", "My Blog"), "Hello - My Blog");
    EXPECT_EQ(PreviewRender::WindowTitle("## \nbody", "My Blog"), "Untitled - My Blog");
    EXPECT_EQ(PreviewRender::WindowTitle("one line", QString()), "one line");
    EXPECT_EQ(PreviewRender::WindowTitle("###\n", QString()), "Untitled");
}

TEST(PreviewPage, BuildMTMLFillsThePlaceholdersItHasValuesFor) {
    // The entry below has no keywords, so that placeholder must stay as it is rather than become
    // empty. The MTBlock tags are no placeholders and stay as well.
    const QString text = "<!--MTBlock--><!--MTEntryExcerpt-->|<!--MTEntryMore-->|"
                         "<!--MTEntryKeywords-->|<!--MTEntryDate--><!--/MTBlock-->";
    const QJsonObject entry{{"excerpt", "Ex"}, {"more", "More"}, {"date", "2026-01-02"}};
    EXPECT_EQ(PreviewRender::BuildMTML(text, entry),
              "<!--MTBlock-->Ex|More|<!--MTEntryKeywords-->|2026-01-02<!--/MTBlock-->");
    // A null value in place of an entry object fills nothing and leaves the text whole.
    EXPECT_EQ(PreviewRender::BuildMTML(text, QJsonValue()), text);
    EXPECT_EQ(PreviewRender::BuildMTML(QString(), entry), QString());
}

TEST(PreviewPage, ARunWritesBothFilesAndAFailingConverterShowsItsError) {
    QTemporaryDir folder;
    PreviewRender::Job job;
    job.Folder = folder.path();
    // The anchor is already in the text, as Run expects it; AnchorText tells it what to look for
    // when it repairs the converted page.
    job.Markdown = "line" + Anchor();
    job.AnchorText = Anchor();
    job.Header = "<html><head></head><body>";
    job.Footer = "</body></html>";
    QString seen;
    // Run hands the converter a file, not a string. Reading it here shows what was on disk at the
    // moment of conversion.
    job.Convert = [&](const ConversionSource& source) {
        QFile file(source.Path);
        file.open(QIODevice::ReadOnly);
        seen = QString::fromUtf8(file.readAll());
        // Escapes the span as a code block would.
        QString html = seen;
        // Replacing "<" first is harmless to the second step, since "&lt;" holds no ">". No live
        // anchor is left in the result, which forces the repair.
        html.replace("<", "&lt;").replace(">", "&gt;");
        return ConversionResult{true, "<p>" + html + "</p>", {}};
    };
    PreviewRender::Outcome out = PreviewRender::Run(job);
    EXPECT_EQ(seen, job.Markdown);
    ASSERT_TRUE(out.PageWritten);
    QFile page(out.PagePath);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // The same QFile is opened again after the second run, which it refuses while still open.
    page.close();
    EXPECT_TRUE(html.contains("<p>line" + Anchor() + "</p>")) << html; // repaired
    EXPECT_EQ(html.count(PreviewRender::CharsetElement()), 1);

    // The viewer may still be loading the last page while the next render
    // converts: the page stays whole until the next one takes its place.
    QString pageDuringTheRender;
    // `out` is captured by reference and is assigned only when Run returns, so during the second
    // run PagePath is still the first page's.
    job.Convert = [&](const ConversionSource&) {
        QFile shown(out.PagePath);
        if (shown.open(QIODevice::ReadOnly))
            pageDuringTheRender = QString::fromUtf8(shown.readAll());
        return ConversionResult{false, {}, "perl: Markdown died"};
    };
    out = PreviewRender::Run(job);
    EXPECT_EQ(pageDuringTheRender, html);
    // A failed conversion still writes a page: Converted is false, but the file now holds the
    // converter's error in place of the old body.
    EXPECT_FALSE(out.Converted);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString error = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(error.contains("perl: Markdown died")) << error;
    EXPECT_FALSE(error.contains("<p>line"));
}

// Only the changed elements of a body go to the page; bodies whose tags a
// browser would read otherwise than as written are compared in the page.
TEST(PreviewPatch, TheChangedElementsAndWhatLiesBetweenThem) {
    const QString head = "<html><head><style>p{}</style></head><body>\n";
    const QString tail = "\n</body>\n</html>";
    // Head and tail are the same for each body, so a difference can only lie between them.
    const auto page = [&](const QString& body) { return head + body + tail; };
    const QString three = "<h1>A</h1>\n\n<p>b <em>x</em></p>\n\n<ul><li>c</li></ul>";
    // From and To bound the old page's top-level elements to take out, To not included, and Added
    // counts the new ones. In "middle", 1 to 2 with 1 added swaps the second element. Equal bounds
    // take out nothing: 0, 0 inserts at the start and 3, 3 at the end. HTML also carries the text
    // on both sides of the change, so a change of text alone has Added 0 but HTML that is not
    // empty.
    const struct {
        const char* Name;
        QString Next;
        int From, To, Added;
        QString HTML;
    } cases[] = {
        {"middle", "<h1>A</h1>\n\n<p>B <em>x</em></p>\n\n<ul><li>c</li></ul>", 1, 2, 1,
         "\n\n<p>B <em>x</em></p>\n\n"},
        {"first", "<h1>Z</h1>\n\n<p>b <em>x</em></p>\n\n<ul><li>c</li></ul>", 0, 1, 1,
         "<h1>Z</h1>\n\n"},
        {"inserted at the start", "<p>new</p>\n" + three, 0, 0, 1, "<p>new</p>\n"},
        {"added at the end", three + "\n\n<hr />", 3, 3, 1, "\n\n<hr />"},
        {"removed", "<h1>A</h1>\n\n<ul><li>c</li></ul>", 1, 2, 0, "\n\n"},
        {"unchanged", three, 3, 3, 0, ""},
        {"text between", "<h1>A</h1>\n\ntext\n\n<p>b <em>x</em></p>\n\n<ul><li>c</li></ul>", 1, 1,
         0, "\n\ntext\n\n"},
    };
    for (const auto& c : cases) {
        const PreviewRender::Patch patch = PreviewRender::Difference(page(three), page(c.Next));
        ASSERT_TRUE(patch.OK) << c.Name;
        // Count is that of the old page, also where the new one has more: "added at the end" has
        // four elements and still gives 3.
        EXPECT_EQ(patch.Count, 3) << c.Name;
        EXPECT_EQ(patch.From, c.From) << c.Name;
        EXPECT_EQ(patch.To, c.To) << c.Name;
        EXPECT_EQ(patch.Added, c.Added) << c.Name;
        EXPECT_EQ(patch.HTML, c.HTML) << c.Name;
    }

    // Raw text, comments, void and foreign elements are read as a browser does.
    const QString odd = "<script>if (a</b) x('</p>')</script>\n<!-- <p> -->\n<p>x<br>y<img "
                        "alt=\"a>b\"></p>\n<svg><path d=\"M0\"/></svg>\n<div>z</div>";
    const PreviewRender::Patch same =
        PreviewRender::Difference(page(odd), page(QString(odd).replace("z", "Z")));
    ASSERT_TRUE(same.OK);
    EXPECT_EQ(same.Count, 4);
    EXPECT_EQ(same.From, 3);
    // Only the div holds a "z", so the patch starts at index 3 and brings the line feed before it
    // along.
    EXPECT_EQ(same.HTML, "\n<div>Z</div>");

    // An element left open, a closing tag with nothing to close and crossed tags each give no
    // patch, as the elements could not be counted the way a browser would.
    for (const QString& next :
         {QString("<h1>A</h1><p>left open"), QString("</p><h1>A</h1>"), QString("<b><p>x</b></p>")})
        EXPECT_FALSE(PreviewRender::Difference(page(three), page(next)).OK) << next;
    // A patch reaches only the elements of the body, so a changed head cannot be brought in by
    // one.
    EXPECT_FALSE(
        PreviewRender::Difference(page(three), "<html><head></head><body>" + three + tail).OK)
        << "another head";
    // Text after the last element counts as part of the tail, which has to match too.
    EXPECT_FALSE(PreviewRender::Difference(page(three), head + three + "\ntext after" + tail).OK)
        << "another tail";
}

TEST(PreviewPage, EveryAddressIsNewButKeepsTheAnchorFragment) {
    // The number makes two addresses of one file differ, and the last argument decides whether the
    // fragment is added. The space in the path is percent-encoded.
    const QString first = PreviewRender::PageAddress("/tmp/a b/entry.html", 1, true);
    const QString second = PreviewRender::PageAddress("/tmp/a b/entry.html", 2, false);
    EXPECT_EQ(first, "file:///tmp/a%20b/entry.html?r=1#VURNViewPoint");
    EXPECT_EQ(second, "file:///tmp/a%20b/entry.html?r=2");
}

// ---- The source view's colours ----

TEST(SourceColours, TagsQuotesAndBrackets) {
    // One letter for each character: C for angle brackets, Y for the inside of a tag, P for quote
    // marks and W for the rest. What stands between quotes keeps the colour around it, so x in the
    // link is Y while "hi" outside a tag is W.
    const struct {
        QString Text;
        QByteArray Colours;
    } cases[] = {
        {"", ""},
        {"<a href=\"x\">t</a>", "CYYYYYYYPYPCWCYYC"},
        {"a < b < c>", "WWCWWWCYYC"}, // the first "<" has no ">" before the next one
        {"x > y", "WWCWW"},           // a ">" alone starts nothing
        {"say \"hi\"", "WWWWPWWP"},   // quotes outside tags
        {"<!-- c -->", "CYYYYYYYYC"}, // a comment is a tag
        {"<a\nb>", "CYYYC"},          // a tag across a line break
        {"<", "C"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SourceColouring::Colours(c.Text), c.Colours) << c.Text;
}

// ---- The server preview ----

namespace {

// The title line holds an ampersand and plus signs, which a form has to encode; a slip there would
// cut the title short or turn the pluses into spaces.
ServerPreview::Entry AnEntry() {
    ServerPreview::Entry entry;
    entry.BodyText = "# A & B + C\nThe body";
    entry.MoreText = "More";
    entry.DateText = "2026-01-02";
    entry.TimeText = "03:04:05";
    entry.BlogID = 3;
    return entry;
}

// A stored password is present here, so a request with this account posts first and asks only
// after a refusal.
ServerPreview::Account AnAccount() {
    return {"http://127.0.0.1:1/cgi-bin/mt/mt.cgi", "melody", "secret"};
}

// Keeps the order of the pairs and any repeated name, so comparing the list checks both.
QStringList Names(const ServerPreview::Pairs& pairs) {
    QStringList names;
    for (const auto& pair : pairs)
        names << pair.first;
    return names;
}

QString Value(const ServerPreview::Pairs& pairs, const QString& name) {
    for (const auto& pair : pairs)
        if (pair.first == name)
            return pair.second;
    // Sets a pair that was not sent apart from one sent with an empty value, which the tags and
    // category cases depend on.
    return "<missing>";
}

} // namespace

TEST(ServerPreviewForm, WithoutAnEntryObjectElevenPairsGo) {
    const ServerPreview::Pairs pairs = ServerPreview::Form(AnEntry(), AnAccount());
    EXPECT_EQ(Names(pairs), (QStringList{"title", "text", "text_more", "username", "password",
                                         "blog_id", "__mode", "_type", "convert_breaks",
                                         "authored_on_date", "authored_on_time"}));
    // The heading's text is the title and only the rest goes as the text. The values are still
    // plain at this stage; Encode does the escaping.
    EXPECT_EQ(Value(pairs, "title"), "A & B + C");
    EXPECT_EQ(Value(pairs, "text"), "The body");
    EXPECT_EQ(Value(pairs, "blog_id"), "3");
    EXPECT_EQ(Value(pairs, "__mode"), "preview_entry");
    EXPECT_EQ(Value(pairs, "convert_breaks"), "markdown");
}

TEST(ServerPreviewForm, EntryFieldsListsAndTheOgImageBlock) {
    // The primary category leads the list, and the number 5 and the string "5" are the same id, so
    // 5 with "5" and "7" gives "5,7". An emptied list is still sent, with an empty value, while a
    // missing list sends no pair at all.
    const struct {
        const char* Name;
        QJsonObject Object;
        QString Tags;
        QString Categories;
    } cases[] = {
        {"primary first, no id twice",
         {{"categoryId", 5}, {"categoryIds", QJsonArray{"5", "7"}}, {"tags", QJsonArray{"a", "b"}}},
         "a,b",
         "5,7"},
        {"list alone", {{"categoryIds", QJsonArray{"7"}}, {"tags", QJsonArray{}}}, "", "7"},
        {"primary without list: none", {{"categoryId", 5}}, "<missing>", "<missing>"},
        {"emptied lists stored as objects",
         {{"categoryIds", QJsonObject{}}, {"tags", QJsonObject{}}},
         "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ServerPreview::Entry entry = AnEntry();
        entry.Object = c.Object;
        const ServerPreview::Pairs pairs = ServerPreview::Form(entry, AnAccount());
        EXPECT_EQ(Value(pairs, "tags"), c.Tags);
        EXPECT_EQ(Value(pairs, "category_ids"), c.Categories);
    }

    ServerPreview::Entry entry = AnEntry();
    entry.Object = QJsonObject{{"excerpt", "Ex"}, {"basename", "b"}, {"keywords", "k"}, {"id", 9}};
    entry.OGImageCF = "ogimage";
    const ServerPreview::Pairs pairs = ServerPreview::Form(entry, AnAccount());
    // The first nine pairs, up to convert_breaks, are those of an entry without an object, so the
    // comparison starts after them. The object's fields come before the date and the time, and the
    // custom fields come last.
    EXPECT_EQ(Names(pairs).mid(9),
              (QStringList{"excerpt", "keywords", "basename", "authored_on_date",
                           "authored_on_time", "customfield_ogimage", "customfield_beacon"}));
    // No image chosen: the block still goes, with empty quotes.
    EXPECT_EQ(Value(pairs, "customfield_ogimage"),
              "<form mt:asset-id=\"\"><a href=\"\" >og:image</a></form>");
    EXPECT_EQ(Value(pairs, "customfield_beacon"), "1");
    // The server's id and address stay inside their attributes.
    entry.OGImageID = "7\" x=\"";
    entry.OGImageURL = "https://b.example/a\"onload=\"x.png";
    EXPECT_EQ(Value(ServerPreview::Form(entry, AnAccount()), "customfield_ogimage"),
              "<form mt:asset-id=\"7&quot; x=&quot;\"><a href=\"https://b.example/"
              "a&quot;onload=&quot;x.png\" >og:image</a></form>");
}

TEST(ServerPreviewForm, EncodesAsAnHtmlForm) {
    // A space becomes "+", so a real plus has to become %2B to be told apart from it. The
    // character outside ASCII goes as its three UTF-8 bytes.
    EXPECT_EQ(ServerPreview::Encode({{"title", "A & B + C=D"}, {"t", "日"}}),
              QByteArray("title=A+%26+B+%2B+C%3DD&t=%E6%97%A5"));
}

TEST(ServerPreviewReply, TheAddressComesFromTheRedirectOrTheFirstIframe) {
    // A relative address in the reply is resolved against the script's own, as the first case and
    // its host show.
    const QUrl script("http://h.test/cgi-bin/mt/mt.cgi");
    // A redirect's Location gives the address; otherwise the first iframe's src in double quotes
    // does. If that first iframe has no src, a later one is not used. An empty address means that
    // the reply held no preview.
    const struct {
        const char* Name;
        int Status;
        QByteArray Location;
        QByteArray Body;
        QString Address;
    } cases[] = {
        {"302, relative", 302, "/blog/mt-preview-1.html", "",
         "http://h.test/blog/mt-preview-1.html"},
        {"302, absolute", 302, "http://b.test/p.html", "", "http://b.test/p.html"},
        {"page with two iframes", 200, "",
         "<p><iframe id=\"f\" src=\"http://b.test/1.html\"></iframe><IFRAME src=\"/2.html\">",
         "http://b.test/1.html"},
        {"first iframe without src", 200, "", "<iframe id=x></iframe><iframe src=\"/2.html\">", ""},
        {"single quotes", 200, "", "<iframe src='/2.html'>", ""},
        {"no iframe", 200, "", "<html>Invalid login.</html>", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerPreview::PreviewAddress(c.Status, c.Location, c.Body, script), c.Address)
            << c.Name;
}

TEST(ServerPreviewReply, ARefusedSignInAsksOnceAndRetries) {
    struct Run {
        QStringList Passwords; // sent, in order
        int Asked = 0;
    };
    // `answer` is what the user gives when asked, with nullopt for a cancelled question;
    // `accepted` is the one password the script takes.
    const auto run = [](const std::optional<QString>& answer, const QString& accepted, Run& seen) {
        ServerPreview::Steps steps;
        steps.Post = [&seen, accepted](const QUrl&, const QByteArray& body) {
            // QUrlQuery leaves "+" alone, so the spaces are restored by hand. A real plus arrives
            // as %2B and is decoded only afterwards, so it is not harmed.
            const QUrlQuery form(QString::fromUtf8(body).replace('+', ' '));
            seen.Passwords << form.queryItemValue("password", QUrl::FullyDecoded);
            // A refused sign-in comes with status 200 and a page that says so; the status alone
            // does not show it.
            if (seen.Passwords.last() != accepted)
                return ServerPreview::Reply{200, {}, "<p>Invalid login.</p>", {}};
            return ServerPreview::Reply{302, "http://b.test/p.html", {}, {}};
        };
        steps.AskPassword = [&seen, answer](const QString& user) {
            EXPECT_EQ(user, "melody");
            ++seen.Asked;
            return answer;
        };
        return ServerPreview::Request(AnEntry(), AnAccount(), steps);
    };

    Run ok;
    ServerPreview::Outcome out = run(QString("sign-in"), "sign-in", ok);
    EXPECT_EQ(out.Address, "http://b.test/p.html");
    // The password that was asked for and worked is handed back, so that the caller can keep it.
    EXPECT_EQ(out.AcceptedPassword, "sign-in");
    EXPECT_EQ(ok.Passwords, (QStringList{"secret", "sign-in"}));
    EXPECT_EQ(ok.Asked, 1);

    Run wrong;
    out = run(QString("typo"), "sign-in", wrong);
    EXPECT_TRUE(out.Address.isEmpty());
    EXPECT_TRUE(out.LoginRefused);
    EXPECT_TRUE(out.Error.contains("melody")) << out.Error;
    EXPECT_EQ(wrong.Asked, 1); // asked once only
    EXPECT_EQ(wrong.Passwords.size(), 2);

    // Cancelling after a refusal still counts as a refused sign-in, because one request did go
    // out; no second one follows.
    Run cancelled;
    out = run(std::nullopt, "sign-in", cancelled);
    EXPECT_TRUE(out.LoginRefused);
    EXPECT_EQ(cancelled.Passwords.size(), 1);

    Run stored;
    out = run(QString("unused"), "secret", stored);
    EXPECT_EQ(stored.Asked, 0);
    // The stored password worked, so there is no new one to keep and the field stays empty.
    EXPECT_TRUE(out.AcceptedPassword.isEmpty());
}

// Settings of v3 and later hold the Web Services password: the script is
// never sent it. The sign-in password is asked for before the first request,
// and a cancelled question sends nothing.
TEST(ServerPreviewReply, WithoutASignInPasswordItIsAskedBeforeAnythingIsSent) {
    // Versions 1 and 2 give the stored password back, whatever the case of the "v". Any other
    // version here, the empty one included, gives an empty string, which makes Request ask first.
    EXPECT_EQ(ServerPreview::StoredSignInPassword("v2", "stored"), "stored");
    EXPECT_EQ(ServerPreview::StoredSignInPassword("V1", "stored"), "stored");
    EXPECT_EQ(ServerPreview::StoredSignInPassword("v4", "stored"), "");
    EXPECT_EQ(ServerPreview::StoredSignInPassword("", "stored"), "");

    QStringList sent;
    int asked = 0;
    // Captured by reference below, so the second request can be given a different answer through
    // the same steps.
    std::optional<QString> answer = QString("sign-in");
    ServerPreview::Steps steps;
    steps.Post = [&sent](const QUrl&, const QByteArray& body) {
        const QUrlQuery form(QString::fromUtf8(body).replace('+', ' '));
        sent << form.queryItemValue("password", QUrl::FullyDecoded);
        if (sent.last() != "sign-in")
            return ServerPreview::Reply{200, {}, "<p>Invalid login.</p>", {}};
        return ServerPreview::Reply{302, "http://b.test/p.html", {}, {}};
    };
    steps.AskPassword = [&](const QString&) {
        ++asked;
        return answer;
    };
    ServerPreview::Account v4 = AnAccount();
    v4.Password = ServerPreview::StoredSignInPassword("v4", "web-services");
    ServerPreview::Outcome out = ServerPreview::Request(AnEntry(), v4, steps);
    EXPECT_EQ(out.Address, "http://b.test/p.html");
    EXPECT_EQ(sent, QStringList{"sign-in"});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(out.AcceptedPassword, "sign-in"); // kept for the session

    // The account passed in is unchanged and still has no password, so the question comes again.
    // Cancelled differs from LoginRefused in that the script was never reached.
    sent.clear();
    answer = std::nullopt;
    out = ServerPreview::Request(AnEntry(), v4, steps);
    EXPECT_TRUE(out.Cancelled);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(out.Address.isEmpty());
}

TEST(ServerPreviewReply, NoScriptOrNoAddressGivesAReason) {
    ServerPreview::Steps steps;
    int posts = 0;
    steps.Post = [&](const QUrl&, const QByteArray&) {
        ++posts;
        return ServerPreview::Reply{500, {}, "<h1>Internal error</h1>", {}};
    };
    ServerPreview::Account none = AnAccount();
    // Neither an empty address nor one that is not a web address may lead to a post: the count
    // stays 0 and only the reason comes back.
    none.AdminCGI.clear();
    EXPECT_FALSE(ServerPreview::Request(AnEntry(), none, steps).Error.isEmpty());
    none.AdminCGI = "file:///etc/passwd";
    EXPECT_FALSE(ServerPreview::Request(AnEntry(), none, steps).Error.isEmpty());
    EXPECT_EQ(posts, 0);
    // A server error reaches the user with its status number and is not taken for a refused
    // sign-in.
    const ServerPreview::Outcome out = ServerPreview::Request(AnEntry(), AnAccount(), steps);
    EXPECT_TRUE(out.Address.isEmpty());
    EXPECT_TRUE(out.Error.contains("500")) << out.Error;
}
