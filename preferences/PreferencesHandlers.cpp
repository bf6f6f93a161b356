// What the settings window does when its controls, timers, menu items and
// window events fire. Each handler is bound when its control is created.

#include "preferences/Preferences.h"

#include "app/App.h"

#include <QProgressBar>

void Preferences::AppPreferencesToolbar_Action(QAction*) {}
void Preferences::PreferencesPanel_Change() {}
void Preferences::EndpointField_TextChange() {}
void Preferences::UserNameField_TextChange() {}
void Preferences::PasswordField_TextChange() {}
void Preferences::APIVersionField_TextChange() {}
void Preferences::AdminCGIField_TextChange() {}
void Preferences::AuthenticationButton_Action() {}
void Preferences::DropBoxRectangle_Open() {}
void Preferences::DropBoxRectangle_DropObject(const QMimeData*, int) {}
bool Preferences::DropBoxRectangle_DragEnter(const QMimeData*, int) {
    return true;
}
void Preferences::DropBoxRectangle_DragExit(const QMimeData*, int) {}
void Preferences::DropBoxRectangle_MouseExit() {}
void Preferences::BlogIDField_TextChange() {}
void Preferences::BlogNameMenu_Change() {}
void Preferences::ListBlogsButton_Action() {}
void Preferences::OgImageCFField_TextChange() {}
void Preferences::Pathsbox_DoubleClick() {}
bool Preferences::Pathsbox_CellClick(int, int, int, int) {
    return false;
}
void Preferences::SaveButton_Action(int) {}
void Preferences::autoRenameIfExistsCB_Action() {}
void Preferences::normalizeOrientationCB_Action() {}
void Preferences::EditButton_Action() {}
void Preferences::AddButton_Action() {}
void Preferences::DeleteButton_Action() {}
void Preferences::FormatMenu_Change() {}
void Preferences::CaptureModeRB_Action(int) {}
void Preferences::CaptureBasenameField_TextChange() {}
void Preferences::CaptureAddTSCB_Action() {}
void Preferences::CaptureButton_Action() {}
void Preferences::CaptureHideMeCB_Action() {}
void Preferences::CaptureResizeCB_Action() {}
void Preferences::CaptureWithDontShadowCB_Action() {}
void Preferences::ExtensionsField_TextChange() {}
void Preferences::ConvertFromField_TextChange() {}
void Preferences::ReductionCB_Action() {}
void Preferences::ThumbnailCB_Action() {}
void Preferences::ReductionSizeField_TextChange() {}
void Preferences::ThumbnailSizeField_TextChange() {}
void Preferences::ThumbnailRB_Action(int) {}
void Preferences::ConvertToMenu_Change() {}
void Preferences::ReductionRB_Action(int) {}
void Preferences::ThumbnailSquareCB_Action() {}
void Preferences::PDFThumbnailCB_Action() {}
void Preferences::PDFThumbnailSizeField_TextChange() {}
void Preferences::PDFThumbnailRB_Action(int) {}
void Preferences::PDFConvertToMenu_Change() {}
void Preferences::PDFThumbnailSquareCB_Action() {}
void Preferences::UploadWithEntryCB_Action() {}
void Preferences::EntryButton_Action() {}
void Preferences::DeployTextFormatRB_Action(int) {}
void Preferences::DefaultStatusMenu_Change() {}
void Preferences::SaveFileExtensionMenu_Change() {}
void Preferences::FontMenu_Open() {}
void Preferences::FontMenu_Change() {}
void Preferences::FontBox_Change() {}
void Preferences::NewEntryCB_Action() {}
void Preferences::TextFormatMenu_Change() {}
void Preferences::EmptyElementSuffixMenu_Change() {}
void Preferences::ShowMetadataCB_Action() {}
void Preferences::MetaDataTabMenu_Change() {}
void Preferences::HTMLToMarkdownCB_Action() {}
void Preferences::TemplateArea_TextChange() {}
void Preferences::ViewButton_Action(int) {}

void Preferences::SelCheck_Action() {}
void Preferences::SaveWindowSettings_Action() {}
void Preferences::UploadDroppedItems_Action() {}
void Preferences::AppResetIcon_Action() {}

void Preferences::AddMenuHandlers() {}
void Preferences::Event_Open() {}
bool Preferences::Event_CancelClose(bool) {
    return false;
}
void Preferences::Event_Close() {}
void Preferences::Event_Minimize() {}
void Preferences::Event_Activate() {}
void Preferences::Event_EnableMenuItems() {}

bool Preferences::_FileClose_Action() {
    return false;
}
bool Preferences::_PanelsHide_Action() {
    return false;
}
bool Preferences::_PanelsShow_Action() {
    return false;
}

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
