// The record of a create the real server answered, and a deploy of the same
// document to another server meanwhile: the record names the real server's
// entry, so the other server is never asked for that id and what it holds
// settles nothing of it; back on the real server the entry is found.

#include "platform/UnansweredWrites.h"
#include "tests/editor/EditorFixture.h"
#include "tests/realserver/RealServer.h"
#include "tests/support/StandInServer.h"

#include <QDateTime>
#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class RecordsOnTheRealServer : public EditorTest {
protected:
    QPointer<EditEntry> editor;
    QTemporaryDir dir;

    void SetUp() override {
        EditorTest::SetUp();
        QDir(UnansweredWrites::Folder()).removeRecursively();
        app->ShowMetadata = QStringLiteral("false");
        app->DeployTextFormat = QStringLiteral("Markdown");
    }

    // A new editor of the document of `title` deploys it to the blog `site`
    // of the server at `cgiPath`, the question answered with `answer`; the
    // editors before it stay open.
    void DeployIn(const QString& title, const QString& cgiPath, const QJsonObject& account,
                  int site, const QString& answer) {
        editor = MakeEditor();
        editor->BlogID = site;
        QJsonObject settings = account;
        settings.insert("CGIPath", cgiPath);
        settings.insert("DataAPIScript", StandInServer::Script());
        settings.insert("BlogID", QString::number(site));
        settings.insert("Endpoint", app->Endpoint);
        editor->APISettings = settings;
        editor->SavedFile = dir.filePath("entry.md");
        editor->BodyArea()->setPlainText("# " + title + "\n\nText");
        seam.Answer = answer;
        seam.Requests.clear();
        editor->UpdateEntry();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->DeployPending(); }, 120000));
    }
    static int RecordsOf(const QString& cgiPath) {
        int count = 0;
        for (const UnansweredWrites::Record& record : UnansweredWrites::ReadAll())
            count += record.Server == cgiPath + StandInServer::Script();
        return count;
    }
};

} // namespace

TEST_F(RecordsOnTheRealServer, ADeployElsewhereLeavesTheRecordOfTheEntryMadeHere) {
    VORN_NEEDS_REAL_SERVER(); // brought down by the program's environment (RestartRealServer.cpp)
    const QJsonObject admin{
        {"Username", "admin"}, {"Password", "Passw0rd-vorn-api"}, {"APIVersion", "v4"}};
    const QString title = QStringLiteral("Made here %1").arg(QDateTime::currentMSecsSinceEpoch());
    ASSERT_NO_FATAL_FAILURE(DeployIn(title, RealServer::CGIPath(), admin, 1, "OK"));
    const int made = editor->EntryID;
    ASSERT_GT(made, 0);
    ASSERT_EQ(RecordsOf(RealServer::CGIPath()), 1) << "the record names the entry made";

    StandInServer other;
    other.AddUser("melody", "secret");
    const int otherSite = other.AddSite("Blog");
    // The other server holds an entry of that id, someone else's.
    while (other.AddEntry(otherSite, {{"title", "Someone else's"}}) < made) {
    }
    const QJsonObject melody{{"Username", "melody"}, {"Password", "secret"}, {"APIVersion", "v2"}};
    ASSERT_NO_FATAL_FAILURE(DeployIn(title, other.CGIPath(), melody, otherSite, "OK"));
    EXPECT_EQ(seam.Messages(), QStringList{"Entry deploy completed."});
    EXPECT_EQ(other.Count("GET", QStringLiteral("/sites/%1/entries/%2").arg(otherSite).arg(made)),
              0);
    EXPECT_EQ(RecordsOf(RealServer::CGIPath()), 1) << "the real server's record stays";

    ASSERT_NO_FATAL_FAILURE(DeployIn(title, RealServer::CGIPath(), admin, 1, "Cancel"));
    ASSERT_FALSE(seam.Requests.isEmpty());
    EXPECT_EQ(seam.Requests[0].Message, "An entry \"" + title + "\" was found on the server.");
}
