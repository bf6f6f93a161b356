// Assets edited elsewhere: opening them from the asset manager (download,
// hand-over, record), the desktop's applications through GIO on a fixture of
// .desktop entries, the watcher that sends saved files back, the lifetimes of
// the watched files, and the preview window.

#include "assets/AssetEditing.h"
#include "app/App.h"
#include "assets/AssetApps.h"
#include "assets/AssetManagerWindow.h"
#include "assets/AssetPreviewPanel.h"
#include "assets/Register.h"
#include "assets/Watcher.h"
#include "dataapi/DataApiClient.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"
#include "tests/support/UrlCatcher.h"
#include "tests/support/Waits.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Three applications for PNG pictures, the second the default; the third
// writes its arguments, one a line, to args.txt beside the entries.
QTemporaryDir& Fixture() {
    static QTemporaryDir dir;
    return dir;
}

const AppTestSupport::AtStart kRegister([] {
    RegisterAssetManagerWindow();
    const QString data = Fixture().filePath("data");
    QDir().mkpath(data + "/applications");
    const QString script = Fixture().filePath("record-args");
    {
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname "
                   "\"$0\")/args.txt\"\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QList<QPair<QString, QString>> entries = {{"vorn-viewer.desktop", "Viewer"},
                                                    {"vorn-painter.desktop", "Painter"},
                                                    {"vorn-recorder.desktop", "Recorder"}};
    for (const auto& [id, name] : entries) {
        QFile file(data + "/applications/" + id);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %f\n"
                                  "MimeType=image/png;\n")
                       .arg(name, id == "vorn-recorder.desktop" ? script : "/bin/true")
                       .toUtf8());
    }
    {
        // What update-desktop-database writes; GIO reads the associations from it.
        QFile cache(data + "/applications/mimeinfo.cache");
        cache.open(QIODevice::WriteOnly);
        cache.write("[MIME Cache]\nimage/png=vorn-viewer.desktop;vorn-painter.desktop;"
                    "vorn-recorder.desktop;\n");
    }
    // The fixture first; the system's folders (without their applications)
    // hold the MIME database.
    qputenv("XDG_DATA_DIRS", (data + ":" + TestEnvironment::SystemDataFolders()).toUtf8());
    qputenv("XDG_DATA_HOME", Fixture().filePath("home").toUtf8());
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QDir().mkpath(config);
    QFile mimeapps(config + "/mimeapps.list");
    mimeapps.open(QIODevice::WriteOnly);
    mimeapps.write("[Default Applications]\nimage/png=vorn-painter.desktop\n");
});

QByteArray Png(int width, QColor colour = Qt::blue) {
    return TestPictures::Png(width, 8, colour);
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class AssetEditingTest : public AppTestSupport::WindowTest {
protected:
    StandInServer server;
    UrlCatcher files{{QStringLiteral("file")}};
    int site = 0;
    int photo = 0;

    void SetUp() override {
        WindowTest::SetUp();
        seam.Answer = QStringLiteral("OK");
        server.AddUser("melody", "secret");
        site = server.AddSite("My Blog");
        photo = server.AddAsset(site, "photo.png", Png(4), "2026/12", "Photo");
        AppTestSupport::ConnectTo(*app, server, "melody", "secret");
        app->DataAPI.set(nullptr);
        app->BlogID = QString::number(site);
        app->BlogName = QStringLiteral("My Blog");
        app->BlogURL = server.Origin() + QStringLiteral("/site%1/").arg(site);
        app->EditingItems.clear();
        QDir(AssetEditing::EditedFolder()).removeRecursively();
    }

    void TearDown() override {
        if (AssetManagerWindow* manager = AssetManagerWindow::Existing()) {
            manager->close();
            delete manager;
        }
        app->EditingItems.clear();
        if (AssetPreviewWindow* preview = AssetPreviewWindow::Existing())
            preview->hide();
        QTest::qWait(0);
    }

    AssetManagerWindow* Open() {
        app->_PanelsListImages_Action();
        AssetManagerWindow* manager = AssetManagerWindow::Existing();
        WaitIdle(manager);
        return manager;
    }

    static void WaitIdle(AssetManagerWindow* manager) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->InThread; }, 10000))
            << "the asset manager's page load never ended";
    }

    // Opens the rows and waits until they are handed over.
    static void OpenRows(AssetManagerWindow* manager, const QList<int>& rows,
                         bool quickLook = false, const QString& application = QString()) {
        bool ended = false;
        const QMetaObject::Connection done =
            QObject::connect(manager, &AssetManagerWindow::OpenEnded, [&] { ended = true; });
        manager->OpenImage(rows, application, quickLook);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000))
            << "the opening of the rows never ended";
        QObject::disconnect(done);
    }

    int FileFetches(const QString& name) const {
        int count = 0;
        for (const auto& request : server.Requests())
            count += request.Version.isEmpty() && request.Path.endsWith(name) ? 1 : 0;
        return count;
    }

    int Replacements() const {
        int count = 0;
        for (const auto& request : server.Requests())
            count += request.Endpoint.endsWith("/assets/upload") ? 1 : 0;
        return count;
    }

    int RowOf(AssetManagerWindow* manager, const QString& label) const {
        for (int row = 0; row < manager->ImageList()->topLevelItemCount(); ++row)
            if (manager->ImageList()->topLevelItem(row)->text(1) == label)
                return row;
        return -1;
    }
};

