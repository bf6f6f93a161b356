#include "settings/FileHelpers.h"

namespace SettingsStore {
SettingsError::SettingsError(const QString& what) : std::runtime_error(what.toStdString()) {}
QString AppIdentifier() {
    return QStringLiteral("VORN");
}
QString PreferencesFolder() {
    return {};
}
QString GetPreferencesFile(const QString&) {
    return {};
}
QString ReadFromFile(const QString&) {
    return {};
}
void WriteToFile(const QString&, const QString&, bool) {}
void WriteToFile(const QString&, const QByteArray&) {}
void DeleteTmp(const QString&) {}
QString GetWorkingDir() {
    return {};
}
QString GetTemporaryItem(bool, const QString&) {
    return {};
}
bool IsInsideOwnFolders(const QString&) {
    return false;
}
} // namespace SettingsStore
