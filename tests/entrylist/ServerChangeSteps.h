#pragma once

// A change of server as the writer makes it in the settings window, and the
// entry list opened afterwards: the steps the stand-in suite and the
// real-server row share. Message boxes are answered by the test's seam.

#include "app/App.h"
#include "entrylist/EntryListWindow.h"
#include "preferences/Preferences.h"
#include "preferences/PreferencesPrompts.h"
#include "settings/SettingsStore.h"
#include "tests/entrylist/ListFixture.h"
#include "tests/support/AppTestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace ServerChange {

struct Connection {
    QString Endpoint;
    QString User;
    QString Password;
    QString Version;
    int BlogID = 0;
};

// A fresh settings folder and settings, then the settings window's General
// panel typed and saved, the blogs loaded and the Blogs panel saved: the
// server as a writer who has worked with it has it.
inline Preferences* SavedInSettingsWindow(const Connection& connection) {
    class App* app = App();
    PreferencesPrompts::SetBeeper([] {});
    QDir(SettingsStore::PreferencesFolder()).removeRecursively();
    static_cast<AppSettings&>(*app) = AppSettings();
    app->DataAPI.set(nullptr);
    app->APICache = std::make_shared<ResponseCache>();
    app->ListWindowRef = 0;
    app->ListImageWindowRef = 0;
    Preferences* window = Preferences::Instance();
    app->PanelVisible = true;
    window->EndpointField()->setText(connection.Endpoint);
    window->UserNameField()->setText(connection.User);
    window->PasswordField()->setText(connection.Password);
    window->APIVersionField()->setText(connection.Version);
    window->BlogIDField()->setText(QString::number(connection.BlogID));
    window->SaveButton(0)->click();
    window->ListBlogsButton()->click();
    AppTestSupport::WaitForReplies();
    window->SaveButton(1)->click();
    return window;
}

// The General panel saved with one field changed.
inline void SaveChanged(Preferences* window, QLineEdit* field, const QString& text) {
    field->setText(text);
    window->SaveButton(0)->click();
}

// Panels > List Entries, with its first page loaded.
inline EntryListWindow* OpenList() {
    App()->_PanelsListEntries_Action();
    EntryListWindow* list = EntryListWindow::Existing();
    EXPECT_NE(list, nullptr);
    if (list) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !list->InThread; }, 60000));
    }
    AppTestSupport::WaitForReplies();
    return list;
}

// The row of the entry of that title, -1 when the list has none.
inline int RowOf(const EntryListWindow* list, const QString& title) {
    for (int row = 0; row < list->ItemListbox()->topLevelItemCount(); ++row)
        if (list->ItemListbox()->topLevelItem(row)->text(1) == title)
            return row;
    return -1;
}

inline void SelectRow(EntryListWindow* list, int row) {
    list->ItemListbox()->clearSelection();
    list->ItemListbox()->topLevelItem(row)->setSelected(true);
}

// The editors, the entry list and the settings window, gone.
inline void CloseWindows() {
    class App* app = App();
    DropEditors();
    if (EntryListWindow* list = EntryListWindow::Existing()) {
        list->close();
        delete list;
    }
    if (Preferences* open = Preferences::Existing()) {
        app->Quitting = true; // no trace of the window in "panel.prefs"
        open->close();
        app->Quitting = false;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PreferencesPrompts::SetBeeper({});
}

} // namespace ServerChange
