#include "app/SingleInstance.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Waits.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QProcessEnvironment ProgramEnvironment(const QString& root) {
    QDir().mkpath(root + QStringLiteral("/config"));
    QDir().mkpath(root + QStringLiteral("/cache"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace

// The built program starts offscreen with its own settings folders and quits
// through its quit steps, which write the general settings file.
TEST(Smoke, ProgramStartsAndQuitsCleanly) {
    const QString root = TestEnvironment::Root() + QStringLiteral("/smoke");
    QProcessEnvironment env = ProgramEnvironment(root);
    env.insert(QStringLiteral("VORN_QUIT_AFTER_STARTUP"), QStringLiteral("1"));

    QProcess vorn;
    vorn.setProcessEnvironment(env);
    vorn.start(QStringLiteral(VORN_PROGRAM), {});
    ASSERT_TRUE(vorn.waitForStarted(10000));
    ASSERT_TRUE(vorn.waitForFinished(60000)) << "the program did not quit";
    EXPECT_EQ(vorn.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vorn.exitCode(), 0) << vorn.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/config/VORN/vorn.preferences.general")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/cache/VORN/Cleanup At Startup/VORN")));
}

// Another user was first at the name of the socket's folder (no runtime
// folder, a plain file where ours belongs): the program starts on its own,
// without a socket, and leaves the file alone.
TEST(Smoke, StartsOnItsOwnWhereTheSocketsPlaceIsTaken) {
    const QString root = TestEnvironment::Root() + QStringLiteral("/taken");
    QProcessEnvironment env = ProgramEnvironment(root);
    const QString temp = root + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString taken = temp + QStringLiteral("/vorn-%1").arg(::geteuid());
    {
        QFile file(taken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("someone else's");
    }
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), temp);
    env.insert(QStringLiteral("VORN_QUIT_AFTER_STARTUP"), QStringLiteral("1"));

    QProcess vorn;
    vorn.setProcessEnvironment(env);
    vorn.start(QStringLiteral(VORN_PROGRAM), {});
    ASSERT_TRUE(vorn.waitForStarted(10000));
    ASSERT_TRUE(vorn.waitForFinished(60000)) << "the program did not quit";
    EXPECT_EQ(vorn.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vorn.exitCode(), 0) << vorn.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/config/VORN/vorn.preferences.general")));
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("someone else's"));
}

// A second launch with the same settings folder hands its file to the running
// program and ends at once.
TEST(Smoke, SecondLaunchHandsOverAndEnds) {
    const QString root = TestEnvironment::Root() + QStringLiteral("/second");
    const QProcessEnvironment env = ProgramEnvironment(root);
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VORN_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The socket's name follows the settings folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    const QString name = SingleInstance::ServerName();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QLocalSocket probe;
            probe.connectToServer(name);
            return probe.waitForConnected(100);
        },
        20000))
        << "the first instance never listened on its socket";

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VORN_PROGRAM), {root + QStringLiteral("/entry.md")});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(10000);
    QLocalServer::removeServer(name);
}
