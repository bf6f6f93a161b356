/*
 * The lambdas stored here let other code drive the list window through App without including its
 * header. Opening a list goes through Instance(); showing, switching, refreshing and closing use
 * Existing() and do nothing when it returns null.
 */
#include "entrylist/Register.h"

#include "app/App.h"
#include "entrylist/EntryListWindow.h"

void RegisterEntryListWindow() {
    class App* app = App();
    if (!app)
        return;
    app->EntryPoints.ShowEntryList = [] {
        if (EntryListWindow* list = EntryListWindow::Existing()) {
            list->show();
            list->raise();
            list->activateWindow();
        }
    };
    app->EntryPoints.OpenEntryList = [](const EntryListRequest& request) {
        EntryListWindow* list = EntryListWindow::Instance();
        list->setWindowTitle(request.Title);
        // Compared before the new values are stored below, or the difference would be lost. Going
        // from blog 3 to blog 7, or to blog 3 at another endpoint, drops the categories; reopening
        // the same blog keeps them.
        if (list->BlogID != request.BlogID || list->EndPoint != request.EndPoint)
            list->Categories.reset();
        list->BlogID = request.BlogID;
        list->BlogName = request.BlogName;
        list->EndPoint = request.EndPoint;
        // Cleared before ListEntries, so an earlier search does not carry over into the opened
        // list.
        list->InSearchString.clear();
        return list->ListEntries(0, list->currentLimit, true, QString());
    };
    app->EntryPoints.ReloadEntryList = [](const SettingsStore::EntryListReload& reload) {
        if (EntryListWindow* list = EntryListWindow::Existing())
            list->SwitchBlog(reload.Title, reload.BlogID, reload.BlogName, reload.EndPoint);
    };
    // After a deploy the list shows what the server now has, with the search
    // and the filter in force, as after a status change.
    app->EntryPoints.RefreshEntryList = [](bool fromStart) {
        if (EntryListWindow* list = EntryListWindow::Existing())
            list->Reload(fromStart, true);
    };
    app->EntryPoints.OpenEntryReply = [](QWidget* parent, const QJsonObject& reply) {
        return EntryListWindow::OpenInEditor(parent, reply);
    };
    app->EntryPoints.CloseEntryList = [] {
        if (EntryListWindow* list = EntryListWindow::Existing())
            list->close();
    };
}
