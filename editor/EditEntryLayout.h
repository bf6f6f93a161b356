#pragma once

#include <QRect>
#include <QSize>
#include <QString>

// The geometry of the entry editor's two columns, as plain functions of the
// layout state: no window is needed to compute it, and the window only applies
// the rectangles. All positions are in points in the window's content area
// (W x H). A share times a length drops its fraction toward zero.
//
// Shares that come from outside (a document, the editor settings file) are
// limited to 0..1 before they are used, and a computed width or height below 0
// becomes 0, so no control is ever given a negative size.
namespace EditorLayout {

constexpr int kToolBarHeight = 31;
constexpr int kColumnMinimum = 200; // the column canvas never makes the editor narrower
// The toolbar row's two groups: the left one ends here, the right one (kept
// to the right edge) begins here in the 800-point window. What lies between
// them is the row's free stretch, as wide as the window is beyond 800.
constexpr int kToolBarLeftEnd = 381;
constexpr int kToolBarRightStart = 385;
constexpr int kBusyWheelSize = 22;
constexpr int kBusyButtonHeight = 24;

struct State {
    int W = 800;
    int H = 600;
    double LeftCol = 0.5;
    double RightCol = 0.5;
    double EditorUpperCol = 0.8;
    bool ToolBarVisible = true;
    QString ViewerMode = QStringLiteral("WebKit");
    QSize CancelSize; // what the busy row's Cancel button asks for
    int Top() const { return ToolBarVisible ? kToolBarHeight : 0; }
};

// The rectangles of the controls that take part in the layout.
struct Geometry {
    QRect BodyArea, MoreArea, ResizeCanvasH, EditorSeparator;
    bool EditorSeparatorVisible = true;
    QRect HTMLViewerArea, HTMLArea, ViewSeparator, ResizeCanvas;
    // The busy wheel and its Cancel button lie in the toolbar row's free
    // stretch, against the right group, so they cover neither text nor
    // preview. Where the stretch cannot hold them (a narrow window, the row
    // hidden) BusyInToolBar is false and the window puts them in its menu
    // bar's corner instead.
    QRect DeployProgressWheel, CancelDeployButton;
    bool BusyInToolBar = true;
};

// A share limited to 0..1 (a share that is no number counts as 0).
double ClampShare(double share);

// The horizontal step of both columns from LeftCol and RightCol.
void PlaceColumns(const State& s, Geometry& g);
// The editor column's vertical layout from EditorUpperCol and the toolbar row.
void SetBodyHeight(const State& s, Geometry& g);
// Both columns, the body height, and the busy wheel with its Cancel button.
void SetWindowProp(const State& s, Geometry& g);
// The busy wheel and its Cancel button alone.
void PlaceBusy(const State& s, Geometry& g);
// Shows or hides the toolbar row: moves the preview column, records the row's
// state and lays the editor column out again.
void TogglePanels(State& s, Geometry& g, bool visible);
// The preview column's vertical place for the toolbar row's state: it keeps
// to the top offset and reaches the bottom edge (what follows a change of the
// window's height).
void PlacePreviewColumn(const State& s, Geometry& g);
// Everything from nothing: the preview column's vertical place for the row's
// state, then SetWindowProp. What a window applies after a change of size.
Geometry Compute(const State& s);

// What the pointer at (x, y) does to the splitters.
enum class Band {
    Column,          // within 5 points of the column boundary
    CollapsedColumn, // the editor column is 0 wide and x < 10
    BodyExtended,    // the band around the top of the extended area
    None,
};
Band HitBand(const Geometry& g, int x, int y);

// A drag of the column canvas to x (window coordinates). The editor column
// stays at least 200 points wide; at or past the right edge it fills the
// window.
void CanvasColumnDrag(State& s, Geometry& g, int x);
// A drag on the window background to x: no minimum. False when x lies outside
// the window and nothing changed.
bool BackgroundColumnDrag(State& s, Geometry& g, int x);
// A drag of the body/extended canvas to y (window coordinates).
void BodyExtendedDrag(State& s, Geometry& g, int y);
// Double-clicks on the two canvases.
void ColumnDoubleClick(State& s, Geometry& g);
void BodyExtendedDoubleClick(State& s, Geometry& g);

// The Panels commands on the body share. Toggle Editor says which area takes
// the focus first: 1 the body, 2 the extended area, 0 neither.
int ToggleEditorFocus(double upper);
double ToggledShare(double upper);

} // namespace EditorLayout
