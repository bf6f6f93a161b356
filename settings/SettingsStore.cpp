#include "settings/SettingsStore.h"

namespace SettingsStore {
ReadResult ReadPreferences(AppSettings&, SettingsHost&) {
    return ReadResult::NoSettingsFile;
}
bool SavePreferences(AppSettings&, SettingsWindowControls&, SettingsHost&, bool) {
    return false;
}
void ReadPreferencesIntoWindow(const AppSettings&, SettingsWindowControls&) {}
bool CheckEndpointChange(const AppSettings&, const SettingsWindowControls&, SettingsHost&) {
    return true;
}
EditorFont EditorFontFor(const QString&, const QString&) {
    return {};
}
EntryListReload EntryListReloadFor(const AppSettings&) {
    return {};
}
QString GetOGImageBasename(const QString&, int) {
    return {};
}
QString OgImageBasenameFor(const QString&, const QString&) {
    return {};
}
void SplitEndpoint(const QString&, QString&, QString&) {}
double NumericValue(const QString&) {
    return 0;
}
} // namespace SettingsStore
