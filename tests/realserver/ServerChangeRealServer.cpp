// A change of server saved in the settings window, on two real servers with
// the same accounts and sites: the entry list opened afterwards lists the new
// server's entries, its status change reaches the new server, and an editor
// opened from it holds the new server's entry, though both servers have an
// entry of that id.

#include "app/App.h"
#include "dataapi/DataApiClient.h"
#include "editor/EditEntry.h"
#include "editor/Register.h"
#include "entrylist/EntryListWindow.h"
#include "entrylist/Register.h"
#include "preferences/Preferences.h"
#include "preferences/Register.h"
#include "tests/entrylist/ServerChangeSteps.h"
#include "tests/realserver/RealServer.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/Waits.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

const QString kUser = QStringLiteral("admin");
const QString kApiPassword = QStringLiteral("Passw0rd-vorn-api");
const QString kScript = QStringLiteral("mt-data-api.cgi");
constexpr int kSite = 1;

class RealServerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { RealServer::Stop(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RealServerEnvironment);

const AppTestSupport::AtStart kRegister([] {
    RegisterPreferencesWindow();
    RegisterEditorWindow();
    RegisterEntryListWindow();
});

void SignInAs(DataApiClient& client, const QString& cgiPath) {
    client.CGIPath = cgiPath;
    client.APIVersion = QStringLiteral("v4");
    client.UserName = kUser;
    client.Password = kApiPassword;
}

// A draft on site 1 of the server at `cgiPath`: its id, 0 when it failed.
int NewDraft(const QString& cgiPath, const QString& title) {
    DataApiClient client;
    SignInAs(client, cgiPath);
    QJsonObject entry{{"title", title}, {"body", "Written here."}, {"status", "Draft"}};
    const QJsonObject reply = OffWindowThread([&] { return client.NewEntry(kSite, &entry); });
    return reply.value(QStringLiteral("id")).toInt();
}

QString StatusOf(const QString& cgiPath, int id) {
    DataApiClient client;
    SignInAs(client, cgiPath);
    return OffWindowThread([&] { return client.GetEntry(kSite, id, true); })
        .value(QStringLiteral("status"))
        .toString();
}

class ServerChangeOnRealServers : public AppTestSupport::WindowTest {
protected:
    void TearDown() override { ServerChange::CloseWindows(); }
};

} // namespace

TEST_F(ServerChangeOnRealServers, TheListAndItsEditorsFollowASavedNewEndpoint) {
    VORN_NEEDS_REAL_SERVER();
    ASSERT_EQ(RealServer::StartSecond(), RealServer::State::Running)
        << RealServer::Reason().toStdString();
    const QString serverA = RealServer::CGIPath();
    const QString serverB = RealServer::SecondCGIPath();
    // One entry on each server, made in step: on servers seeded alike one id
    // names both.
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    const int onA = NewDraft(serverA, "On A " + stamp);
    const int onB = NewDraft(serverB, "On B " + stamp);
    ASSERT_NE(onA, 0);
    ASSERT_NE(onB, 0);

    seam.Answer = QStringLiteral("OK");
    Preferences* window = ServerChange::SavedInSettingsWindow(
        {serverA + kScript, kUser, kApiPassword, QStringLiteral("v4"), kSite});
    ASSERT_EQ(app->BlogName, "First");
    EntryListWindow* list = ServerChange::OpenList();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(ServerChange::RowOf(list, "On A " + stamp), 0);
    list->close();
    delete list;

    ServerChange::SaveChanged(window, window->EndpointField(), serverB + kScript);
    ASSERT_EQ(app->Endpoint, serverB + kScript);
    EXPECT_EQ(app->BlogURL, "");

    list = ServerChange::OpenList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ServerChange::RowOf(list, "On A " + stamp), -1);
    const int row = ServerChange::RowOf(list, "On B " + stamp);
    ASSERT_GE(row, 0);
    ServerChange::SelectRow(list, row);
    list->DoCMMAction(QStringLiteral("Publish"));
    AppTestSupport::WaitForReplies();
    EXPECT_EQ(StatusOf(serverB, onB), "Publish");
    EXPECT_EQ(StatusOf(serverA, onA), "Draft");

    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->InThread; }, 60000));
    const int shown = ServerChange::RowOf(list, "On B " + stamp);
    ASSERT_GE(shown, 0);
    ServerChange::SelectRow(list, shown);
    list->DoEdit(0);
    AppTestSupport::WaitForReplies();
    ASSERT_EQ(app->ListedEditors().size(), 1);
    auto* editor = qobject_cast<EditEntry*>(app->ListedEditors().first());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->EntryJSON.toObject().value("title").toString(), "On B " + stamp);
    EXPECT_EQ(editor->EntryID, onB);
    EXPECT_EQ(editor->APISettings.toObject().value("Endpoint").toString(), serverB + kScript);
}
