/*
 * Checks the link dialog's title button against a loopback HTTP server, then the page fetch and
 * its redirect rule by themselves. A dialog test registers pages, opens a dialog, fills in the
 * address, triggers the button and waits for the replies before it reads the link text. Success
 * shows as a new link text, failure as the old text plus one beep, and the server's request log
 * tells what was sent. The server and the beep counter last through a test, so later expectations
 * build on earlier fetches.
 */
#include "StandInEditor.h"
#include "dataapi/PageFetch.h"
#include "dialogs/DialogOpeners.h"
#include "dialogs/DialogServices.h"
#include "dialogs/LinkDialog.h"
#include "dialogs/PageTitle.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStringEncoder>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Page = StandInServer::Page;

QByteArray Html(const QByteArray& head) {
    return "<!DOCTYPE html><html><head>" + head + "</head><body><p>text</p></body></html>";
}

// The pages of the stand-in that the title button fetches; nothing leaves
// the loopback address.
class TitleFetch : public DialogTest {
protected:
    StandInServer server;

    QString At(const QString& path) const { return server.Origin() + path; }

    // Presses the title button for the address; the link text afterwards.
    QString Fetch(const QString& address, const QString& before = QStringLiteral("before"),
                  int deadlineMs = 20000) {
        LinkDialogOpening opening;
        opening.Label = before;
        QPointer<LinkDialog> dialog = DialogOpeners::OpenLinkDialog(editor, opening);
        // Set before the button is triggered, because the fetch starts there.
        dialog->TitleFetchDeadlineMs = deadlineMs;
        dialog->URLField()->setText(address);
        dialog->RefreshButton_Action();
        AppTestSupport::WaitForReplies();
        EXPECT_FALSE(dialog->GetProgress()->isVisible());
        const QString label = dialog->LabelField()->text();
        dialog->reject();
        return label;
    }
    int PageRequests() const {
        int n = 0;
        // Only requests with an empty Version count; callers compare the number before and after
        // one fetch rather than rely on its absolute value.
        for (const auto& request : server.Requests())
            n += request.Version.isEmpty() ? 1 : 0;
        return n;
    }
};

TEST_F(TitleFetch, TheLinkTextBecomesThePagesTitle) {
    const QString japanese = QStringLiteral("日本語のタイトル");
    // The same title in two encodings, so a match proves which charset declaration was used. In
    // /header-wins the bytes and the header are EUC-JP while the meta says Shift_JIS, so the
    // expected title appears only when the header takes precedence.
    const QByteArray sjis = QStringEncoder("Shift_JIS").encode(japanese);
    const QByteArray euc = QStringEncoder("EUC-JP").encode(japanese);
    struct Case {
        const char* Path;
        Page Served;
        // The text expected in the field, with entities decoded and white space collapsed: a line
        // break and three spaces between "First" and "Second" become one space.
        QString Title;
    } cases[] = {
        {"/capitals", {200, {}, Html("<TITLE>Big Letters</TITLE>")}, "Big Letters"},
        {"/attributes",
         {200, {}, Html("<title id=\"t\" lang=\"en\">With Attributes</title>")},
         "With Attributes"},
        {"/two-lines", {200, {}, Html("<title>First\n   Second</title>")}, "First Second"},
        {"/greater", {200, {}, Html("<title>A > B</title>")}, "A > B"},
        {"/entities",
         {200, {}, Html("<title>Q&amp;A &#8211; &quot;x&quot;</title>")},
         QStringLiteral("Q&A \u2013 \"x\"")},
        {"/sjis-meta",
         {200,
          {{"Content-Type", "text/html"}},
          Html("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
               "<title>" +
               sjis + "</title>")},
         japanese},
        {"/header-wins",
         {200,
          {{"Content-Type", "text/html; charset=EUC-JP"}},
          Html("<meta charset=\"Shift_JIS\"><title>" + euc + "</title>")},
         japanese},
        {"/quoted",
         {200,
          {{"Content-Type", "text/html; charset=\"Shift_JIS\"; x=1"}},
          Html("<title>" + sjis + "</title>")},
         japanese},
        // The charset named after the title, the rest of the page slow to come.
        {"/meta-after-title",
         {200,
          {{"Content-Type", "text/html"}},
          Html("<title>" + euc + "</title>" + QByteArray(2000, ' ') +
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">")},
         japanese},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        server.AddPage(QString::fromLatin1(c.Path), c.Served);
        EXPECT_EQ(Fetch(At(QString::fromLatin1(c.Path))), c.Title);
    }
    EXPECT_EQ(beeps, 0);
}

