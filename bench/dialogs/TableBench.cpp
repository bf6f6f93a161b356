// Paste as Table of 10,000 lines of 12 cells (every tenth line with characters
// to encode): the sheet filled and shown, then Insert turning the grid into
// HTML and putting it into a text area.
#include "app/App.h"
#include "bench/support/BenchMain.h"
#include "dialogs/DialogOpeners.h"
#include "dialogs/InsertionEditor.h"
#include "dialogs/TableEditor.h"
#include "dialogs/TableHTML.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextCursor>

#include <benchmark/benchmark.h>

namespace {

// The least host a table sheet needs: fixed answers throughout, except that ReplaceSelection
// really edits Area, so an insertion has its true cost.
class BenchEditor : public InsertionEditor {
public:
    QWidget Window;
    // Declared after Window, its parent, and so destroyed first. In the other order Window's
    // destructor would try to delete this member as its child.
    QPlainTextEdit Area{&Window};
    QWidget* EditorWindow() override { return &Window; }
    int EntryBlogID() const override { return 1; }
    bool EditorAction() override { return true; }
    bool ReplaceSelection(const QString& text) override {
        // textCursor() returns a copy, but inserting through it changes the area's document and
        // replaces any selection.
        QTextCursor cursor = Area.textCursor();
        cursor.insertText(text);
        return true;
    }
    AroundSelection TextAroundSelection() const override { return {}; }
    void SetChildWindow(QWidget*) override {}
    void RefreshPreview() override {}
};

// Makes 120,000 cells. Rows 0, 10, 20 and so on hold text such as "A & B <3>"; row 7 has "cell
// 7.3" in the same column.
TableEditorOpening Pasted() {
    TableEditorOpening table;
    for (int r = 0; r < 10000; ++r) {
        QStringList cells;
        for (int c = 0; c < 12; ++c)
            cells << (r % 10 == 0 ? QStringLiteral("A & B <%1>").arg(c)
                                  : QStringLiteral("cell %1.%2").arg(r).arg(c));
        table.Rows << cells;
    }
    table.RowCount = 10000;
    table.ColumnCount = 12;
    return table;
}

void BM_PasteAsTableOpens(benchmark::State& state) {
    const TableEditorOpening table = Pasted();
    BenchEditor editor;
    editor.Window.show();
    for (auto _ : state) {
        // A QPointer turns null if the sheet is destroyed elsewhere, which makes the delete below
        // harmless in that case.
        QPointer<TableEditor> sheet = DialogOpeners::OpenTableEditor(editor, table);
        QCoreApplication::processEvents(); // shown and painted
        state.PauseTiming();
        delete sheet.data();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteAsTableOpens)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InsertTable(benchmark::State& state) {
    const TableEditorOpening table = Pasted();
    BenchEditor editor;
    editor.Window.show();
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied for each pass; otherwise the table would go in after the earlier ones and the
        // insertion would be measured on an ever larger document.
        editor.Area.clear();
        QPointer<TableEditor> sheet = DialogOpeners::OpenTableEditor(editor, table);
        // Lets the sheet finish showing while the clock is paused, so that its opening isn't
        // charged to Insert.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        sheet->Insert_Action();
        state.PauseTiming();
        delete sheet.data();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertTable)->Unit(benchmark::kMillisecond)->Iterations(5);

// The HTML alone, without the grid and the text area.
void BM_TableHTML(benchmark::State& state) {
    const TableEditorOpening table = Pasted();
    for (auto _ : state)
        benchmark::DoNotOptimize(TableHTML::Build(table.Rows, true, false, QString()));
}
BENCHMARK(BM_TableHTML)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // The platform and the folders are set before App is built, since a Qt application picks its
    // platform plugin on construction. The folder object is declared before app and so is removed
    // after it.
    BenchMain::OffscreenUnlessNamed();
    QTemporaryDir home;
    BenchMain::PrivateFolders(home);
    class App app(argc, argv);
    return BenchMain::Run(argc, argv);
}
