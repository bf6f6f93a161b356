#include "assets/Register.h"

#include "app/App.h"
#include "assets/AssetManagerWindow.h"
#include "assets/Watcher.h"
#include "texts/AppTexts.h"

void RegisterAssetManagerWindow() {
    class App* app = App();
    if (!app)
        return;
    AppEntryPoints& points = app->EntryPoints;
    points.AssetManager = []() -> QWidget* {
        AssetManagerWindow* manager = AssetManagerWindow::Instance();
        // Named after the blog it reads, which it keeps from its opening.
        manager->setWindowTitle(Texts::WithBlogName(AppTexts::kImagesList(), manager->MTBlogName));
        manager->show();
        manager->raise();
        manager->activateWindow();
        return manager;
    };
    points.CloseAssetManager = [] {
        if (AssetManagerWindow* manager = AssetManagerWindow::Existing())
            manager->close();
    };
    points.RenewAssetManagerClient = [] {
        if (AssetManagerWindow* manager = AssetManagerWindow::Existing())
            manager->TakeServerSettings();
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
            if (AssetManagerWindow* manager = AssetManagerWindow::Existing())
                manager->RequestReload(false, false);
    };
}
