// The recent-documents folder as the next start finds it: the input's
// NUL-separated pieces become its entries (the first byte, modulo 5, picks a
// link to a document, a link to any path, a file, a folder or a link to a
// folder outside; the rest is the entry's name or the link's path), or a
// first piece that begins with "L" or "F" puts a link or a file in the
// folder's own place. The menu lists
// only live links to files, a document recorded is listed once among at most
// ten, and nothing outside the folder is ever removed: neither the documents
// nor what a link leads to.
#include "fuzz/FuzzSupport.h"
#include "settings/RecentItems.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

constexpr int kDocuments = 3;
QString gDocuments; // the documents the links lead to
QString gOutside;   // a folder with a file that links lead to

QString Document(int index) {
    return gDocuments + QStringLiteral("/entry %1.md").arg(index);
}

void Touch(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("# Entry\n");
}

// The entry's name: one file name, never empty.
QString NameOf(const QByteArray& bytes, int index) {
    QString name = QString::fromUtf8(bytes).remove(QLatin1Char('/')).remove(QChar(0)).left(200);
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        name = QStringLiteral("item %1").arg(index);
    return name;
}

void Place(const QString& folder, int index, const QByteArray& piece) {
    const char form = piece.isEmpty() ? 0 : piece.at(0);
    const QByteArray rest = piece.mid(1);
    const QString entry = folder + QLatin1Char('/') + NameOf(rest, index);
    switch (form % 5) {
    case 0:
        QFile::link(Document(index % kDocuments), entry);
        break;
    case 1: { // any path, relative to the folder or not: missing, a loop, the folder
        const QString target = QString::fromUtf8(rest).remove(QChar(0));
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(entry).constData());
        break;
    }
    case 2:
        Touch(entry);
        break;
    case 3:
        QDir().mkdir(entry);
        Touch(entry + QStringLiteral("/inside"));
        break;
    default:
        QFile::link(gOutside, entry);
        break;
    }
}

// The folder's own place taken by a link to the outside folder or by a file.
void TakeFolderPlace(char form) {
    const QString folder =
        SettingsStore::GetPreferencesFile(QString::fromLatin1(SettingsStore::kRecentItemsFolder));
    QDir(folder).removeRecursively();
    QFile::remove(folder);
    if (form == 'L')
        QFile::link(gOutside, folder);
    else
        Touch(folder);
}

void CheckOutsideKept() {
    for (int i = 0; i < kDocuments; ++i)
        if (!QFileInfo(Document(i)).isFile())
            FuzzSupport::Fail("a document was removed");
    if (!QFileInfo(gOutside + QStringLiteral("/kept")).isFile())
        FuzzSupport::Fail("a file outside the folder was removed");
}

// The menu's rows, each a live link of the folder to a file; how many of
// them lead to the document.
int CheckListed(const QString& folder, const QString& document, bool recorded) {
    const QString canonical = QFileInfo(document).canonicalFilePath();
    const QList<SettingsStore::RecentItem> items = SettingsStore::RecentItemEntries();
    if (recorded && items.size() > SettingsStore::kRecentItemsLimit)
        FuzzSupport::Fail("more than ten recent documents");
    int rows = 0;
    for (const SettingsStore::RecentItem& item : items) {
        if (QFileInfo(item.LinkPath).absolutePath() != folder)
            FuzzSupport::Fail("a menu row outside the folder");
        const QFileInfo target(item.TargetPath);
        if (!QFileInfo(item.LinkPath).isSymLink() || !target.isFile())
            FuzzSupport::Fail("a menu row that leads to no file");
        rows += target.canonicalFilePath() == canonical;
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    const QString root = FuzzSupport::PrivateFolder();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    gDocuments = root + QStringLiteral("/documents");
    gOutside = root + QStringLiteral("/outside");
    QDir().mkpath(gDocuments);
    QDir().mkpath(gOutside);
    for (int i = 0; i < kDocuments; ++i)
        Touch(Document(i));
    Touch(gOutside + QStringLiteral("/kept"));
    QDir().mkpath(QFileInfo(SettingsStore::GetPreferencesFile(QStringLiteral("x"))).absolutePath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 16);
    const char first = pieces.first().isEmpty() ? 0 : pieces.first().at(0);
    if (first == 'L' || first == 'F') {
        TakeFolderPlace(first);
    } else {
        SettingsStore::ClearRecentItems();
        const QString folder = SettingsStore::RecentItemsFolder();
        for (int i = 0; i < pieces.size(); ++i)
            Place(folder, i, pieces[i]);
    }
    CheckOutsideKept();

    const QString folder = SettingsStore::RecentItemsFolder();
    if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
        FuzzSupport::Fail("the recent-items folder is no folder of its own");
    const QString document = Document(int(size % kDocuments));
    // Only the recording keeps the folder to ten: the links placed may be more.
    const int before = CheckListed(folder, document, false);
    SettingsStore::SetRecentItem(document);
    const int after = CheckListed(folder, document, true);
    if (after < 1 || (before == 0 && after != 1) || (before > 0 && after > before))
        FuzzSupport::Fail("a recorded document is not listed, or listed again");
    CheckOutsideKept();
    return 0;
}
