// The image asset manager at work against a real App object and the Data API
// stand-in: loading pages with their thumbnails, the busy rules, the window's
// lifetime and state file, the list actions, deletes, drops and the property
// windows.

#include "app/App.h"
#include "app/MenuBar.h"
#include "assets/AssetManagerWindow.h"
#include "assets/AssetPropertiesWindow.h"
#include "assets/AssetThumbnails.h"
#include "assets/Register.h"
#include "dataapi/DataApiClient.h"
#include "editor/MarkdownText.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/LineEdits.h"
#include "tests/support/Printers.h"
#include "tests/support/RealBoxes.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestPictures.h"
#include "tests/support/Waits.h"
#include "uploads/Register.h"
#include "uploads/UploadEngine.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const AppTestSupport::AtStart kRegister([] {
    RegisterAssetManagerWindow();
    App()->EntryPoints.EscapeMarkdown = &MarkdownText::EscapeMarkdown;
});

using TestPictures::Png;

class AssetManagerTest : public AppTestSupport::WindowTest {
protected:
    StandInServer server;
    int site = 0;
    int first = 0; // the oldest of the 57 seeded assets

    void SetUp() override {
        WindowTest::SetUp();
        seam.Answer = QStringLiteral("OK");
        server.AddUser("melody", "secret");
        server.AddAuthor("writer", "wsecret");
        site = server.AddSite("My Blog");
        first = server.AddAssets(site, 57, QStringLiteral("photo"), QStringLiteral("png"),
                                 Png(320, 240));
        Connect("melody", "secret");
        QFile::remove(app->GetPreferencesFile(QStringLiteral("listimagewindow.prefs")));
        QDir(app->GetWorkingDir()).removeRecursively();
        app->PropertiesWindows.clear();
    }

    void Connect(const QString& user, const QString& password) {
        AppTestSupport::ConnectTo(*app, server, user, password);
        app->DataAPI.set(nullptr);
        app->BlogID = QString::number(site);
        app->BlogName = QStringLiteral("My Blog");
        app->BlogURL = server.Origin() + QStringLiteral("/site%1/").arg(site);
        app->AdminCGI = server.CGIPath() + QStringLiteral("mt.cgi");
    }

    void TearDown() override {
        QList<QPointer<AssetPropertiesWindow>> props;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* prop = qobject_cast<AssetPropertiesWindow*>(window))
                props << prop;
        for (const QPointer<AssetPropertiesWindow>& prop : props)
            delete prop.data();
        if (AssetManagerWindow* manager = AssetManagerWindow::Existing()) {
            manager->close();
            delete manager;
        }
        QTest::qWait(0);
        app->EntryPoints.UploadItems = nullptr;
    }

    AssetManagerWindow* Open() {
        app->_PanelsListImages_Action();
        AssetManagerWindow* manager = AssetManagerWindow::Existing();
        EXPECT_NE(manager, nullptr);
        return manager;
    }

    static void WaitIdle(AssetManagerWindow* manager) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->InThread; }, 10000))
            << "the asset manager's page load never ended";
    }

    QList<StandInServer::Request> ListRequests() const {
        QList<StandInServer::Request> out;
        for (const auto& request : server.Requests())
            if (request.Endpoint == QStringLiteral("/sites/%1/assets").arg(site) &&
                request.Method == "GET")
                out << request;
        return out;
    }

    // Requests to the Data API; the rows' thumbnails are fetched from the blog
    // beside them, at their own pace.
    int ApiRequestCount() const {
        int count = 0;
        for (const auto& request : server.Requests())
            count += request.Version == QStringLiteral("v2") ? 1 : 0;
        return count;
    }

    static void Select(AssetManagerWindow* manager, const QList<int>& rows) {
        manager->ImageList()->clearSelection();
        for (int row : rows)
            manager->ImageList()->topLevelItem(row)->setSelected(true);
    }

    static QStringList MenuTags(QMenu* menu) {
        QStringList tags;
        for (QAction* action : menu->actions())
            tags << (action->isSeparator() ? QStringLiteral("-") : action->data().toString());
        return tags;
    }

    // A save to its end: whether the server took it.
    static bool Save(AssetPropertiesWindow* prop) {
        std::optional<bool> saved;
        prop->UpdateProps([&](bool ok) { saved = ok; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 10000))
            << "the save never ended";
        return saved.value_or(false);
    }
    static void WaitSaved(AssetPropertiesWindow* prop) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prop->Saving(); }, 10000))
            << "the save never ended";
    }

    static AssetPropertiesWindow* OpenPropertiesWindow(const QString& title) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* prop = qobject_cast<AssetPropertiesWindow*>(window);
                prop && prop->isVisible() && prop->windowTitle() == title)
                return prop;
        return nullptr;
    }
};

TEST_F(AssetManagerTest, PagesOfFiftySevenWithPositionsArrowsAndThumbnails) {
    AssetManagerWindow* manager = Open();
    EXPECT_EQ(manager->windowTitle(), "List Images - My Blog");
    // Another blog saved since: shown again, it still names the blog it reads.
    const QString blogName = app->BlogName;
    app->BlogName = QStringLiteral("Another Blog");
    EXPECT_EQ(Open(), manager);
    EXPECT_EQ(manager->windowTitle(), "List Images - My Blog");
    app->BlogName = blogName;
    WaitIdle(manager);
    EXPECT_TRUE(app->IsListImageWindow);
    EXPECT_NE(app->ListImageWindowRef, 0u);
    struct Page {
        int Offset, Rows;
        const char* Text;
        bool Previous, Next;
    };
    const Page pages[] = {{0, 20, "1 - 20 / 57", false, true},
                          {20, 20, "21 - 40 / 57", true, true},
                          {40, 17, "41 - 57 / 57", true, false},
                          {60, 0, "61 - 61 / 57", true, false}};
    for (const Page& page : pages) {
        if (page.Offset > 0) {
            manager->currentOffset = page.Offset;
            manager->GetImages(QString(), false);
            WaitIdle(manager);
        }
        EXPECT_EQ(
            QString::fromLatin1(ListRequests().last().RawQuery),
            QStringLiteral("class=image&limit=20&offset=%1&updated_at=image").arg(page.Offset));
        EXPECT_EQ(manager->ImageList()->topLevelItemCount(), page.Rows) << page.Offset;
        EXPECT_EQ(manager->PosLabel()->text(), QString::fromLatin1(page.Text));
        EXPECT_EQ(manager->hasPrevious, page.Previous) << page.Offset;
        EXPECT_EQ(manager->hasNext, page.Next) << page.Offset;
    }
    manager->currentOffset = 0;
    manager->GetImages(QString(), false);
    WaitIdle(manager);
    QTreeWidgetItem* row = manager->ImageList()->topLevelItem(0);
    EXPECT_EQ(row->text(1), "photo 57"); // newest first
    EXPECT_EQ(row->text(2), "photo-57.png");
    EXPECT_EQ(manager->Row(0).Id, QString::number(first + 56));
    EXPECT_EQ(manager->Row(0).Width, "320");
    EXPECT_EQ(manager->Row(0).Height, "240");
    // Every thumbnail arrives, scaled into the cache, and shows in its row.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int i = 0; i < manager->ImageList()->topLevelItemCount(); ++i)
                if (manager->ImageList()->topLevelItem(i)->icon(0).isNull())
                    return false;
            return true;
        },
        10000))
        << "a thumbnail never showed in its row";
    const QImage cached(manager->Row(0).ThumbPath);
    EXPECT_EQ(cached.width(), 90); // the scaled picture, not the whole image
    EXPECT_LE(cached.height(), 68);
    // The page shown again reads the cache: no file is fetched twice.
    const auto fetches = [&] {
        int count = 0;
        for (const auto& request : server.Requests())
            count += request.Version.isEmpty() && request.Path.contains("photo-57") ? 1 : 0;
        return count;
    };
    EXPECT_EQ(fetches(), 1);
}

