#include "settings/RecentItems.h"

#include "platform/FileAlias.h"
#include "settings/FileHelpers.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

namespace SettingsStore {

namespace {

struct Entry {
    QString Link;
    QString Target; // empty when the entry is not live
};

// Every entry of the folder, taken without following links, in name order.
QList<Entry> ListEntries(const QString& folder) {
    QList<Entry> entries;
    const QFileInfoList infos = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : infos) {
        Entry entry;
        entry.Link = info.absoluteFilePath();
        if (info.isSymLink()) {
            // canonicalFilePath() is empty when the target is gone.
            const QString resolved = info.canonicalFilePath();
            const QString target = info.symLinkTarget();
            if (!resolved.isEmpty() && QFileInfo(resolved).isFile() && resolved != entry.Link)
                entry.Target = target;
        }
        entries.append(entry);
    }
    return entries;
}

void RemoveEntry(const QString& link) {
    DeleteTmp(link);
}

timespec Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// The link's own modification time (the link, not its target).
void SetLinkTime(const QString& link, const timespec& when) {
    const timespec times[2] = {when, when};
    utimensat(AT_FDCWD, QFile::encodeName(link).constData(), times, AT_SYMLINK_NOFOLLOW);
}

timespec LinkTime(const QString& link) {
    struct stat st {};
    if (lstat(QFile::encodeName(link).constData(), &st) != 0)
        return timespec{};
    return st.st_mtim;
}

bool Earlier(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

} // namespace

QString RecentCaptionFor(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

QString RecentItemsFolder() {
    const QString folder = GetPreferencesFile(QString::fromLatin1(kRecentItemsFolder));
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink()) {
        if (info.exists() || info.isSymLink())
            DeleteTmp(folder);
        QDir().mkdir(folder,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

void SetRecentItem(const QString& documentPath) {
    const QString folder = RecentItemsFolder();
    const QString document = QFileInfo(documentPath).absoluteFilePath();
    const QString canonical = QFileInfo(document).canonicalFilePath();
    const timespec now = Now();

    bool listed = false;
    for (const Entry& entry : ListEntries(folder)) {
        if (entry.Target.isEmpty()) {
            RemoveEntry(entry.Link);
            continue;
        }
        // Names that differ only in letter case are two files.
        if (entry.Target == document || (!canonical.isEmpty() && entry.Target == canonical)) {
            SetLinkTime(entry.Link, now);
            listed = true;
        }
    }
    // Only live links are left in the folder, so a new link is named after the
    // document, numbered past other documents' links of the same name.
    if (!listed)
        MakeAlias(document, folder);

    QList<Entry> entries = ListEntries(folder);
    // A new link takes the file system's time, which may lag behind `now`
    // and tie with the links beside it: it is dated like a relisted one, so
    // the folder's trim to the limit never takes the document just recorded.
    if (!listed)
        for (const Entry& entry : entries)
            if (entry.Target == document || (!canonical.isEmpty() && entry.Target == canonical))
                SetLinkTime(entry.Link, now);
    if (entries.size() > kRecentItemsLimit) {
        QList<std::pair<timespec, QString>> dated;
        for (const Entry& entry : entries)
            dated.append({LinkTime(entry.Link), entry.Link});
        std::stable_sort(dated.begin(), dated.end(),
                         [](const auto& a, const auto& b) { return Earlier(a.first, b.first); });
        for (qsizetype i = 0; i < dated.size() - kRecentItemsLimit; ++i)
            RemoveEntry(dated[i].second);
    }
}

QList<RecentItem> RecentItemEntries() {
    QList<RecentItem> items;
    for (const Entry& entry : ListEntries(RecentItemsFolder())) {
        if (entry.Target.isEmpty()) {
            RemoveEntry(entry.Link);
            continue;
        }
        items.append(
            {RecentCaptionFor(QFileInfo(entry.Target).fileName()), entry.Link, entry.Target});
    }
    return items;
}

void ClearRecentItems() {
    DeleteTmp(GetPreferencesFile(QString::fromLatin1(kRecentItemsFolder)));
    RecentItemsFolder();
}

} // namespace SettingsStore
