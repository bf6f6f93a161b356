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

TEST(RestartOnTheRealServer, AKilledCreateIsFoundByTheNextRun) {
    if (!qEnvironmentVariableIsEmpty("VORN_RESTART_STEP"))
        GTEST_SKIP() << "a child runs its own test only";
    VORN_NEEDS_REAL_SERVER();
    HoldingProxy proxy{QUrl(RealServer::Origin())};
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost, 0));
    const QString title =
        QStringLiteral("Across a restart %1").arg(QDateTime::currentMSecsSinceEpoch());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cgiPath = QStringLiteral("http://127.0.0.1:%1%2")
                                .arg(proxy.serverPort())
                                .arg(QUrl(RealServer::CGIPath()).path());
    RestartChild::Orders orders{"first",
                                cgiPath,
                                kUser,
                                kApiPassword,
                                "v4",
                                1,
                                dir.filePath("restart.md"),
                                dir.filePath("data")};
    {
        QFile file(orders.Document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# " + title.toUtf8() + "\n\nWritten before the crash.\n");
    }
    DataApiClient direct;
    direct.CGIPath = RealServer::CGIPath();
    direct.APIVersion = QStringLiteral("v4");
    direct.UserName = kUser;
    direct.Password = kApiPassword;
    const auto made = [&] {
        const QJsonObject list = OffWindowThread(
            [&] { return direct.GetEntries(1, Deploy::LostCreateQuery(title), true); });
        int count = 0;
        for (const QJsonValue& entry : list.value(QStringLiteral("items")).toArray())
            count += entry.toObject().value(QStringLiteral("title")).toString() == title;
        return count;
    };
    const auto ended = [](QProcess& child, int timeoutMs) {
        return QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, timeoutMs);
    };

    const std::unique_ptr<QProcess> first = RestartChild::Start(orders);
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return proxy.Held() && made() == 1; }, 90000))
        << "the create never reached the server";
    first->kill(); // SIGKILL
    ASSERT_TRUE(ended(*first, 20000));

    orders.Step = "again";
    const std::unique_ptr<QProcess> again = RestartChild::Start(orders);
    ASSERT_TRUE(again);
    ASSERT_TRUE(ended(*again, 180000));
    EXPECT_EQ(again->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(again->exitCode(), 0);
    EXPECT_EQ(made(), 1) << "one entry, found and updated";
}