TEST_F(AssetEditingTest, OpenDownloadsOnceRegistersAndRefusesBadDownloads) {
    server.AddAsset(site, "same.png", Png(5), "a", "A");
    server.AddAsset(site, "same.png", Png(6), "b", "B");
    AssetManagerWindow* manager = Open();
    const int row = RowOf(manager, "Photo");
    OpenRows(manager, {row});
    const QString local = manager->LocalFile(row);
    EXPECT_EQ(QFileInfo(local).fileName(), "photo.png");
    // The download and its folders are the owner's alone.
    EXPECT_TRUE(TestFiles::OwnerOnly(local));
    EXPECT_TRUE(TestFiles::OwnerOnly(QFileInfo(local).absolutePath()));
    EXPECT_TRUE(TestFiles::OwnerOnly(AssetEditing::EditedFolder()));
    EXPECT_EQ(files.Opened, QList<QUrl>{QUrl::fromLocalFile(local)});
    const QVariantMap record = app->EditingItems.value(local).toMap();
    EXPECT_EQ(record.value("FolderItem").toString(), local);
    EXPECT_EQ(record.value("AssetID").toString(), QString::number(photo));
    EXPECT_EQ(record.value("Path").toString(), "2026/12");
    EXPECT_EQ(record.value("BlogID").toInt(), site);
    EXPECT_EQ(record.value("DateModified").toLongLong(), AssetEditing::StateOf(local).Modified);
    EXPECT_TRUE(Watcher::Instance()->WatcherTimer()->isActive());
    // Opened again: no request. (The row's thumbnail is fetched from the same
    // address: it is in first.)
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !manager->ImageList()->topLevelItem(row)->icon(0).isNull(); }, 10000))
        << "the row's thumbnail never showed";
    const int fetches = FileFetches("photo.png");
    OpenRows(manager, {row});
    EXPECT_EQ(FileFetches("photo.png"), fetches);
    // The same name in two folders: two files.
    OpenRows(manager, {RowOf(manager, "A"), RowOf(manager, "B")});
    EXPECT_NE(manager->LocalFile(RowOf(manager, "A")), manager->LocalFile(RowOf(manager, "B")));
    EXPECT_EQ(QFile(manager->LocalFile(RowOf(manager, "B"))).size(), Png(6).size());

    // A 404 and a stall: nothing cached, opened or registered; one message for both.
    server.AddAsset(site, "gone.png", Png(3), "", "Gone");
    server.AddAsset(site, "slow.png", Png(3), "", "Slow");
    manager->RequestReload(false, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->InThread; })) << "the reload never ended";
    const int items = int(app->EditingItems.size());
    prompts.clear();
    files.Opened.clear();
    server.FailFileFetches(1);
    server.SetFileDelay(2500);
    manager->DownloadTimeout = 1;
    OpenRows(manager, {RowOf(manager, "Gone"), RowOf(manager, "Slow")});
    server.SetFileDelay(0);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].Explanation.contains("gone.png"))
        << prompts[0].Explanation.toStdString();
    EXPECT_TRUE(prompts[0].Explanation.contains("slow.png"));
    EXPECT_FALSE(QFileInfo::exists(manager->LocalFile(RowOf(manager, "Gone"))));
    EXPECT_FALSE(QFileInfo::exists(manager->LocalFile(RowOf(manager, "Slow"))));
    EXPECT_EQ(int(app->EditingItems.size()), items);
    EXPECT_TRUE(files.Opened.isEmpty());

    // What is no picture by its contents, or is one under another ending, is
    // not handed to the desktop under the server's name.
    server.AddAsset(site, "page.png", "<html><script>alert(1)</script></html>", "", "Page");
    server.AddAsset(site, "launcher.desktop", Png(3), "", "Launcher", "image/png");
    server.AddAsset(site, "drawing.svg",
                    "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>", "",
                    "Drawing", "image/svg+xml");
    manager->RequestReload(false, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->InThread; })) << "the reload never ended";
    prompts.clear();
    OpenRows(manager,
             {RowOf(manager, "Page"), RowOf(manager, "Launcher"), RowOf(manager, "Drawing")});
    ASSERT_EQ(prompts.size(), 1);
    for (const char* name : {"page.png", "launcher.desktop", "drawing.svg"})
        EXPECT_TRUE(prompts[0].Explanation.contains(name)) << prompts[0].Explanation.toStdString();
    EXPECT_TRUE(files.Opened.isEmpty());
    EXPECT_EQ(int(app->EditingItems.size()), items);
}

