/*
 * Runs xdotool and xwininfo as child processes to find, read, move and type into X windows, and
 * turns their text output into Spot values. Waiting is done by polling: a window counts as settled
 * once repeated inspections show it viewable in the same place for a set time. StartAndClose
 * builds on this, starting a program, waiting for its settled window, handing that to the caller's
 * closing action and then collecting the process. Failures come back as empty strings, default
 * Spots or false.
 */
#include "tests/support/DesktopSession.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace DesktopSession {

namespace {

// Returns an empty string on a timeout, a crash or a non-zero exit code, so callers cannot tell
// these from a tool that printed nothing.
QString Output(const QString& program, const QStringList& arguments, int timeoutMs = 10000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Takes the first signed number after the label and a colon: "Width: 640" gives 640. Without a
// match the capture is empty and toInt yields 0. The label goes into the pattern unescaped, so it
// must hold no special regex characters.
int Field(const QString& text, const char* label) {
    const QRegularExpression pattern(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(label)));
    return pattern.match(text).captured(1).toInt();
}

// Between two looks at the X server; the test's own windows go on working.
void Pause(int ms) {
    // qWait keeps processing events while it waits, which a plain sleep would not.
    QTest::qWait(ms);
}

// How long a window must stand still to count as placed.
constexpr int kStillMs = 600;
constexpr int kPollMs = 100;

} // namespace

bool Available(QString* why) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        *why = QStringLiteral("no DISPLAY: run under xvfb-run with openbox");
        return false;
    }
    // Both tools must be on the search path; `why` is written only when the result is false.
    for (const char* tool : {"xdotool", "xwininfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            *why = QStringLiteral("%1 is missing").arg(QLatin1String(tool));
            return false;
        }
    }
    return true;
}

Spot Inspect(const QString& window) {
    Spot spot;
    const QString info = Output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    if (info.isEmpty())
        return spot;
    spot.Viewable = info.contains(QLatin1String("Map State: IsViewable"));
    // With the client at (105, 130) and an offset of (5, 30), FrameOrigin gives (100, 100).
    spot.Client =
        QPoint(Field(info, "Absolute upper-left X"), Field(info, "Absolute upper-left Y"));
    spot.FrameOffset =
        QPoint(Field(info, "Relative upper-left X"), Field(info, "Relative upper-left Y"));
    spot.Size = QSize(Field(info, "Width"), Field(info, "Height"));
    return spot;
}

Spot WaitSettled(const QString& window, int timeoutMs) {
    // Stillness is measured in time, not in looks: on a busy machine one look
    // can take longer than the pause between two.
    QDeadlineTimer deadline(timeoutMs);
    Spot last = Inspect(window);
    QElapsedTimer still;
    still.start();
    while (!deadline.hasExpired()) {
        Pause(kPollMs);
        const Spot now = Inspect(window);
        // Any move, or either look finding the window not viewable, starts the still time again.
        // Size is not compared, so a resize in place does not.
        if (!(now.Viewable && last.Viewable && now.Client == last.Client &&
              now.FrameOffset == last.FrameOffset))
            still.restart();
        last = now;
        if (last.Viewable && still.elapsed() >= kStillMs)
            return now;
    }
    // A timeout gives a default Spot, not the last one seen, so callers need only test Viewable.
    return Spot();
}

QString WaitForSettledWindow(qint64 pid, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Skipping empty parts turns empty output into an empty list rather than one blank window
        // id.
        const QStringList found = Output(QStringLiteral("xdotool"),
                                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--pid"), QString::number(pid)})
                                      .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& window : found) {
            // The window gets only what is left of the overall deadline: 10 s into a 60 s wait, at
            // most about 50 s.
            const Spot spot = WaitSettled(window, int(qMax<qint64>(0, deadline.remainingTime())));
            if (spot.Viewable)
                return window;
        }
        Pause(kPollMs);
    }
    return QString();
}

bool SendKeys(const QString& window, const QString& keys) {
    QProcess process;
    // Chaining both commands in one call with --sync makes the keys wait until the window is
    // active.
    process.start(QStringLiteral("xdotool"),
                  {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                   QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

bool TypeText(const QString& window, const QString& text) {
    QProcess process;
    // The "--" ends the options, so text starting with a dash is typed and not parsed.
    process.start(QStringLiteral("xdotool"),
                  {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                   QStringLiteral("type"), QStringLiteral("--clearmodifiers"), QStringLiteral("--"),
                   text});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

bool MoveFrame(const QString& window, const QPoint& frameOrigin) {
    // xdotool moves the client window; the window manager puts the frame where
    // the client's position says, so the client goes where the frame's
    // top-left is wanted plus the frame's offset.
    const Spot spot = Inspect(window);
    // To put the frame at (200, 100) with an offset of (5, 30), the client goes to (205, 130).
    const QPoint client = frameOrigin + spot.FrameOffset;
    QProcess process;
    process.start(QStringLiteral("xdotool"),
                  {QStringLiteral("windowmove"), QStringLiteral("--sync"), window,
                   QString::number(client.x()), QString::number(client.y())});
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

Run StartAndClose(const QString& program, const QProcessEnvironment& environment,
                  const std::function<void(const QString& window, const Spot& shown)>& close) {
    Run run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Standard output is discarded, while the error channel above still reaches the test's own
    // log.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, {});
    if (!process.waitForStarted(10000))
        return run;
    run.Window = WaitForSettledWindow(process.processId());
    // Without a settled window `close` is not called, Ended stays false and the process is killed
    // below.
    if (!run.Window.isEmpty()) {
        run.Shown = Inspect(run.Window);
        close(run.Window, run.Shown);
        // Ended asks for a normal exit within 15 s; the exit code is not looked at.
        run.Ended = process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit;
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    return run;
}

} // namespace DesktopSession
