#pragma once

#include "settings/SettingsInterfaces.h"

#include <QList>

class App;
class QWidget;

// The application's side of the settings store's seam: message boxes over the
// window the store names, the settings window, quitting, the list windows an
// endpoint change closes and the open editors a save updates.
class AppSettingsHost : public SettingsHost {
public:
    explicit AppSettingsHost(class App& app) : mApp(app) {}

    SettingsStore::MsgAnswer MessageBox(const SettingsStore::MsgRequest& request) override;
    void ShowPlainMessage(const QString& text, const QString& detail) override;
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
    void ServerSettingsChanged() override;

private:
    // The window of a message's parent as the store names it.
    QWidget* ParentWindow(SettingsStore::MsgParent parent) const;

    class App& mApp;
};