// A local copy broken elsewhere (no longer a picture) does not shut the
// asset out: the next opening, also in a later run, fetches the server's copy
// afresh and hands that over.
TEST_F(AssetEditingTest, ALocalCopyThatIsNoLongerAPictureIsFetchedAfresh) {
    AssetManagerWindow* manager = Open();
    const int row = RowOf(manager, "Photo");
    OpenRows(manager, {row});
    const QString local = manager->LocalFile(row);
    ASSERT_TRUE(QFileInfo::exists(local));
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "in the same run");
        if (restarted)
            app->EditingItems.clear();
        Write(local, "broken");
        prompts.clear();
        files.Opened.clear();
        OpenRows(manager, {row});
        EXPECT_TRUE(prompts.isEmpty()) << prompts.value(0).Explanation.toStdString();
        EXPECT_EQ(files.Opened, QList<QUrl>{QUrl::fromLocalFile(local)});
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), Png(4));
        // What is on the server now is what the record holds: nothing to send back.
        EXPECT_EQ(AssetEditing::RecordState(app->EditingItems.value(local).toMap()),
                  AssetEditing::StateOf(local));
    }
}

// Only the raster formats VORN reads itself count as pictures: an EPS is
// PostScript that its viewer runs, a DjVu a document of its own.
TEST(AssetEditingFiles, PicturesAreTheRasterFormatsVORNReads) {
    QTemporaryDir folder;
    const struct {
        const char* Name;
        QByteArray Bytes;
        bool Picture;
    } cases[] = {
        {"photo.png", Png(3), true},
        {"drawing.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n", false},
        {"book.djvu",
         QByteArray("AT&TFORM\0\0\0\x10"
                    "DJVUINFO",
                    20),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(AssetEditing::IsPictureFile(TestFiles::Write(folder.filePath(c.Name), c.Bytes)),
                  c.Picture);
    }
}

TEST(AssetEditingFiles, NamesStayInsideTheirDigestFolderAndFoldersFollowTheSite) {
    const QString root = QStringLiteral("/cache/Edited");
    const struct {
        const char* Address;
        const char* Name;
    } cases[] = {
        {"http://x/site/..", "asset-12"},
        {"http://x/site/.", "asset-12"},
        {"http://x/site/", "asset-12"},
        // A name that Qt's paths read as a resource (":name") is a file of the folder all the same.
        {"http://x/site/:photo.png", ":photo.png"},
    };
    for (const auto& c : cases) {
        const QString file = AssetEditing::LocalFileFor(root, QString::fromLatin1(c.Address), "12");
        EXPECT_EQ(QFileInfo(file).fileName(), c.Name) << c.Address;
        EXPECT_EQ(QFileInfo(QFileInfo(file).absolutePath()).absolutePath(), root) << c.Address;
    }
    EXPECT_EQ(QFileInfo(AssetEditing::LocalFileFor(root, "http://x/a b;$(x).png", "1")).fileName(),
              "a b;$(x).png");
    EXPECT_EQ(AssetEditing::UploadFolder("http://x/site/images/2014/p.jpg", "http://x/site/",
                                         "http://x/site/"),
              "images/2014");
    EXPECT_EQ(AssetEditing::UploadFolder("http://x/site/p.jpg", "http://x/site/", "http://x/site/"),
              "");
    EXPECT_EQ(AssetEditing::UploadFolder("http://x/site/a/p.jpg", "http://x/site/", ""), "");
}

TEST_F(AssetEditingTest, EmptyBlogAddressAndAFileAddress) {
    app->BlogURL.clear();
    AssetManagerWindow* manager = Open();
    OpenRows(manager, {0});
    EXPECT_EQ(app->EditingItems.first().toMap().value("Path").toString(), "");
    manager->close();
    QTest::qWait(0);
    // An address that is no web address is never fetched or registered: the
    // rows' paths lie under the blog's address, the window's site address is
    // a file address.
    app->EditingItems.clear();
    app->BlogURL = server.Origin() + QStringLiteral("/site%1/").arg(site);
    manager = Open();
    manager->SiteURL = QStringLiteral("file:///etc/");
    prompts.clear();
    OpenRows(manager, {0});
    EXPECT_TRUE(app->EditingItems.isEmpty());
    EXPECT_EQ(prompts.size(), 1);
}

TEST_F(AssetEditingTest, ApplicationsFromTheDesktopAndALaunchWithOneArgument) {
    AssetManagerWindow* manager = Open();
    const std::optional<AssetApps::Application> standard = manager->FindApp("x.png", QString());
    ASSERT_TRUE(standard.has_value()) << AssetApps::ContentType("x.png").toStdString();
    EXPECT_EQ(standard->Id, "vorn-painter.desktop");
    QStringList ids;
    for (const AssetApps::Application& application : manager->FindApps("x.png", QString()))
        ids << application.Id;
    for (const char* id : {"vorn-painter.desktop", "vorn-recorder.desktop", "vorn-viewer.desktop"})
        EXPECT_EQ(ids.count(QString::fromLatin1(id)), 1) << id;
    manager->ImageList()->topLevelItem(0)->setSelected(true);
    std::unique_ptr<QMenu> menu(manager->BuildContextMenu(nullptr));
    QMenu* with = menu->actions().at(1)->menu();
    ASSERT_NE(with, nullptr);
    QStringList entries;
    for (QAction* action : with->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    ASSERT_EQ(entries.size(), ids.size() + 1); // the default, a separator, the others
    EXPECT_EQ(entries[0], "Painter (default)");
    EXPECT_EQ(entries[1], "-");
    EXPECT_TRUE(entries.contains("Viewer"));
    EXPECT_TRUE(entries.contains("Recorder"));
    EXPECT_EQ(entries.count("Painter"), 0);

    // The name from the server goes to the application as one argument.
    const QString odd = Fixture().filePath("a b; $(touch pwned).png");
    Write(odd, Png(2));
    QString error;
    ASSERT_TRUE(AssetApps::Launch("vorn-recorder.desktop", odd, &error)) << error.toStdString();
    const QString args = Fixture().filePath("args.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile(args).size() > 0; }, 10000))
        << "the application never wrote down its arguments";
    QFile recorded(args);
    recorded.open(QIODevice::ReadOnly);
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()), odd + "\n");
    EXPECT_FALSE(QFileInfo::exists(Fixture().filePath("pwned")));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("pwned")));
}

