#include "preferences/PreferencesSettingsHost.h"

#include "app/App.h"
#include "app/MenuBar.h"
#include "preferences/Preferences.h"
#include "preferences/PreferencesPrompts.h"

QList<QWidget*> ListedEditors() {
    QList<QWidget*> editors;
    if (MenuItem* menu = WIndowMenu()) {
        for (int i = 0; i < menu->Count(); ++i) {
            if (auto* item = qobject_cast<WindowMenuItem*>(menu->Item(i)); item && item->mWindow)
                editors.append(item->mWindow.data());
        }
    }
    return editors;
}

SettingsStore::MsgAnswer
PreferencesSettingsHost::MessageBox(const SettingsStore::MsgRequest& request) {
    class App* app = App();
    QWidget* parent = nullptr;
    switch (request.Parent) {
    case SettingsStore::MsgParent::None:
        break;
    case SettingsStore::MsgParent::SettingsWindow:
        parent = Preferences::Existing();
        break;
    case SettingsStore::MsgParent::EntryList:
        parent = app ? app->WindowFromHandle(app->ListWindowRef) : nullptr;
        break;
    case SettingsStore::MsgParent::AssetManager:
        parent = app ? app->WindowFromHandle(app->ListImageWindowRef) : nullptr;
        break;
    }
    PreferencesPrompts::Question question;
    question.Message = request.Message;
    question.Detail = request.Explanation;
    question.ActionCaption = request.ActionCaption;
    question.ShowCancel = request.ShowCancel;
    question.CancelCaption = request.CancelCaption;
    question.AlternateCaption = request.AlternateCaption;
    question.Icon = request.Caution ? QStringLiteral("Caution") : QStringLiteral("Note");
    const QString answer = PreferencesPrompts::Ask(parent, question);
    if (answer == request.ActionCaption)
        return SettingsStore::MsgAnswer::Action;
    if (!request.AlternateCaption.isEmpty() && answer == request.AlternateCaption)
        return SettingsStore::MsgAnswer::Alternate;
    return SettingsStore::MsgAnswer::Cancel;
}

void PreferencesSettingsHost::ShowPlainMessage(const QString& text) {
    PreferencesPrompts::Question question;
    question.Message = text;
    PreferencesPrompts::Ask(nullptr, question);
}

void PreferencesSettingsHost::Beep() {
    PreferencesPrompts::Beep();
}

void PreferencesSettingsHost::Quit() {
    if (class App* app = App())
        app->_FileQuit_Action();
}

SettingsWindowControls* PreferencesSettingsHost::ShowSettingsWindow() {
    Preferences* window = Preferences::Instance();
    window->show();
    window->raise();
    return window;
}

bool PreferencesSettingsHost::IsEntryListOpen() const {
    class App* app = App();
    return app && app->ListWindowRef != 0;
}

void PreferencesSettingsHost::CloseEntryList() {
    if (class App* app = App(); app && app->EntryPoints.CloseEntryList)
        app->EntryPoints.CloseEntryList();
}

bool PreferencesSettingsHost::IsAssetManagerOpen() const {
    class App* app = App();
    return app && app->ListImageWindowRef != 0;
}

void PreferencesSettingsHost::CloseAssetManager() {
    if (class App* app = App(); app && app->EntryPoints.CloseAssetManager)
        app->EntryPoints.CloseAssetManager();
}

void PreferencesSettingsHost::ApplyEditorFont(const SettingsStore::EditorFont& font) {
    class App* app = App();
    if (!app || !app->EntryPoints.ApplyEditorFont)
        return;
    for (QWidget* editor : ListedEditors())
        app->EntryPoints.ApplyEditorFont(editor, font);
}

void PreferencesSettingsHost::ApplyOgImageField(const QString& blogID, const QString& basename) {
    class App* app = App();
    if (!app || !app->EntryPoints.ApplyOgImageField)
        return;
    for (QWidget* editor : ListedEditors())
        app->EntryPoints.ApplyOgImageField(editor, blogID, basename);
}

void PreferencesSettingsHost::ReloadEntryList(const SettingsStore::EntryListReload& reload) {
    if (class App* app = App(); app && app->EntryPoints.ReloadEntryList)
        app->EntryPoints.ReloadEntryList(reload);
}
