#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

// The built program starts offscreen with its own settings folders and quits
// through its quit steps, which write the general settings file.
TEST(Smoke, ProgramStartsAndQuitsCleanly) {
    const QString root = TestEnvironment::Root() + QStringLiteral("/smoke");
    QDir().mkpath(root + QStringLiteral("/config"));
    QDir().mkpath(root + QStringLiteral("/cache"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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
