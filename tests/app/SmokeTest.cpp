#include "app/SingleInstance.h"
#include "platform/UnansweredWrites.h"
#include "tests/support/ProgramSettings.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Waits.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

#include <memory>
#include <vector>

#include <csignal>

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

// Starts a VORN of its own with `env` (made for `root`) and points this
// process at the same settings folders: the name of that VORN's socket, or
// empty when it did not start.
QString StartRunning(QProcess& first, const QProcessEnvironment& env, const QString& root) {
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VORN_PROGRAM), {});
    if (!first.waitForStarted(10000))
        return {};
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    return SingleInstance::ServerName();
}

// A process that has ended: gone, or a zombie its parent has not yet reaped.
bool Ended(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    return name < 0 || line.mid(name + 2, 1) == "Z";
}

bool Listens(const QString& name) {
    QLocalSocket probe;
    probe.connectToServer(name);
    return probe.waitForConnected(100);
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

// Without a runtime folder the socket goes into VORN's own caches folder:
// another user who was first at a name in the shared temporary folder (here a
// plain file where a folder of ours once went) switches nothing off. The
// running program takes a second launch's file, and the file is left alone.
TEST(Smoke, WithoutARuntimeFolderAnotherUsersTemporaryFileChangesNothing) {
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

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(VORN_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString socket = root + QStringLiteral("/cache/VORN");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !QDir(socket).entryList({QStringLiteral("vorn-*.lock")}).isEmpty(); }, 20000))
        << "the first instance never claimed its settings folder";

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VORN_PROGRAM), {root + QStringLiteral("/entry.md")});
    EXPECT_TRUE(second.waitForFinished(40000)) << "the second launch did not hand over";
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(10000);
    second.kill();
    second.waitForFinished(10000);
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("someone else's"));
}

// Launches at the same moment with one settings folder: one VORN runs, the
// others hand it their files and end, whoever gets furthest first, also when
// the first takes its time to listen (as on a slow or busy machine).
TEST(Smoke, SimultaneousStartsLeaveOneProgramWithEveryFile) {
    constexpr int kStarts = 8;
    const QString root = TestEnvironment::Root() + QStringLiteral("/together");
    QProcessEnvironment env = ProgramEnvironment(root);
    env.insert(QStringLiteral("VORN_LISTEN_DELAY_MS"), QStringLiteral("500"));
    QStringList files;
    for (int i = 0; i < kStarts; ++i) {
        files << root + QStringLiteral("/d%1.md").arg(i);
        QFile file(files.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Doc\n");
    }
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < kStarts; ++i) {
        starts.push_back(std::make_unique<QProcess>());
        starts.back()->setProcessEnvironment(env);
        starts.back()->setStandardOutputFile(QProcess::nullDevice());
        starts.back()->setStandardErrorFile(QProcess::nullDevice());
    }
    for (int i = 0; i < kStarts; ++i)
        starts[i]->start(QStringLiteral(VORN_PROGRAM), {files[i]});
    const auto running = [&] {
        int count = 0;
        for (const auto& start : starts)
            if (start->state() != QProcess::NotRunning)
                ++count;
        return count;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return running() <= 1; }, 60000))
        << running() << " programs run with one settings folder";
    EXPECT_EQ(running(), 1);
    for (const auto& start : starts) {
        if (start->state() == QProcess::NotRunning) {
            EXPECT_EQ(start->exitCode(), 0);
        }
    }
    // The one that runs opened every file (its recent documents, links in
    // their folder, lead to them).
    const QDir recent(root + QStringLiteral("/config/VORN/vorn.recentitems"));
    const auto listed = [&] {
        QSet<QString> targets;
        for (const QFileInfo& link : recent.entryInfoList(QDir::System | QDir::Files))
            targets.insert(link.symLinkTarget());
        int count = 0;
        for (const QString& path : files)
            count += targets.contains(path) ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == kStarts; }, 30000))
        << listed() << " of " << kStarts << " files opened";
    for (const auto& start : starts) {
        start->kill();
        start->waitForFinished(10000);
    }
}

// A second launch with the same settings folder hands its file to the running
// program and ends at once.
TEST(Smoke, SecondLaunchHandsOverAndEnds) {
    const QString root = TestEnvironment::Root() + QStringLiteral("/second");
    const QProcessEnvironment env = ProgramEnvironment(root);
    QProcess first;
    // The socket's name follows the settings folder (and without a runtime
    // folder, it lies in the caches folder).
    const QString name = StartRunning(first, env, root);
    ASSERT_FALSE(name.isEmpty()) << "the first instance did not start";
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

// A running VORN that is stopped still has its socket take the connection
// and the files: the second launch waits a moment for the acknowledgement,
// and without one it says soon that VORN runs but does not answer now, that
// its files were handed over and open when it answers, and ends as a launch
// that handed them over. Run on, the first opens them.
TEST(Smoke, ASecondLaunchSaysWhenTheRunningOneDoesNotAnswer) {
    const QString root = TestEnvironment::Root() + QStringLiteral("/stopped");
    const QProcessEnvironment env = ProgramEnvironment(root);
    const QString document = root + QStringLiteral("/entry.md");
    {
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Doc\n");
    }
    QProcess first;
    const QString name = StartRunning(first, env, root);
    ASSERT_FALSE(name.isEmpty()) << "the first instance did not start";
    // Running: the hand-over is acknowledged.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return SingleInstance::SendToRunning({}, 100, 1000) == SingleInstance::Sent::Taken; },
        20000))
        << "the first instance never took a hand-over";

    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VORN_PROGRAM), {document});
    // Well below the old ten seconds of silence, generous for a loaded machine.
    const bool ended = second.waitForFinished(7000);
    ::kill(pid_t(first.processId()), SIGCONT);
    ASSERT_TRUE(ended) << "the second launch did not say soon that VORN does not answer";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << "the files were handed over";
    EXPECT_TRUE(second.readAllStandardError().contains(
        "VORN is already running with these settings, but it does not answer now. The files were "
        "handed over to it and open when it answers."));
    const QDir recent(root + QStringLiteral("/config/VORN/vorn.recentitems"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QFileInfo& link : recent.entryInfoList(QDir::System | QDir::Files))
                if (link.symLinkTarget() == document)
                    return true;
            return false;
        },
        30000))
        << "the handed-over document did not open";
    first.kill();
    first.waitForFinished(10000);
    QLocalServer::removeServer(name);
}

