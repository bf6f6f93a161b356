#include "settings/RecentItems.h"

namespace SettingsStore {
QString RecentItemsFolder() {
    return {};
}
void SetRecentItem(const QString&) {}
QList<RecentItem> RecentItemEntries() {
    return {};
}
void ClearRecentItems() {}
QString RecentCaptionFor(const QString& fileName) {
    return fileName;
}
} // namespace SettingsStore