TEST_F(AssetEditingTest, WatcherSendsSettledChangesOnceAndReportsFailuresOnce) {
    AssetManagerWindow* manager = Open();
    const int row = RowOf(manager, "Photo");
    OpenRows(manager, {row});
    const QString local = manager->LocalFile(row);
    Watcher* watcher = Watcher::Instance();
    QTest::qWait(1500);
    EXPECT_EQ(Replacements(), 0); // untouched: nothing sent

    // Twenty quick saves give one upload, of the final bytes.
    for (int i = 0; i < 20; ++i) {
        Write(local, Png(10 + i, QColor(i * 10, 0, 0)));
        QTest::qWait(100);
    }
    ASSERT_TRUE(WaitForEqual([&] { return Replacements(); }, 1))
        << "uploads: the twenty saves as one";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->Uploading(); })) << "the upload never ended";
    QTest::qWait(1300);
    EXPECT_EQ(Replacements(), 1);
    EXPECT_EQ(server.FindAsset(photo)->Bytes, Png(29, QColor(190, 0, 0)));
    EXPECT_EQ(server.Assets().size(), 1); // the same asset, replaced
    // The manager shows its first page again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->InThread; }))
        << "the manager's reload of its first page never ended";

    // Saved by renaming a new file over the old one, twice: both seen.
    for (int i = 0; i < 2; ++i) {
        const QString fresh = local + ".new";
        Write(fresh, Png(40 + i));
        QFile::remove(local);
        QFile::rename(fresh, local);
        ASSERT_TRUE(WaitForEqual([&] { return Replacements(); }, 2 + i))
            << "uploads: the file renamed over the old one";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->Uploading(); }))
            << "the upload never ended";
    }
    EXPECT_EQ(server.FindAsset(photo)->Bytes, Png(41));

    // An older time put back: nothing.
    QFile older(local);
    older.open(QIODevice::ReadWrite);
    older.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime);
    older.close();
    QTest::qWait(1500);
    EXPECT_EQ(Replacements(), 3);

    // A refusal is reported once; the next save takes the change along.
    prompts.clear();
    server.SetErrorReply("Disk full.", 1, "/assets/upload");
    Write(local, Png(50));
    ASSERT_TRUE(WaitForEqual([&] { return prompts.size(); }, 1)) << "messages: the refusal";
    EXPECT_TRUE(prompts[0].Explanation.contains("photo.png: Disk full."))
        << prompts[0].Explanation.toStdString();
    EXPECT_EQ(prompts[0].Parent, app->ActiveWindow && app->ActiveWindow->isVisible()
                                     ? app->ActiveWindow.data()
                                     : nullptr);
    QTest::qWait(1500);
    EXPECT_EQ(prompts.size(), 1);
    const int before = Replacements();
    Write(local, Png(51));
    ASSERT_TRUE(WaitForEqual([&] { return Replacements(); }, before + 1))
        << "uploads: the next save";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher->Uploading(); })) << "the upload never ended";
    EXPECT_EQ(server.FindAsset(photo)->Bytes, Png(51));
}

