#include "app/AppMain.h"
#include "assets/Register.h"
#include "capture/Register.h"
#include "dialogs/Register.h"
#include "editor/Register.h"
#include "entrylist/Register.h"
#include "imagesheet/Register.h"
#include "preferences/Register.h"
#include "uploads/Register.h"

// Each window library fills the application's entry points here, once, before
// the event loop runs. A library that is not part of the program yet leaves
// its commands doing nothing.
static void RegisterWindowLibraries() {
    RegisterPreferencesWindow();
    RegisterEditorWindow();
    RegisterUploadPipeline();
    RegisterImageSheet();
    RegisterCaptureLibrary();
    RegisterEntryListWindow();
    RegisterAssetManagerWindow();
    RegisterDialogsLibrary();
}

int main(int argc, char** argv) {
    return AppMain(argc, argv, RegisterWindowLibraries);
}
