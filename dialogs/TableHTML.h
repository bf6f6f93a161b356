#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The table editor's rules that need no window: the sheet's size for a number
// of rows and columns, the steppers' bounds, and the HTML of a table.
namespace TableHTML {

// The grid sits 57 points below the sheet's top and shows every row in use,
// 20 points each, with a 2-point border: 79 high for one row, 99 for two.
inline int GridHeight(int rows) {
    return 20 * rows + 2;
}
inline int SheetHeight(int rows) {
    return 57 + GridHeight(rows);
}
// The sheet's width after a paste of this many columns: 50 points more for
// each column beyond ten, at most 1000.
int PastedWidth(int width, int columns);

// A stepper's new value, or none when the arrow does nothing: up while below
// the maximum, down while above 1.
std::optional<int> StepUp(int value, int maximum);
std::optional<int> StepDown(int value);

// The table: "<table>" (or "<table summary=\"...\">" for a summary that is not
// empty, used as typed), a line feed, one line per row ("<tr>", its cells,
// "</tr>", a line feed) and "</table>" with no line feed after it. A cell of
// the first row with headerRow, or of the first column with headerColumn, is
// "<th>...</th>", any other "<td>...</td>". Cells are often pasted from
// elsewhere and the entry is read as Markdown whatever its format, so a
// cell's text goes as OutsideText::HTMLText (it can start no element, link or
// emphasis; a line end left in a cell becomes a blank) and the summary as
// OutsideText::HTMLAttribute.
QString Build(const QList<QStringList>& rows, bool headerRow, bool headerColumn,
              const QString& summary);

// The table as the text that goes between `before` and `after` (the text
// around the selection it replaces): a block of its own, so that Markdown
// leaves it as it is. Line feeds go before it until a blank line separates it
// from the text before, and after it until one separates it from the text
// after; none at the start or the end of the text.
QString AsBlock(const QString& table, QStringView before, QStringView after);

} // namespace TableHTML
