// The records of creates whose answer never came, on the real server: a
// full data folder sends nothing, and a start on one server leaves another
// server's records to that server.

#include "dataapi/DataApiClient.h"
#include "editor/Deploy.h"
#include "editor/DeployRecords.h"
#include "platform/UnansweredWrites.h"
#include "settings/SettingsStore.h"
#include "tests/editor/EditorFixture.h"
#include "tests/realserver/RealServer.h"
#include "tests/support/Waits.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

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

QString Unique(const char* what) {
    return QStringLiteral("%1 %2")
        .arg(QLatin1String(what))
        .arg(QDateTime::currentMSecsSinceEpoch());
}

class RecordsOnTheRealServer : public EditorTest {
protected:
    // The application's settings name the server at `cgiPath`.
    void PointAt(const QString& cgiPath) {
        app->Endpoint = cgiPath + kScript;
        SettingsStore::SplitEndpoint(app->Endpoint, app->CGIPath, app->DataAPIScript);
        app->Username = kUser;
        app->Password = kApiPassword;
        app->APIVersion = QStringLiteral("v4");
        app->BlogID = QString::number(kSite);
    }

    static void SignInAs(DataApiClient& client, const QString& cgiPath) {
        client.CGIPath = cgiPath;
        client.APIVersion = QStringLiteral("v4");
        client.UserName = kUser;
        client.Password = kApiPassword;
    }

    // The entries of site 1 of that title on the server at `cgiPath`.
    static int EntriesOf(const QString& cgiPath, const QString& title) {
        DataApiClient client;
        SignInAs(client, cgiPath);
        const QJsonObject list = OffWindowThread(
            [&] { return client.GetEntries(kSite, Deploy::LostCreateQuery(title), true); });
        int count = 0;
        for (const QJsonValue& entry : list.value(QStringLiteral("items")).toArray())
            count += entry.toObject().value(QStringLiteral("title")).toString() == title;
        return count;
    }

    static std::optional<UnansweredWrites::Record> OnDisk(const QString& id) {
        for (const UnansweredWrites::Record& record : UnansweredWrites::ReadAll())
            if (record.Id == id)
                return record;
        return std::nullopt;
    }

    // A start of VORN on the server of the settings; it has ended when the
    // record of a create that server never made, written for that, is gone.
    ::testing::AssertionResult StartOn(const QString& cgiPath) {
        PointAt(cgiPath);
        QString error;
        const std::optional<QString> marker =
            DeployRecords::RecordCreate(cgiPath + kScript, kSite, Unique("Never made"), {}, &error);
        if (!marker)
            return ::testing::AssertionFailure() << error.toStdString();
        app->EntryPoints.LookForUnansweredCreates();
        return WaitForEqual([&] { return OnDisk(*marker).has_value(); }, false, 90000);
    }

    // An editor of `document` (its first line `title`) deploys it to site 1
    // of the server at `cgiPath`, the question answered with `answer`. The
    // editor is left as VORN leaves it when it is killed: unsaved, unclosed.
    void DeployOn(const QString& cgiPath, const QString& document, const QString& title,
                  const QString& answer) {
        EditEntry* editor = MakeEditor();
        editor->BlogID = kSite;
        editor->APISettings = QJsonObject{{"Username", kUser},
                                          {"Password", kApiPassword},
                                          {"CGIPath", cgiPath},
                                          {"DataAPIScript", kScript},
                                          {"APIVersion", "v4"},
                                          {"BlogID", QString::number(kSite)},
                                          {"Endpoint", cgiPath + kScript}};
        editor->SavedFile = document;
        editor->BodyArea()->setPlainText(QStringLiteral("# %1\n\nText").arg(title));
        seam.Answer = answer;
        seam.Requests.clear();
        editor->UpdateEntry();
        ASSERT_TRUE(WaitForEqual([&] { return editor->DeployPending(); }, false, 120000));
    }
};

// The data folder on a full file system of its own: the deploy says the
// system's reason, creates nothing on the server and leaves no record.
TEST_F(RecordsOnTheRealServer, AFullDataFolderSendsNoCreate) {
    VORN_NEEDS_REAL_SERVER();
    // A mount namespace of this thread's own (and of the threads it starts,
    // the deploy's among them), so the small file system is no one else's.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray data = QFile::encodeName(home.filePath(QStringLiteral("data")));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("data"))));
    ASSERT_EQ(::mount("tmpfs", data.constData(), "tmpfs", 0, "size=64k"), 0)
        << std::strerror(errno);
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data);
    ASSERT_TRUE(QDir().mkpath(UnansweredWrites::Folder()));
    {
        QFile filler(QFile::decodeName(data) + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
    }

    const QString title = Unique("On a full disk");
    app->ShowMetadata = QStringLiteral("false");
    app->DeployTextFormat = QStringLiteral("Markdown");
    EditEntry* editor = MakeEditor();
    editor->BlogID = kSite;
    editor->APISettings = QJsonObject{
        {"Username", kUser},        {"Password", kApiPassword}, {"CGIPath", RealServer::CGIPath()},
        {"DataAPIScript", kScript}, {"APIVersion", "v4"},       {"BlogID", QString::number(kSite)},
        {"Endpoint", app->Endpoint}};
    editor->BodyArea()->setPlainText(QStringLiteral("# %1\n\nNot sent.").arg(title));
    seam.Answer = QStringLiteral("OK");
    editor->UpdateEntry();
    QDeadlineTimer deadline(90000);
    while (editor->DeployPending() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(editor->DeployPending());
    const QStringList left = QDir(UnansweredWrites::Folder()).entryList(QDir::Files | QDir::Hidden);
    const bool said = std::any_of(prompts.cbegin(), prompts.cend(), [](const MsgBoxRequest& box) {
        return box.Explanation.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)));
    });

    ::umount2(data.constData(), MNT_DETACH);
    qputenv("XDG_DATA_HOME", dataHome);
    EXPECT_EQ(EntriesOf(RealServer::CGIPath(), title), 0) << "the create went unrecorded";
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    EXPECT_TRUE(said) << "the deploy did not say the disk is full";
    EXPECT_EQ(editor->EntryID, 0);
}