// A saved file that reads as no picture is reported once and not copied or
// sent again; the next save that is a picture goes up.
TEST_F(AssetEditingTest, WatcherReportsAnUnreadableSaveOnceAndTakesTheNextOne) {
    AssetManagerWindow* manager = Open();
    const int row = RowOf(manager, "Photo");
    OpenRows(manager, {row});
    const QString local = manager->LocalFile(row);
    Watcher* watcher = Watcher::Instance();
    prompts.clear();
    Write(local, QByteArray("II*\0 a picture in a format nobody here reads"));
    ASSERT_TRUE(WaitForEqual([&] { return prompts.size(); }, 1)) << "messages: the unreadable save";
    EXPECT_EQ(prompts[0].Explanation, "\"photo.png\" could not be read as a picture.");
    QTest::qWait(2000); // three ticks and more: nothing again
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(Replacements(), 0);
    EXPECT_FALSE(watcher->Uploading());
    EXPECT_FALSE(QDir(AssetEditing::EditedFolder() + "/.snapshots").exists() &&
                 !QDir(AssetEditing::EditedFolder() + "/.snapshots")
                      .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                      .isEmpty());
    Write(local, Png(33));
    ASSERT_TRUE(WaitForEqual([&] { return Replacements(); }, 1)) << "uploads: the next picture";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher->Uploading(); })) << "the upload never ended";
    EXPECT_EQ(server.FindAsset(photo)->Bytes, Png(33));
    EXPECT_EQ(prompts.size(), 1);
}

