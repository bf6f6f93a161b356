/*
 * Prepares each dialog before showing it, so it appears with its content in place.
 */
#include "dialogs/DialogOpeners.h"

#include "dialogs/InsertionEditor.h"
#include "dialogs/LinkDialog.h"
#include "dialogs/TableEditor.h"

namespace DialogOpeners {

namespace {

void ShowAsSheet(QDialog* sheet) {
    // The dialog outlives the opener's call and deletes itself on closing; the returned pointer is
    // valid only until then.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

} // namespace

LinkDialog* OpenLinkDialog(InsertionEditor& editor, const LinkDialogOpening& opening) {
    auto* dialog = new LinkDialog(&editor);
    dialog->Prepare(opening);
    ShowAsSheet(dialog);
    return dialog;
}

TableEditor* OpenTableEditor(InsertionEditor& editor,
                             const std::optional<TableEditorOpening>& table) {
    auto* sheet = new TableEditor(&editor);
    // Without a table the sheet stays as its constructor made it.
    if (table)
        sheet->Fill(*table);
    ShowAsSheet(sheet);
    return sheet;
}

} // namespace DialogOpeners
