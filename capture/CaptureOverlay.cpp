/*
 * Covers each screen with a dimmed, frozen grab and lets the user pick an area or a window, or
 * cancel. Overlay makes one OverlayWindow per grab; each window turns its own mouse and key events
 * into Taken or Cancelled, and Overlay passes on the first of these after closing all windows,
 * ignoring later ones. Positions within a window are logical and relative to its screen;
 * ToGrabPixels turns them into pixels of the grab for drawing, for the size label and for the
 * final cut. The windows stay hidden until Show is called.
 */
#include "capture/CaptureOverlay.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace CaptureOverlay {

// ---- The plain logic ----

void SelectionTracker::Press(const QPoint& at) {
    mDragging = true;
    // Both ends start at the same point, so Current gives a 1 x 1 rectangle from the press on.
    mStart = mEnd = at;
}

void SelectionTracker::Move(const QPoint& to) {
    if (mDragging)
        mEnd = to;
}

std::optional<QRect> SelectionTracker::Release(const QPoint& at) {
    if (!mDragging)
        return std::nullopt;
    mEnd = at;
    // Must be read before the flag is cleared, as Current returns an empty rectangle when no drag
    // is on.
    const QRect rect = Current();
    mDragging = false;
    // A click without movement selects nothing. A drag from (10, 10) to (11, 10) does count and
    // gives 2 x 1, as both corner pixels belong to it.
    if (mEnd == mStart)
        return std::nullopt;
    return rect;
}

void SelectionTracker::Reset() {
    mDragging = false;
}

QRect SelectionTracker::Current() const {
    if (!mDragging)
        return QRect();
    // Both corner pixels belong to the rectangle, whichever way it was dragged.
    return QRect(QPoint(qMin(mStart.x(), mEnd.x()), qMin(mStart.y(), mEnd.y())),
                 QPoint(qMax(mStart.x(), mEnd.x()), qMax(mStart.y(), mEnd.y())));
}

// The list runs from the front window to the back, so the first hit is the one the user sees.
// Returns -1 when the point lies on none.
int WindowAt(const QList<QRect>& topFirst, const QPoint& point) {
    for (int i = 0; i < topFirst.size(); ++i) {
        if (topFirst.at(i).contains(point))
            return i;
    }
    return -1;
}

Input ForKey(int key) {
    return key == Qt::Key_Escape ? Input::Cancel : Input::None;
}

Input ForButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton:
        return Input::Cancel;
    case Qt::LeftButton:
        return Input::Take;
    default:
        return Input::None;
    }
}

QRect ToGrabPixels(const QRect& logical, qreal devicePixelRatio, const QSize& grabSize) {
    const QRectF scaled(logical.x() * devicePixelRatio, logical.y() * devicePixelRatio,
                        logical.width() * devicePixelRatio, logical.height() * devicePixelRatio);
    // Rounds outwards, so partly covered pixels are included: at ratio 1.5, x = 1 with width 3
    // spans 1.5 to 6 and becomes pixels 1 to 5. The cut to the grab's size removes what rounding
    // adds past the edge.
    return scaled.toAlignedRect().intersected(QRect(QPoint(0, 0), grabSize));
}

// ---- One screen's window ----

OverlayWindow::OverlayWindow(const ScreenGrab& grab, CaptureRules::Kind kind,
                             const QList<QRect>& windows)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::BypassWindowManagerHint | Qt::Tool),
      mGrab(grab), mKind(kind) {
    // paintEvent fills the whole exposed area from the dimmed picture, so Qt need not clear it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Picking a window needs moves with no button held, to light the one under the pointer. A
    // selection needs them only during a drag, when they arrive anyway.
    setMouseTracking(kind == CaptureRules::Kind::Window);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Brings the window frames into this screen's coordinates: on a screen starting at (1920, 0),
    // a window at (2000, 100) becomes (80, 100).
    for (const QRect& window : windows)
        mWindows << window.translated(-grab.Geometry.topLeft());
    // The dimmed picture is made once, so a move repaints only what changed.
    mDimmed = mGrab.Pixels;
    {
        // Painting detaches this copy, so the grab itself keeps its full brightness for the lit
        // area and for the picture taken.
        QPainter painter(&mDimmed);
        painter.fillRect(QRect(QPoint(0, 0), mDimmed.deviceIndependentSize().toSize()),
                         QColor(0, 0, 0, 110));
    }
    setGeometry(grab.Geometry);
}

