#include "editor/EditEntryLayout.h"

#include <gtest/gtest.h>

using namespace EditorLayout;

namespace {

State Window800x600() {
    State s;
    s.W = 800;
    s.H = 600;
    return s;
}

} // namespace

// The 800 x 600 window with the defaults 0.5 / 0.5 / 0.8 and the toolbar row.
TEST(EditorLayout, TheDefaultWindow) {
    State s = Window800x600();
    const Geometry g = Compute(s);
    EXPECT_EQ(g.BodyArea, QRect(0, 31, 400, 455));
    EXPECT_EQ(g.MoreArea, QRect(0, 486, 400, 113)); // one point of the 569 stays empty
    EXPECT_EQ(g.ResizeCanvasH.top(), 481);
    EXPECT_EQ(g.EditorSeparator, QRect(0, 485, 386, 1));
    EXPECT_TRUE(g.EditorSeparatorVisible);
    EXPECT_EQ(g.ResizeCanvas, QRect(396, 29, 10, 571));
    EXPECT_EQ(g.HTMLViewerArea, QRect(400, 31, 400, 569));
    EXPECT_EQ(g.HTMLArea, QRect(400, 31, 400, 569));
    EXPECT_EQ(g.ViewSeparator, QRect(400, 30, 1, 570));
    EXPECT_FALSE(g.BusyInToolBar); // the 800-point row has no room for the busy row
}

// The busy wheel and its Cancel button in the toolbar row's free stretch,
// against the right group, where the stretch holds them.
TEST(EditorLayout, TheBusyRowInTheToolbar) {
    State s = Window800x600();
    s.CancelSize = QSize(70, 30);
    s.W = 1120;
    Geometry g = Compute(s);
    EXPECT_TRUE(g.BusyInToolBar);
    EXPECT_EQ(g.CancelDeployButton, QRect(631, 3, 70, 24)); // 4 points before Share at 705
    EXPECT_EQ(g.DeployProgressWheel, QRect(605, 4, 22, 22));
    s.W = 800 + 22 + 4 + 70 + 4; // just wide enough: the row beyond 800 holds wheel and button
    EXPECT_TRUE(Compute(s).BusyInToolBar);
    EXPECT_EQ(Compute(s).DeployProgressWheel.left(), kToolBarLeftEnd + 4);
    --s.W;
    EXPECT_FALSE(Compute(s).BusyInToolBar);
    s.W = 1120;
    s.ToolBarVisible = false;
    g = Compute(s);
    EXPECT_FALSE(g.BusyInToolBar);
    EXPECT_EQ(g.CancelDeployButton.size(), QSize(70, 24));
}

// Hiding the row with an even split, then showing it again.
TEST(EditorLayout, TheToolbarRowHiddenAndShown) {
    State s = Window800x600();
    s.EditorUpperCol = 0.5;
    Geometry g = Compute(s);
    TogglePanels(s, g, false);
    EXPECT_FALSE(s.ToolBarVisible);
    EXPECT_EQ(g.BodyArea, QRect(0, 0, 400, 300));
    EXPECT_EQ(g.MoreArea, QRect(0, 300, 400, 300));
    EXPECT_EQ(g.HTMLViewerArea, QRect(400, 0, 400, 600));
    EXPECT_EQ(g.ResizeCanvas, QRect(396, 0, 10, 600));
    EXPECT_EQ(g.ViewSeparator, QRect(400, 0, 1, 600));

    TogglePanels(s, g, true);
    EXPECT_EQ(g.BodyArea, QRect(0, 31, 400, 284));
    EXPECT_EQ(g.MoreArea, QRect(0, 315, 400, 284));
    EXPECT_EQ(g.HTMLViewerArea, QRect(400, 31, 400, 569));
    EXPECT_EQ(g.ResizeCanvas, QRect(396, 29, 10, 571));
}

// Column drags on the canvas: the 200-point minimum, the window's width and
// the right edge.
TEST(EditorLayout, ColumnDragsOnTheCanvas) {
    const struct {
        int x;
        double left;
        int bodyWidth, previewLeft, previewWidth, canvasLeft, separatorLeft;
    } cases[] = {
        {150, 0.25, 200, 200, 600, 196, 200}, // held at 200 points
        {200, 0.25, 200, 200, 600, 196, 200}, // 200 itself counts as too narrow
        {600, 0.75, 600, 600, 200, 596, 600}, // inside the window
        {800, 1.0, 800, 800, 0, 790, 801},    // at the right edge
        {1200, 1.0, 800, 800, 0, 790, 801},   // past it
    };
    for (const auto& c : cases) {
        State s = Window800x600();
        Geometry g = Compute(s);
        CanvasColumnDrag(s, g, c.x);
        SCOPED_TRACE(c.x);
        EXPECT_DOUBLE_EQ(s.LeftCol, c.left);
        EXPECT_DOUBLE_EQ(s.RightCol, 1 - c.left);
        EXPECT_EQ(g.BodyArea.width(), c.bodyWidth);
        EXPECT_EQ(g.MoreArea.width(), c.bodyWidth);
        EXPECT_EQ(g.HTMLViewerArea.left(), c.previewLeft);
        EXPECT_EQ(g.HTMLViewerArea.width(), c.previewWidth);
        EXPECT_EQ(g.ResizeCanvas.left(), c.canvasLeft);
        EXPECT_EQ(g.ViewSeparator.left(), c.separatorLeft);
        EXPECT_EQ(g.EditorSeparator.width(), c.bodyWidth - 14);
    }

    // Dragged back into the window from the right edge, the preview returns.
    State s = Window800x600();
    Geometry g = Compute(s);
    CanvasColumnDrag(s, g, 900);
    CanvasColumnDrag(s, g, 500);
    EXPECT_EQ(g.HTMLViewerArea.left(), 500);
    EXPECT_EQ(g.HTMLViewerArea.width(), 300);
}

