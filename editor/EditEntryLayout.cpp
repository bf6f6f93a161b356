/*
 * Turns the shares and sizes in a State into rectangles for the text areas, the preview, the
 * splitters and the busy controls, and turns drags and double-clicks back into shares. The steps
 * write different parts of the same rectangles: one sets the columns across, others the heights. A
 * Geometry should therefore come from Compute before a single step is rerun on it, as the drags
 * do.
 */
#include "editor/EditEntryLayout.h"

#include <algorithm>
#include <cmath>

namespace EditorLayout {

namespace {

// A length from a share: the fraction dropped toward zero. Values a hair
// below a whole number (x / W * W coming back as 119.99999999999999) count as
// that number, so a drag to x puts the boundary at x.
int Trunc(double value) {
    // Converting NaN or an infinity to int is undefined, so they are caught first.
    if (!std::isfinite(value))
        return 0;
    // The nudge goes away from zero: 119.99999999999999 becomes 120, while 119.9 still becomes
    // 119.
    const double nudged = value < 0 ? value - 1e-9 : value + 1e-9;
    return static_cast<int>(std::trunc(nudged));
}

int NotNegative(int value) {
    return std::max(0, value);
}

// QRect::setWidth keeps the left edge and moveLeft keeps the width, so these helpers can be called
// in either order.
void SetWidth(QRect& r, int width) {
    r.setWidth(NotNegative(width));
}

void SetHeight(QRect& r, int height) {
    r.setHeight(NotNegative(height));
}

void MoveLeft(QRect& r, int left) {
    r.moveLeft(left);
}

void MoveTop(QRect& r, int top) {
    r.moveTop(top);
}

} // namespace

double ClampShare(double share) {
    // std::clamp would hand NaN back unchanged, so this test has to come first.
    if (!std::isfinite(share))
        return 0;
    return std::clamp(share, 0.0, 1.0);
}

void PlaceColumns(const State& s, Geometry& g) {
    // With W 800 and LeftCol 0.5 the boundary b is 400 and the drag canvas starts at 396. Both
    // shares are truncated separately: at W 801 each column gets 400 and one point stays free at
    // the right.
    const int b = NotNegative(Trunc(s.W * ClampShare(s.LeftCol)));
    SetWidth(g.BodyArea, b);
    SetWidth(g.MoreArea, b);
    SetWidth(g.ResizeCanvasH, b);
    MoveLeft(g.ResizeCanvas, b - 4);
    const int preview = Trunc(s.W * ClampShare(s.RightCol));
    for (QRect* r : {&g.HTMLViewerArea, &g.HTMLArea}) {
        SetWidth(*r, preview);
        MoveLeft(*r, b);
    }
    MoveLeft(g.ViewSeparator, b);
    SetWidth(g.EditorSeparator, g.MoreArea.width() - 14);
}

void SetBodyHeight(const State& s, Geometry& g) {
    const int t = s.Top();
    const double u = ClampShare(s.EditorUpperCol);
    // With H 600, the row shown and a share of 0.8, below is 569: the body gets 455 points from
    // 31, and the extended area 113 points from 486.
    const int below = NotNegative(s.H - t);
    g.BodyArea.moveLeft(0);
    MoveTop(g.BodyArea, t);
    SetHeight(g.BodyArea, Trunc(below * u));
    g.MoreArea.moveLeft(0);
    MoveTop(g.MoreArea, t + g.BodyArea.height());
    SetHeight(g.MoreArea, Trunc((1 - u) * below));
    g.ResizeCanvasH.moveLeft(0);
    MoveTop(g.ResizeCanvasH, g.MoreArea.top() - 5);
    SetHeight(g.ResizeCanvasH, 10);
    g.EditorSeparator.moveLeft(0);
    MoveTop(g.EditorSeparator, g.MoreArea.top() - 1);
    SetHeight(g.EditorSeparator, 1);
    SetWidth(g.EditorSeparator, g.MoreArea.width() - 14);
    // With the extended area collapsed at the bottom the band stays inside
    // the window.
    if (s.H - 4 < g.EditorSeparator.top() || u >= 1)
        MoveTop(g.ResizeCanvasH, s.H - 10);
    // An area less than 2 points high counts as collapsed, and then there is nothing to separate.
    g.EditorSeparatorVisible = g.MoreArea.height() >= 2 && g.BodyArea.height() >= 2;
}

void SetWindowProp(const State& s, Geometry& g) {
    PlaceColumns(s, g);
    SetBodyHeight(s, g);
    PlaceBusy(s, g);
}

void PlaceBusy(const State& s, Geometry& g) {
    constexpr int kGap = 4;
    const int stretchLeft = kToolBarLeftEnd + kGap;
    const int stretchRight = kToolBarRightStart + (s.W - 800) - kGap;
    // For a 60-point Cancel button at W 1000, stretchRight is 581, the button starts at 521 and
    // the wheel at 495, right of stretchLeft 385, so they fit. The wheel starts at W - 505, so
    // this button needs a window at least 890 wide.
    const int buttonWidth = std::max(0, s.CancelSize.width());
    const int top = (kToolBarHeight - 2 - kBusyButtonHeight) / 2 + 1;
    const QRect button(stretchRight - buttonWidth, top, buttonWidth, kBusyButtonHeight);
    const int wheelTop = top + (kBusyButtonHeight - kBusyWheelSize) / 2;
    const QRect wheel(button.left() - kGap - kBusyWheelSize, wheelTop, kBusyWheelSize,
                      kBusyWheelSize);
    g.BusyInToolBar = s.ToolBarVisible && wheel.left() >= stretchLeft;
    if (g.BusyInToolBar) {
        g.DeployProgressWheel = wheel;
        g.CancelDeployButton = button;
    } else {
        g.DeployProgressWheel = QRect(0, 0, kBusyWheelSize, kBusyWheelSize);
        g.CancelDeployButton = QRect(QPoint(0, 0), QSize(buttonWidth, kBusyButtonHeight));
    }
}

namespace {

// The preview column's vertical place for the toolbar row's state.
void PlacePreviewColumn(int h, bool rowShown, Geometry& g) {
    if (rowShown) {
        MoveTop(g.HTMLViewerArea, 31);
        SetHeight(g.HTMLViewerArea, h - 31);
        MoveTop(g.HTMLArea, 31);
        SetHeight(g.HTMLArea, h - 31);
        // The canvas and the separator start 2 points and 1 point above the preview, and each
        // height is h less its own top, so all four end at the window's bottom.
        MoveTop(g.ResizeCanvas, 29);
        SetHeight(g.ResizeCanvas, h - 29);
        MoveTop(g.ViewSeparator, 30);
        SetHeight(g.ViewSeparator, h - 30);
    } else {
        for (QRect* r : {&g.HTMLViewerArea, &g.HTMLArea, &g.ResizeCanvas, &g.ViewSeparator}) {
            MoveTop(*r, 0);
            SetHeight(*r, h);
        }
    }
    // PlaceColumns moves these two but does not size them, so their widths come from here.
    SetWidth(g.ResizeCanvas, 10);
    SetWidth(g.ViewSeparator, 1);
}

} // namespace

void PlacePreviewColumn(const State& s, Geometry& g) {
    PlacePreviewColumn(s.H, s.ToolBarVisible, g);
}

void TogglePanels(State& s, Geometry& g, bool visible) {
    PlacePreviewColumn(s.H, visible, g);
    // SetBodyHeight reads the row's state through Top(), so the flag must be stored before it
    // runs.
    s.ToolBarVisible = visible;
    SetBodyHeight(s, g);
}

Geometry Compute(const State& s) {
    Geometry g;
    PlacePreviewColumn(s.H, s.ToolBarVisible, g);
    SetWindowProp(s, g);
    return g;
}

Band HitBand(const Geometry& g, int x, int y) {
    const int b = g.BodyArea.width();
    // The column band is tested first and wins where the bands cross. At b 400 it takes x from 395
    // to 405; at b 0 it takes x up to 5, which leaves 6 to 9 for the collapsed band.
    if (b - 6 < x && x < b + 6)
        return Band::Column;
    if (b == 0 && x < 10)
        return Band::CollapsedColumn;
    const int top = g.MoreArea.top();
    if (top - 6 < y && y < top + 4 && x < g.MoreArea.width())
        return Band::BodyExtended;
    return Band::None;
}

void CanvasColumnDrag(State& s, Geometry& g, int x) {
    if (x > kColumnMinimum && x < s.W) {
        s.LeftCol = static_cast<double>(x) / s.W;
        s.RightCol = 1 - s.LeftCol;
        PlaceColumns(s, g);
    } else if (x > kColumnMinimum) {
        // Dragged to or past the right edge: the editor column fills the window.
        s.LeftCol = 1;
        s.RightCol = 0;
        for (QRect* r : {&g.BodyArea, &g.MoreArea, &g.ResizeCanvasH})
            SetWidth(*r, s.W);
        // Set here and not by PlaceColumns, which would put the canvas at W - 4 with 6 of its 10
        // points outside the window.
        MoveLeft(g.ResizeCanvas, s.W - 10);
        for (QRect* r : {&g.HTMLViewerArea, &g.HTMLArea}) {
            SetWidth(*r, 0);
            MoveLeft(*r, s.W);
        }
        SetWidth(g.EditorSeparator, g.MoreArea.width() - 14);
        MoveLeft(g.ViewSeparator, s.W + 1);
    } else {
        s.LeftCol = static_cast<double>(kColumnMinimum) / s.W;
        s.RightCol = 1 - s.LeftCol;
        SetWindowProp(s, g);
    }
}

bool BackgroundColumnDrag(State& s, Geometry& g, int x) {
    // Both edges are refused, so the new share lies strictly between 0 and 1.
    if (x <= 0 || x >= s.W)
        return false;
    s.LeftCol = static_cast<double>(x) / s.W;
    s.RightCol = 1 - s.LeftCol;
    PlaceColumns(s, g);
    return true;
}

void BodyExtendedDrag(State& s, Geometry& g, int y) {
    // The division runs just for y from t up to H - 1, so its divisor is at least 1. With t 31 and
    // H 631, y 331 gives 300 / 600, a share of 0.5.
    const int t = s.Top();
    if (y >= s.H)
        s.EditorUpperCol = 1;
    else if (y < t)
        s.EditorUpperCol = 0;
    else
        s.EditorUpperCol = ClampShare(static_cast<double>(y - t) / (s.H - t));
    SetBodyHeight(s, g);
}

void ColumnDoubleClick(State& s, Geometry& g) {
    s.LeftCol = 0.5;
    s.RightCol = 0.5;
    SetWindowProp(s, g);
}

void BodyExtendedDoubleClick(State& s, Geometry& g) {
    s.EditorUpperCol = 0.5;
    SetBodyHeight(s, g);
}

int ToggleEditorFocus(double upper) {
    if (upper < 0.5)
        return 1;
    if (upper > 0.5)
        return 2;
    return 0;
}

double ToggledShare(double upper) {
    return 1 - upper;
}

} // namespace EditorLayout