// After a fetch, what the user types around the title in the link text stays
// their markup; only the fetched text is encoded.
TEST_F(TitleFetch, OnlyTheFetchedTitleIsEncodedInTheLinkText) {
    server.AddPage("/amp", {200, {}, Html("<title>Fish &amp; Chips</title>")});
    LinkDialogOpening opening;
    QPointer<LinkDialog> dialog = DialogOpeners::OpenLinkDialog(editor, opening);
    dialog->AsHTMLCheckBox()->setChecked(true);
    dialog->URLField()->setText(At("/amp"));
    dialog->RefreshButton_Action();
    AppTestSupport::WaitForReplies();
    ASSERT_EQ(dialog->LabelField()->text(), QStringLiteral("Fish & Chips"));
    // setText replaces the whole content, yet the part equal to the fetched title must still be
    // known as the page's: its ampersand is encoded on insertion, while the b tags around it pass
    // through as markup.
    dialog->LabelField()->setText(QStringLiteral("<b>Fish & Chips</b>"));
    dialog->OKButton()->click();
    EXPECT_EQ(editor.Area.toPlainText(),
              "<a href=\"" + At("/amp") + "\"><b>Fish &amp; Chips</b></a>");
    app->LinkInsertAsHTML = false;
}

// A title the user trimmed is still the page's; what they type is theirs.
TEST_F(TitleFetch, WhatIsLeftOfATrimmedTitleStaysTheSites) {
    // The entities decode to what looks like a real img tag in the field, so the insertion has to
    // encode it again or the page's title would become live markup.
    server.AddPage("/trim",
                   {200, {}, Html("<title>&lt;img src=x onerror=alert(1)&gt; A | Site</title>")});
    LinkDialogOpening opening;
    QPointer<LinkDialog> dialog = DialogOpeners::OpenLinkDialog(editor, opening);
    dialog->AsHTMLCheckBox()->setChecked(true);
    dialog->URLField()->setText(At("/trim"));
    dialog->RefreshButton_Action();
    AppTestSupport::WaitForReplies();
    ASSERT_EQ(dialog->LabelField()->text(),
              QStringLiteral("<img src=x onerror=alert(1)> A | Site"));
    QLineEdit* label = dialog->LabelField();
    label->setFocus();
    // Moves the cursor to the end without selecting; with a selection, the first Backspace would
    // remove all of it instead of one character.
    label->end(false);
    // Seven key presses remove " | Site", which is seven characters with its two spaces, and leave
    // the title ending in "A". Real keys are used, so the field sees small edits instead of a new
    // text.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(label, Qt::Key_Backspace);
    QTest::keyClicks(label, " <b>mine</b>");
    dialog->OKButton()->click();
    EXPECT_EQ(editor.Area.toPlainText(),
              "<a href=\"" + At("/trim") +
                  "\">&lt;img src=x onerror=alert(1)&gt; A <b>mine</b></a>");
    app->LinkInsertAsHTML = false;
}

TEST_F(TitleFetch, FailuresBeepAndKeepTheLinkText) {
    server.AddPage("/none", {200, {}, Html("<meta charset=\"utf-8\">")});
    server.AddPage("/missing", {404, {}, Html("<title>Not Found</title>")});
    // No title within 3 MiB of filler: the body is cut at 1 MiB, as the last fixture test shows,
    // and the lack of a title makes it a failure.
    server.AddPage("/big", {200, {}, QByteArray(3 * 1024 * 1024, 'x')});
    struct Case {
        QString Address;
        // False for addresses that must be turned down before any request leaves: no host, a
        // scheme other than http or https, or no scheme at all.
        bool Sends;
    } cases[] = {
        {At("/none"), true},
        {At("/missing"), true},
        {At("/big"), true},
        {QStringLiteral("HTTP://"), false},
        {QStringLiteral("file:///etc/hostname"), false},
        {QStringLiteral("ftp://127.0.0.1/x"), false},
        {QStringLiteral("127.0.0.1/none"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Address.toStdString());
        const int requests = PageRequests();
        // Both counters run on through the loop, so each case is measured against its own
        // snapshot.
        const int beeped = beeps;
        EXPECT_EQ(Fetch(c.Address), QStringLiteral("before"));
        EXPECT_EQ(beeps, beeped + 1);
        EXPECT_EQ(PageRequests(), requests + (c.Sends ? 1 : 0));
    }
}

TEST_F(TitleFetch, RedirectsAreFollowedFiveTimesWithoutCookiesOrCredentials) {
    // Builds the chain /r0 to /r6, each of the six redirects also trying to set a cookie. From /r1
    // there are five redirects (r1 to r5 send one each) and the title is reached; /r0 adds a sixth
    // and goes over the limit.
    for (int i = 0; i < 6; ++i)
        server.AddPage(QStringLiteral("/r%1").arg(i),
                       {302,
                        {{"Location", QStringLiteral("/r%1").arg(i + 1).toLatin1()},
                         {"Set-Cookie", "session=secret"}},
                        {}});
    server.AddPage("/r6", {200, {}, Html("<title>Arrived</title>")});
    server.AddPage("/to-file", {302, {{"Location", "file:///etc/passwd"}}, {}});

    EXPECT_EQ(Fetch(At("/r1")), QStringLiteral("Arrived"));
    EXPECT_EQ(beeps, 0);
    for (const auto& request : server.Requests()) {
        EXPECT_FALSE(request.HasHeader("Cookie")) << request.Target.toStdString();
        EXPECT_FALSE(request.HasHeader("Authorization")) << request.Target.toStdString();
    }
    EXPECT_EQ(Fetch(At("/r0")), QStringLiteral("before")); // six redirects
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Fetch(At("/to-file")), QStringLiteral("before"));
    EXPECT_EQ(beeps, 2);

    // A user name and password in the address are not sent.
    const QString withUser = server.Origin().replace("http://", "http://user:pw@") + "/r6";
    EXPECT_EQ(Fetch(withUser), QStringLiteral("Arrived"));
    EXPECT_FALSE(server.Requests().last().HasHeader("Authorization"));
}