// A tick that comes while a message of the watcher is open starts the next
// upload; the round that showed the message then starts no other beside it.
TEST_F(AssetEditingTest, WatcherUploadsOneAtATimeAlsoWhileAMessageIsOpen) {
    const int second = server.AddAsset(site, "second.png", Png(6), "2026/12", "Second");
    const int third = server.AddAsset(site, "third.png", Png(7), "2026/12", "Third");
    AssetManagerWindow* manager = Open();
    const QList<int> rows = {RowOf(manager, "Photo"), RowOf(manager, "Second"),
                             RowOf(manager, "Third")};
    OpenRows(manager, rows);
    QStringList locals;
    for (int row : rows)
        locals << manager->LocalFile(row);
    Watcher* watcher = Watcher::Instance();
    // The first file in the watcher's order belongs to another server now.
    QStringList keys = app->EditingItems.keys();
    ASSERT_EQ(keys.size(), 3);
    QVariantMap firstRecord = app->EditingItems.value(keys.first()).toMap();
    firstRecord.insert(QStringLiteral("Endpoint"), QStringLiteral("http://elsewhere.example/"));
    app->EditingItems.insert(keys.first(), firstRecord);

    watcher->WatcherTimer()->stop(); // the ticks come from here alone
    int reports = 0;
    app->TestHooks.PromptSeam = [&](const MsgBoxRequest&) {
        ++reports;
        watcher->WatcherTimer_Action(); // the timer fires while the box is open
        return QStringLiteral("OK");
    };
    // Each upload is answered a second late (the stand-in notes it then):
    // two at once would both be in by the time the first is.
    server.SetReplyDelay(1000, 2, "/assets/upload");
    for (int i = 0; i < 3; ++i)
        Write(locals.at(i), Png(20 + i));
    QTest::qWait(100);
    watcher->WatcherTimer_Action(); // each noted
    QTest::qWait(700);
    watcher->WatcherTimer_Action(); // each settled: the round starts
    EXPECT_EQ(reports, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Replacements() >= 1; }))
        << "the first upload never started";
    QTest::qWait(300); // a second upload beside the first would be in by now
    EXPECT_EQ(Replacements(), 1);
    EXPECT_TRUE(watcher->Uploading()); // the second, sent after the first
    ASSERT_TRUE(WaitForEqual([&] { return Replacements(); }, 2))
        << "uploads: the second file, after the first";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->Uploading(); })) << "the upload never ended";
    app->TestHooks.PromptSeam = nullptr;
    int replaced = 0;
    for (int id : {photo, second, third})
        for (int i = 0; i < 3; ++i)
            replaced += server.FindAsset(id)->Bytes == Png(20 + i) ? 1 : 0;
    EXPECT_EQ(replaced, 2); // the other server's file stays where it is
    watcher->SetTimer(true);
}

TEST_F(AssetEditingTest, WatcherSendsNothingToAnotherServerOrForAGoneAsset) {
    AssetManagerWindow* manager = Open();
    const int row = RowOf(manager, "Photo");
    OpenRows(manager, {row});
    const QString local = manager->LocalFile(row);
    // The settings now name another server: nothing is sent, the user is told.
    const QString endpoint = app->Endpoint;
    app->Endpoint = QStringLiteral("http://elsewhere.example/mt-data-api.cgi");
    prompts.clear();
    Write(local, Png(12));
    ASSERT_TRUE(WaitForEqual([&] { return prompts.size(); }, 1)) << "messages: the other server";
    EXPECT_EQ(Replacements(), 0);
    app->Endpoint = endpoint;
    // The asset deleted on the server: a message, and no new asset.
    DataApiClient direct;
    direct.CGIPath = server.CGIPath();
    direct.UserName = "melody";
    direct.Password = "secret";
    direct.APIVersion = "v2";
    OffWindowThread([&] { return direct.DeleteAsset(site, std::nullopt, photo); });
    prompts.clear();
    Write(local, Png(13));
    ASSERT_TRUE(WaitForEqual([&] { return prompts.size(); }, 1)) << "messages: the gone asset";
    EXPECT_TRUE(server.Assets().isEmpty());
}

