/*
 * Points the application's two capture entry points at ScreenCapture, and does nothing when there
 * is no App object.
 */
#include "capture/Register.h"

#include "app/App.h"
#include "capture/ScreenCapture.h"

void RegisterCaptureLibrary() {
    class App* app = App();
    if (!app)
        return;
    app->EntryPoints.GetCaptureItem = [] { return ScreenCapture::GetCaptureItem(); };
    app->EntryPoints.GetCapture = [](QWidget* window, CaptureDone done) {
        ScreenCapture::GetCapture(window, std::move(done));
    };
}
