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
#include "preferences/Register.h"
#include "tests/entrylist/ServerChangeSteps.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestPictures.h"
#include "tests/support/Waits.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <functional>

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
        window = ServerChange::SavedInSettingsWindow({first.Endpoint(), QStringLiteral("melody"),
                                                      QStringLiteral("secret"),
                                                      QStringLiteral("v2"), first.Site});
        QDir(app->GetWorkingDir()).removeRecursively();
        ASSERT_EQ(app->Endpoint, first.Endpoint());
        ASSERT_EQ(app->BlogName, "First");
        ASSERT_EQ(app->BlogURL, first.Stand.Origin() + QStringLiteral("/site%1/").arg(first.Site));
        ASSERT_TRUE(app->DataAPI); // signed in to the first server
    }

    void TearDown() override {
        if (AssetManagerWindow* manager = AssetManagerWindow::Existing()) {
            manager->close();
            delete manager;
        }
        ServerChange::CloseWindows();
    }

    void SaveChanged(QLineEdit* field, const QString& text) {
        ServerChange::SaveChanged(window, field, text);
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

    // The load that `reload` starts fails on the second server: its box names
    // the blog by its id and says why no name is known.
    void ExpectUnnamedFailure(const QString& endpoint, const std::function<void()>& reload,
                              const QString& what) {
        prompts.clear();
        second.Stand.SetErrorReply("No.", 1, endpoint);
        reload();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.isEmpty(); }, 20000));
        EXPECT_EQ(prompts.last().Explanation,
                  "The " + what + " of the blog with ID " + QString::number(second.Site) +
                      " could not be loaded from " + second.Endpoint() +
                      ". The blogs of this server have not been loaded yet: press Load Blogs in "
                      "Settings.\nNo. (409)");
    }

    static QStringList Titles(const EntryListWindow* list) {
        QStringList titles;
        for (int row = 0; row < list->ItemListbox()->topLevelItemCount(); ++row)
            titles << list->ItemListbox()->topLevelItem(row)->text(1);
        return titles;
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

    EntryListWindow* list = ServerChange::OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Titles(list), QStringList({"B newer", "B older"}));

    // A status change and a delete change the new server's entries.
    ServerChange::SelectRow(list, 0);
    list->DoCMMAction(QStringLiteral("Publish"));
    AppTestSupport::WaitForReplies();
    ASSERT_TRUE(second.Stand.Entry(second.Newer));
    EXPECT_EQ(second.Stand.Entry(second.Newer)->value("status").toString(), "Publish");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->InThread; }, 20000));
    ServerChange::SelectRow(list, 1);
    list->DoCMMAction(QStringLiteral("Delete"));
    AppTestSupport::WaitForReplies();
    EXPECT_FALSE(second.Stand.Entry(second.Older));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->InThread; }, 20000));

    // An editor opened from the list holds the new server's entry.
    ServerChange::SelectRow(list, 0);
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

    ExpectUnnamedFailure(
        "/entries", [&] { list->RefreshMe(false); }, "entries");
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

    ExpectUnnamedFailure(
        "/assets", [&] { manager->RequestReload(false, false); }, "images");
    EXPECT_EQ(first.Stand.Requests().size(), heardByFirst);
}

// The endpoint stays, so the lists stay open: from the save on they ask with
// the new account.
TEST_F(ServerChangeTest, ASavedNewAccountIsTheOneTheOpenListsSignInWith) {
    EntryListWindow* list = ServerChange::OpenList();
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
