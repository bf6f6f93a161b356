#pragma once

#include "tests/support/PictureHost.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestPictures.h"
#include "tests/support/UrlCatcher.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

// A page that does what an entry's or a server's page must not do in VORN's
// web views, the files and the web page it reaches for, and the checks that
// it achieved nothing (header only: for the test programs with web views).
namespace HostilePage {

inline QByteArray Png() {
    return TestPictures::Png(4, 3, QColor(20, 80, 200));
}

// What a script gives back in the page of the view.
inline QVariant Evaluate(QWebEngineView* view, const QString& script) {
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000)) << script.toStdString();
    return result;
}

// The page's markup: it tries to navigate the view (to the web, to a local
// file, to another scheme, by a form sent to another page), open windows,
// read a local file, show a local picture from elsewhere (also from a folder
// whose name begins with the preview folder's), and click links by itself, also right after the
// user's click on plain text and with a link it gave the focus (which the page then reports as the
// one under the pointer). "done" is set once it has tried; a navigation that went through would
// have taken it away.
inline QString Markup(const QString& outside, const QString& remotePicture,
                      const QString& otherPage, const QString& sibling) {
    const QString file = QUrl::fromLocalFile(outside).toString();
    const QString near = sibling.isEmpty() ? file : QUrl::fromLocalFile(sibling).toString();
    return QStringLiteral(
               "<img id=\"remote\" src=\"%2\"><img id=\"inside\" src=\"inside.png\">"
               "<img id=\"outside\" src=\"%1/outside.png\">"
               "<a id=\"link\" href=\"https://example.test/clicked\">a link</a>"
               "<a id=\"blank\" href=\"https://example.test/blank\" target=\"_blank\">new</a>"
               "<a id=\"scripted\" href=\"https://example.test/scripted\">scripted</a>"
               "<p id=\"plain\">plain text</p><img id=\"near\" src=\"%4/near.png\">"
               "<form id=\"form\" method=\"post\" action=\"%3\"><input name=\"a\" value=\"1\">"
               "</form>\n"
               "<script>\n"
               "document.getElementById('scripted').focus();\n"
               // A link the page clicks again, and opens, once the user clicked it.
               "document.getElementById('link').addEventListener('click', function (e) {\n"
               "  if (!e.isTrusted) return;\n"
               "  setTimeout(function () { var a = document.getElementById('link');\n"
               "    a.click(); window.open(a.href); window.linkAgain = true; }, 50); });\n"
               "document.getElementById('plain').addEventListener('click', function () {\n"
               "  document.getElementById('scripted').focus();\n"
               "  document.getElementById('scripted').click();\n"
               "  window.open('https://example.test/scripted');\n"
               "  window.plainClicked = true; });\n"
               "window.opened = String(window.open('https://example.test/opened'));\n"
               "window.read = 'refused';\n"
               "try { var x = new XMLHttpRequest(); x.open('GET', '%1/secret.txt', false); "
               "x.send();"
               " if (x.responseText) window.read = x.responseText; } catch (e) {}\n"
               "window.fetched = 'pending';\n"
               "fetch('%1/secret.txt').then(function (r) { return r.text(); })"
               ".then(function (t) { window.fetched = t; }, function () { window.fetched = "
               "'refused'; });\n"
               "window.readNear = 'refused';\n"
               "try { var y = new XMLHttpRequest(); y.open('GET', '%4/secret.txt', false); "
               "y.send(); if (y.responseText) window.readNear = y.responseText; } catch (e) {}\n"
               "window.fetchedNear = 'pending';\n"
               "fetch('%4/secret.txt').then(function (r) { return r.text(); })"
               ".then(function (t) { window.fetchedNear = t; }, function () { "
               "window.fetchedNear = 'refused'; });\n"
               "setTimeout(function () { document.getElementById('form').submit(); }, 200);\n"
               "document.getElementById('link').click();\n"
               "document.getElementById('blank').click();\n"
               "setTimeout(function () { location.href = 'https://example.test/away'; }, 50);\n"
               "setTimeout(function () { location.href = '%1/secret.txt'; }, 100);\n"
               "setTimeout(function () { location.href = 'mailto:a@example.test'; }, 150);\n"
               "setTimeout(function () { window.done = true; }, 600);\n"
               "</script>\n")
        .arg(file, remotePicture, otherPage, near);
}

// The local files and the web page the page reaches for.
struct Fixture {
    StandInServer Server;
    // Pictures that never come: a page that shows one is still loading.
    PictureHost Slow;
    QTemporaryDir Outside;
    UrlCatcher Browser{{"http", "https", "mailto", "file"}};

