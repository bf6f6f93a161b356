// A create whose answer never came, across the end of VORN's process, on the
// real server: a loopback proxy of the test's own passes the create to the
// server and holds its answer; the run of VORN that sent it is killed
// (SIGKILL), and the next run opens the same document and deploys it.

#include "dataapi/DataApiClient.h"
#include "editor/Deploy.h"
#include "tests/editor/RestartChild.h"
#include "tests/realserver/RealServer.h"
#include "tests/support/Waits.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

const QString kUser = QStringLiteral("admin");
const QString kApiPassword = QStringLiteral("Passw0rd-vorn-api");

// Passes every exchange through to the server, except that the answer to
// the first create (a POST to a blog's entries) is read from the server and
// never passed back. One connection per exchange, as the client makes them.
class HoldingProxy : public QTcpServer {
public:
    explicit HoldingProxy(const QUrl& upstream) : mUpstream(upstream) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = nextPendingConnection())
                Pass(client);
        });
    }
    bool Held() const { return mHeld; }

private:
    void Pass(QTcpSocket* client) {
        auto* server = new QTcpSocket(client);
        auto* request = new QByteArray;
        auto* hold = new bool(false);
        auto* decided = new bool(false);
        connect(client, &QObject::destroyed, [request, hold, decided] {
            delete request;
            delete hold;
            delete decided;
        });
        connect(client, &QTcpSocket::readyRead, client,
                [this, client, server, request, hold, decided] {
                    const QByteArray bytes = client->readAll();
                    if (!*decided) {
                        request->append(bytes);
                        const qsizetype line = request->indexOf("\r\n");
                        if (line < 0)
                            return;
                        const QByteArray first = request->left(line);
                        *decided = true;
                        if (!mHeld && first.startsWith("POST ") &&
                            first.contains(QByteArrayLiteral("/entries HTTP/"))) {
                            *hold = true;
                            mHeld = true;
                        }
                        server->write(*request);
                        return;
                    }
                    server->write(bytes);
                });
        connect(server, &QTcpSocket::readyRead, client, [client, server, hold] {
            const QByteArray bytes = server->readAll();
            if (!*hold)
                client->write(bytes);
        });
        connect(server, &QTcpSocket::disconnected, client, [client, hold] {
            if (!*hold)
                client->disconnectFromHost();
        });
        connect(client, &QTcpSocket::disconnected, client, [client] { client->deleteLater(); });
        server->connectToHost(mUpstream.host(), quint16(mUpstream.port()));
    }

    QUrl mUpstream;
    bool mHeld = false;
};

// Brings the real server down at the end of the run.
class RealServerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { RealServer::Stop(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RealServerEnvironment);

} // namespace

// A run's document and data folder, and what the real server holds of it.
class RestartOnTheRealServer : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString title;
    DataApiClient direct;

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The orders of a first run through `cgiPath`, its document written;
    // the server is running.
    RestartChild::Orders FirstRun(const QString& step, const QString& cgiPath,
                                  const QString& name) {
        direct.CGIPath = RealServer::CGIPath();
        direct.APIVersion = QStringLiteral("v4");
        direct.UserName = kUser;
        direct.Password = kApiPassword;
        title = QStringLiteral("%1 %2").arg(name).arg(QDateTime::currentMSecsSinceEpoch());
        RestartChild::Orders orders{step,
                                    cgiPath,
                                    kUser,
                                    kApiPassword,
                                    "v4",
                                    1,
                                    dir.filePath("restart.md"),
                                    dir.filePath("data")};
        QFile file(orders.Document);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# " + title.toUtf8() + "\n\nWritten before the crash.\n");
        return orders;
    }
    // The server's entries of the title.
    int Made() {
        const QJsonObject list = OffWindowThread(
            [&] { return direct.GetEntries(1, Deploy::LostCreateQuery(title), true); });
        int count = 0;
        for (const QJsonValue& entry : list.value(QStringLiteral("items")).toArray())
            count += entry.toObject().value(QStringLiteral("title")).toString() == title;
        return count;
    }
    static bool Ended(QProcess& child, int timeoutMs) {
        return QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, timeoutMs);
    }
    // Kills the first run, then runs the next on the same document to its end.
    void KillAndRunAgain(QProcess& first, RestartChild::Orders orders) {
        first.kill(); // SIGKILL
        ASSERT_TRUE(Ended(first, 20000));
        orders.Step = "again";
        const std::unique_ptr<QProcess> again = RestartChild::Start(orders);
        ASSERT_TRUE(again);
        ASSERT_TRUE(Ended(*again, 180000));
        EXPECT_EQ(again->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(again->exitCode(), 0);
    }
};

TEST_F(RestartOnTheRealServer, AKilledCreateIsFoundByTheNextRun) {
    if (!qEnvironmentVariableIsEmpty("VORN_RESTART_STEP"))
        GTEST_SKIP() << "a child runs its own test only";
    VORN_NEEDS_REAL_SERVER();
    HoldingProxy proxy{QUrl(RealServer::Origin())};
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost, 0));
    const QString cgiPath = QStringLiteral("http://127.0.0.1:%1%2")
                                .arg(proxy.serverPort())
                                .arg(QUrl(RealServer::CGIPath()).path());
    const RestartChild::Orders orders = FirstRun("first", cgiPath, "Across a restart");
    const std::unique_ptr<QProcess> first = RestartChild::Start(orders);
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.Held() && Made() == 1; }, 90000))
        << "the create never reached the server";
    KillAndRunAgain(*first, orders);
    EXPECT_EQ(Made(), 1) << "one entry, found and updated";
}

// The create's answer came and the run was killed before its document was
// saved with the entry's id: the record names the entry, so the next run
// updates it (after asking) instead of making a second.
TEST_F(RestartOnTheRealServer, AKillAfterTheAnswerBeforeTheSaveMakesNoSecondEntry) {
    if (!qEnvironmentVariableIsEmpty("VORN_RESTART_STEP"))
        GTEST_SKIP() << "a child runs its own test only";
    VORN_NEEDS_REAL_SERVER();
    const RestartChild::Orders orders =
        FirstRun("answered", RealServer::CGIPath(), "Answered, never saved");
    const std::unique_ptr<QProcess> first = RestartChild::Start(orders);
    ASSERT_TRUE(first);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(RestartChild::AnsweredMark(orders)); }, 90000))
        << "the create was never answered";
    ASSERT_EQ(Made(), 1);
    KillAndRunAgain(*first, orders);
    EXPECT_EQ(Made(), 1) << "one entry, found and updated";
}