TEST_F(AssetManagerTest, EmptyBlogSearchAndReload) {
    const int other = server.AddSite("Empty");
    app->BlogID = QString::number(other);
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    EXPECT_EQ(manager->ImageList()->topLevelItemCount(), 0);
    EXPECT_EQ(manager->PosLabel()->text(), "");
    EXPECT_FALSE(manager->hasPrevious || manager->hasNext);
    manager->close();
    QTest::qWait(0);

    app->BlogID = QString::number(site);
    server.AddAsset(site, "cafe.png", Png(8, 8), "img", QStringLiteral("Café & co"));
    server.AddAsset(site, "Café & co.png", Png(8, 8), "img", QStringLiteral("Not by name"));
    manager = Open();
    WaitIdle(manager);
    manager->NSSearchField1()->setText(QStringLiteral("Café & co"));
    manager->SearchButton()->click();
    WaitIdle(manager);
    EXPECT_EQ(ListRequests().last().Query("search"), "Café & co");
    ASSERT_EQ(manager->ImageList()->topLevelItemCount(), 1); // the label only
    EXPECT_EQ(manager->ImageList()->topLevelItem(0)->text(1), "Café & co");
    EXPECT_EQ(manager->ImageList()->topLevelItem(0)->text(2), "img/cafe.png");

    // Reload: the thumbnails go, one forced load without the search, then unforced.
    const QString thumbs = manager->ThumbnailFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !manager->ImageList()->topLevelItem(0)->icon(0).isNull();
    })) << "the thumbnail never showed";
    EXPECT_TRUE(QDir(thumbs).exists());
    server.SetReplyDelay(300, 1, "/assets");
    manager->RefreshButton()->click();
    EXPECT_FALSE(QDir(thumbs).exists());
    WaitIdle(manager);
    EXPECT_EQ(ListRequests().last().Query("force"), "1");
    EXPECT_FALSE(ListRequests().last().HasQuery("search"));
    EXPECT_TRUE(manager->NSSearchField1()->text().isEmpty());
    manager->NextPage();
    WaitIdle(manager);
    EXPECT_FALSE(ListRequests().last().HasQuery("force"));
    EXPECT_FALSE(ListRequests().last().HasQuery("search"));
}

// The manager closed while the box about its failed load is up (a saved
// change of the server closes it): the box goes with it and nothing touches
// the manager after.
TEST_F(AssetManagerTest, ClosedUnderTheBoxOfAFailedLoad) {
    server.SetErrorReply("No.", 1, "/assets");
    RealBoxes boxes;
    boxes.WhenUp([this](QMessageBox*) { app->EntryPoints.CloseAssetManager(); });
    QPointer<AssetManagerWindow> watched(Open());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 10000))
        << "the manager never went";
    EXPECT_EQ(boxes.Seen, QStringList{QStringLiteral("An Error Occurred.")});
    EXPECT_EQ(RealBoxes::Up(), nullptr);
    EXPECT_EQ(app->ListImageWindowRef, 0u);
}

// A page that did not come keeps the rows shown and says what could not be
// loaded from where, and why when the client knows; a server that holds its
// answer is given up after the client's deadline.
TEST_F(AssetManagerTest, EveryReplyEndsTheLoadKeepsTheRowsAndSaysWhy) {
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    const QString unloaded = QStringLiteral("The images of \"My Blog\" could not be loaded from ") +
                             server.CGIPath() + StandInServer::Script() + QLatin1Char('.');
    const struct {
        StandInServer::Fault Fault;
        const char* Reason; // the line below, "" for none
    } cases[] = {{StandInServer::Fault::EmptyObject, ""},
                 {StandInServer::Fault::ErrorMessage, "No. (409)"},
                 {StandInServer::Fault::Stall, "Timed out"}};
    manager->Client()->RequestDeadlineMs = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Reason);
        prompts.clear();
        if (c.Fault == StandInServer::Fault::ErrorMessage)
            server.SetErrorReply("No.", 1, "/assets");
        else
            server.SetFault(c.Fault, 1, "/assets");
        manager->NextPage();
        WaitIdle(manager);
        EXPECT_FALSE(manager->IMGProgress()->isVisible());
        EXPECT_EQ(manager->ImageList()->topLevelItemCount(), 20);
        EXPECT_EQ(manager->PosLabel()->text(), "1 - 20 / 57");
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].Message, "An Error Occurred.");
        EXPECT_TRUE(prompts[0].Caution);
        EXPECT_EQ(prompts[0].Parent, manager);
        const QString reason = QString::fromLatin1(c.Reason);
        EXPECT_EQ(prompts[0].Explanation,
                  reason.isEmpty() ? unloaded : unloaded + QLatin1Char('\n') + reason);
        manager->currentOffset = 0;
    }
}

