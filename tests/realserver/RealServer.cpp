/*
 * Runs up to two Movable Type servers on loopback ports for the tests, driving up.sh and down.sh
 * from outside and keeping what is known of each server in its own process-wide record. A start
 * finds the scripts, makes a temporary ROOT, forks a guard process, runs up.sh and checks the
 * address it prints; the outcome is then remembered, so later starts only return it. The second
 * server is attempted only while the first is running. Paths and addresses have content only after
 * a successful start, and stopping empties ROOT, on which the file lookups depend.
 */
#include "tests/realserver/RealServer.h"

#include "dataapi/DataApiClient.h"
#include "dataapi/HttpExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <iostream>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace RealServer {

namespace {

// Root doubles as the flag that there is something to stop: StopOn does nothing while it is empty
// and clears it at the end. CGIPath and Origin are left as they were after a stop.
struct Status {
    bool Tried = false;
    State Current = State::Missing;
    QString Reason;
    QString Scripts; // the shared/realmt folder
    QString Root;    // the temporary ROOT
    QString CGIPath;
    QString Origin;
    int GuardPipe = -1; // the write end; the guard acts when it closes
};

Status& Current() {
    static Status status;
    return status;
}

Status& Second() {
    static Status status;
    return status;
}

// A set VORN_REALMT is final: if it has no up.sh the result is empty, without falling back to the
// search. Otherwise the search begins in the parent of the source folder and climbs to the root,
// so /a/b/src tries /a/b/shared/realmt, then /a/shared/realmt, then /shared/realmt.
QString FindScripts() {
    const QString chosen = qEnvironmentVariable("VORN_REALMT");
    if (!chosen.isEmpty())
        return QFileInfo::exists(chosen + QStringLiteral("/up.sh")) ? chosen : QString();
    QDir dir(QStringLiteral(VORN_SOURCE_DIR));
    while (dir.cdUp()) {
        const QString candidate = dir.filePath(QStringLiteral("shared/realmt"));
        if (QFileInfo::exists(candidate + QStringLiteral("/up.sh")) &&
            QFileInfo::exists(candidate + QStringLiteral("/down.sh")))
            return candidate;
    }
    return {};
}

// Listening on port 0 lets the system pick a port. The probe closes on return, so the number is
// free again but not reserved; 0 means failure.
quint16 FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// A process that waits until the pipe's write end closes, which happens when
// this program ends however it ends, then stops the server and removes ROOT.
// It is forked twice and starts a session of its own, as lighttpd does when it
// becomes a daemon: no longer this program's child, it outlives a Ctrl-C, a
// kill of the process group and a kill of this program's process tree. Only
// async-signal-safe calls run between fork and exec.
bool StartGuard(Status& status) {
    int ends[2];
    // Close-on-exec keeps up.sh and the server it starts from inheriting the write end. A copy
    // held there would keep the pipe open after this program has died, and the guard would never
    // wake.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // The strings are built before the fork because allocating memory is not async-signal-safe. In
    // the shell command they become $0 and $1, so spaces in a path do no harm.
    const QByteArray down = QFile::encodeName(status.Scripts + QStringLiteral("/down.sh"));
    const QByteArray root = QFile::encodeName(status.Root);
    const char* argv[] = {"sh",
                          "-c",
                          "cat <&3 >/dev/null; \"$0\" \"$1\" >/dev/null 2>&1; rm -rf -- \"$1\"",
                          down.constData(),
                          root.constData(),
                          nullptr};
    const pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid == 0) {
        setsid();
        if (fork() != 0)
            _exit(0);
        signal(SIGINT, SIG_IGN);
        signal(SIGHUP, SIG_IGN);
        dup2(ends[0], 3);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Closes the guard's own copy of the write end along with other inherited descriptors;
        // while it held one, cat would never see the end of the pipe.
        for (int fd = 4; fd < 1024; ++fd)
            close(fd);
        execv("/bin/sh", const_cast<char* const*>(argv));
        _exit(127);
    }
    close(ends[0]);
    // The first child exits right after its own fork, so this wait is short and leaves no zombie.
    waitpid(pid, nullptr, 0);
    status.GuardPipe = ends[1];
    return true;
}

// With "a\nb\nc\n" and a count of 2, trimming leaves three lines and mid(1) gives "b\nc". A count
// above the number of lines returns them all.
QString LastLines(const QByteArray& output, int count) {
    QStringList lines = QString::fromLocal8Bit(output).trimmed().split(QLatin1Char('\n'));
    return lines.mid(qMax<qsizetype>(0, lines.size() - count)).join(QLatin1Char('\n'));
}

