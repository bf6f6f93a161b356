#include "preferences/Register.h"

#include "app/App.h"
#include "preferences/Preferences.h"

#include <QProgressBar>

void RegisterPreferencesWindow() {
    class App* app = App();
    if (!app) {
        return;
    }
    app->EntryPoints.PreferencesInstance = [] { return Preferences::Instance(); };
    app->EntryPoints.PreferencesExisting = [] { return Preferences::Existing(); };
    app->EntryPoints.PreferencesResetProgress = [] {
        if (Preferences* window = Preferences::Existing()) {
            window->AuthProgressBar()->setVisible(false);
            window->BlogsProgressBar()->setVisible(false);
        }
    };
}