TEST_F(AssetManagerTest, DuringALoadPagingIsDroppedReloadsRunAfterAndACloseDropsTheReply) {
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    const int before = int(ListRequests().size());
    server.SetReplyDelay(400, 1, "/assets");
    manager->NextPage();
    ASSERT_TRUE(manager->InThread);
    manager->NextPage(); // dropped
    manager->NSSearchField1()->setText("x");
    manager->SearchNow();                 // kept, then replaced: the latest wins
    manager->RequestReload(false, false); // replaced by the next
    manager->RequestReload(true, true);
    ASSERT_TRUE(WaitForEqual([&] { return int(ListRequests().size()); }, before + 2))
        << "list requests: the one that ran and the latest";
    WaitIdle(manager);
    EXPECT_EQ(ListRequests().last().Query("offset"), "0");
    EXPECT_EQ(ListRequests().last().Query("force"), "1");
    EXPECT_EQ(manager->PosLabel()->text(), "1 - 20 / 57");

    server.SetReplyDelay(300, 1, "/assets");
    manager->NextPage();
    QPointer<AssetManagerWindow> watched(manager);
    manager->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }))
        << "the manager never went after its close";
    QTest::qWait(500);
    EXPECT_FALSE(app->IsListImageWindow);
    EXPECT_EQ(app->ListImageWindowRef, 0u);
}

// A search lists from the first page whatever page was shown; one typed
// during a load runs when it ends, the latest text; a saved property window
// reloads with the search still in force and in the field.
TEST_F(AssetManagerTest, SearchesStartAtTheFirstPageAndOneTypedDuringALoadRunsAfter) {
    server.AddAsset(site, "sea.png", Png(8, 8), "img", QStringLiteral("Sea one"));
    server.AddAsset(site, "sea2.png", Png(8, 8), "img", QStringLiteral("Sea two"));
    server.AddAsset(site, "sky.png", Png(8, 8), "img", QStringLiteral("Sky"));
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    manager->NextPage();
    WaitIdle(manager);
    ASSERT_EQ(manager->currentOffset, 20);
    manager->NSSearchField1()->setText(QStringLiteral("Sea"));
    manager->SearchNow();
    WaitIdle(manager);
    EXPECT_EQ(ListRequests().last().Query("offset"), "0");
    EXPECT_EQ(manager->ImageList()->topLevelItemCount(), 2);
    EXPECT_EQ(manager->PosLabel()->text(), "1 - 2 / 2");

    // Typed while a page loads: the last text searched once the load ends.
    server.SetReplyDelay(400, 1, "/assets");
    manager->RequestReload(false, false);
    ASSERT_TRUE(manager->InThread);
    manager->NSSearchField1()->setText(QStringLiteral("Sea t"));
    manager->SearchNow();
    manager->NSSearchField1()->setText(QStringLiteral("Sky"));
    manager->SearchNow();
    ASSERT_TRUE(
        WaitForEqual([&] { return ListRequests().last().Query("search"); }, QStringLiteral("Sky")))
        << "the last search text never went out";
    WaitIdle(manager);
    ASSERT_EQ(manager->ImageList()->topLevelItemCount(), 1);
    EXPECT_EQ(manager->ImageList()->topLevelItem(0)->text(1), "Sky");
    EXPECT_EQ(manager->InSearchString, "Sky");
    for (const auto& request : ListRequests())
        EXPECT_NE(request.Query("search"), "Sea t");

    // A saved property window keeps the search.
    Select(manager, {0});
    manager->ShowProperty(manager->SelectedRows());
    AssetPropertiesWindow* prop = OpenPropertiesWindow("Properties of sky.png");
    ASSERT_NE(prop, nullptr);
    prop->DescField()->setPlainText("blue");
    prop->ApplyButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return ListRequests().last().Query("search") == "Sky" &&
               server.FindAsset(manager->Row(0).Id.toInt())->Description == "blue";
    })) << "the saved properties never reloaded the searched list";
    WaitIdle(manager);
    EXPECT_EQ(manager->NSSearchField1()->text(), "Sky");
    EXPECT_EQ(manager->InSearchString, "Sky");
    EXPECT_EQ(manager->ImageList()->topLevelItemCount(), 1);
}

// The search field's clear button ends the search and lists every asset
// again, from the first page.
TEST_F(AssetManagerTest, ClearingTheSearchListsEveryAsset) {
    server.AddAsset(site, "sea.png", Png(8, 8), "img", QStringLiteral("Sea one"));
    server.AddAsset(site, "sea2.png", Png(8, 8), "img", QStringLiteral("Sea two"));
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    manager->show();
    QLineEdit* field = manager->NSSearchField1();
    field->setText(QStringLiteral("Sea"));
    manager->SearchNow();
    WaitIdle(manager);
    ASSERT_EQ(manager->PosLabel()->text(), "1 - 2 / 2");
    const int before = static_cast<int>(ListRequests().size());
    ASSERT_TRUE(LineEdits::ClickClearButton(field));
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_TRUE(WaitForEqual([&] { return static_cast<int>(ListRequests().size()); }, before + 1))
        << "clearing the field never listed every asset";
    WaitIdle(manager);
    EXPECT_FALSE(ListRequests().last().HasQuery("search"));
    EXPECT_TRUE(manager->InSearchString.isEmpty());
    EXPECT_EQ(manager->ImageList()->topLevelItemCount(), 20);
    EXPECT_EQ(manager->PosLabel()->text(), "1 - 20 / 59");
    // Emptied again with no search in force: nothing to reload.
    QTest::qWait(300);
    EXPECT_EQ(static_cast<int>(ListRequests().size()), before + 1);
}

// The list shows paths as the admin screen does, while addresses keep the
// server's form.
TEST_F(AssetManagerTest, NonAsciiPathsShowDecoded) {
    server.AddAsset(site, QStringLiteral("\u753b\u50cf 1.png"), Png(8, 8), "img", "Japanese");
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    QTreeWidgetItem* row = manager->ImageList()->topLevelItem(0);
    ASSERT_EQ(row->text(1), "Japanese");
    EXPECT_EQ(row->text(2), QStringLiteral("img/\u753b\u50cf 1.png"));
    // The tooltip shows the path as text (escaped, so no markup in it is read).
    EXPECT_EQ(QTextDocumentFragment::fromHtml(row->toolTip(2)).toPlainText(),
              QStringLiteral("img/\u753b\u50cf 1.png"));
    EXPECT_TRUE(manager->RowPath(0).startsWith("img/%E7%94%BB")) << manager->RowPath(0);
    EXPECT_EQ(manager->RowAddress(0), app->BlogURL + manager->RowPath(0));
}

