#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <optional>

class QMessageBox;
class QTimer;
class QWidget;

// What the writer's road needs around VORN's windows on a real X server: the
// message boxes answered by pressing their buttons, the screen kept when a
// step fails, the windows found as the user sees them, and the server looked
// at directly, past VORN's own client.
namespace RoadKit {

// ------------------------------------------------------------ message boxes

// A message box that came up, and the button pressed on it.
struct SeenBox {
    QString Text;
    QString Detail;
    QString Pressed; // the button's caption; empty when none was pressed
};

// Watches for message boxes while it lives and presses, with a mouse click,
// the button named by the next queued answer. Boxes run their own event loop
// (QMessageBox::exec), so the code that opened one is blocked until it
// closes; the watch runs inside that loop. A box that comes with no answer
// queued is left up for a while (a step may still queue one) and then closed
// with Escape, so a wrong turn fails its step instead of hanging the road.
class BoxWatch {
public:
    BoxWatch();
    ~BoxWatch();
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

    // The next box gets the button of this caption.
    void Answer(const QString& caption);
    // The next box gets the button that `choose` names for it.
    void AnswerBy(std::function<QString(const SeenBox&)> choose);
    // Waits for the next box not yet taken; nullopt when none came in time.
    std::optional<SeenBox> Next(int timeoutMs = 60000);
    // Whether a box came that is not yet taken.
    bool Waiting() const { return !mSeen.isEmpty(); }
    // The boxes not yet taken, taken now.
    QList<SeenBox> TakeAll();
    // Forgets queued answers and boxes not yet taken.
    void Reset();

private:
    void Look();
    QTimer* mTimer = nullptr;
    QList<std::function<QString(const SeenBox&)>> mAnswers;
    QList<SeenBox> mSeen;
    QMessageBox* mWaiting = nullptr; // a box shown without an answer
    qint64 mWaitingSince = 0;
};

// ------------------------------------------------------------------- screen

// Saves the whole X screen as a PNG named after `name` in the working folder
// (the test's folder in the build) and returns its path.
QString SaveScreen(const QString& name);

// Waits until the widget is shown and exposed on the X server.
bool WaitShown(QWidget* widget, int timeoutMs = 30000);

// The visible top-level widgets of this class, front first.
template <typename T> QList<T*> Shown();
QList<QWidget*> ShownTopLevels();

// A real click of the left button in the middle of the widget (or at `at`).
void Click(QWidget* widget, const QPoint& at = QPoint());
void DoubleClick(QWidget* widget, const QPoint& at = QPoint());
// Types the text as key presses to the widget ("\n" as Return); text beyond
// ASCII comes as an input method composes it, committed a run at a time.
void Keys(QWidget* widget, const QString& text);
// Gives the widget's window the focus, then the widget, then types the text
// as key presses.
void Type(QWidget* widget, const QString& text);
// Replaces a line field's text as a user does: select all, then type.
void Retype(QWidget* widget, const QString& text);
// One key press (with modifiers) to the focused widget of the window, made
// the active window first.
void Key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The keys as the X server sends them (xdotool's names: "ctrl+alt+s") to the
// widget's window, activated first. For the shortcuts whose test events a
// text area would take for typed text (Ctrl+Alt is AltGr there).
bool XKeys(QWidget* widget, const QString& keys);

// A click of the X server's pointer (button 1 left, 3 right) at the point of
// the widget, the pointer moved there first.
bool XClick(QWidget* widget, const QPoint& at, int button = 1);

// Runs the event loop until `done` holds; false after the time-out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000);

// A window that runs its own event loop (a sheet or file chooser shown with
// exec) blocks the code that opened it until it closes, so it is driven from
// inside its loop: `open` is run, and once `find` returns a window shown on
// the screen `drive` works it and closes it. A window still up after `drive`
// is rejected (a failure), so a broken step does not hang the road. False
// when no window came within the time-out.
bool DriveWindow(const std::function<void()>& open, const std::function<QWidget*()>& find,
                 const std::function<void(QWidget*)>& drive, int timeoutMs = 60000);

// ------------------------------------------------------------------- server

// The real server, seen through plain HTTP requests of its Data API (v4,
// signed in as the given user) and of its published pages.
class ServerLook {
public:
    ServerLook(const QString& origin, const QString& user, const QString& apiPassword);
    // GET of a Data API path ("/sites/1/entries"), signed in.
    QJsonObject Get(const QString& path, const QUrlQuery& query = QUrlQuery());
    // A published page's bytes (empty when the page is not there).
    QByteArray Page(const QString& url, int* status = nullptr);
    // The HTTP status of a GET of the address.
    int Status(const QString& url);

private:
    QString Token();
    QString mOrigin;
    QString mUser;
    QString mPassword;
    QString mToken;
};

} // namespace RoadKit

#include <QApplication>

template <typename T> QList<T*> RoadKit::Shown() {
    QList<T*> found;
    for (QWidget* widget : ShownTopLevels())
        if (T* typed = qobject_cast<T*>(widget))
            found.append(typed);
    return found;
}
