#include "images/AssetManagerRegister.h"

#include "app/App.h"
#include "images/AssetManagerWindow.h"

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
    points.RefreshAssetManager = [] {
        class App* current = App();
        if (current && current->IsListImageWindow)
            if (DOZodozIdovedi* manager = DOZodozIdovedi::Existing())
                manager->RequestReload(false, false);
    };
}
