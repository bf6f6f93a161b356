/*
 * Saves an open editor's layout as the default for new editors, or removes that saved file and
 * goes back to the built-in layout. The menu action chooses between the two by its item's title.
 * After a successful write or removal it rereads the preferences, so that the settings in memory
 * follow the file.
 */
#include "editor/EditorSettingsFile.h"

#include "app/App.h"
#include "app/MenuBar.h"
#include "editor/EditEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSize>

namespace EditorSettingsFile {

SettingsStore::EditorDefaults FromEditor(int width, int height, double leftCol, double rightCol,
                                         double upperCol, bool toolBarVisible,
                                         bool htmlSourceShown) {
    SettingsStore::EditorDefaults d;
    d.RightCol = rightCol;
    d.LeftCol = leftCol;
    d.ToolBarVisible = toolBarVisible;
    d.Width = width;
    d.Height = height;
    d.UpperCol = upperCol;
    d.ViewMode = htmlSourceShown ? QStringLiteral("HTML") : QStringLiteral("WebKit");
    return d;
}

// An invalid size, which the menu action passes when there is no primary screen, selects the fixed
// width and height of a fresh AppSettings. Fractions are cut off: a 1366 x 768 screen gives 956 x
// 614.
void RestoreApplicationDefaults(AppSettings& s, const QSize& screen) {
    const AppSettings defaults;
    s.EditorWidth =
        screen.isValid() ? static_cast<int>(screen.width() * 0.7) : defaults.EditorWidth;
    s.EditorHeight =
        screen.isValid() ? static_cast<int>(screen.height() * 0.8) : defaults.EditorHeight;
    s.EditorLeftCol = defaults.EditorLeftCol;
    s.EditorRightCol = defaults.EditorRightCol;
    s.EditorUpperCol = defaults.EditorUpperCol;
    s.EditorViewMode = defaults.EditorViewMode;
    s.EditorToolBarVisible = defaults.EditorToolBarVisible;
}

} // namespace EditorSettingsFile

bool EditEntry::_FileSaveEditorSetting_Action() {
    class App* app = App();
    if (!app)
        return true;
    const QString file = app->GetPreferencesFile(QString::fromLatin1(SettingsStore::kEditorFile));
    // The item's title says which form was chosen: the menu showed the reset
    // while Shift was held.
    if (FileSaveEditorSetting()->Text().compare(AppTexts::kResetEditorSetting(),
                                                Qt::CaseInsensitive) == 0) {
        // With no saved file there is nothing to reset, and the settings in memory are left alone.
        if (QFileInfo::exists(file)) {
            // A failed removal leaves by exception before any setting in memory has changed.
            if (!QFile::remove(file))
                throw SettingsStore::SettingsError(
                    QStringLiteral("%1 could not be removed.").arg(file));
            // The reread comes first, so that the defaults set after it have the last word.
            app->ReadPreferences();
            // Editors opened from now on get the application's own layout,
            // not the values of the file just removed.
            const QScreen* screen = QGuiApplication::primaryScreen();
            EditorSettingsFile::RestoreApplicationDefaults(*app, screen ? screen->geometry().size()
                                                                        : QSize());
        }
        return true;
    }
    // isHidden looks at the HTML area's own flag, so the answer does not depend on the window
    // being on screen.
    const SettingsStore::EditorDefaults d =
        EditorSettingsFile::FromEditor(ContentWidth(), ContentHeight(), LeftCol, RightCol,
                                       EditorUpperCol, ToolBarVisible, !HTMLArea()->isHidden());
    try {
        app->WriteToFile(file, SettingsStore::EncodeEditorDefaults(d));
    } catch (const SettingsStore::SettingsError& error) {
        // After a failed write the preferences are not reread, and the settings in memory stay as
        // they were.
        app->ReportWriteFailure(this, error, false);
        return true;
    }
    app->ReadPreferences();
    return true;
}