QRect OverlayWindow::Lit() const {
    return mLit;
}

void OverlayWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect area = event->rect();
    const qreal ratio = mGrab.Pixels.devicePixelRatio();
    painter.drawPixmap(area, mDimmed, ToGrabPixels(area, ratio, mDimmed.size()));
    if (mLit.isEmpty())
        return;
    painter.drawPixmap(mLit, mGrab.Pixels, ToGrabPixels(mLit, ratio, mGrab.Pixels.size()));
    painter.setPen(QPen(QColor(64, 156, 255), 1));
    // A one-pixel outline is drawn one pixel beyond the right and bottom edges, hence the smaller
    // rectangle, which keeps it inside the lit area.
    painter.drawRect(mLit.adjusted(0, 0, -1, -1));
    if (mKind == CaptureRules::Kind::Selection) {
        // The label gives the size the saved picture will have, which differs from the logical
        // size on a scaled screen.
        const QSize pixels = ToGrabPixels(mLit, ratio, mGrab.Pixels.size()).size();
        const QString label = QStringLiteral("%1 × %2").arg(pixels.width()).arg(pixels.height());
        const QFontMetrics metrics(font());
        QRect box = metrics.boundingRect(label).adjusted(-4, -2, 4, 2);
        // The label sits below the lower right corner, aligned to the right; if it would leave the
        // window, it moves inside the selection.
        box.moveTopLeft(mLit.bottomRight() + QPoint(-box.width(), 4));
        if (!rect().contains(box))
            box.moveBottomRight(mLit.bottomRight() - QPoint(2, 2));
        painter.fillRect(box, QColor(0, 0, 0, 170));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, label);
    }
}

void OverlayWindow::Light(const QRect& rect) {
    if (rect == mLit)
        return;
    // The old and new frames, with room for the size label beside them.
    const QRect margin(-120, -40, 240, 80);
    // The margin's four numbers serve as offsets for the edges, not as a size: a frame from x =
    // 100 to 199 dirties -20 to 439. The old frame is included so that its light is painted over.
    QRect dirty = mLit.adjusted(margin.left(), margin.top(), margin.width(), margin.height());
    mLit = rect;
    dirty |= mLit.adjusted(margin.left(), margin.top(), margin.width(), margin.height());
    update(dirty);
}

QRect OverlayWindow::WindowUnder(const QPoint& local) const {
    const int index = WindowAt(mWindows, local);
    // A window may reach past this screen, so only the part shown here is lit or taken.
    return index < 0 ? QRect() : mWindows.at(index).intersected(rect());
}

void OverlayWindow::TakeRect(const QRect& rect) {
    const QRect pixels = ToGrabPixels(rect, mGrab.Pixels.devicePixelRatio(), mGrab.Pixels.size());
    // With nothing to cut no signal is sent, and the overlay stays up for another try.
    if (pixels.isEmpty())
        return;
    QImage image = mGrab.Pixels.copy(pixels).toImage();
    // With a ratio of 1 the image's logical size equals its pixel count.
    image.setDevicePixelRatio(1);
    emit Taken(image);
}

void OverlayWindow::mousePressEvent(QMouseEvent* event) {
    switch (ForButton(event->button())) {
    case Input::Cancel:
        // Drops a drag in progress, so the release of the left button that follows takes nothing.
        mTracker.Reset();
        emit Cancelled();
        return;
    case Input::Take:
        break;
    case Input::None:
        return;
    }
    const QPoint at = event->position().toPoint();
    // In a selection, Ctrl held at the click takes the window under the pointer.
    if (mKind == CaptureRules::Kind::Window || event->modifiers().testFlag(Qt::ControlModifier)) {
        // A click where no window lies is ignored and the overlay stays open.
        if (const QRect window = WindowUnder(at); !window.isEmpty())
            TakeRect(window);
        return;
    }
    mTracker.Press(at);
    Light(mTracker.Current());
}

void OverlayWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (mKind == CaptureRules::Kind::Window) {
        Light(WindowUnder(at));
        return;
    }
    mTracker.Move(at);
    // During a drag the pointer can leave the window while its moves still arrive here, so the
    // rectangle is cut to the screen.
    Light(mTracker.Current().intersected(rect()));
}

void OverlayWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (mKind == CaptureRules::Kind::Window || event->button() != Qt::LeftButton)
        return;
    // Gives nothing when no drag was started, as after a Ctrl click or a cancel.
    const auto chosen = mTracker.Release(event->position().toPoint());
    Light(QRect());
    if (chosen)
        TakeRect(chosen->intersected(rect()));
}

void OverlayWindow::keyPressEvent(QKeyEvent* event) {
    if (ForKey(event->key()) == Input::Cancel) {
        mTracker.Reset();
        emit Cancelled();
        return;
    }
    event->accept();
}

void OverlayWindow::leaveEvent(QEvent*) {
    // Without this the last window would stay lit here after the pointer moves on to another
    // screen.
    if (mKind == CaptureRules::Kind::Window)
        Light(QRect());
}

// ---- Every screen ----

Overlay::Overlay(const QList<ScreenGrab>& grabs, CaptureRules::Kind kind,
                 const QList<QRect>& windows, QObject* parent)
    : QObject(parent) {
    for (const ScreenGrab& grab : grabs) {
        auto* window = new OverlayWindow(grab, kind, windows);
        mWindows << window;
        connect(window, &OverlayWindow::Taken, this, [this](const QImage& image) {
            // Finished windows are deleted only later, so a further signal can still arrive; the
            // first answer stands.
            if (mFinished)
                return;
            // Finishing comes before the signal, so receivers run with the overlay already hidden.
            Finish();
            emit Taken(image);
        });
        connect(window, &OverlayWindow::Cancelled, this, [this] {
            if (mFinished)
                return;
            Finish();
            emit Cancelled();
        });
    }
}

Overlay::~Overlay() {
    // The windows have no parent and must be deleted here. Those already deleted after Finish read
    // as null, which delete accepts.
    for (const auto& window : std::as_const(mWindows))
        delete window.data();
}

QList<OverlayWindow*> Overlay::Windows() const {
    QList<OverlayWindow*> windows;
    for (const auto& window : mWindows) {
        if (window)
            windows << window.data();
    }
    return windows;
}

void Overlay::Show() {
    OverlayWindow* focus = nullptr;
    const QPoint cursor = QCursor::pos();
    for (const auto& window : std::as_const(mWindows)) {
        window->show();
        window->raise();
        // The first window is the fallback; the one holding the pointer replaces it, so that
        // Escape works where the user is looking.
        if (!focus || window->geometry().contains(cursor))
            focus = window;
    }
    if (!focus)
        return;
    focus->activateWindow();
    focus->setFocus();
    // The keyboard can be grabbed only once the window is mapped: try again
    // for a short while.
    mGrabTarget = focus;
    mGrabTries = 0;
    TryKeyboardGrab();
}

void Overlay::TryKeyboardGrab() {
    if (!mGrabTarget || mFinished)
        return;
    QWindow* handle = mGrabTarget->windowHandle();
    if (handle && handle->setKeyboardGrabEnabled(true))
        return;
    // Makes at most 25 attempts, the first at once and the others 10 ms apart, so it gives up
    // after about 240 ms.
    if (++mGrabTries < 25)
        QTimer::singleShot(10, this, [this] { TryKeyboardGrab(); });
}

void Overlay::Finish() {
    mFinished = true;
    for (const auto& window : std::as_const(mWindows)) {
        if (!window)
            continue;
        // The keyboard is given back explicitly before the window is hidden.
        if (QWindow* handle = window->windowHandle())
            handle->setKeyboardGrabEnabled(false);
        window->hide();
        // Finish runs inside a signal sent by one of these windows, whose event handler has yet to
        // return; deleting it at once would destroy it under that handler.
        window->deleteLater();
    }
}

} // namespace CaptureOverlay
