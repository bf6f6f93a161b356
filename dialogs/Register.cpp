/*
 * Installs two callbacks on the application object that open the link dialog and the table editor.
 * Without an application object it does nothing, and a window that is not an InsertionEditor is
 * ignored.
 */
#include "dialogs/Register.h"

#include "app/App.h"
#include "dialogs/DialogOpeners.h"
#include "dialogs/InsertionEditor.h"

void RegisterDialogsLibrary() {
    class App* app = App();
    if (!app)
        return;
    app->EntryPoints.ShowLinkDialog = [](QWidget* window, const LinkDialogOpening& opening) {
        if (auto* editor = dynamic_cast<InsertionEditor*>(window))
            DialogOpeners::OpenLinkDialog(*editor, opening);
    };
    app->EntryPoints.ShowTableEditor = [](QWidget* window,
                                          const std::optional<TableEditorOpening>& table) {
        if (auto* editor = dynamic_cast<InsertionEditor*>(window))
            DialogOpeners::OpenTableEditor(*editor, table);
    };
}
