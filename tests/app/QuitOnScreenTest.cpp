// Quit of the real program on a real X server with a window manager, as a
// user quits it: with the keys, whatever the program has said meanwhile.

#include "tests/support/DesktopSession.h"
#include "tests/support/TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The visible windows of the process with exactly this title.
QStringList WindowsTitled(qint64 pid, const QString& title) {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                  QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    if (!search.waitForFinished(10000))
        return {};
    return QString::fromLocal8Bit(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Whether this machine can give a program a read-only folder of its own: a
// user and mount namespace (unshare) with a read-only bind of the folder.
bool ReadOnlyFoldersAvailable(QString* why) {
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()) {
        *why = QStringLiteral("unshare is missing");
        return false;
    }
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp")});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0) {
        *why = QStringLiteral("no user and mount namespaces here: ") +
               QString::fromLocal8Bit(probe.readAllStandardError());
        return false;
    }
    return true;
}

// Starts VORN with `document`, its caches folder read only for it alone.
void StartWithReadOnlyCache(QProcess& vorn, const QString& root, const QString& document) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    vorn.setProcessEnvironment(env);
    // unshare and sh hand their process over (exec): the process is VORN's.
    vorn.start(QStringLiteral("unshare"),
               {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && "
                               "exec \"$2\" \"$3\""),
                QStringLiteral("sh"), root + QStringLiteral("/cache"), QStringLiteral(VORN_PROGRAM),
                document});
}

} // namespace

// With its caches folder on a read-only disk, a document opens and VORN says
// once that the folder cannot be made. Ctrl+Q in the editor while that box is
// up quits the program: the box holds no window.
TEST(QuitOnScreen, QuitQuitsOnAReadOnlyCacheFolder) {
    QString why;
    if (!DesktopSession::Available(&why) || !ReadOnlyFoldersAvailable(&why))
        GTEST_SKIP() << why.toStdString();
    const QString root = TestEnvironment::Root() + QStringLiteral("/readonly");
    for (const char* folder : {"/config/VORN", "/cache/VORN", "/data", "/docs"})
        ASSERT_TRUE(QDir().mkpath(root + QLatin1String(folder)));
    QFile::setPermissions(root + QStringLiteral("/cache/VORN"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString document = root + QStringLiteral("/docs/Hello.md");
    {
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Hello\n\nThe body.\n");
    }

    QProcess vorn;
    StartWithReadOnlyCache(vorn, root, document);
    ASSERT_TRUE(vorn.waitForStarted(10000));
    const qint64 pid = vorn.processId();
    QStringList editors;
    QStringList boxes;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            editors = WindowsTitled(pid, QStringLiteral("Hello"));
            boxes = WindowsTitled(pid, QStringLiteral("VORN"));
            return !editors.isEmpty() && !boxes.isEmpty();
        },
        60000))
        << "the editor and the box that says why never came up";
    EXPECT_EQ(boxes.size(), 1) << "the folder is said once";
    DesktopSession::WaitSettled(editors.first());

    EXPECT_TRUE(DesktopSession::SendKeys(editors.first(), QStringLiteral("ctrl+q")))
        << "the editor takes no keys while the box is up";
    const bool ended = QTest::qWaitFor([&] { return vorn.state() == QProcess::NotRunning; }, 30000);
    if (!ended) {
        vorn.kill();
        vorn.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "VORN runs on after Quit";
    EXPECT_EQ(vorn.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vorn.exitCode(), 0);
}
