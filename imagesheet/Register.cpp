/*
 * Connects the application's entry point to the image sheet; without an application object nothing
 * is set, and windows that aren't an ImageSheetEditor are ignored.
 */
#include "imagesheet/Register.h"

#include "app/App.h"
#include "imagesheet/ImageSheet.h"
#include "imagesheet/ImageSheetEditor.h"

void RegisterImageSheet() {
    class App* app = App();
    if (!app)
        return;
    app->EntryPoints.ShowImageSheet = [](QWidget* window, const QString& file, bool withOGImage) {
        if (auto* editor = dynamic_cast<ImageSheetEditor*>(window))
            ImageSheet::Open(editor, file, withOGImage);
    };
}
