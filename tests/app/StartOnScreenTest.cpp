// Starts of the real program on a real X server with a window manager, as a
// user starts it, and its quit with the keys while an upload waits on a
// server that never answers.

#include "tests/support/DesktopSession.h"
#include "tests/support/ProgramSettings.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The environment of a VORN with folders of its own under `root`.
QProcessEnvironment OwnFolders(const QString& root) {
    for (const char* folder : {"/config/VORN", "/cache", "/data", "/runtime"})
        QDir().mkpath(root + QLatin1String(folder));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    return env;
}

void Stop(QProcess& vorn) {
    if (vorn.state() == QProcess::NotRunning)
        return;
    vorn.kill();
    vorn.waitForFinished(10000);
}

} // namespace

// Every start shows its first window: a first start, and one whose settings
// window was closed at the last quit (which the start shows again, with
// nothing else to show). Many starts in a row, as a writer's day has them.
TEST(StartOnScreen, EveryStartShowsItsFirstWindow) {
    QString why;
    if (!DesktopSession::Available(&why))
        GTEST_SKIP() << why.toStdString();
    constexpr int kStarts = 24;
    int unseen = 0;
    for (int start = 0; start < kStarts; ++start) {
        const QString root = TestEnvironment::Root() + QStringLiteral("/start-%1").arg(start);
        const QProcessEnvironment env = OwnFolders(root);
        if (start % 2 == 1)
            TestFiles::Write(root + QStringLiteral("/config/VORN/panel.prefs"), "false");
        QProcess vorn;
        vorn.setProcessEnvironment(env);
        vorn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        vorn.start(QStringLiteral(VORN_PROGRAM), {});
        ASSERT_TRUE(vorn.waitForStarted(10000));
        if (DesktopSession::WaitForSettledWindow(vorn.processId(), 30000).isEmpty()) {
            ++unseen;
            ADD_FAILURE() << "start " << start << " showed no window";
        }
        Stop(vorn);
    }
    EXPECT_EQ(unseen, 0);
}

// Quit with the keys while a handed-over picture's upload waits on a server
// that never answers: VORN ends within moments, not at the upload's time-out,
// and leaves no box behind to hold it.
TEST(StartOnScreen, QuitDuringAHeldUploadEnds) {
    QString why;
    if (!DesktopSession::Available(&why))
        GTEST_SKIP() << why.toStdString();
    StandInServer server;
    server.AddUser("melody", "secret");
    server.AddSite("Blog");
    server.SetFault(StandInServer::Fault::Stall, 1, QStringLiteral("POST /sites/1/assets/upload$"));
    const QString root = TestEnvironment::Root() + QStringLiteral("/held-upload");
    const QProcessEnvironment env = OwnFolders(root);
    ProgramSettings::WriteFor(root, server.CGIPath() + StandInServer::Script());
    TestFiles::Write(root + QStringLiteral("/config/VORN/panel.prefs"), "true");
    const QString picture = root + QStringLiteral("/photo.png");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));

    QProcess vorn;
    vorn.setProcessEnvironment(env);
    vorn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    vorn.start(QStringLiteral(VORN_PROGRAM), {picture});
    ASSERT_TRUE(vorn.waitForStarted(10000));
    const auto held = [&] {
        for (const StandInServer::Request& request : server.Requests())
            if (request.Method == "POST" && request.Path.endsWith(QLatin1String("/assets/upload")))
                return true;
        return false;
    };
    const bool uploading = QTest::qWaitFor(held, 60000);
    // The upload runs without a window: a launch without files brings the
    // settings window up.
    QProcess reopen;
    reopen.setProcessEnvironment(env);
    reopen.start(QStringLiteral(VORN_PROGRAM), {});
    reopen.waitForFinished(30000);
    const QString window = DesktopSession::WaitForSettledWindow(vorn.processId(), 30000);
    if (!uploading || window.isEmpty())
        Stop(vorn);
    ASSERT_TRUE(uploading) << "the upload never reached the server";
    ASSERT_FALSE(window.isEmpty()) << "no window to quit from";

    EXPECT_TRUE(DesktopSession::SendKeys(window, QStringLiteral("ctrl+q")));
    // Far below the upload's own idle time (60 s).
    const bool ended = QTest::qWaitFor([&] { return vorn.state() == QProcess::NotRunning; }, 15000);
    Stop(vorn);
    ASSERT_TRUE(ended) << "VORN runs on after Quit";
    EXPECT_EQ(vorn.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vorn.exitCode(), 0);
}
