#pragma once

#include "settings/SettingsInterfaces.h"

#include <QList>

class QWidget;

// The editors listed in the Window menu, in menu order.
QList<QWidget*> ListedEditors();

// The application as the settings store reaches it while the settings window
// saves: message boxes over the right window, the list windows a changed
// endpoint closes, and the open editors a save updates.
class PreferencesSettingsHost : public SettingsHost {
public:
    SettingsStore::MsgAnswer MessageBox(const SettingsStore::MsgRequest& request) override;
    void ShowPlainMessage(const QString& text) override;
    void Beep() override;
    void Quit() override;
    SettingsWindowControls* ShowSettingsWindow() override;
    bool IsEntryListOpen() const override;
    void CloseEntryList() override;
    bool IsAssetManagerOpen() const override;
    void CloseAssetManager() override;
    void ApplyEditorFont(const SettingsStore::EditorFont& font) override;
    void ApplyOgImageField(const QString& blogID, const QString& basename) override;
    void ReloadEntryList(const SettingsStore::EntryListReload& reload) override;
};
