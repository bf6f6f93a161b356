#include "dialogs/TableEditor.h"
#include "StandInEditor.h"
#include "dialogs/DialogOpeners.h"
#include "dialogs/DialogServices.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/Printers.h"
#include "tests/support/Waits.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Hidden rows and columns still belong to the grid, so the tests count the visible ones instead of
// asking the grid for its size.
class TableSheet : public DialogTest {
protected:
    // The result is a guarded pointer that turns null if the sheet is deleted, so a test can still
    // ask about a sheet after it has closed. Without a table the sheet opens empty, at two by two.
    QPointer<TableEditor> Open(const std::optional<TableEditorOpening>& table = std::nullopt) {
        QPointer<TableEditor> sheet = DialogOpeners::OpenTableEditor(editor, table);
        return sheet;
    }
    // Each cell holds its zero-based row and column, such as 2.59 for the last cell of 3 rows by
    // 60 columns.
    static TableEditorOpening Pasted(int rows, int columns) {
        TableEditorOpening table;
        for (int r = 0; r < rows; ++r) {
            QStringList cells;
            for (int c = 0; c < columns; ++c)
                cells << QStringLiteral("%1.%2").arg(r).arg(c);
            table.Rows << cells;
        }
        table.RowCount = rows;
        table.ColumnCount = columns;
        return table;
    }
    // Sets the item directly, without opening a cell editor. The grid takes ownership of the new
    // item and deletes the one it replaces.
    static void Type(TableEditor* sheet, int row, int column, const QString& text) {
        QTableWidget* grid = sheet->Listbox1();
        grid->setItem(row, column, new QTableWidgetItem(text));
    }
    static int VisibleRows(const QTableWidget* grid) {
        int n = 0;
        for (int r = 0; r < grid->rowCount(); ++r)
            n += grid->isRowHidden(r) ? 0 : 1;
        return n;
    }
    static int VisibleColumns(const QTableWidget* grid) {
        int n = 0;
        for (int c = 0; c < grid->columnCount(); ++c)
            n += grid->isColumnHidden(c) ? 0 : 1;
        return n;
    }
};

TEST_F(TableSheet, OpensEmptyTwoByTwoAndFitsItsHeight) {
    const QPointer<TableEditor> sheet = Open();
    // Two rows give 59 + 2 * 20 = 99. The grid begins at 57 and takes the remaining 42.
    EXPECT_EQ(sheet->size(), QSize(500, 99));
    EXPECT_EQ(sheet->TextField1()->text(), QStringLiteral("2"));
    EXPECT_EQ(sheet->TextField2()->text(), QStringLiteral("2"));
    EXPECT_EQ(VisibleRows(sheet->Listbox1()), 2);
    EXPECT_EQ(VisibleColumns(sheet->Listbox1()), 2);
    EXPECT_EQ(sheet->Listbox1()->geometry(), QRect(0, 57, 500, 42));
    EXPECT_EQ(sheet->minimumWidth(), 500);
    EXPECT_EQ(sheet->maximumWidth(), 1000);
    // Only the width follows a resize; the height stays tied to the number of rows.
    sheet->resize(800, 400);
    EXPECT_EQ(sheet->size(), QSize(800, 99));
    EXPECT_EQ(sheet->Insert()->geometry().topLeft(), QPoint(707, 31));
    sheet->CancelButton()->click();
    EXPECT_TRUE(editor.Snapshots.isEmpty());
}

TEST_F(TableSheet, SteppersStopAtTheirBounds) {
    const QPointer<TableEditor> sheet = Open();
    sheet->UpDownArrows1_Down();
    EXPECT_EQ(sheet->TextField1()->text(), QStringLiteral("1"));
    EXPECT_EQ(sheet->CurrentHeight, 79);
    sheet->UpDownArrows1_Down();
    EXPECT_EQ(sheet->TextField1()->text(), QStringLiteral("1"));
    // Starting from 1, 39 steps reach the bound of 40, and the other six must change nothing.
    for (int i = 0; i < 45; ++i)
        sheet->UpDownArrows1_Up();
    EXPECT_EQ(sheet->TextField1()->text(), QStringLiteral("40"));
    EXPECT_EQ(sheet->CurrentHeight, 859);
    // CurrentHeight is what the rows call for, 59 + 40 * 20 = 859, while the window itself is held
    // to the height available on the screen.
    EXPECT_EQ(sheet->height(), std::min(859, sheet->AvailableHeight()));
    for (int i = 0; i < 35; ++i)
        sheet->UpDownArrows2_Up();
    EXPECT_EQ(sheet->TextField2()->text(), QStringLiteral("30"));
    for (int i = 0; i < 35; ++i)
        sheet->UpDownArrows2_Down();
    EXPECT_EQ(sheet->TextField2()->text(), QStringLiteral("1"));
    sheet->reject();
}

