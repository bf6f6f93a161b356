#include "preferences/Register.h"

#include "app/App.h"
#include "preferences/Preferences.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>

void RegisterPreferencesWindow() {
    class App* app = App();
    if (!app) {
        return;
    }
    app->EntryPoints.PreferencesInstance = [] { return Preferences::Instance(); };
    app->EntryPoints.PreferencesExisting = [] { return Preferences::Existing(); };
    app->EntryPoints.QueueUpload = [](const QString& path, bool createEntry) {
        Preferences* window = Preferences::Instance();
        if (!window)
            return;
        window->DroppedItems.append(QFileInfo(path));
        window->UploadDroppedItems()->start();
        if (createEntry)
            window->CreateEntry = true;
    };
    app->EntryPoints.PreferencesResetProgress = [] {
        if (Preferences* window = Preferences::Existing()) {
            window->AuthProgressBar()->setVisible(false);
            window->BlogsProgressBar()->setVisible(false);
        }
    };
}