// A thumbnail asked for before the cache was emptied never reaches a row:
// only the picture of the request made since does.
TEST_F(AssetManagerTest, AStaleThumbnailReplyIsDropped) {
    const QTemporaryDir scratch; // another run of the suites may be under way beside this one
    const QString folder = scratch.filePath(QStringLiteral("stale-thumbs"));
    const QString url = server.FindAsset(first)->Url;
    const QString file = QDir(folder).filePath(AssetManager::ThumbnailName(url));
    AssetThumbnails* thumbnails = AssetThumbnails::Shared();
    QList<QImage> delivered;
    const QMetaObject::Connection listening =
        QObject::connect(thumbnails, &AssetThumbnails::Ready,
                         [&](const QString& from, const QString& to, const QImage& image) {
                             if (from == url && to == file)
                                 delivered << image;
                         });
    const auto fetches = [&] {
        int count = 0;
        for (const auto& request : server.Requests())
            count += request.Version.isEmpty() && url.endsWith(request.Path) ? 1 : 0;
        return count;
    };
    server.SetFileDelay(500);
    thumbnails->Request(url, file);
    ASSERT_TRUE(WaitForEqual([&] { return fetches(); }, 1)) << "fetches: the first, on its way";
    thumbnails->Forget(folder); // a reload empties the cache meanwhile
    thumbnails->Request(url, file);
    ASSERT_TRUE(WaitForEqual([&] { return fetches(); }, 2)) << "fetches: the second";
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(file); }, 10000))
        << "the second reply never came in";
    ASSERT_TRUE(WaitForEqual([&] { return delivered.size(); }, 1)) << "the second's picture";
    QTest::qWait(100); // a stale delivery after it would be in by now
    server.SetFileDelay(0);
    QObject::disconnect(listening);
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_FALSE(delivered.first().isNull());
    EXPECT_TRUE(QFileInfo::exists(file));
    QDir(folder).removeRecursively();
}

TEST_F(AssetManagerTest, StateFileWrittenAtCloseAndDamagedFilesIgnored) {
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    manager->ImageList()->setColumnWidth(1, 150);
    manager->close();
    QTest::qWait(0);
    const QString path = app->GetPreferencesFile(QStringLiteral("listimagewindow.prefs"));
    const QJsonObject state = QJsonDocument::fromJson(app->ReadFromFile(path).toUtf8()).object();
    for (const char* key : {"width", "height", "top", "left", "columnWidths"})
        EXPECT_TRUE(state.value(QLatin1String(key)).isString()) << key;
    EXPECT_TRUE(state.value("columnWidths").toString().startsWith("57,150,"));
    // The column widths come back; without them, and with a damaged file, the layout's.
    manager = Open();
    EXPECT_EQ(manager->ImageList()->columnWidth(1), 150);
    manager->close();
    QTest::qWait(0);
    for (const char* text :
         {"{\"width\":\"500\",\"height\":\"420\",\"top\":\"43\",\"left\":\"9\"}", "{broken", ""}) {
        app->WriteToFile(path, QString::fromLatin1(text));
        manager = Open();
        EXPECT_EQ(manager->ImageList()->columnWidth(0), 57) << text;
        EXPECT_EQ(manager->ImageList()->columnWidth(1), 125) << text;
        manager->close();
        QTest::qWait(0);
    }
}

// On a desktop with no launcher and no application for the type, opening an
// asset says so, naming the file.
TEST_F(AssetManagerTest, AnAssetNothingCanOpenIsSaidSo) {
    server.AddAsset(site, "q.png", Png(64, 48), "img", QStringLiteral("Q"));
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    Select(manager, {0});
    bool ended = false;
    const QMetaObject::Connection done =
        QObject::connect(manager, &AssetManagerWindow::OpenEnded, [&] { ended = true; });
    manager->OpenImage(manager->SelectedRows(), QString(), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 10000)) << "the opening never ended";
    QObject::disconnect(done);
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.last().Message, "q.png could not be opened.");
    EXPECT_EQ(prompts.last().Explanation, "No application is registered for image/png.");
    EXPECT_EQ(prompts.last().Parent, manager);
}