TEST_F(AssetEditingTest, WatchedFilesOutliveTheManagerAndTheWorkingFolder) {
    AssetManagerWindow* manager = Open();
    OpenRows(manager, {RowOf(manager, "Photo")});
    const QString local = manager->LocalFile(RowOf(manager, "Photo"));
    manager->close();
    QTest::qWait(0);
    app->DeleteTmp(app->GetWorkingDir());
    app->EnableMenuItems(); // asks the watcher to stop unless property windows are open
    EXPECT_TRUE(QFileInfo::exists(local));
    EXPECT_TRUE(Watcher::Instance()->WatcherTimer()->isActive());
    // A change with the manager closed: sent, and the manager opens on its first page.
    Write(local, Png(30));
    ASSERT_TRUE(WaitForEqual([&] { return Replacements(); }, 1))
        << "uploads: the change with the manager closed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return AssetManagerWindow::Existing() != nullptr; }))
        << "the asset manager never opened";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Watcher::Instance()->Uploading(); }))
        << "the upload never ended";
    // At quit: a file whose change is not on the server stays, the others go.
    QTest::qWait(200);
    Write(local, Png(31));
    EXPECT_EQ(Watcher::Instance()->AtQuit(), QStringList{local});
    EXPECT_TRUE(QFileInfo::exists(local));
    ASSERT_TRUE(WaitForEqual([&] { return Replacements(); }, 2)) << "uploads: the change at quit";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Watcher::Instance()->Uploading(); }))
        << "the upload never ended";
    EXPECT_TRUE(Watcher::Instance()->AtQuit().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(local));
}

TEST_F(AssetEditingTest, PreviewShowsTheLastAssetAndFollowsItsFile) {
    AssetPreviewPanel empty;
    EXPECT_EQ(empty.Event_numberOfPreviewItems(), 0);
    EXPECT_FALSE(empty.Event_handleEvent(nullptr));
    server.AddAsset(site, "second.png", Png(20), "", "Second");
    AssetManagerWindow* manager = Open();
    OpenRows(manager, {RowOf(manager, "Photo")}, true);
    OpenRows(manager, {RowOf(manager, "Second")}, true);
    ASSERT_TRUE(manager->p);
    EXPECT_EQ(manager->p->files, QStringList{manager->LocalFile(RowOf(manager, "Second"))});
    AssetPreviewWindow* preview = AssetPreviewWindow::Existing();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), "second.png");
    EXPECT_TRUE(manager->QLReload()->isActive());
    // The file gone: nothing breaks; back with new content: shown again.
    const QString local = manager->pf;
    QFile::remove(local);
    QTest::qWait(50);
    Write(local, "not a picture");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return preview->Picture()->text().contains("cannot be shown");
    })) << "the preview never told that the file is no picture";
    Write(local, Png(22));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->Picture()->pixmap().isNull(); }))
        << "the preview never showed the picture again";
    manager->close();
    EXPECT_FALSE(preview->isVisible());
}

} // namespace

namespace {
TEST_F(AssetEditingTest, DISABLED_Screenshots) {
    const QString folder = qEnvironmentVariable("VORN_SHOT_DIR", "/tmp");
    QImage big(480, 320, QImage::Format_RGB32);
    big.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    const int sky = server.AddAsset(site, "sky.png", bytes, "2026/12", "Sky");
    AssetManagerWindow* manager = Open();
    manager->resize(560, 420);
    manager->move(40, 60);
    manager->ImageList()->topLevelItem(0)->setSelected(true);
    std::unique_ptr<QMenu> menu(manager->BuildContextMenu(nullptr));
    menu->popup(manager->mapToGlobal(QPoint(120, 120)));
    QTest::qWait(400);
    QMenu* with = menu->actions().at(1)->menu();
    with->popup(menu->mapToGlobal(QPoint(menu->width(), 20)));
    QTest::qWait(600);
    menu->grab().save(folder + "/openwith-menu.png");
    with->grab().save(folder + "/openwith-submenu.png");
    with->close();
    menu->close();
    OpenRows(manager, {0}, true);
    QTest::qWait(600);
    AssetPreviewWindow::Existing()->grab().save(folder + "/preview.png");
    QImage red(480, 320, QImage::Format_RGB32);
    red.fill(QColor(200, 40, 40));
    red.save(manager->LocalFile(0), "PNG");
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.FindAsset(sky)->Bytes != bytes; }))
        << "the re-upload never happened";
    QTest::qWait(2500);
    manager->grab().save(folder + "/after-reupload.png");
}
} // namespace
