#pragma once

#include <QList>
#include <QString>

// Recent documents: at most ten symbolic links in the folder "vorn.recentitems"
// of the preferences folder, one per entry document opened or saved last. The
// link's own modification time is the time the document was last recorded.
// The folder is the only record; the Open Recent menu is built from it by app/.
namespace SettingsStore {

inline constexpr int kRecentItemsLimit = 10;

// One live entry of the folder: a link that leads to an existing file.
struct RecentItem {
    QString Caption;    // the target's file name without its last extension
    QString LinkPath;   // the link in the folder (what a menu row keeps)
    QString TargetPath; // the document it leads to
};

// The recent-items folder (created when missing).
QString RecentItemsFolder();

// App::SetRecentItem: records a document. A document already listed (its path
// compared ignoring case) gets no second link, only a fresh date; a new one
// gets a link. Entries that are not live links are deleted, and beyond ten the
// entries with the oldest dates are deleted. The caller rebuilds the menu
// afterwards (RecentItemEntries()).
void SetRecentItem(const QString& documentPath);

// What App::SetRecentItemMenu shows: the live entries in the folder's order (by
// link name). Entries that are not live links are deleted on the way. An empty
// list means: hide Open Recent. Otherwise the menu holds one row per entry
// (its Caption), a separator and "Clear Menu".
QList<RecentItem> RecentItemEntries();

// The Clear Menu row: empties the folder (removes and recreates it).
void ClearRecentItems();

// Everything before the last "." of a file name; a name without "." is returned whole.
QString RecentCaptionFor(const QString& fileName);

} // namespace SettingsStore