TEST_F(AssetManagerTest, ContextMenuCopiesDragAndKeys) {
    server.AddAsset(site, "q.png", Png(640, 480), "img",
                    QStringLiteral("A \"quote\" <b> *star* [link]"));
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    Select(manager, {});
    std::unique_ptr<QMenu> menu(manager->BuildContextMenu(nullptr));
    EXPECT_EQ(MenuTags(menu.get()), QStringList{"reload"});
    Select(manager, {0, 2, 3});
    menu.reset(manager->BuildContextMenu(nullptr));
    EXPECT_EQ(MenuTags(menu.get()), QStringList({"open", "", "show", "-", "delete", "properties"}));
    // No application is registered for the type: Open With says so.
    const QMenu* with = menu->actions().at(1)->menu();
    ASSERT_NE(with, nullptr);
    ASSERT_EQ(with->actions().size(), 1);
    EXPECT_EQ(with->actions().first()->text(), "No application is registered for image/png.");
    EXPECT_FALSE(with->actions().first()->isEnabled());
    Select(manager, {0});
    menu.reset(manager->BuildContextMenu(nullptr));
    EXPECT_EQ(menu->actions().size(), 11);
    EXPECT_EQ(menu->actions().at(8)->text(), "Copy HTML( align center )");

    const QString address = app->BlogURL + "img/q.png";
    const QString alt = "A &quot;quote&quot; &lt;b&gt; *star* &#91;link&#93;";
    const QString plain =
        "<img alt=\"" + alt + "\" src=\"" + address + "\" width=\"640\" height=\"480\"";
    const QList<QPair<QString, QString>> copies = {
        {"none", plain + " />"},
        {"center", plain + " class=\"mt-image-center\" style=\"text-align: center; display: "
                           "block; margin: 0 auto 20px;\" />"},
        {"right", plain +
                      " class=\"mt-image-right\" style=\"float: right; display: block; margin:0 0 "
                      "20px 20px;\" />"},
        {"left", plain + " class=\"mt-image-left\" style=\"float: left; display: block; margin: "
                         "0 20px 20px 0;\" />"}};
    for (const auto& [tag, text] : copies) {
        manager->ContextMenuAction(tag);
        EXPECT_EQ(QApplication::clipboard()->text(), text) << tag.toStdString();
    }
    app->ImageInsertAsHTML = false;
    EXPECT_EQ(manager->DragRowText(),
              "![A \"quote\" &lt;b&gt; \\*star\\* &#91;link&#93;](" + address + ")");
    app->ImageInsertAsHTML = true;
    EXPECT_EQ(manager->DragRowText(), plain + " />");
    Select(manager, {0, 1});
    EXPECT_EQ(manager->DragRowText(), "");

    // Ctrl+R (lower case) reloads with force; Ctrl+Shift+R does nothing.
    const int before = int(ListRequests().size());
    manager->ImageList()->setFocus();
    QTest::keyClick(manager->ImageList(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::qWait(50);
    EXPECT_EQ(int(ListRequests().size()), before);
    QTest::keyClick(manager->ImageList(), Qt::Key_R, Qt::ControlModifier);
    WaitIdle(manager);
    EXPECT_TRUE(WaitForEqual([&] { return int(ListRequests().size()); }, before + 1))
        << "list requests: the forced reload";
    EXPECT_EQ(ListRequests().last().Query("force"), "1");
}

TEST_F(AssetManagerTest, AnAuthorsDeleteStopsAtTheFirstRefusalAndTheListReloads) {
    Connect("writer", "wsecret");
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    Select(manager, {0, 1, 2});
    const int before = int(ListRequests().size());
    manager->DeleteAction(manager->SelectedRows());
    AppTestSupport::WaitForReplies();
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[0].Message, "Are you sure you want to remove the 3 selected image file(s)?");
    EXPECT_EQ(prompts[1].Message, "An Error Occurred.");
    EXPECT_EQ(prompts[1].Explanation, "Do not have permission to delete an asset. (403)");
    EXPECT_EQ(
        server.Count("DELETE", QStringLiteral("/sites/%1/assets/%2").arg(site).arg(first + 56)), 1);
    int deletes = 0;
    for (const auto& request : server.Requests())
        deletes += request.Field("__method") == "DELETE" ? 1 : 0;
    EXPECT_EQ(deletes, 1);
    WaitIdle(manager);
    EXPECT_TRUE(WaitForEqual([&] { return int(ListRequests().size()); }, before + 1))
        << "list requests: the reload after the refusal";
    EXPECT_EQ(server.Assets().size(), 57);

    // Nothing selected: nothing is asked or sent.
    prompts.clear();
    manager->DeleteAction({});
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(AssetManagerTest, DeleteAndCancel) {
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    Select(manager, {0, 1});
    seam.Answer = QStringLiteral("Cancel");
    manager->DeleteAction(manager->SelectedRows());
    AppTestSupport::WaitForReplies();
    EXPECT_EQ(server.Assets().size(), 57);
    seam.Answer = QStringLiteral("OK");
    manager->DeleteAction(manager->SelectedRows());
    AppTestSupport::WaitForReplies();
    WaitIdle(manager);
    EXPECT_TRUE(
        WaitForEqual([&] { return manager->PosLabel()->text(); }, QStringLiteral("1 - 20 / 55")))
        << "the position after the delete";
    EXPECT_FALSE(server.FindAsset(first + 56).has_value());
    EXPECT_EQ(manager->ImageList()->topLevelItem(0)->text(1), "photo 55");
}

TEST_F(AssetManagerTest, DropTakesPicturesOnlyAndReloadsTheFirstPage) {
    QStringList queued;
    QString blog;
    std::function<void()> finished;
    app->EntryPoints.UploadItems = [&](const UploadRequest& request) {
        queued << request.Files;
        blog = request.BlogID;
        finished = request.Finished;
        EXPECT_EQ(request.Editor, nullptr);
        // The run refuses what is no picture, and names it.
        EXPECT_TRUE(request.PicturesOnly);
    };
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder");
    const QString picture = dir.filePath("drop.png");
    QFile(picture).open(QIODevice::WriteOnly);
    {
        QFile file(picture);
        file.open(QIODevice::WriteOnly);
        file.write(Png(4, 4));
    }
    const QString text = dir.filePath("note.txt");
    {
        QFile file(text);
        file.open(QIODevice::WriteOnly);
        file.write("not a picture\n");
    }
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    manager->currentOffset = 20;
    manager->GetImages(QString(), false);
    WaitIdle(manager);
    manager->DropFiles({dir.filePath("folder")});
    EXPECT_TRUE(queued.isEmpty());
    EXPECT_FALSE(manager->InThread);
    const int before = int(ListRequests().size());
    manager->DropFiles({dir.filePath("folder"), picture, text});
    EXPECT_EQ(queued, (QStringList{QFileInfo(picture).absoluteFilePath(),
                                   QFileInfo(text).absoluteFilePath()}));
    EXPECT_EQ(blog, QString::number(site));
    // The list is read again when the run has ended, not before.
    WaitIdle(manager);
    EXPECT_EQ(int(ListRequests().size()), before);
    ASSERT_TRUE(finished);
    finished();
    EXPECT_TRUE(WaitForEqual([&] { return int(ListRequests().size()); }, before + 1));
    WaitIdle(manager);
    EXPECT_EQ(ListRequests().last().Query("offset"), "0");
    EXPECT_EQ(ListRequests().last().Query("force"), "1");
}

// The open preview closes from the list with Space or Escape, as it does
// from the entry list.
TEST_F(AssetManagerTest, SpaceOrEscapeInTheListClosesThePreview) {
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    Select(manager, {});
    QTemporaryDir dir;
    const QString file = dir.filePath("shown.png");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Png(16, 16));
    }
    manager->activateWindow();
    manager->ImageList()->setFocus();
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Escape}) {
        AssetPreviewWindow* preview = AssetPreviewWindow::Instance();
        preview->ShowFile(file);
        preview->show();
        ASSERT_TRUE(preview->isVisible());
        QTest::keyClick(manager->ImageList(), key);
        EXPECT_FALSE(preview->isVisible()) << key;
    }
}

