#include "platform/WindowPlacement.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Where a client area goes to keep its frame on an available area of
// 0,0 to 1599,999 (a 20-point title bar, 1-point borders).
TEST(KeptWithin, MovesTheFrameOnlyAsFarAsItTakes) {
    const QRect available(0, 0, 1600, 1000);
    const QMargins frame(1, 20, 1, 1);
    const struct {
        const char* Name;
        QRect Client;
        QPoint Expected;
    } cases[] = {
        {"inside stays", {523, 182, 540, 380}, {523, 182}},
        {"title bar just in view stays", {1, 20, 540, 380}, {1, 20}},
        {"title bar above the top", {512, -38, 540, 380}, {512, 20}},
        {"client at the top edge", {512, 0, 540, 380}, {512, 20}},
        {"past the left edge", {-300, 200, 540, 380}, {1, 200}},
        {"past the right edge", {1400, 200, 540, 380}, {1599 - 540, 200}},
        {"past the bottom", {300, 900, 540, 380}, {300, 999 - 380}},
        {"far off every side", {-9000, 9000, 540, 380}, {1, 999 - 380}},
        {"larger than the area keeps its top left in view", {-50, -50, 2000, 1200}, {1, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WindowPlacement::KeptWithin(c.Client, frame, available), c.Expected);
    }
}

TEST(KeptWithin, AnAreaThatDoesNotStartAtZero) {
    // A panel on the left and at the top of the screen.
    const QRect available(64, 32, 1536, 968);
    EXPECT_EQ(WindowPlacement::KeptWithin(QRect(0, 0, 400, 300), QMargins(1, 20, 1, 1), available),
              QPoint(65, 52));
    EXPECT_EQ(WindowPlacement::KeptWithin(QRect(0, 0, 400, 300), QMargins(), available),
              QPoint(64, 32));
}

// Every window opens wholly on the area: shrunk to fit (never below its
// minimum), then moved the least; a window that cannot shrink enough keeps its
// title bar in view.
TEST(FittedWithin, AWindowOpensWhollyOnTheArea) {
    const QRect available(0, 0, 1600, 1000);
    const QMargins frame(1, 20, 1, 1);
    const struct {
        const char* Name;
        QRect Client;
        QSize Minimum;
        QRect Expected;
    } cases[] = {
        {"inside stays", {523, 182, 540, 380}, {100, 100}, {523, 182, 540, 380}},
        {"past the bottom right moves up and left",
         {1120, 615, 480, 400},
         {100, 100},
         {1599 - 480, 999 - 400, 480, 400}},
        {"taller than the area shrinks to fit",
         {300, 415, 800, 1200},
         {320, 240},
         {300, 20, 800, 979}},
        {"wider and taller shrinks both ways",
         {-10, -10, 2000, 1500},
         {320, 240},
         {1, 20, 1598, 979}},
        {"a minimum above the area keeps the title bar in view",
         {500, 500, 900, 1300},
         {900, 1200},
         {500, 20, 900, 1200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WindowPlacement::FittedWithin(c.Client, frame, available, c.Minimum), c.Expected);
    }
}

} // namespace

// New document windows step 20 right and down off the one before, in runs
// down the area of 0,0 to 1599,999.
TEST(Cascaded, StepsOffThePreviousInRunsDownTheArea) {
    const QRect available(0, 0, 1600, 1000);
    const QPoint first(10, 50);
    const QSize frame(1122, 822);
    const struct {
        const char* Name;
        QPoint Previous;
        QSize Frame;
        QPoint Expected;
    } cases[] = {
        {"steps right and down", first, frame, {30, 70}},
        {"the last step that fits", {458, 158}, frame, {478, 178}},
        {"past the bottom: a new run one step right of the last run's start",
         {150, 170},
         frame,
         {50, 50}},
        {"past the right: back at the first spot", {470, 60}, frame, {10, 50}},
        {"a window taller than the area steps on", {30, 70}, {600, 1200}, {50, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(WindowPlacement::Cascaded(QRect(c.Previous, c.Frame), c.Frame, available, first),
                  c.Expected);
    }
    // Fifty windows in a row land on fifty spots, all wholly on the area, for
    // any height (the runs' lengths and the area's width share no period).
    for (const QSize size : {frame, QSize(1122, 842), QSize(700, 500)}) {
        SCOPED_TRACE(size.height());
        QSet<QPair<int, int>> spots;
        QRect previous(first, size);
        spots.insert({first.x(), first.y()});
        for (int i = 1; i < 50; ++i) {
            previous = QRect(WindowPlacement::Cascaded(previous, size, available, first), size);
            EXPECT_TRUE(available.contains(previous)) << i;
            spots.insert({previous.x(), previous.y()});
        }
        EXPECT_EQ(spots.size(), 50);
    }
}
