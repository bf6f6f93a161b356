/*
 * Carries out on the running App what the settings store asks for while it reads or saves
 * settings. The store names windows, buttons and reloads in its own types; they are translated
 * here into App's windows and message boxes, and the answers are translated back. Work on windows
 * goes through App's entry points, and a request whose entry point is not filled does nothing or
 * gives null. The host keeps no state besides its reference to App, which must outlive it.
 */
#include "app/AppSettingsHost.h"

#include "app/App.h"
#include "app/MenuBar.h"

#include <QWidget>

QWidget* AppSettingsHost::ParentWindow(SettingsStore::MsgParent parent) const {
    switch (parent) {
    case SettingsStore::MsgParent::None:
        break;
    case SettingsStore::MsgParent::SettingsWindow:
        // Asks for the existing window only, so that a message does not create the settings window
        // just to have a parent.
        return mApp.EntryPoints.PreferencesExisting ? mApp.EntryPoints.PreferencesExisting()
                                                    : nullptr;
    case SettingsStore::MsgParent::EntryList:
        return mApp.WindowFromHandle(mApp.ListWindowRef);
    case SettingsStore::MsgParent::AssetManager:
        return mApp.WindowFromHandle(mApp.ListImageWindowRef);
    }
    return nullptr;
}

SettingsStore::MsgAnswer AppSettingsHost::MessageBox(const SettingsStore::MsgRequest& request) {
    switch (mApp.MessageBoxButton(
        ParentWindow(request.Parent), request.Message, request.ShowCancel, request.Explanation,
        request.ActionCaption, request.CancelCaption, request.AlternateCaption,
        request.Caution ? QStringLiteral("Caution") : QStringLiteral("Note"))) {
    case MsgBoxButton::Action:
        return SettingsStore::MsgAnswer::Action;
    case MsgBoxButton::Alternate:
        return SettingsStore::MsgAnswer::Alternate;
    case MsgBoxButton::Cancel:
    // The store has no answer for a box that yields no button, so it counts as a cancel and is
    // never taken for consent.
    case MsgBoxButton::None:
        break;
    }
    return SettingsStore::MsgAnswer::Cancel;
}

void AppSettingsHost::ShowPlainMessage(const QString& text, const QString& detail) {
    mApp.MessageBox(nullptr, text, false, detail, QStringLiteral("OK"), QString(), QString(),
                    QStringLiteral("Note"));
}

void AppSettingsHost::Beep() {
    QApplication::beep();
}

void AppSettingsHost::Quit() {
    // Goes through the application's own quit action, so a quit from the store takes the same path
    // as one from the menu.
    mApp._FileQuit_Action();
}

SettingsWindowControls* AppSettingsHost::ShowSettingsWindow() {
    // Unlike ParentWindow, this uses the entry point that creates the window when it is missing.
    QWidget* window =
        mApp.EntryPoints.PreferencesInstance ? mApp.EntryPoints.PreferencesInstance() : nullptr;
    if (!window)
        return nullptr;
    window->show();
    window->raise();
    // The controls are an interface beside QWidget, so they need a cross cast. The result is null
    // when the window does not implement them, although it is already showing by then.
    return dynamic_cast<SettingsWindowControls*>(window);
}

bool AppSettingsHost::IsEntryListOpen() const {
    // A handle of 0 stands for no open window.
    return mApp.ListWindowRef != 0;
}

void AppSettingsHost::CloseEntryList() {
    if (mApp.EntryPoints.CloseEntryList)
        mApp.EntryPoints.CloseEntryList();
}

bool AppSettingsHost::IsAssetManagerOpen() const {
    return mApp.ListImageWindowRef != 0;
}

void AppSettingsHost::CloseAssetManager() {
    if (mApp.EntryPoints.CloseAssetManager)
        mApp.EntryPoints.CloseAssetManager();
}

void AppSettingsHost::ApplyEditorFont(const SettingsStore::EditorFont& font) {
    if (!mApp.EntryPoints.ApplyEditorFont)
        return;
    // The font goes to every listed editor, one call each.
    for (QWidget* editor : mApp.ListedEditors())
        mApp.EntryPoints.ApplyEditorFont(editor, font);
}

void AppSettingsHost::ApplyOgImageField(const QString& blogID, const QString& basename) {
    if (!mApp.EntryPoints.ApplyOgImageField)
        return;
    // The blog id is only passed along, not compared here, so each listed editor gets the call
    // whatever its blog.
    for (QWidget* editor : mApp.ListedEditors())
        mApp.EntryPoints.ApplyOgImageField(editor, blogID, basename);
}

void AppSettingsHost::ReloadEntryList(const SettingsStore::EntryListReload& reload) {
    if (mApp.EntryPoints.ReloadEntryList)
        mApp.EntryPoints.ReloadEntryList(reload);
}

void AppSettingsHost::ServerSettingsChanged() {
    // Replaces the shared client and then the asset manager's, so later requests do not go out
    // with the former account.
    mApp.RenewAPI();
}