// With the real upload run, which sends from a worker and returns at once:
// the list read at the run's end holds the dropped picture.
TEST_F(AssetManagerTest, ADroppedPictureIsInTheListTheRunsEndReads) {
    RegisterUploadPipeline();
    app->Thumbnail = QStringLiteral("false");
    app->Reduction = QStringLiteral("false");
    app->ConvertFrom.clear();
    QTemporaryDir dir;
    const QString picture = dir.filePath("dropped.png");
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Png(8, 8));
    }
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    server.SetReplyDelay(300, 1, QStringLiteral("/assets/upload"));
    manager->DropFiles({picture});
    UploadEngine* engine = UploadEngine::Instance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }, 30000))
        << "the upload run never ended";
    ASSERT_EQ(server.Assets().size(), 58);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !manager->InThread &&
                   manager->ImageList()->topLevelItem(0)->text(1) == "dropped.png";
        },
        10000))
        << manager->ImageList()->topLevelItem(0)->text(1).toStdString();
}

// Files that are no pictures, dropped on the manager, are named as the drop
// box names them; the count of the pictures beside them is the files' alone.
TEST_F(AssetManagerTest, DroppedFilesThatAreNoPicturesAreNamed) {
    RegisterUploadPipeline();
    app->Thumbnail = QStringLiteral("true");
    app->ThumbnailSize = QStringLiteral("4");
    app->ThumbnailDim = QStringLiteral("width");
    app->Reduction = QStringLiteral("false");
    app->ConvertFrom.clear();
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString text = write("x.png", "plain text, no picture\n");
    const QString empty = write("none.jpg", QByteArray());
    const QString good = write("good.png", Png(8, 8));
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    UploadEngine* engine = UploadEngine::Instance();
    const QString refused = "\"x.png\" could not be read as a picture. \"none.jpg\" is empty.";
    struct Case {
        const char* Name;
        QStringList Files;
        int Sent;
        QString Heading;
        QString Completion;
    };
    for (const Case& c : {Case{"bad files alone",
                               {text, empty},
                               0,
                               "Nothing was uploaded.",
                               "Uploaded 0 of 2 files. " + refused},
                          Case{"a picture beside them",
                               {text, empty, good},
                               2,
                               "Not everything was uploaded.",
                               "Uploaded 1 of 3 files and 1 of 1 thumbnails. " + refused}}) {
        prompts.clear();
        const auto before = server.Assets().size();
        manager->DropFiles(c.Files);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }, 30000)) << c.Name;
        EXPECT_EQ(server.Assets().size(), before + c.Sent) << c.Name;
        // One box: the completion, with the lines of what was refused.
        ASSERT_EQ(prompts.size(), 1) << c.Name;
        EXPECT_EQ(prompts.first().Message, c.Heading) << c.Name;
        EXPECT_TRUE(prompts.first().Caution) << c.Name;
        EXPECT_EQ(prompts.first().Explanation.simplified(), c.Completion) << c.Name;
        WaitIdle(manager);
    }
    // The manager's run takes pictures only: a text file, which a drop on the
    // drop box sends as a file, does not go up at all.
    prompts.clear();
    const auto before = server.Assets().size();
    manager->DropFiles({write("note.txt", "a note\n")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->Running(); }, 30000));
    EXPECT_EQ(server.Assets().size(), before) << "a text file went up as a file";
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_TRUE(prompts.first().Explanation.contains("\"note.txt\""))
        << prompts.first().Explanation;
    WaitIdle(manager);
}

// A picture of two palette colours keeps them in its thumbnail: read from the
// cache, and fetched, scaled and cached.
TEST_F(AssetManagerTest, APaletteThumbnailKeepsItsColours) {
    StandInServer::Page page;
    page.Headers = {{"Content-Type", "image/png"}};
    page.Body = TestPictures::PalettePng(200, 100);
    server.AddPage("/orange.png", page);
    QTemporaryDir cache;
    const QString cached = cache.filePath("cached.png");
    {
        QFile file(cached);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(page.Body);
    }
    AssetThumbnails* thumbnails = AssetThumbnails::Shared();
    QSignalSpy ready(thumbnails, &AssetThumbnails::Ready);
    const auto orange = [](const QImage& image) {
        if (image.isNull())
            return QStringLiteral("no picture");
        const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
        return QStringLiteral("%1 %2 %3").arg(qRed(middle)).arg(qGreen(middle)).arg(qBlue(middle));
    };
    for (const QString& file : {cached, cache.filePath("fetched.png")}) {
        ready.clear();
        thumbnails->Request(server.Origin() + "/orange.png", file);
        // Only the answer for this file (rows of other tests may still come).
        const auto answer = [&]() -> std::optional<QImage> {
            for (const QList<QVariant>& signal : std::as_const(ready))
                if (signal.at(1).toString() == file)
                    return signal.at(2).value<QImage>();
            return std::nullopt;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer().has_value(); }, 30000))
            << file.toStdString();
        const QImage shown = *answer();
        EXPECT_EQ(shown.size(), QSize(90, 45)) << file.toStdString();
        EXPECT_EQ(orange(shown), "255 165 0") << file.toStdString();
    }
    EXPECT_EQ(orange(QImage(cache.filePath("fetched.png"))), "255 165 0");
}