// A create sent to server A whose answer never came made its entry there. A
// start on server B neither searches B for its title nor removes its record;
// back on A, the start finds it and says so.
TEST_F(RecordsOnTheRealServer, ARecordOfAnotherServerIsLeftToIt) {
    VORN_NEEDS_REAL_SERVER();
    ASSERT_EQ(RealServer::StartSecond(), RealServer::State::Running)
        << RealServer::Reason().toStdString();
    QDir(UnansweredWrites::Folder()).removeRecursively();
    const QString serverA = RealServer::CGIPath();
    const QString serverB = RealServer::SecondCGIPath();
    const QString title = Unique("Made on A");
    QString error;
    const std::optional<QString> record =
        DeployRecords::RecordCreate(serverA + kScript, kSite, title, {}, &error);
    ASSERT_TRUE(record) << error.toStdString();
    DataApiClient onA;
    SignInAs(onA, serverA);
    QJsonObject entry{{"title", title}, {"body", "Its answer never came."}, {"status", "Draft"}};
    const QJsonObject made = OffWindowThread([&] { return onA.NewEntry(kSite, &entry); });
    ASSERT_TRUE(made.contains(QStringLiteral("id"))) << QJsonDocument(made).toJson().toStdString();

    ASSERT_TRUE(StartOn(serverB));
    // The server writes its log a little after it answers; the requests of
    // the start are in it once its last one is.
    ASSERT_TRUE(WaitForEqual(
        [] { return RealServer::SecondAccessLog().contains(QStringLiteral("Never%20made")); }, true,
        20000))
        << "B was asked";
    EXPECT_FALSE(
        RealServer::SecondAccessLog().contains(QString::fromLatin1(QUrl::toPercentEncoding(title))))
        << "A's title went to B";
    ASSERT_TRUE(OnDisk(*record)) << "B settled A's record";
    EXPECT_FALSE(OnDisk(*record)->Said);
    EXPECT_TRUE(prompts.isEmpty()) << prompts.value(0).Message.toStdString();

    ASSERT_TRUE(StartOn(serverA));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].Message.contains(title)) << prompts[0].Message.toStdString();
    ASSERT_TRUE(OnDisk(*record)) << "the found entry's record stays for the next deploy";
    EXPECT_TRUE(OnDisk(*record)->Said);
    EXPECT_EQ(EntriesOf(serverA, title), 1);
    EXPECT_EQ(EntriesOf(serverB, title), 0);
    UnansweredWrites::Remove(*record);
}

// A create held on A made its entry there; the same document deployed to B
// found nothing there and made one there too, and VORN stopped before the
// save. The writer's answer about B's entry settles B's record only: back
// on A, A's entry is found and asked about, and no second one is made.
TEST_F(RecordsOnTheRealServer, TheAnswerAboutOneServersEntryLeavesTheOtherServersRecord) {
    VORN_NEEDS_REAL_SERVER();
    ASSERT_EQ(RealServer::StartSecond(), RealServer::State::Running)
        << RealServer::Reason().toStdString();
    QDir(UnansweredWrites::Folder()).removeRecursively();
    app->ShowMetadata = QStringLiteral("false");
    app->DeployTextFormat = QStringLiteral("Markdown");
    const QString serverA = RealServer::CGIPath();
    const QString serverB = RealServer::SecondCGIPath();
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("entry.md"));
    const QString title = Unique("Held on A");
    QString error;
    ASSERT_TRUE(DeployRecords::RecordCreate(serverA + kScript, kSite, title, document, &error))
        << error.toStdString();
    DataApiClient onA;
    SignInAs(onA, serverA);
    QJsonObject entry{{"title", title}, {"body", "Its answer never came."}, {"status", "Draft"}};
    ASSERT_TRUE(OffWindowThread([&] { return onA.NewEntry(kSite, &entry); }).contains("id"));

    ASSERT_NO_FATAL_FAILURE(DeployOn(serverB, document, title, "OK"));
    ASSERT_EQ(seam.Messages(), QStringList{"Entry deploy completed."});
    ASSERT_EQ(EntriesOf(serverB, title), 1);
    ASSERT_EQ(UnansweredWrites::ReadAll().size(), 2);

    ASSERT_NO_FATAL_FAILURE(DeployOn(serverB, document, title, "Update It"));
    ASSERT_FALSE(seam.Requests.isEmpty());
    EXPECT_EQ(seam.Requests[0].Message, "An entry \"" + title + "\" was found on the server.");
    EXPECT_EQ(EntriesOf(serverB, title), 1);
    EXPECT_EQ(UnansweredWrites::ReadAll().size(), 1) << "A's record stays";

    ASSERT_NO_FATAL_FAILURE(DeployOn(serverA, document, title, "Cancel"));
    ASSERT_FALSE(seam.Requests.isEmpty());
    EXPECT_EQ(seam.Requests[0].Message, "An entry \"" + title + "\" was found on the server.");
    EXPECT_EQ(EntriesOf(serverA, title), 1) << "A holds two entries of the title";
}

} // namespace
