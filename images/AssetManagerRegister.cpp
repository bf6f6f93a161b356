/*
 * Fills the App object's slots for the asset manager window and the watcher with small functions,
 * so that code holding only the App can reach both. Showing, creating the watcher and setting its
 * timer go through Instance(). Closing, quitting and refreshing ask Existing() and do nothing, or
 * return an empty list, when it gives null. Without an App nothing is filled in.
 */
#include "images/AssetManagerRegister.h"

#include "app/App.h"
#include "images/AssetManagerWindow.h"
#include "images/Watcher.h"

void RegisterAssetManagerWindow() {
    class App* app = App();
    if (!app)
        return;
    AppEntryPoints& points = app->EntryPoints;
    points.AssetManager = []() -> QWidget* {
        DOZodozIdovedi* manager = DOZodozIdovedi::Instance();
        manager->show();
        manager->raise();
        manager->activateWindow();
        return manager;
    };
    points.CloseAssetManager = [] {
        if (DOZodozIdovedi* manager = DOZodozIdovedi::Existing())
            manager->close();
    };
    points.CreateWatcher = [] { Watcher::Instance(); };
    // Menu enabling asks to stop the watcher when no property window is open:
    // it keeps running while files are watched.
    points.SetWatcherTimer = [](bool repeating) { Watcher::Instance()->SetTimer(repeating); };
    points.QuitWatcher = [] {
        Watcher* watcher = Watcher::Existing();
        return watcher ? watcher->AtQuit() : QStringList();
    };
    points.RefreshAssetManager = [] {
        class App* current = App();
        if (current && current->IsListImageWindow)
            if (DOZodozIdovedi* manager = DOZodozIdovedi::Existing())
                manager->RequestReload(false, false);
    };
}
