// A change of server saved in the settings window, against two Data API
// stand-ins on two addresses with the same account and blog id: the entry
// list opened afterwards, its actions and the editors opened from it, the
// image list's addresses and failure box, and the open lists after a change
// of account. Nothing of the first server may reach the second, and the
// first hears nothing more.

#include "app/App.h"
#include "assets/AssetManagerWindow.h"
#include "assets/Register.h"
#include "editor/EditEntry.h"
#include "editor/MarkdownText.h"
#include "editor/Register.h"
#include "entrylist/EntryListWindow.h"
#include "entrylist/Register.h"
#include "preferences/Preferences.h"
#include "preferences/PreferencesPrompts.h"
#include "preferences/Register.h"
#include "settings/SettingsStore.h"
#include "tests/entrylist/ListFixture.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestPictures.h"
#include "tests/support/Waits.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

const AppTestSupport::AtStart kRegister([] {
    RegisterPreferencesWindow();
    RegisterEditorWindow();
    RegisterEntryListWindow();
    RegisterAssetManagerWindow();
    App()->EntryPoints.EscapeMarkdown = &MarkdownText::EscapeMarkdown;
});

// One server as the writer has it: the account, one blog and on it two
// entries and a picture, each named after the server.
struct Server {
    StandInServer Stand;
    int Site = 0;
    int Older = 0;
    int Newer = 0;

    explicit Server(const QString& name) {
        Stand.AddUser("melody", "secret");
        Stand.AddUser("writer", "wsecret");
        Site = Stand.AddSite("First");
        Older = Stand.AddEntry(Site, {{"title", name + " older"},
                                      {"status", "Draft"},
                                      {"date", "2014-05-03T09:03:00+09:00"}});
        Newer = Stand.AddEntry(Site, {{"title", name + " newer"},
                                      {"status", "Draft"},
                                      {"date", "2014-05-04T09:03:00+09:00"}});
        Stand.AddAsset(Site, "q.png", TestPictures::Png(64, 48), "img", QStringLiteral("Q"));
    }
    QString Endpoint() const { return Stand.CGIPath() + StandInServer::Script(); }
    QString Path() const { return QStringLiteral("/site%1/img/q.png").arg(Site); }
    QString Picture() const { return Stand.Origin() + Path(); }
    int PictureFetches() const {
        int count = 0;
        for (const StandInServer::Request& request : Stand.Requests())
            count += request.Path == Path() ? 1 : 0;
        return count;
    }
    // The user names the server's sign-ins were asked for, in order.
    QStringList SignIns() const {
        QStringList users;
        for (const StandInServer::Request& request : Stand.Requests())
            if (request.Endpoint == QLatin1String("/authentication"))
                users << request.Field(QStringLiteral("username"));
        return users;
    }
};

class ServerChangeTest : public AppTestSupport::WindowTest {
protected:
    Server first{QStringLiteral("A")};
    Server second{QStringLiteral("B")};
    Preferences* window = nullptr;

    void SetUp() override {
        WindowTest::SetUp();
        seam.Answer = QStringLiteral("OK");
        PreferencesPrompts::SetBeeper([] {});
        QDir(SettingsStore::PreferencesFolder()).removeRecursively();
        static_cast<AppSettings&>(*app) = AppSettings();
        app->DataAPI.set(nullptr);
        app->APICache = std::make_shared<ResponseCache>();
        app->ListWindowRef = 0;
        app->ListImageWindowRef = 0;
        QDir(app->GetWorkingDir()).removeRecursively();
        // The first server saved, its blogs loaded and saved with it, as a
        // writer who has worked with it has them.
        window = Preferences::Instance();
        app->PanelVisible = true;
        window->EndpointField()->setText(first.Endpoint());
        window->UserNameField()->setText("melody");
        window->PasswordField()->setText("secret");
        window->APIVersionField()->setText("v2");
        window->BlogIDField()->setText(QString::number(first.Site));
        window->SaveButton(0)->click();
        ASSERT_EQ(app->Endpoint, first.Endpoint());
        window->ListBlogsButton()->click();
        AppTestSupport::WaitForReplies();
        window->SaveButton(1)->click();
        ASSERT_EQ(app->BlogName, "First");
        ASSERT_EQ(app->BlogURL, first.Stand.Origin() + QStringLiteral("/site%1/").arg(first.Site));
        ASSERT_TRUE(app->DataAPI); // signed in to the first server
    }

