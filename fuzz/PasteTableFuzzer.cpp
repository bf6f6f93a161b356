// Cells pasted from a spreadsheet (Paste as Table) and the table made of
// them: the input is the clipboard's text. The rows and columns counted are
// the ones parsed, no cell keeps a line end or a tab, the sheet stays within
// its widths, and the table's HTML has exactly one row and one cell element
// per pasted row and cell, whatever the cells hold.
#include "dialogs/TableHTML.h"
#include "editor/EditCommands.h"
#include "editor/MarkdownText.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(FuzzSupport::Bytes(data, size));
    const std::optional<EditCommands::PastedTable> table = EditCommands::ParseTable(text);
    if (!table) {
        if (!text.isEmpty())
            FuzzSupport::Fail("a pasted text that gives no table");
        return 0;
    }
    if (table->RowCount != table->Rows.size() || table->RowCount < 1)
        FuzzSupport::Fail("a row count that is not the rows parsed");
    qsizetype columns = 0;
    qsizetype cells = 0;
    const bool lineFeeds = text.contains(QLatin1Char('\n'));
    for (const QStringList& row : table->Rows) {
        columns = std::max(columns, row.size());
        cells += row.size();
        for (const QString& cell : row)
            if (cell.contains(QLatin1Char('\t')) || cell.contains(QLatin1Char('\n')) ||
                (!lineFeeds && cell.contains(QLatin1Char('\r'))) ||
                cell.contains(QStringLiteral("\r\n")))
                FuzzSupport::Fail("a cell keeps a line end or a tab");
    }
    if (table->ColumnCount != columns)
        FuzzSupport::Fail("a column count that is not the widest row");

    const int width = TableHTML::PastedWidth(500, table->ColumnCount);
    if (width < 500 || width > 1000 || EditCommands::TableSheetExtraWidth(table->ColumnCount) < 0)
        FuzzSupport::Fail("a sheet width beyond its bounds");
    const QString html = TableHTML::Build(table->Rows, true, true, text);
    if (!html.startsWith(QStringLiteral("<table")) || !html.endsWith(QStringLiteral("</table>")))
        FuzzSupport::Fail("a table without its element");
    if (html.count(QStringLiteral("<tr>")) != table->RowCount ||
        html.count(QStringLiteral("<td>")) + html.count(QStringLiteral("<th>")) != cells)
        FuzzSupport::Fail("a cell's text made rows or cells of its own");
    return 0;
}
