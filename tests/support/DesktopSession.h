#pragma once

#include <QPoint>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

// Drives VORN's windows on a real X server with a window manager, as a user
// sees them: for tests that run under xvfb-run with openbox (see
// tests/platform/run-with-openbox.sh), where windows have frames. Windows are
// found, read, moved and sent keys through xdotool and xwininfo.
namespace DesktopSession {

// A top-level X window as the X server sees it.
struct Spot {
    bool Viewable = false; // mapped and on screen
    QPoint Client;         // the client area's top-left, screen coordinates
    QPoint FrameOffset;    // the client's offset inside the window manager's frame
    QSize Size;            // the client area's size
    QPoint FrameOrigin() const { return Client - FrameOffset; }
};

// True when a display and the tools are there.
bool Available(QString* why);

// The state of the window (an X window id in decimal); not viewable when it is gone.
Spot Inspect(const QString& window);

// Waits until the process shows a window and it has stood still for a moment
// (the window manager has framed and placed it, start-up has finished showing
// and hiding it); returns its id, empty after `timeoutMs`.
QString WaitForSettledWindow(qint64 pid, int timeoutMs = 60000);

// Waits until the window has stood still (same place, viewable) for a moment.
Spot WaitSettled(const QString& window, int timeoutMs = 30000);

// Activates the window and types the keys (xdotool's names: "ctrl+w").
bool SendKeys(const QString& window, const QString& keys);

// Activates the window and types the text, one key for each character, as a
// writer types it (xdotool type).
bool TypeText(const QString& window, const QString& text);

// Moves the window as the window manager does for a drag: its frame's
// top-left goes to `frameOrigin`.
bool MoveFrame(const QString& window, const QPoint& frameOrigin);

// One run of a program: started with the environment, ended by `close`
// (which gets the settled window), waited for.
struct Run {
    QString Window;
    Spot Shown;         // where the window stood once settled
    bool Ended = false; // the program quit by itself after `close`
};
Run StartAndClose(const QString& program, const QProcessEnvironment& environment,
                  const std::function<void(const QString& window, const Spot& shown)>& close);

} // namespace DesktopSession