    void TearDown() override {
        DropEditors();
        if (EntryListWindow* list = EntryListWindow::Existing()) {
            list->close();
            delete list;
        }
        if (AssetManagerWindow* manager = AssetManagerWindow::Existing()) {
            manager->close();
            delete manager;
        }
        if (Preferences* open = Preferences::Existing()) {
            app->Quitting = true;
            open->close();
            app->Quitting = false;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PreferencesPrompts::SetBeeper({});
    }

    // The settings window's General panel saved with one field changed.
    void SaveChanged(QLineEdit* field, const QString& text) {
        field->setText(text);
        window->SaveButton(0)->click();
    }

    EntryListWindow* OpenList() {
        app->_PanelsListEntries_Action();
        EntryListWindow* list = EntryListWindow::Existing();
        EXPECT_NE(list, nullptr);
        if (list) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !list->InThread; }, 20000));
        }
        AppTestSupport::WaitForReplies();
        return list;
    }

    AssetManagerWindow* OpenImages() {
        app->_PanelsListImages_Action();
        AssetManagerWindow* manager = AssetManagerWindow::Existing();
        EXPECT_NE(manager, nullptr);
        if (manager) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !manager->InThread; }, 20000));
        }
        return manager;
    }

    static QStringList Titles(const EntryListWindow* list) {
        QStringList titles;
        for (int row = 0; row < list->ItemListbox()->topLevelItemCount(); ++row)
            titles << list->ItemListbox()->topLevelItem(row)->text(1);
        return titles;
    }

    static void SelectRow(EntryListWindow* list, int row) {
        list->ItemListbox()->clearSelection();
        list->ItemListbox()->topLevelItem(row)->setSelected(true);
    }
};

} // namespace

TEST_F(ServerChangeTest, ASavedNewEndpointIsTheOneTheEntryListItsActionsAndItsEditorsReach) {
    SaveChanged(window->EndpointField(), second.Endpoint());
    ASSERT_EQ(app->Endpoint, second.Endpoint());
    const qsizetype heardByFirst = first.Stand.Requests().size();
    // The blog of the same id on the new server is not the old blog.
    EXPECT_EQ(app->BlogName, "");
    EXPECT_EQ(app->BlogURL, "");

    EntryListWindow* list = OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Titles(list), QStringList({"B newer", "B older"}));

    // A status change and a delete change the new server's entries.
    SelectRow(list, 0);
    list->DoCMMAction(QStringLiteral("Publish"));
    AppTestSupport::WaitForReplies();
    ASSERT_TRUE(second.Stand.Entry(second.Newer));
    EXPECT_EQ(second.Stand.Entry(second.Newer)->value("status").toString(), "Publish");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->InThread; }, 20000));
    SelectRow(list, 1);
    list->DoCMMAction(QStringLiteral("Delete"));
    AppTestSupport::WaitForReplies();
    EXPECT_FALSE(second.Stand.Entry(second.Older));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->InThread; }, 20000));

    // An editor opened from the list holds the new server's entry.
    SelectRow(list, 0);
    list->DoEdit(0);
    AppTestSupport::WaitForReplies();
    ASSERT_EQ(app->ListedEditors().size(), 1);
    auto* editor = qobject_cast<EditEntry*>(app->ListedEditors().first());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->EntryJSON.toObject().value("title").toString(), "B newer");
    EXPECT_EQ(editor->EntryID, second.Newer);
    EXPECT_EQ(editor->APISettings.toObject().value("Endpoint").toString(), second.Endpoint());

    // The first server heard nothing of it, and kept its entries as they were.
    EXPECT_EQ(first.Stand.Requests().size(), heardByFirst);
    ASSERT_TRUE(first.Stand.Entry(first.Older));
    EXPECT_EQ(first.Stand.Entry(first.Newer)->value("status").toString(), "Draft");

    // A failed load names the blog by its id and says why no name is known.
    prompts.clear();
    second.Stand.SetErrorReply("No.", 1, "/entries");
    list->RefreshMe(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.isEmpty(); }, 20000));
    EXPECT_EQ(prompts.last().Explanation,
              "The entries of the blog with ID " + QString::number(second.Site) +
                  " could not be loaded from " + second.Endpoint() +
                  ". The blogs of this server have not been loaded yet: press Load Blogs in "
                  "Settings.\nNo. (409)");
}