TEST_F(AssetManagerTest, PropertyWindowFillsSavesAndClosesOnlyWhenSaved) {
    const int withTags = server.AddAsset(site, "tags.png", Png(640, 480), "img", "Tagged");
    DataApiClient direct;
    direct.CGIPath = server.CGIPath();
    direct.UserName = "melody";
    direct.Password = "secret";
    direct.APIVersion = "v2";
    OffWindowThread([&] {
        return direct.DeleteAsset(site, QJsonObject{{"tags", QJsonArray{"alpha", "beta gamma"}}},
                                  withTags);
    });
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    Select(manager, {0});
    manager->ShowProperty(manager->SelectedRows());
    AssetPropertiesWindow* prop = OpenPropertiesWindow("Properties of tags.png");
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->NameField()->text(), "tags.png");
    EXPECT_EQ(prop->TypeField()->text(), QStringLiteral("(image/png) 640 \u00d7 480"));
    // The server's MIME type is never read as rich text.
    EXPECT_EQ(prop->TypeField()->textFormat(), Qt::PlainText);
    EXPECT_EQ(prop->TagsField()->text(), "alpha, beta gamma");
    EXPECT_EQ(prop->LabelField()->text(), "Tagged");
    EXPECT_FALSE(prop->Changed);
    EXPECT_FALSE(prop->ApplyButton()->isEnabled());
    ASSERT_NE(prop->PanelsItem(), nullptr);
    EXPECT_EQ(prop->PanelsItem()->Text(), "Properties of tags.png");
    EXPECT_EQ(prop->PanelsItem()->Tag, QString::number(App::WindowHandle(prop)));

    prop->LabelField()->setText("Renamed");
    prop->TagsField()->setText("alpha, beta gamma ,,delta");
    EXPECT_TRUE(prop->ApplyButton()->isEnabled());
    // A failing save: the edits stay, in the window only.
    server.SetErrorReply("Refused here.", 1, "/assets/");
    prop->ApplyButton()->click();
    WaitSaved(prop);
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.last().Message, "An Error Occurred.");
    EXPECT_EQ(prompts.last().Explanation, "Refused here. (409)");
    EXPECT_TRUE(prop->Changed);
    EXPECT_EQ(manager->ImagesInfo.value(QString::number(withTags)).value("label"), "Tagged");
    // The close prompt: Cancel keeps it; Save with a failing save keeps it too.
    seam.Answer = QStringLiteral("Cancel");
    EXPECT_FALSE(prop->close());
    seam.Answer = app->kButtonSaveEntry();
    server.SetErrorReply("Refused again.", 1, "/assets/");
    EXPECT_FALSE(prop->close());
    WaitSaved(prop);
    EXPECT_TRUE(prop->isVisible());
    EXPECT_EQ(prop->LabelField()->text(), "Renamed");
    // Save that works: the server has the edits, the window closes, the list
    // goes back to its first page.
    manager->currentOffset = 20;
    const QString panelsTag = prop->PanelsItem()->Tag;
    QPointer<AssetPropertiesWindow> watched(prop);
    // It closes once the server has the edits; the save runs from a worker,
    // while the fields and buttons wait and every other window goes on.
    server.SetReplyDelay(300, 1, "/assets/");
    QLineEdit other;
    other.show();
    EXPECT_FALSE(prop->close());
    EXPECT_TRUE(prop->Saving());
    EXPECT_FALSE(prop->OKButton()->isEnabled());
    EXPECT_FALSE(prop->LabelField()->isEnabled());
    EXPECT_FALSE(prop->close()) << "a close during the save";
    QTest::keyClicks(&other, "typed meanwhile");
    EXPECT_EQ(other.text(), "typed meanwhile");
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull() || !watched->isVisible(); }, 10000))
        << "the properties window did not close after its save";
    StandInServer::Request sent;
    for (const auto& request : server.Requests())
        if (request.Field("__method") == "PUT")
            sent = request;
    EXPECT_EQ(sent.Json("asset").value("tags"), QJsonArray({"alpha", "beta gamma", "", "delta"}));
    EXPECT_EQ(server.FindAsset(withTags)->Label, "Renamed");
    EXPECT_EQ(server.FindAsset(withTags)->Tags, QStringList({"alpha", "beta gamma", "delta"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }))
        << "the properties window never went";
    for (int i = 1; MenuWindowPropertiesItem(i); ++i)
        EXPECT_NE(MenuWindowPropertiesItem(i)->Tag, panelsTag);
    WaitIdle(manager);
    ASSERT_TRUE(
        WaitForEqual([&] { return ListRequests().last().Query("offset"); }, QStringLiteral("0")))
        << "list requests: the first page";
    WaitIdle(manager);
    EXPECT_EQ(manager->ImageList()->topLevelItem(0)->text(1), "Renamed");

    // Don't Save closes without a request.
    manager->ShowProperty({0});
    prop = OpenPropertiesWindow("Properties of tags.png");
    ASSERT_NE(prop, nullptr);
    prop->DescField()->setPlainText("dropped");
    const int requests = ApiRequestCount();
    seam.Answer = app->kButtonRemove();
    EXPECT_TRUE(prop->close());
    EXPECT_EQ(ApiRequestCount(), requests);
}

TEST_F(AssetManagerTest, PropertyWindowsThreeRowsSecondOpenAuthorAndOtherEndpoint) {
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    manager->ShowProperty({1});
    AssetPropertiesWindow* second = OpenPropertiesWindow("Properties of photo-56.png");
    ASSERT_NE(second, nullptr);
    manager->ShowProperty({0, 1, 2});
    EXPECT_NE(OpenPropertiesWindow("Properties of photo-57.png"), nullptr);
    EXPECT_EQ(OpenPropertiesWindow("Properties of photo-55.png"), nullptr);
    EXPECT_EQ(app->PropertiesWindows.size(), 2);
    // A record without sizes shows its type alone.
    QJsonObject bare{{"id", "9"}, {"file_name", "b.gif"}, {"mimeType", "image/gif"}};
    AssetPropertiesWindow plain(bare, app->Endpoint, site);
    plain.Fill(QString(), QString());
    EXPECT_EQ(plain.TypeField()->text(), "(image/gif)");
    EXPECT_EQ(plain.TagsField()->text(), "");

    // The Author: the server's refusal is shown, the window stays edited.
    Connect("writer", "wsecret");
    second->LabelField()->setText("Mine");
    EXPECT_FALSE(Save(second));
    EXPECT_EQ(prompts.last().Explanation, "Do not have permission to update an asset. (403)");
    EXPECT_TRUE(second->Changed);

    // The settings now name another server: nothing is sent.
    Connect("melody", "secret");
    app->Endpoint = QStringLiteral("http://elsewhere.example/cgi-bin/mt/mt-data-api.cgi");
    const int requests = ApiRequestCount();
    EXPECT_FALSE(Save(second));
    EXPECT_EQ(ApiRequestCount(), requests);
    EXPECT_TRUE(prompts.last().Explanation.contains(server.CGIPath()) ||
                prompts.last().Message.contains(server.CGIPath()));
}

} // namespace

