#include "platform/OffThreadCall.h"

#include "platform/DetachedThreads.h"

#include <QApplication>
#include <QEvent>
#include <QMap>
#include <QThread>
#include <QWidget>

namespace {

int gWaiting = 0; // GUI thread only
int gNextTicket = 0;
// The windows whose input waits, by ticket; a null one was deleted meanwhile
// or belonged to a receiver that is no widget.
QMap<int, QPointer<QWidget>> gHeld;

bool HeldWindow(const QWidget* window) {
    if (!window)
        return false;
    for (const QPointer<QWidget>& held : gHeld)
        if (held == window)
            return true;
    return false;
}

// The held window an event is for: a widget's own window. Shortcuts are
// sent to the action or shortcut object; they come from a key typed into
// the active window.
bool ForHeldWindow(QObject* watched, const QEvent* event) {
    if (event->type() == QEvent::Shortcut)
        return HeldWindow(QApplication::activeWindow());
    if (!watched->isWidgetType())
        return false;
    return HeldWindow(static_cast<QWidget*>(watched)->window());
}

// Drops the user input of the held windows while installed.
class InputBlocker : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
            return ForHeldWindow(watched, event);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return event->spontaneous() && ForHeldWindow(watched, event);
        case QEvent::Close:
            // A window's own close() also reaches its QWindow as a window
            // system event; only the widget's close event tells the window
            // manager's close (spontaneous) from ours. Refused, not eaten:
            // an eaten close event counts as accepted.
            if (watched->isWidgetType() && event->spontaneous() && ForHeldWindow(watched, event)) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

InputBlocker* gBlocker = nullptr;

} // namespace

namespace OffThreadCall {

bool Waiting() {
    return gWaiting > 0;
}

bool Holds(const QWidget* window) {
    return HeldWindow(window);
}

namespace Detail {

int BeginWaiting(QObject* receiver) {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    const int ticket = ++gNextTicket;
    QWidget* window =
        receiver && receiver->isWidgetType() ? static_cast<QWidget*>(receiver)->window() : nullptr;
    gHeld.insert(ticket, window);
    if (gWaiting++ == 0) {
        gBlocker = new InputBlocker();
        QCoreApplication::instance()->installEventFilter(gBlocker);
    }
    return ticket;
}

void EndWaiting(int ticket) {
    if (!gHeld.remove(ticket) || gWaiting <= 0)
        return;
    if (--gWaiting == 0) {
        delete gBlocker; // removes the filter
        gBlocker = nullptr;
    }
}

void StartWorker(std::function<void()> work) {
    DetachedThreads::Start(QThread::create(std::move(work)));
}

} // namespace Detail
} // namespace OffThreadCall
