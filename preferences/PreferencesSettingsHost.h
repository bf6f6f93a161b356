#pragma once

#include "app/AppSettingsHost.h"

// The application as the settings store reaches it while the settings window
// saves. It is the application's own host, but its prompts go through the
// settings window's prompt seam and the settings window it shows is this one.
class PreferencesSettingsHost : public AppSettingsHost {
public:
    PreferencesSettingsHost();

    SettingsStore::MsgAnswer MessageBox(const SettingsStore::MsgRequest& request) override;
    void ShowPlainMessage(const QString& text) override;
    void Beep() override;
    SettingsWindowControls* ShowSettingsWindow() override;
};