State Bring(Status& status) {
    status.Scripts = FindScripts();
    if (status.Scripts.isEmpty()) {
        status.Reason = QStringLiteral(
            "real Movable Type server cases skipped: they need shared/realmt (up.sh, down.sh) "
            "beside the repository or VORN_REALMT naming it; the stand-in cases still run");
        return State::Missing;
    }
    // Lacking root counts as Missing, like lacking scripts, so StartOn prints the reason and does
    // not retry.
    if (geteuid() != 0) {
        status.Reason = QStringLiteral("real Movable Type server cases skipped: %1/up.sh must "
                                       "run as root; the stand-in cases still run")
                            .arg(status.Scripts);
        return State::Missing;
    }
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/vorn-realmt-XXXXXX"));
    // The folder has to outlive this local object, since the server keeps running in it after the
    // return.
    root.setAutoRemove(false);
    const quint16 port = FreePort();
    if (!root.isValid() || port == 0) {
        status.Reason = QStringLiteral("no temporary folder or free loopback port for the server");
        return State::Failed;
    }
    status.Root = root.path();
    // The guard starts before up.sh, so a program that dies halfway through the start still gets
    // its server stopped and its folder removed.
    if (!StartGuard(status)) {
        QDir(status.Root).removeRecursively();
        status.Reason = QStringLiteral("could not start the process that stops the server");
        return State::Failed;
    }

    QProcess up;
    up.setProcessChannelMode(QProcess::MergedChannels);
    up.start(status.Scripts + QStringLiteral("/up.sh"), {status.Root, QString::number(port)});
    const bool finished = up.waitForFinished(240 * 1000);
    const QByteArray output = up.readAll();
    if (!finished || up.exitStatus() != QProcess::NormalExit || up.exitCode() != 0) {
        if (!finished)
            up.kill();
        // The reason is set before Stop(), which replaces it only for a server marked Running;
        // this one is not yet.
        status.Reason =
            QStringLiteral("up.sh did not bring the server up:\n") + LastLines(output, 10);
        Stop();
        return State::Failed;
    }
    const QString api = LastLines(output, 1);
    status.Origin = QStringLiteral("http://127.0.0.1:%1").arg(port);
    status.CGIPath = status.Origin + QStringLiteral("/cgi-bin/mt/");
    if (api != status.CGIPath + QStringLiteral("mt-data-api.cgi")) {
        status.Reason = QStringLiteral("up.sh ended with an unexpected address: ") + api;
        Stop();
        return State::Failed;
    }
    return State::Running;
}
State StartOn(Status& status) {
    if (status.Tried)
        return status.Current;
    status.Tried = true;
    status.Current = Bring(status);
    // The free port may have been taken between the probe and the server's
    // start: one more try on a new port and a new ROOT.
    if (status.Current == State::Failed && !status.Scripts.isEmpty())
        status.Current = Bring(status);
    if (status.Current == State::Missing)
        std::cout << status.Reason.toStdString() << std::endl;
    return status.Current;
}

// down.sh needs ROOT, so the folder goes only after it has finished or timed out. Closing the pipe
// then releases the guard, which repeats both steps on a folder already removed. Tried stays set,
// so a stopped server is not started again.
void StopOn(Status& status) {
    if (status.Root.isEmpty())
        return;
    QProcess down;
    down.setProcessChannelMode(QProcess::MergedChannels);
    down.start(status.Scripts + QStringLiteral("/down.sh"), {status.Root});
    if (!down.waitForFinished(30 * 1000))
        down.kill();
    QDir(status.Root).removeRecursively();
    if (status.GuardPipe >= 0) {
        close(status.GuardPipe);
        status.GuardPipe = -1;
    }
    status.Root.clear();
    if (status.Current == State::Running) {
        status.Current = State::Failed;
        status.Reason = QStringLiteral("the server was stopped");
    }
}

} // namespace

State Start() {
    return StartOn(Current());
}

State StartSecond() {
    return Start() == State::Running ? StartOn(Second()) : Current().Current;
}

// The first server's reason takes precedence; the second's shows only while the first has none.
QString Reason() {
    return Current().Reason.isEmpty() ? Second().Reason : Current().Reason;
}

QString SecondCGIPath() {
    return Second().CGIPath;
}

// Empty both when there is no second server and when its log cannot be opened.
QString SecondAccessLog() {
    if (Second().Root.isEmpty())
        return {};
    QFile log(Second().Root + QStringLiteral("/logs/access.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QString CGIPath() {
    return Current().CGIPath;
}

QString Origin() {
    return Current().Origin;
}

QString DatabaseFile() {
    return Current().Root.isEmpty() ? QString() : Current().Root + QStringLiteral("/db/mt.db");
}

void Stop() {
    StopOn(Second());
    StopOn(Current());
}

// Changes the first server's configuration only, and only while it runs. Lines whose first
// space-separated word matches the name in any case are dropped, then the new one is appended; an
// empty value just removes the directive. Setting Foo to 1 turns "foo 0\nBar 2\n\n" into "Bar
// 2\nFoo 1\n". A commented "# Foo 0" stays, its first word being "#".
bool SetDirective(const QString& name, const QString& value) {
    const Status& status = Current();
    if (status.Current != State::Running || status.Root.isEmpty())
        return false;
    QFile file(status.Root + QStringLiteral("/mt/mt-config.cgi"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    lines.removeIf([&](const QString& line) {
        return line.section(QLatin1Char(' '), 0, 0).compare(name, Qt::CaseInsensitive) == 0;
    });
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (!value.isEmpty())
        lines.append(name + QLatin1Char(' ') + value);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) > 0;
}

// Returns the published page as the web server delivers it, not the API's answer. On failure the
// result is empty and why, which must not be null, receives the API's JSON or the HTTP status; on
// success why is left untouched.
QString PublishMarkdownEntry(DataApiClient& api, const QString& title, const QString& basename,
                             const QString& body, std::string* why) {
    QJsonObject entry{{QStringLiteral("title"), title},
                      {QStringLiteral("body"), body},
                      {QStringLiteral("convertBreaks"), QStringLiteral("markdown")},
                      {QStringLiteral("basename"), basename},
                      {QStringLiteral("status"), QStringLiteral("Publish")}};
    const QJsonObject created = api.NewEntry(1, &entry);
    const QString permalink = created.value(QStringLiteral("permalink")).toString();
    if (permalink.isEmpty()) {
        *why = QJsonDocument(created).toJson().toStdString();
        return QString();
    }
    HttpExchangeRequest request;
    request.Url = QUrl(permalink);
    const HttpExchangeResult page = HttpExchange(std::move(request));
    if (page.Status != 200) {
        *why = permalink.toStdString() + " answered " + std::to_string(page.Status);
        return QString();
    }
    return QString::fromUtf8(page.Body);
}

} // namespace RealServer
