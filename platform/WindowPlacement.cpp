#include "platform/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace WindowPlacement {

namespace {

// The frame the window manager has put around the window, or none while it
// has not framed it yet.
QMargins KnownFrame(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    if (!handle || !window->isVisible())
        return QMargins();
    return handle->frameMargins();
}

QRect KeptRect(const QWidget* window, const QRect& client) {
    const QMargins frame = KnownFrame(window);
    const QRect available = AvailableAreaFor(client.marginsAdded(frame));
    if (available.isEmpty())
        return client;
    return FittedWithin(client, frame, available, window->minimumSize());
}

// Maximised, full-screen and minimised windows are where the window manager
// keeps them.
bool Managed(const QWidget* window) {
    return window->windowState() &
           (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
}

// Checks the window again the first time it is on screen, when its frame is
// known, and then goes. One check at a time per window. It follows the
// window's native window: a window that gets a new one (as a window does when
// a web view inside it needs another kind of surface) is checked on the new
// one, never left with a check that waits on a native window that is gone.
class FirstShowCheck : public QObject {
public:
    explicit FirstShowCheck(QWidget* window) : QObject(window), mWindow(window) {
        setObjectName(QStringLiteral("WindowPlacementCheck"));
        window->installEventFilter(this);
        Attach();
    }

    // Watches the window's current native window.
    void Attach() {
        QWindow* handle = mWindow ? mWindow->windowHandle() : nullptr;
        if (handle == mHandle)
            return;
        if (mHandle)
            mHandle->removeEventFilter(this);
        mHandle = handle;
        if (handle)
            handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == mWindow) {
            if (event->type() == QEvent::WinIdChange)
                Attach();
            return false;
        }
        auto* handle = qobject_cast<QWindow*>(watched);
        if (event->type() != QEvent::Expose || !handle || handle != mHandle ||
            !handle->isExposed() || !mWindow)
            return false;
        handle->removeEventFilter(this);
        mWindow->removeEventFilter(this);
        setObjectName(QString()); // done: the next opening may check again
        deleteLater();
        if (Managed(mWindow))
            return false;
        const QRect client = mWindow->geometry();
        const QRect kept = KeptRect(mWindow, client);
        if (kept != client)
            mWindow->setGeometry(kept);
        return false;
    }

private:
    QPointer<QWidget> mWindow;
    QPointer<QWindow> mHandle;
};

void CheckOnceOnScreen(QWidget* window) {
    if (auto* pending = window->findChild<FirstShowCheck*>(QStringLiteral("WindowPlacementCheck"),
                                                           Qt::FindDirectChildrenOnly)) {
        pending->Attach();
        return;
    }
    new FirstShowCheck(window);
}

qint64 Area(const QRect& rect) {
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

} // namespace

QPoint Origin(const QWidget* window) {
    return window->geometry().topLeft();
}

void Restore(QWidget* window, const QPoint& origin) {
    if (!window)
        return;
    // The native window is made now, before anything could place it by its
    // frame, so the window manager is told from the start that the position
    // given is the client area's.
    window->winId();
    // A window not sized yet takes the size its first show would give it.
    const QSize size = window->isVisible() || window->testAttribute(Qt::WA_Resized)
                           ? window->size()
                           : window->sizeHint().expandedTo(window->minimumSize());
    const QRect kept = KeptRect(window, QRect(origin, size));
    window->setGeometry(kept);
    if (KnownFrame(window).isNull())
        CheckOnceOnScreen(window);
}

void KeepOnScreen(QWidget* window) {
    if (!window || !window->isWindow() || Managed(window))
        return;
    const QRect client = window->geometry();
    const QRect kept = KeptRect(window, client);
    if (kept != client)
        window->setGeometry(kept);
    CheckOnceOnScreen(window);
}

QPoint Cascaded(const QRect& previous, const QSize& frameSize, const QRect& available,
                const QPoint& first, int step) {
    const auto fits = [&](const QPoint& at) {
        return at.x() + frameSize.width() <= available.x() + available.width() &&
               at.y() + frameSize.height() <= available.y() + available.height();
    };
    const QPoint next = previous.topLeft() + QPoint(step, step);
    // A window too large for the area steps on: there is no run to start.
    if (fits(next) || !fits(first))
        return next;
    // A new run at the top, one step right of where the previous one started.
    const int runStart = previous.x() - qMax(0, previous.y() - first.y());
    const QPoint start(qMax(first.x(), runStart) + step, first.y());
    return fits(start) ? start : first;
}

QRect FittedWithin(const QRect& client, const QMargins& frame, const QRect& available,
                   const QSize& minimum) {
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    const QSize size = client.size().boundedTo(room).expandedTo(minimum).expandedTo(QSize(1, 1));
    const QRect sized(client.topLeft(), size.boundedTo(client.size()));
    return QRect(KeptWithin(sized, frame, available), sized.size());
}

QPoint KeptWithin(const QRect& client, const QMargins& frame, const QRect& available) {
    const QRect outer = client.marginsAdded(frame);
    // The shift along one axis: none when the frame fits, else the least that
    // brings it in; a frame longer than the area keeps its start in view.
    const auto shift = [](int start, int end, int areaStart, int areaEnd) {
        if (end - start > areaEnd - areaStart || start < areaStart)
            return areaStart - start;
        if (end > areaEnd)
            return areaEnd - end;
        return 0;
    };
    return client.topLeft() +
           QPoint(shift(outer.left(), outer.right(), available.left(), available.right()),
                  shift(outer.top(), outer.bottom(), available.top(), available.bottom()));
}

QRect AvailableAreaFor(const QRect& frame) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : screens) {
        const qint64 area = Area(screen->geometry().intersected(frame));
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (!best) {
        qint64 bestDistance = -1;
        for (QScreen* screen : screens) {
            const QPoint d = screen->geometry().center() - frame.center();
            const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
            if (bestDistance < 0 || distance < bestDistance) {
                best = screen;
                bestDistance = distance;
            }
        }
    }
    if (!best)
        best = QGuiApplication::primaryScreen();
    return best ? best->availableGeometry() : QRect();
}

} // namespace WindowPlacement