// Quit while the start's look-up of an unanswered create waits on a server
// that never answers: the look-up ends with the quit, and so does the
// program, long before the look-up's own deadline. A launch while it ends
// never makes a second VORN of the same settings folder: it runs only once
// the first has ended.
TEST(Smoke, QuitEndsAWaitingRequestAndTheFolderStaysItsOwnUntilTheEnd) {
    const QString root = TestEnvironment::Root() + QStringLiteral("/ending");
    QProcessEnvironment env = ProgramEnvironment(root);
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    SilentServer server;
    const QString endpoint = server.Url(QStringLiteral("/mt-data-api.cgi")).toString();
    ProgramSettings::WriteFor(root, endpoint);
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    UnansweredWrites::Record record;
    record.Server = endpoint;
    record.Blog = 1;
    record.Title = QStringLiteral("Hello");
    QString error;
    ASSERT_TRUE(UnansweredWrites::WriteNow(record, &error)) << error.toStdString();
    qputenv("XDG_DATA_HOME", data);

    QProcessEnvironment quitting = env;
    quitting.insert(QStringLiteral("VORN_QUIT_AFTER_STARTUP"), QStringLiteral("1"));
    // Its end takes a while after it stopped listening: long enough for a
    // launch meanwhile to listen beside it, were the folder let go early.
    quitting.insert(QStringLiteral("VORN_EXIT_DELAY_MS"), QStringLiteral("3000"));
    QProcess first;
    const QString name = StartRunning(first, quitting, root);
    ASSERT_FALSE(name.isEmpty()) << "the first instance did not start";
    // Quitting: its general settings are written, then it listens no more.
    const QString general = root + QStringLiteral("/config/VORN/vorn.preferences.general");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFileInfo::exists(general) && !Listens(name); }, 20000))
        << "the first instance did not quit";

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VORN_PROGRAM), {root + QStringLiteral("/entry.md")});
    ASSERT_TRUE(second.waitForStarted(10000));
    // Far below the look-up's deadline (30 s). Until the first has ended
    // nothing listens: a listener before that would be a second VORN.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listens(name) || Ended(first.processId()); }, 15000))
        << "the program lives on after its quit";
    EXPECT_TRUE(Ended(first.processId())) << "a launch listens beside the ending program";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Listens(name) || Ended(second.processId()); }, 40000))
        << "the second launch neither ran nor ended";
    EXPECT_TRUE(Ended(first.processId())) << "two programs with one settings folder";
    EXPECT_FALSE(Ended(second.processId())) << "the second launch did not take over";
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, 40000));
    EXPECT_EQ(first.exitCode(), 0);
    second.kill();
    second.waitForFinished(10000);
    QLocalServer::removeServer(name);
}

// The program copied out of the application folder into one not named bin
// (/opt/vorn/vorn) finds its converter scripts beside it and nowhere else:
// the preview runs the Markdown script of its own folder, never the one of
// the build tree it came from.
TEST(Smoke, AProgramOutsideBinRunsOnlyTheScriptsBesideIt) {
    const QString root = TestEnvironment::Root() + QStringLiteral("/moved");
    QProcessEnvironment env = ProgramEnvironment(root);
    const QString folder = root + QStringLiteral("/opt/vorn");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/src")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/tools")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VORN_PROGRAM), folder + QStringLiteral("/vorn")));
    TestFiles::Write(folder + QStringLiteral("/src/Markdown"), "print \"<p>x</p>\";\n");
    // An interpreter that notes where it was run and converts nothing.
    const QString perl = root + QStringLiteral("/tools/perl");
    TestFiles::Write(perl, "#!/bin/sh\npwd >> \"$VORN_PERL_LOG\"\necho '<p>converted</p>'\n");
    QFile::setPermissions(perl, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString log = root + QStringLiteral("/perl.log");
    env.insert(QStringLiteral("PATH"),
               root + QStringLiteral("/tools:") + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("VORN_PERL_LOG"), log);
    const QString document = root + QStringLiteral("/Hello.md");
    TestFiles::Write(document, "# Hello\n\nThe body.\n");

    QProcess vorn;
    vorn.setProcessEnvironment(env);
    vorn.start(folder + QStringLiteral("/vorn"), {document});
    ASSERT_TRUE(vorn.waitForStarted(10000));
    const bool converted = QTest::qWaitFor([&] { return QFileInfo(log).size() > 0; }, 60000);
    vorn.kill();
    vorn.waitForFinished(10000);
    ASSERT_TRUE(converted) << "the preview never ran a converter";
    const QStringList folders =
        QString::fromLocal8Bit(TestFiles::Read(log)).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(QSet<QString>(folders.begin(), folders.end()),
              QSet<QString>{QFileInfo(folder + QStringLiteral("/src")).canonicalFilePath()});
}
