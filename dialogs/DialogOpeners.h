#pragma once

#include "app/EntryPoints.h"

#include <optional>

class LinkDialog;
class InsertionEditor;
class TableEditor;

// How an entry editor's commands open the insertion dialogs: each makes a new
// dialog, prepares it and shows it as a window-modal sheet of the editor, and
// returns at once (the dialog does the insertion, and is released when it
// closes). The dialog is returned for tests.
namespace DialogOpeners {

LinkDialog* OpenLinkDialog(InsertionEditor& editor, const LinkDialogOpening& opening);
// An empty 2 x 2 table, or the pasted table.
TableEditor* OpenTableEditor(InsertionEditor& editor,
                             const std::optional<TableEditorOpening>& table);

} // namespace DialogOpeners
