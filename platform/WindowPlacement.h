#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

// Where a top-level window that remembers its place stands on the screen.
//
// One kind of origin only: the top-left corner of the window's client area
// (the window's own widgets, without the title bar and borders that the window
// manager adds), in screen coordinates. It is what Origin() reads and what
// Restore() places, so a remembered origin comes back as the same kind it was
// written, whatever the window manager does at the first show:
//
// - The frame is not known before the window manager has framed the window
//   (and a window shown and hidden again at once may never be framed). A
//   position that includes the frame, read or set in that time, is off by the
//   title bar's height; the client origin does not depend on the frame at all.
// - A window placed by Restore() is never placed through QWidget::move(): move()
//   takes a frame position, and a window placed both ways is told its frame's
//   size only by a window manager that may not have answered yet. Windows that
//   remember their origin are placed by Restore() alone.
//
// A restored window is kept on the available area (without panels and docks)
// of the screen it falls on, title bar included: at once with the frame known
// so far, and again once the window is first on screen and its frame is known.
namespace WindowPlacement {

// The origin to remember for a top-level window: its client area's top-left.
QPoint Origin(const QWidget* window);

// Places the top-level window's client area at `origin` (its size unchanged),
// moved only as far as it takes to keep its frame on the available screen.
// Works before and after the window is shown.
void Restore(QWidget* window, const QPoint& origin);

// The client origin that keeps a window of that client rectangle, with that
// frame around it, within `available`: unchanged when the frame already lies
// within it; otherwise shifted the least, and when the frame is larger than the
// area its top-left (the title bar and the window's menu) stays in view.
QPoint KeptWithin(const QRect& client, const QMargins& frame, const QRect& available);

// The client rectangle that keeps a window wholly within `available`: its size
// first reduced, never below `minimum`, until the frame fits, then its origin
// as KeptWithin gives it (a window that cannot shrink enough keeps its title bar
// in view).
QRect FittedWithin(const QRect& client, const QMargins& frame, const QRect& available,
                   const QSize& minimum);

// Where the frame of a new document window goes, stepping off the frame of the
// one opened before it as desktops cascade their document windows: `step`
// right and down from `previous`, in runs down the available area. Where the
// new frame, of `frameSize`, would pass the area's edge, a new run starts at
// the top (`first` is the frame origin of the first run's first window), one
// step right of where the previous run started, and back at `first` once the
// runs reach the right edge; so a long row of windows uses every spot before
// one comes back onto another. A window too large to fit at `first` just
// steps on.
QPoint Cascaded(const QRect& previous, const QSize& frameSize, const QRect& available,
                const QPoint& first, int step = 20);

// Keeps a top-level window wholly on the available screen it opens on, title
// bar included: at once with the frame known so far, and again once it is on
// screen and its frame is known. For windows that the window manager or the
// program places; App calls it whenever a window is shown.
void KeepOnScreen(QWidget* window);

// The available area of the screen that holds the most of `frame`, else of the
// screen nearest to its centre; the primary screen's when nothing overlaps.
// Empty when there is no screen at all.
QRect AvailableAreaFor(const QRect& frame);

} // namespace WindowPlacement