TEST_F(ServerChangeTest, TheImageListOfANewEndpointUsesTheAssetsOwnAddresses) {
    SaveChanged(window->EndpointField(), second.Endpoint());
    const qsizetype heardByFirst = first.Stand.Requests().size();
    AssetManagerWindow* manager = OpenImages();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->ImageList()->topLevelItemCount(), 1);
    manager->ImageList()->topLevelItem(0)->setSelected(true);

    manager->ContextMenuAction(QStringLiteral("none"));
    EXPECT_EQ(QApplication::clipboard()->text(),
              "<img alt=\"Q\" src=\"" + second.Picture() + "\" width=\"64\" height=\"48\" />");

    // Open With downloads the picture from where it is.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return second.PictureFetches() >= 1; }, 20000)); // the thumbnail
    const int fetches = second.PictureFetches();
    prompts.clear();
    bool ended = false;
    const QMetaObject::Connection done =
        QObject::connect(manager, &AssetManagerWindow::OpenEnded, [&] { ended = true; });
    manager->OpenImage(manager->SelectedRows(), QString(), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 20000)) << "the opening never ended";
    QObject::disconnect(done);
    EXPECT_EQ(second.PictureFetches(), fetches + 1);
    for (const MsgBoxRequest& shown : prompts)
        EXPECT_FALSE(shown.Message.contains("could not be downloaded"))
            << shown.Message.toStdString();

    // A failed page names the blog by its id and says why no name is known.
    prompts.clear();
    second.Stand.SetErrorReply("No.", 1, "/assets");
    manager->RequestReload(false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.isEmpty(); }, 20000));
    EXPECT_EQ(prompts.last().Explanation,
              "The images of the blog with ID " + QString::number(second.Site) +
                  " could not be loaded from " + second.Endpoint() +
                  ". The blogs of this server have not been loaded yet: press Load Blogs in "
                  "Settings.\nNo. (409)");
    EXPECT_EQ(first.Stand.Requests().size(), heardByFirst);
}

// The endpoint stays, so the lists stay open: from the save on they ask with
// the new account.
TEST_F(ServerChangeTest, ASavedNewAccountIsTheOneTheOpenListsSignInWith) {
    EntryListWindow* list = OpenList();
    AssetManagerWindow* manager = OpenImages();
    ASSERT_TRUE(list && manager);
    first.Stand.ClearRequests();
    window->UserNameField()->setText("writer");
    SaveChanged(window->PasswordField(), "wsecret");
    ASSERT_EQ(app->Username, "writer");
    ASSERT_TRUE(EntryListWindow::Existing() && AssetManagerWindow::Existing());

    list->RefreshMe(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->InThread; }, 20000));
    EXPECT_EQ(first.SignIns(), QStringList{"writer"});
    manager->RequestReload(false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager->InThread; }, 20000));
    EXPECT_EQ(first.SignIns(), QStringList({"writer", "writer"}));
    EXPECT_EQ(list->ItemListbox()->topLevelItemCount(), 2);
    EXPECT_EQ(manager->ImageList()->topLevelItemCount(), 1);
}
