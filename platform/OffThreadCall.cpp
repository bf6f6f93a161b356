#include "platform/OffThreadCall.h"

#include "platform/DetachedThreads.h"

#include <QEvent>
#include <QThread>

namespace {

// Drops user input for every object of the application while installed.
class InputBlocker : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
            return true;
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
            return event->spontaneous();
        case QEvent::Close:
            // A window's own close() also reaches its QWindow as a window
            // system event; only the widget's close event tells the window
            // manager's close (spontaneous) from ours. Refused, not eaten:
            // an eaten close event counts as accepted.
            if (watched->isWidgetType() && event->spontaneous()) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

int gWaiting = 0; // GUI thread only
InputBlocker* gBlocker = nullptr;

} // namespace

namespace OffThreadCall {

bool Waiting() {
    return gWaiting > 0;
}

namespace Detail {

void BeginWaiting() {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (gWaiting++ == 0) {
        gBlocker = new InputBlocker();
        QCoreApplication::instance()->installEventFilter(gBlocker);
    }
}

void EndWaiting() {
    if (gWaiting <= 0)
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
