// Where the list windows and their previews open, on a real X server with a
// window manager: wholly on the screen they open on, title bar and bottom edge
// included, at their first opening and from a remembered place that lies
// partly off the screen (one remembered on a taller screen). They open beside
// the writer's editors, as they do in use: on an empty screen the window
// manager puts every new window at the top left, where any window fits. Runs under
// xvfb-run with openbox, in the program of EditorsOnScreenTest.cpp.

#include "app/App.h"
#include "assets/AssetManagerWindow.h"
#include "assets/AssetPreviewPanel.h"
#include "entrylist/EntryListWindow.h"
#include "entrylist/QuickLookWindow.h"
#include "lists/ListRows.h"
#include "settings/AppSettings.h"
#include "tests/entrylist/ListFixture.h"
#include "tests/entrylist/OnScreenFixture.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/DesktopSession.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestFiles.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>

#include <gtest/gtest.h>

namespace {

// 480 by 400 at 1120,615: past the bottom of a 1000-point-high screen.
const QRect kPastTheBottom(1120, 615, 480, 400);

void RememberPlace(const char* file, const QRect& place) {
    Lists::WindowState state;
    state.Left = place.left();
    state.Top = place.top();
    state.Width = place.width();
    state.Height = place.height();
    state.ColumnWidths = QStringLiteral("100,100,100,100");
    TestFiles::Write(App()->GetPreferencesFile(QString::fromLatin1(file)),
                     Lists::EncodeWindowState(state));
}

// The window's frame, title bar and borders included, lies on the available
// area once the window manager has placed it.
void ExpectWhollyOnScreen(QWidget* window, const char* when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    const QString id = QString::number(window->winId());
    const DesktopSession::Spot seen = DesktopSession::WaitSettled(id);
    ASSERT_TRUE(seen.Viewable);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = QRect(seen.Client, seen.Size).marginsAdded(FrameExtents(id));
    EXPECT_TRUE(available.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
}

class WindowsOnScreen : public OnScreenTest {
protected:
    StandInServer server;
    int site = 0;

    void SetUp() override {
        OnScreenTest::SetUp();
        if (IsSkipped())
            return;
        server.AddUser("melody", "secret");
        site = server.AddSite("My Blog");
        server.AddEntry(site, {{"title", "Hello"},
                               {"body", "Text."},
                               {"status", "Publish"},
                               {"date", "2014-05-05T09:03:00+09:00"}});
        server.AddAssets(site, 2, QStringLiteral("photo"), QStringLiteral("png"), Png());
        AppTestSupport::ConnectTo(*app, server, "melody", "secret");
        app->DataAPI.set(nullptr);
        app->BlogID = QString::number(site);
        app->BlogName = QStringLiteral("My Blog");
        app->BlogURL = server.Origin() + QStringLiteral("/site%1/").arg(site);
        app->CurrentSetting = QJsonObject{{"Endpoint", app->Endpoint}};
        // Three editors of the default size on this screen, stepping down.
        QString entryTemplate = AppSettings::DefaultEntryTemplate();
        app->EntryTemplate = entryTemplate.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        app->EditorWidth = 1120;
        app->EditorHeight = 800;
        for (int i = 0; i < 3; ++i) {
            QWidget* editor = app->EntryPoints.NewEntry(false);
            ASSERT_NE(editor, nullptr);
            editor->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, 30000));
            DesktopSession::WaitSettled(QString::number(editor->winId()));
        }
    }

    void TearDown() override {
        DropEditors();
        if (QuickLookWindow* preview = QuickLookWindow::Existing())
            delete preview;
        if (AssetPreviewWindow* preview = AssetPreviewWindow::Existing())
            delete preview;
        if (EntryListWindow* list = EntryListWindow::Existing()) {
            list->close();
            delete list;
        }
        if (AssetManagerWindow* manager = AssetManagerWindow::Existing()) {
            manager->close();
            delete manager;
        }
        QTest::qWait(0);
    }

    static QByteArray Png() {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    EntryListWindow* OpenList() { return OpenLoadedListOf(site); }

    AssetManagerWindow* OpenAssets() {
        app->_PanelsListImages_Action();
        AssetManagerWindow* manager = AssetManagerWindow::Existing();
        EXPECT_NE(manager, nullptr);
        if (manager) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->InThread; }, 20000));
        }
        WaitForReplies();
        return manager;
    }
};

TEST_F(WindowsOnScreen, TheEntryListAtFirstAndFromAPlacePastTheBottom) {
    QFile::remove(app->GetPreferencesFile(QStringLiteral("listwindow.prefs")));
    EntryListWindow* list = OpenList();
    ExpectWhollyOnScreen(list, "first");
    list->close();
    delete list;
    RememberPlace("listwindow.prefs", kPastTheBottom);
    ExpectWhollyOnScreen(OpenList(), "remembered");
}

TEST_F(WindowsOnScreen, TheAssetManagerAtFirstAndFromAPlacePastTheBottom) {
    QFile::remove(app->GetPreferencesFile(QStringLiteral("listimagewindow.prefs")));
    AssetManagerWindow* manager = OpenAssets();
    ASSERT_NE(manager, nullptr);
    ExpectWhollyOnScreen(manager, "first");
    manager->close();
    delete manager;
    RememberPlace("listimagewindow.prefs", kPastTheBottom);
    manager = OpenAssets();
    ASSERT_NE(manager, nullptr);
    ExpectWhollyOnScreen(manager, "remembered");
}

TEST_F(WindowsOnScreen, QuickLookAtFirstAndFromAPlacePastTheBottom) {
    EntryListWindow* list = OpenList();
    ASSERT_GT(list->ItemListbox()->topLevelItemCount(), 0);
    list->ItemListbox()->topLevelItem(0)->setSelected(true);
    app->QLSetPos = false;
    list->ShowQuickLook();
    ASSERT_NE(QuickLookWindow::Existing(), nullptr);
    ExpectWhollyOnScreen(QuickLookWindow::Existing(), "first");
    QuickLookWindow::Existing()->close();
    app->QLSetPos = true;
    app->QLLeft = kPastTheBottom.left();
    app->QLTop = kPastTheBottom.top();
    app->QLWidth = kPastTheBottom.width();
    app->QLHeight = kPastTheBottom.height();
    list->ShowQuickLook();
    ExpectWhollyOnScreen(QuickLookWindow::Existing(), "remembered");
}

TEST_F(WindowsOnScreen, TheAssetPreviewAtFirstAndWhereItWasMovedPastTheBottom) {
    QTemporaryDir folder;
    const QString file = TestFiles::Write(folder.filePath(QStringLiteral("photo.png")), Png());
    AssetPreviewWindow* preview = AssetPreviewWindow::Instance();
    preview->ShowFile(file);
    ExpectWhollyOnScreen(preview, "first");
    preview->hide();
    preview->setGeometry(kPastTheBottom);
    preview->ShowFile(file);
    ExpectWhollyOnScreen(preview, "moved");
}

} // namespace
