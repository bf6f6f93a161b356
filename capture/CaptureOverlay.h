#pragma once

#include "capture/CaptureRules.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

class QScreen;

// The capture overlay of the grab path: one frameless window over each screen
// showing that screen's frozen grab dimmed. In a selection the user drags a
// rectangle, or takes the window under the pointer by a click with Ctrl held;
// in a window capture the window under the pointer is lit and a click takes
// it. Esc or a right click cancels. The logic lives in the plain
// classes below, which tests drive without a screen.
namespace CaptureOverlay {

// A drag in overlay coordinates. A press starts it, moves stretch it, and the
// release ends it with the rectangle between the two corners (both pixels
// included), or none when the pointer came back to where it started, so a
// plain click selects nothing and the overlay waits on.
class SelectionTracker {
public:
    void Press(const QPoint& at);
    void Move(const QPoint& to);
    std::optional<QRect> Release(const QPoint& at);
    void Reset();
    bool Dragging() const { return mDragging; }
    // The rectangle as it stands (empty while not dragging).
    QRect Current() const;

private:
    bool mDragging = false;
    QPoint mStart;
    QPoint mEnd;
};

// The topmost of the windows (given top first) that holds `point`; -1 for none.
int WindowAt(const QList<QRect>& topFirst, const QPoint& point);

// What the user's input makes of the overlay.
enum class Input { None, Cancel, Take };
// Esc cancels (any other key does nothing); a right button press cancels.
Input ForKey(int key);
Input ForButton(Qt::MouseButton button);

// The part of a screen's grab that a rectangle of the overlay (in the screen's
// own logical coordinates) covers, in the grab's device pixels.
QRect ToGrabPixels(const QRect& logical, qreal devicePixelRatio, const QSize& grabSize);

// One screen's frozen picture and where the screen lies (logical, global).
struct ScreenGrab {
    QPointer<QScreen> Screen;
    QRect Geometry;
    QPixmap Pixels;
};

// The overlay's window over one screen.
class OverlayWindow : public QWidget {
    Q_OBJECT
public:
    // `windows`: the shown windows' frame rectangles (global logical, top
    // first); a window capture and a selection's Ctrl-click use them.
    OverlayWindow(const ScreenGrab& grab, CaptureRules::Kind kind, const QList<QRect>& windows);

    // The part of the grab being shown lit (overlay coordinates), for tests.
    QRect Lit() const;

signals:
    // The chosen part of this screen's grab, in device pixels.
    void Taken(const QImage& image);
    void Cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Light(const QRect& rect);
    void TakeRect(const QRect& rect);
    QRect WindowUnder(const QPoint& local) const;

    ScreenGrab mGrab;
    QPixmap mDimmed;
    CaptureRules::Kind mKind;
    QList<QRect> mWindows; // local coordinates, top first
    SelectionTracker mTracker;
    QRect mLit;
};

// The overlay over every screen: it ends with one Taken or one Cancelled, and
// then closes its windows.
class Overlay : public QObject {
    Q_OBJECT
public:
    Overlay(const QList<ScreenGrab>& grabs, CaptureRules::Kind kind, const QList<QRect>& windows,
            QObject* parent = nullptr);
    ~Overlay() override;
    void Show();
    QList<OverlayWindow*> Windows() const;

signals:
    void Taken(const QImage& image);
    void Cancelled();

private:
    void Finish();
    void TryKeyboardGrab();
    QList<QPointer<OverlayWindow>> mWindows;
    QPointer<OverlayWindow> mGrabTarget;
    int mGrabTries = 0;
    bool mFinished = false;
};

} // namespace CaptureOverlay