TEST_F(TableSheet, RowsAndCellsBeyondTheCountsAreKeptButNotInserted) {
    // The caret goes between the two blanks, so there is text but no line feed on either side, and
    // the table gets two line feeds before and after it.
    editor.SetText(QStringLiteral("before  after"), 7, 0);
    const QPointer<TableEditor> sheet = Open();
    sheet->TextField1()->setText(QStringLiteral("5"));
    sheet->TextField2()->setText(QStringLiteral("3"));
    Type(sheet, 4, 0, QStringLiteral("fifth"));
    Type(sheet, 0, 2, QStringLiteral("third"));
    Type(sheet, 0, 0, QStringLiteral("a"));
    // Lower counts hide the cells typed at row 4 and column 2 without clearing them, which shows
    // when the counts go up again.
    sheet->TextField1()->setText(QStringLiteral("3"));
    sheet->TextField2()->setText(QStringLiteral("2"));
    EXPECT_EQ(VisibleRows(sheet->Listbox1()), 3);
    EXPECT_EQ(VisibleColumns(sheet->Listbox1()), 2);
    sheet->TextField1()->setText(QStringLiteral("5"));
    sheet->TextField2()->setText(QStringLiteral("3"));
    EXPECT_EQ(sheet->Listbox1()->item(4, 0)->text(), QStringLiteral("fifth"));
    EXPECT_EQ(sheet->Listbox1()->item(0, 2)->text(), QStringLiteral("third"));
    sheet->TextField1()->setText(QStringLiteral("1"));
    sheet->TextField2()->setText(QStringLiteral("2"));
    sheet->Insert()->click();
    EXPECT_EQ(
        editor.Area.toPlainText(),
        QStringLiteral("before \n\n<table>\n<tr><td>a</td><td></td></tr>\n</table>\n\n after"));
    // The snapshot is taken once and before the replacement, so it holds the old text.
    EXPECT_EQ(editor.Snapshots, QStringList{QStringLiteral("before  after")});
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(TableSheet, TheWorkedExampleReplacesTheSelection) {
    // The selection covers the whole text, so nothing is left around the table and no line feeds
    // are added.
    editor.SetText(QStringLiteral("[old]"), 0, 5);
    const QPointer<TableEditor> sheet = Open();
    sheet->TextField2()->setText(QStringLiteral("3"));
    const QStringList cells = {"Item", "Qty", "Price", "Tea <green>", "2", "3.50"};
    // Fills three columns row by row: index 4 lands in row 1, column 1.
    for (int i = 0; i < cells.size(); ++i)
        Type(sheet, i / 3, i % 3, cells[i]);
    sheet->CheckBox1()->setChecked(true);
    sheet->SummryField()->setText(QStringLiteral("Prices & tax"));
    sheet->Insert()->click();
    EXPECT_EQ(editor.Area.toPlainText(),
              QStringLiteral("<table summary=\"Prices &amp; tax\">\n"
                             "<tr><th>Item</th><th>Qty</th><th>Price</th></tr>\n"
                             "<tr><td>Tea &lt;green&gt;</td><td>2</td><td>3.50</td></tr>\n"
                             "</table>"));
}

TEST_F(TableSheet, AClickOpensACellAndInsertCommitsItFirst) {
    const QPointer<TableEditor> sheet = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QTableWidget* grid = sheet->Listbox1();
    const QRect cell = grid->visualRect(grid->model()->index(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // The editor of the clicked cell is a child of the grid and takes the focus from it. Stopping
    // here if it does not keeps the next line from typing into a null widget.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QApplication::focusWidget() && grid->isAncestorOf(QApplication::focusWidget());
    })) << "no cell editor took the focus";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
    // The typed text is still in the open cell editor at this point, so the insert has to commit
    // it before it reads the grid.
    sheet->Insert_Action();
    EXPECT_EQ(editor.Area.toPlainText(),
              QStringLiteral("<table>\n<tr><td></td><td></td></tr>\n"
                             "<tr><td></td><td>typed</td></tr>\n</table>"));
}

