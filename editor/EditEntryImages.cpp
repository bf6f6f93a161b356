// The image insertion sheet's view of the editor (ImageSheetEditor).
#include "app/App.h"
#include "editor/EditEntry.h"

#include <QJsonObject>
#include <QPlainTextEdit>

QPlainTextEdit* EditEntry::FocusedTextArea() {
    // Falls back to the body area while no area is recorded.
    return TextAreaInFocus ? TextAreaInFocus.data() : BodyArea();
}

int EditEntry::SheetBlogID() const {
    return BlogID;
}

QString EditEntry::EditorEndpoint() const {
    // Settings that are no object give an empty string here, not an error.
    return APISettings.toObject().value(QStringLiteral("Endpoint")).toString();
}

// A new image counts as an unsaved change both locally and online, so both flags are raised.
void EditEntry::SetOGImage(const QString& url, const QString& assetID) {
    OGImageURL = url;
    OGImageID = assetID;
    ++mChangeCount;
    SaveChanges = true;
    SaveChangesOnline = true;
    ShowModifiedMark();
    if (class App* app = App())
        app->IsActiveEditorSaveChanged = true;
}

void EditEntry::SetImageSheetDialog(QWidget* sheet) {
    ImageSheetDialog = sheet;
}