namespace {
// By hand, under a real display: the manager with its thumbnails, its context
// menu and a property window.
// A thumbnail whose server sends without end, or says its picture is larger
// than the limit, is a failed fetch: nothing cached, and the fetcher goes on
// to the next picture.
TEST(AssetThumbnailsLimits, EndlessOrOversizedPicturesFailAndTheNextOneLoads) {
    StandInServer server;
    StandInServer::Page endless;
    endless.Endless = true;
    endless.Headers = {{"Content-Type", "image/png"}};
    server.AddPage("/endless.png", endless);
    StandInServer::Page oversized;
    oversized.Headers = {
        {"Content-Type", "image/png"},
        {"Content-Length", QByteArray::number(AssetThumbnails::MaxSourceBytes + 1)}};
    oversized.Stall = true; // the header alone must end it
    server.AddPage("/oversized.png", oversized);
    StandInServer::Page picture;
    picture.Headers = {{"Content-Type", "image/png"}};
    picture.Body = Png(200, 100);
    server.AddPage("/picture.png", picture);
    QTemporaryDir cache;
    AssetThumbnails* thumbnails = AssetThumbnails::Shared();
    QSignalSpy ready(thumbnails, &AssetThumbnails::Ready);
    struct Case {
        const char* Path;
        bool Loads;
    };
    for (const Case& c :
         {Case{"/endless.png", false}, Case{"/oversized.png", false}, Case{"/picture.png", true}}) {
        const QString file = cache.filePath(QString::fromLatin1(c.Path).mid(1));
        ready.clear();
        thumbnails->Request(server.Origin() + QLatin1String(c.Path), file);
        ASSERT_TRUE(ready.wait(60000)) << c.Path;
        EXPECT_EQ(!ready.first().at(2).value<QImage>().isNull(), c.Loads) << c.Path;
        EXPECT_EQ(QFileInfo::exists(file), c.Loads) << c.Path;
    }
}

TEST_F(AssetManagerTest, DISABLED_Screenshots) {
    const QString folder = qEnvironmentVariable("VORN_SHOT_DIR", "/tmp");
    // A path of Japanese names shows decoded.
    server.AddAsset(site, QStringLiteral("caf\u00e9 \u5199\u771f.png"), Png(300, 400, Qt::darkBlue),
                    QStringLiteral("2026/\u65c5"), QStringLiteral("Summer"));
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::darkCyan, Qt::magenta, Qt::darkYellow};
    for (int i = 0; i < 5; ++i)
        server.AddAsset(site, QStringLiteral("colour %1.png").arg(i), Png(400, 300, colours[i]),
                        "2026/12", QStringLiteral("Colour %1").arg(i));
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    manager->resize(560, 520);
    manager->move(40, 60);
    QTest::qWait(1500);
    manager->grab().save(folder + "/assetmanager-list.png");
    Select(manager, {1});
    std::unique_ptr<QMenu> menu(manager->BuildContextMenu(nullptr));
    menu->popup(manager->mapToGlobal(QPoint(200, 160)));
    QTest::qWait(500);
    menu->grab().save(folder + "/assetmanager-menu.png");
    menu->close();
    manager->ShowProperty({1});
    QTest::qWait(1500);
    if (AssetPropertiesWindow* prop = OpenPropertiesWindow("Properties of colour 3.png"))
        prop->grab().save(folder + "/assetmanager-properties.png");
}
} // namespace

namespace {

// A close while a save started by Apply waits on the server is not dropped in
// silence: beside the busy wheel the window says it closes once the server
// has saved, and it does then. After a failed save it stays open, the edits
// kept and the note gone.
TEST_F(AssetManagerTest, ACloseDuringASaveSaysWhyAndClosesOnceSaved) {
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    manager->ShowProperty({0});
    QPointer<AssetPropertiesWindow> prop = OpenPropertiesWindow("Properties of photo-57.png");
    ASSERT_NE(prop, nullptr);
    EXPECT_FALSE(prop->SavingNote()->isVisible());

    // A save the server refuses: the close waits, says why, and the window
    // stays with its edits once the refusal is shown.
    prop->LabelField()->setText("Refused label");
    server.SetErrorReply("Refused here.", 1, "/assets/");
    server.SetReplyDelay(300, 1, "/assets/");
    prop->ApplyButton()->click();
    ASSERT_TRUE(prop->Saving());
    EXPECT_FALSE(prop->close());
    EXPECT_TRUE(prop->SavingNote()->isVisible());
    EXPECT_EQ(prop->SavingNote()->text(), app->kMessageClosesAfterSave());
    EXPECT_TRUE(prop->UpdateProgress()->isVisible());
    // Beside the wheel, not over it.
    EXPECT_FALSE(prop->SavingNote()->geometry().intersects(prop->UpdateProgress()->geometry()));
    EXPECT_FALSE(prop->SavingNote()->geometry().intersects(prop->ApplyButton()->geometry()));
    WaitSaved(prop);
    ASSERT_FALSE(prop.isNull());
    EXPECT_TRUE(prop->isVisible());
    EXPECT_FALSE(prop->SavingNote()->isVisible());
    EXPECT_EQ(prompts.last().Explanation, "Refused here. (409)");
    EXPECT_EQ(prop->LabelField()->text(), "Refused label");
    EXPECT_TRUE(prop->Changed);

    // A save that goes through: the close asked for meanwhile happens.
    prop->LabelField()->setText("Saved label");
    server.SetReplyDelay(300, 1, "/assets/");
    prop->ApplyButton()->click();
    ASSERT_TRUE(prop->Saving());
    EXPECT_FALSE(prop->close());
    EXPECT_TRUE(prop->SavingNote()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return prop.isNull() || !prop->isVisible(); }, 10000))
        << "the window did not close once its save was done";
    EXPECT_EQ(server.FindAsset(first + 56)->Label, "Saved label");
}

// An ampersand in an asset's file name is shown as it is in the Panels menu's
// item of its window, not taken for a keyboard mnemonic.
TEST_F(AssetManagerTest, AnAmpersandInTheNameShowsInThePanelsMenu) {
    server.AddAsset(site, "Tom&Jerry.png", Png(64, 48), "img", "Cartoon");
    AssetManagerWindow* manager = Open();
    WaitIdle(manager);
    Select(manager, {0});
    manager->ShowProperty(manager->SelectedRows());
    AssetPropertiesWindow* prop = OpenPropertiesWindow("Properties of Tom&Jerry.png");
    ASSERT_NE(prop, nullptr);
    ASSERT_NE(prop->PanelsItem(), nullptr);
    ASSERT_NE(prop->PanelsItem()->Action(), nullptr);
    // What the menu shows: the caption without its mnemonic marks.
    EXPECT_EQ(prop->PanelsItem()->Action()->iconText(), "Properties of Tom&Jerry.png");
}

} // namespace