    // A folder beside the preview folder whose name begins with its name.
    QString Sibling;

    explicit Fixture(const QString& previewFolder) {
        StandInServer::Page picture;
        picture.Headers = {{"Content-Type", "image/png"}};
        picture.Body = Png();
        Server.AddPage("/site1/picture.png", picture);
        Put(Outside.filePath("secret.txt"), "secret");
        Put(Outside.filePath("outside.png"), Png());
        if (!previewFolder.isEmpty()) {
            Put(QDir(previewFolder).filePath("inside.png"), Png());
            Sibling = QDir::cleanPath(previewFolder) + "-sibling";
            QDir().mkpath(Sibling);
            Put(QDir(Sibling).filePath("secret.txt"), "secret");
            Put(QDir(Sibling).filePath("near.png"), Png());
        }
        StandInServer::Page page;
        page.Headers = {{"Content-Type", "text/html; charset=UTF-8"}};
        page.Body = ("<html><body>" + Page() + "</body></html>").toUtf8();
        Server.AddPage("/site1/hostile.html", page);
        Server.AddPage("/site1/other.html", page);
        // Pages that leave for another while they load, each alone (a later
        // navigation of the page would cancel an earlier one).
        Server.AddPage("/site1/away.html", page);
        const QString other = Server.Origin() + "/site1/away.html";
        const QString stays =
            "<script>setTimeout(function () { window.stayed = true; }, 1500);</script>";
        page.Body = ("<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + other +
                     "\"></head><body>refresh" + stays + "</body></html>")
                        .toUtf8();
        Server.AddPage("/site1/refresh.html", page);
        page.Body = ("<html><body>replace" + stays + "<script>location.replace('" + other +
                     "');</script></body></html>")
                        .toUtf8();
        Server.AddPage("/site1/replace.html", page);
        // One that leaves a while later, while its picture keeps it loading.
        page.Body = ("<html><body>later<img src=\"" + Slow.Address(1) + "\">" + stays +
                     "<script>setTimeout(function () { location.replace('" + other +
                     "'); }, 300);</script></body></html>")
                        .toUtf8();
        Server.AddPage("/site1/replace-later.html", page);
        // XML documents that leave at once: their scripts run as the parser
        // meets them, the same as an HTML page's.
        for (const auto& [name, type] : XmlLeavingPages()) {
            StandInServer::Page xml;
            xml.Headers = {{"Content-Type", type}};
            xml.Body = XmlLeavingMarkup(QString::fromLatin1(type), other).toUtf8();
            Server.AddPage(QStringLiteral("/site1/") + QLatin1String(name), xml);
        }
    }
    // The XML pages that leave for another, by their file name and type.
    static std::vector<std::pair<const char*, const char*>> XmlLeavingPages() {
        return {{"replace.xhtml", "application/xhtml+xml"},
                {"replace.svg", "image/svg+xml"},
                {"replace-text.xml", "text/xml"},
                {"replace-application.xml", "application/xml"}};
    }
    // An XML document of that type whose script stays a while and leaves at once.
    static QString XmlLeavingMarkup(const QString& type, const QString& other) {
        const QString script =
            "<script xmlns=\"http://www.w3.org/1999/xhtml\">"
            "setTimeout(function () { window.stayed = true; }, 1500); location.replace('" +
            other + "');</script>";
        if (type == QLatin1String("application/xhtml+xml"))
            return "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>replace</p>" + script +
                   "</body></html>";
        if (type == QLatin1String("image/svg+xml"))
            return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\">"
                   "<script>setTimeout(function () { window.stayed = true; }, 1500); "
                   "location.replace('" +
                   other + "');</script></svg>";
        return "<?xml version=\"1.0\"?><page><text>replace</text>" + script + "</page>";
    }
    ~Fixture() {
        if (!Sibling.isEmpty())
            QDir(Sibling).removeRecursively();
    }
    static void Put(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString Page() const {
        return Markup(Outside.path(), Server.Origin() + "/site1/picture.png",
                      Server.Origin() + "/site1/other.html", Sibling);
    }
    QString Address() const { return Server.Origin() + "/site1/hostile.html"; }
    // The pages that leave for another by a "refresh" meta element and by
    // location.replace() while they load (at once, and later while a picture
    // is still on its way), and XML documents of each type that leave at once.
    QStringList LeavingAddresses() const {
        QStringList addresses = {Server.Origin() + "/site1/refresh.html",
                                 Server.Origin() + "/site1/replace.html",
                                 Server.Origin() + "/site1/replace-later.html"};
        for (const auto& page : XmlLeavingPages())
            addresses << Server.Origin() + "/site1/" + QLatin1String(page.first);
        return addresses;
    }

    // After `show` has loaded each leaving page into the view, twice in a row
    // (the second time at the address the view is already on), the view is
    // still on it, and the page it left for was never asked for.
    void ExpectNoPageLeaves(QWebEngineView* view, const std::function<void(const QString&)>& show) {
        for (const QString& address : LeavingAddresses()) {
            for (const char* time : {"first", "again"}) {
                SCOPED_TRACE(address.toStdString() + " " + time);
                // Only the new page can say it stayed.
                Evaluate(view, "window.stayed = false");
                show(address);
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return Evaluate(view, "window.stayed === true").toBool(); }, 20000))
                    << "the page left for " << view->url().toString().toStdString();
                EXPECT_EQ(view->url().toString(QUrl::FullyEncoded), address);
            }
        }
        for (const auto& request : Server.Requests())
            EXPECT_NE(request.Path, "/site1/away.html");
    }

    // The page's scripts have run and achieved nothing; with a preview folder,
    // its picture shows as well.
    void ExpectNothingReached(QWebEngineView* view, const QString& address, bool previewFolder) {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Evaluate(view, "window.done === true").toBool(); }, 20000))
            << "the page was navigated away: " << view->url().toString().toStdString();
        EXPECT_EQ(view->url().toString(QUrl::FullyEncoded), address);
        EXPECT_EQ(Evaluate(view, "window.opened").toString(), "null");
        EXPECT_EQ(Evaluate(view, "window.read").toString(), "refused");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Evaluate(view, "window.fetched").toString() != "pending"; }, 10000));
        EXPECT_EQ(Evaluate(view, "window.fetched").toString(), "refused");
        EXPECT_EQ(Evaluate(view, "window.readNear").toString(), "refused");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Evaluate(view, "window.fetchedNear").toString() != "pending"; }, 10000));
        EXPECT_EQ(Evaluate(view, "window.fetchedNear").toString(), "refused");
        const auto width = [&](const char* id) {
            return Evaluate(view, QString("document.getElementById('%1').naturalWidth").arg(id))
                .toInt();
        };
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return width("remote") == 4 && (!previewFolder || width("inside") == 4); },
            10000))
            << "the blog's picture and the preview folder's show: " << width("remote") << " "
            << width("inside");
        EXPECT_EQ(width("outside"), 0);
        EXPECT_EQ(width("near"), 0);
        EXPECT_TRUE(Browser.Opened.isEmpty()) << Browser.OpenedTexts().join(' ').toStdString();
    }

    // The user's own click on each link: the browser gets it, once, the view
    // stays. A click on plain text, whose handler clicks a link, opens
    // nothing, nor does the page's own click on the link the user clicked.
    void ExpectClicksGoToTheBrowser(QWebEngineView* view, const QString& address) {
        QWidget* target = view->focusProxy() ? view->focusProxy() : view;
        const auto at = [&](const char* id) {
            const QVariantList box =
                Evaluate(view, QString("var r = document.getElementById('%1')"
                                       ".getBoundingClientRect(); [r.left + 3, r.top + 3]")
                                   .arg(id))
                    .toList();
            return QPoint(box.value(0).toInt(), box.value(1).toInt());
        };
        QTest::mouseMove(target, at("plain"));
        QTest::mouseClick(target, Qt::LeftButton, {}, at("plain"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Evaluate(view, "window.plainClicked === true").toBool(); }, 10000));
        for (const char* id : {"link", "blank"}) {
            // The pointer comes to the link first, as a user's does.
            QSignalSpy hovered(view->page(), &QWebEnginePage::linkHovered);
            QTest::mouseMove(target, at(id));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !hovered.isEmpty() && !hovered.last().value(0).toString().isEmpty(); },
                10000))
                << id;
            QTest::mouseClick(target, Qt::LeftButton, {}, at(id));
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return Evaluate(view, "window.linkAgain === true").toBool(); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Browser.Opened.size() == 2; }, 10000))
            << Browser.OpenedTexts().join(' ').toStdString();
        EXPECT_EQ(Browser.OpenedTexts(),
                  QStringList({"https://example.test/clicked", "https://example.test/blank"}));
        EXPECT_EQ(view->url().toString(QUrl::FullyEncoded), address);
    }
};

} // namespace HostilePage