TEST_F(TitleFetch, ReadingStopsAtTheTitleAndAStallEndsAtTheDeadline) {
    // The title comes first; the rest would take 30 s to trickle in.
    Page trickle{200, {}, Html("<title>Early</title>") + QByteArray(3000, ' ')};
    trickle.TrickleBytes = 10;
    trickle.TrickleMs = 100;
    server.AddPage("/trickle", trickle);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(Fetch(At("/trickle")), QStringLiteral("Early"));
    // The limit lies below both the 30 s of trickle and the helper's default deadline of 20 s, so
    // only a read that ends at the title can pass.
    EXPECT_LT(clock.elapsed(), 15000);

    Page stall{200, {}, Html("<title>Never</title>")};
    stall.Stall = true;
    server.AddPage("/stall", stall);
    clock.restart();
    EXPECT_EQ(Fetch(At("/stall"), QStringLiteral("before"), 700), QStringLiteral("before"));
    EXPECT_EQ(beeps, 1);
    EXPECT_LT(clock.elapsed(), 15000);

    // Data that trickles in does not extend the deadline.
    Page slow{200, {}, QByteArray(5000, ' ') + Html("<title>Late</title>")};
    // 50 bytes every 50 ms put the title about 5 s away, behind 5000 spaces. If each arrival
    // restarted the 700 ms, the gaps would never reach it and the label would read "Late".
    slow.TrickleBytes = 50;
    slow.TrickleMs = 50;
    server.AddPage("/slow", slow);
    EXPECT_EQ(Fetch(At("/slow"), QStringLiteral("before"), 700), QStringLiteral("before"));
    EXPECT_EQ(beeps, 2);
}

TEST_F(TitleFetch, AtMostOneMebibyteOfABodyIsRead) {
    server.AddPage("/huge", {200, {}, QByteArray(3 * 1024 * 1024, 'x')});
    PageFetchRequest request;
    request.Url = QUrl(At("/huge"));
    const PageFetchResult page = FetchPage(request);
    EXPECT_EQ(page.Status, 200);
    EXPECT_EQ(page.Body.size(), 1024 * 1024);
    // Reaching the limit is no failure at this level; it is the missing title that makes the
    // dialog beep for the same kind of page.
    EXPECT_TRUE(page.Failure.isEmpty()) << page.Failure;
}

} // namespace

// A page cannot send the fetch from https to http, nor from the internet onto
// this machine or the local network, where it would read what they serve.
TEST(PageFetchRedirects, NeverFromHttpsToHttpNorNearerIn) {
    struct Case {
        const char* From;
        const char* To;
        bool Followed;
    } cases[] = {
        {"https://example.org/a", "http://example.org/b", false},
        {"https://example.org/a", "https://example.org/b", true},
        {"http://example.org/a", "https://example.org/b", true},
        {"http://93.184.216.34/a", "http://127.0.0.1:631/", false},
        {"http://93.184.216.34/a", "http://localhost/", false},
        {"http://93.184.216.34/a", "http://[::1]/", false},
        {"http://93.184.216.34/a", "http://[::ffff:127.0.0.1]/", false},
        {"http://93.184.216.34/a", "http://0.0.0.0:8080/", false},
        {"http://93.184.216.34/a", "http://10.1.2.3/", false},
        {"http://93.184.216.34/a", "http://172.20.0.1/", false},
        {"http://93.184.216.34/a", "http://192.168.1.1/", false},
        {"http://93.184.216.34/a", "http://169.254.169.254/latest/", false},
        {"http://93.184.216.34/a", "http://[fd00::1]/", false},
        {"http://93.184.216.34/a", "http://172.32.0.1/", true},
        {"http://192.168.1.5/a", "http://127.0.0.1/", false},
        {"http://192.168.1.5/a", "http://192.168.1.6/", true},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:9090/b", true},
        {"http://127.0.0.1/a", "http://93.184.216.34/", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            RedirectAllowed(QUrl(QString::fromLatin1(c.From)), QUrl(QString::fromLatin1(c.To))),
            c.Followed)
            << c.From << " -> " << c.To;
}
