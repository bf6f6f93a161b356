#pragma once

#include "settings/SettingsStore.h"

class QSize;

// The editor's side of "vorn.editor.preferences" (the format itself is the
// settings store's: SettingsStore::EncodeEditorDefaults).
namespace EditorSettingsFile {

// The layout of an editor as the file stores it.
SettingsStore::EditorDefaults FromEditor(int width, int height, double leftCol, double rightCol,
                                         double upperCol, bool toolBarVisible,
                                         bool htmlSourceShown);

// The application's own editor defaults, for a main screen of this size: 70 %
// of its width, 80 % of its height, even columns, the body alone, the toolbar
// row and the rendered preview.
void RestoreApplicationDefaults(AppSettings& settings, const QSize& screen);

} // namespace EditorSettingsFile
