// The window-state files of the list windows ("listwindow.prefs",
// "listimagewindow.prefs") and the editors' layout ("vorn.editor.preferences"):
// whatever a file holds, its reading gives a state or none, and a state read
// is written and read back as the same state.
#include "fuzz/FuzzSupport.h"
#include "lists/ListRows.h"
#include "settings/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzSupport::Bytes(data, size);
    if (const std::optional<Lists::WindowState> state = Lists::DecodeWindowState(bytes)) {
        const std::optional<Lists::WindowState> again =
            Lists::DecodeWindowState(Lists::EncodeWindowState(*state));
        if (!again || again->Width != state->Width || again->Height != state->Height ||
            again->Top != state->Top || again->Left != state->Left ||
            again->ColumnWidths != state->ColumnWidths)
            FuzzSupport::Fail("a list window's state does not survive writing and reading");
    }
    const QString text = QString::fromUtf8(bytes);
    if (const std::optional<SettingsStore::EditorDefaults> defaults =
            SettingsStore::DecodeEditorDefaults(text)) {
        const std::optional<SettingsStore::EditorDefaults> again =
            SettingsStore::DecodeEditorDefaults(SettingsStore::EncodeEditorDefaults(*defaults));
        if (!again || again->Width != defaults->Width || again->Height != defaults->Height ||
            again->ToolBarVisible != defaults->ToolBarVisible ||
            again->ViewMode != defaults->ViewMode ||
            again->UpperCol.has_value() != defaults->UpperCol.has_value())
            FuzzSupport::Fail("the editors' layout does not survive writing and reading");
    }
    return 0;
}