// An editor column collapsed to 0 (from a stored setting) is armed at the left
// edge and dragged open on the window background, with no minimum.
TEST(EditorLayout, TheBackgroundDragOpensACollapsedColumn) {
    State s = Window800x600();
    s.LeftCol = 0;
    s.RightCol = 1;
    Geometry g = Compute(s);
    EXPECT_EQ(g.BodyArea.width(), 0);
    EXPECT_EQ(g.EditorSeparator.width(), 0);     // never negative
    EXPECT_EQ(HitBand(g, 3, 300), Band::Column); // within 5 points of the boundary
    EXPECT_EQ(HitBand(g, 8, 300), Band::CollapsedColumn);

    EXPECT_TRUE(BackgroundColumnDrag(s, g, 120));
    EXPECT_DOUBLE_EQ(s.LeftCol, 120.0 / 800);
    EXPECT_DOUBLE_EQ(s.RightCol, 1 - 120.0 / 800);
    EXPECT_EQ(g.ViewSeparator.left(), 120);
    EXPECT_EQ(g.BodyArea.width(), 120);

    // Outside the window nothing changes.
    EXPECT_FALSE(BackgroundColumnDrag(s, g, 0));
    EXPECT_FALSE(BackgroundColumnDrag(s, g, 800));
    EXPECT_EQ(g.BodyArea.width(), 120);
}

// Body/extended drags: inside, past the bottom, above the text areas.
TEST(EditorLayout, BodyExtendedDrags) {
    State s = Window800x600();
    Geometry g = Compute(s);
    BodyExtendedDrag(s, g, 31 + 284);
    EXPECT_NEAR(s.EditorUpperCol, 284.0 / 569, 1e-12);
    EXPECT_EQ(g.BodyArea.height(), 284);

    BodyExtendedDrag(s, g, 600);
    EXPECT_EQ(s.EditorUpperCol, 1);
    EXPECT_EQ(g.MoreArea, QRect(0, 600, 400, 0));
    EXPECT_FALSE(g.EditorSeparatorVisible);
    EXPECT_EQ(g.ResizeCanvasH.top(), 590); // the band stays inside the window

    BodyExtendedDrag(s, g, 10);
    EXPECT_EQ(s.EditorUpperCol, 0);
    EXPECT_EQ(g.BodyArea, QRect(0, 31, 400, 0));
    EXPECT_EQ(g.MoreArea, QRect(0, 31, 400, 569));
    EXPECT_FALSE(g.EditorSeparatorVisible);
}

// Both double-clicks restore the even splits whatever came before.
TEST(EditorLayout, DoubleClicksResetTheSplits) {
    State s = Window800x600();
    Geometry g = Compute(s);
    CanvasColumnDrag(s, g, 700);
    BodyExtendedDrag(s, g, 100);
    ColumnDoubleClick(s, g);
    EXPECT_EQ(s.LeftCol, 0.5);
    EXPECT_EQ(s.RightCol, 0.5);
    EXPECT_EQ(g.BodyArea.width(), 400);
    EXPECT_EQ(g.HTMLViewerArea.left(), 400);
    BodyExtendedDoubleClick(s, g);
    EXPECT_EQ(s.EditorUpperCol, 0.5);
    EXPECT_EQ(g.BodyArea.height(), 284);
}

// The hit bands, first rule first.
TEST(EditorLayout, HitBands) {
    const Geometry g = Compute(Window800x600()); // boundary 400, extended area at 486
    const struct {
        int x, y;
        Band band;
    } cases[] = {
        {395, 100, Band::Column},       {405, 100, Band::Column},       {394, 100, Band::None},
        {406, 100, Band::None},         {395, 486, Band::Column}, // the column band wins
        {100, 481, Band::BodyExtended}, {100, 489, Band::BodyExtended}, {100, 480, Band::None},
        {100, 490, Band::None},         {600, 486, Band::None}, // right of the extended area
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitBand(g, c.x, c.y), c.band) << c.x << "," << c.y;
}

// Shares from a document or the settings file are held to 0..1, so no width
// or height goes negative.
TEST(EditorLayout, SharesOutsideTheRangeAreLimited) {
    State s = Window800x600();
    s.LeftCol = -0.5;
    s.RightCol = 1.7;
    s.EditorUpperCol = 2.5;
    const Geometry g = Compute(s);
    EXPECT_EQ(g.BodyArea.width(), 0);
    EXPECT_EQ(g.HTMLViewerArea.width(), 800);
    EXPECT_EQ(g.BodyArea.height(), 569);
    EXPECT_EQ(g.MoreArea.height(), 0);
    EXPECT_GE(g.EditorSeparator.width(), 0);
    EXPECT_EQ(ClampShare(std::nan("")), 0);
}

// Toggle Editor moves the focus to the area about to become the larger one.
TEST(EditorLayout, ToggleEditor) {
    EXPECT_EQ(ToggleEditorFocus(0.8), 2);
    EXPECT_EQ(ToggleEditorFocus(0.2), 1);
    EXPECT_EQ(ToggleEditorFocus(0.5), 0);
    EXPECT_NEAR(ToggledShare(0.8), 0.2, 1e-12);
}