TEST_F(TableSheet, ReturnInAnOpenCellCommitsItAndInserts) {
    const QPointer<TableEditor> sheet = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QTableWidget* grid = sheet->Listbox1();
    grid->edit(grid->model()->index(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QApplication::focusWidget() && grid->isAncestorOf(QApplication::focusWidget());
    })) << "no cell editor took the focus";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("last"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Checks for null first, since the sheet may already be deleted once it has closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || !sheet->isVisible(); }))
        << "the sheet never closed";
    EXPECT_EQ(editor.Area.toPlainText(), QStringLiteral("<table>\n<tr><td>last</td><td></td></tr>\n"
                                                        "<tr><td></td><td></td></tr>\n</table>"));
}

TEST_F(TableSheet, AFailedInsertBeepsAndLeavesTheSheetOpen) {
    // Makes the editor refuse both the snapshot and the replacement.
    editor.HasArea = false;
    const QPointer<TableEditor> sheet = Open();
    sheet->Insert()->click();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(editor.Area.toPlainText().isEmpty());
    sheet->reject();
}

TEST_F(TableSheet, APasteSetsTheCountsRaisesTheMaximaAndWidens) {
    TableEditorOpening ragged;
    ragged.Rows = {{"a", "b"}, {"c", "d", "e"}};
    ragged.RowCount = 2;
    ragged.ColumnCount = 3;
    QPointer<TableEditor> sheet = Open(ragged);
    EXPECT_EQ(sheet->TextField1()->text(), QStringLiteral("2"));
    EXPECT_EQ(sheet->TextField2()->text(), QStringLiteral("3"));
    // The first row is one cell shorter than the column count, and the missing cell gets no item
    // at all, so code reading the grid must expect null.
    EXPECT_EQ(sheet->Listbox1()->item(0, 2), nullptr);
    EXPECT_EQ(sheet->width(), 500);
    sheet->reject();

    // 12 * 50 = 600 lies within the limits, while 25 * 50 = 1250 is cut to 1000.
    EXPECT_EQ(Open(Pasted(1, 12))->width(), 600);
    EXPECT_EQ(Open(Pasted(1, 25))->width(), 1000);

    sheet = Open(Pasted(50, 2));
    EXPECT_EQ(sheet->TextField1()->text(), QStringLiteral("50"));
    // Fifty rows exceed the usual bound of 40 and raise it to 50. Two columns leave the column
    // bound at 30. The height called for becomes 59 + 50 * 20 = 1059.
    EXPECT_EQ(sheet->MaxRowLength, 50);
    EXPECT_EQ(sheet->MaxColLength, 30);
    EXPECT_EQ(sheet->CurrentHeight, 1059);
    // Never taller than the screen: the grid scrolls instead.
    EXPECT_LE(sheet->height(), sheet->AvailableHeight());
    // One step down gives 49 and the next up returns to 50; the second up must stop at the raised
    // bound.
    sheet->UpDownArrows1_Down();
    sheet->UpDownArrows1_Up();
    sheet->UpDownArrows1_Up();
    EXPECT_EQ(sheet->TextField1()->text(), QStringLiteral("50"));
}

// Past the columns that fit, the grid scrolls sideways and every column can
// be reached; the scroll bar takes no row from view.
TEST_F(TableSheet, EveryColumnOfAWideTableCanBeReached) {
    QPointer<TableEditor> sheet = Open(Pasted(3, 60));
    sheet->show();
    QTableWidget* grid = sheet->Listbox1();
    EXPECT_EQ(sheet->width(), 1000);
    EXPECT_EQ(VisibleColumns(grid), 60);
    // The bar appears only after the grid has been laid out, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->horizontalScrollBar()->isVisible(); }))
        << "the horizontal scroll bar never showed";
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);
    QTableWidgetItem* last = grid->item(2, 59);
    ASSERT_NE(last, nullptr);
    grid->scrollToItem(last);
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualItemRect(last)))
        << grid->visualItemRect(last).x();
    // A horizontal bar that took its room from the three rows would make the grid scroll
    // vertically as well.
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    sheet->reject();

    // A table that fits shows no scroll bar and keeps its height.
    sheet = Open(Pasted(3, 12));
    sheet->show();
    EXPECT_FALSE(sheet->Listbox1()->horizontalScrollBar()->isVisible());
    EXPECT_EQ(sheet->height(), sheet->CurrentHeight);
}

} // namespace
