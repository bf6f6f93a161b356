// Server addresses turned into local files: an asset opened for editing is
// downloaded into the edited-assets folder under a name made of its address.
// The input's NUL-separated pieces are the asset's address, its id, the
// site's and the blog's addresses and the bytes the download brings. The
// local file always lies in its address's own folder inside the root, with a
// name that is one plain file name, and the download is handed to other
// programs only as a picture whose name says what it is.
#include "assets/AssetEditing.h"
#include "assets/AssetManagerModel.h"
#include "fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

QString gRoot;

// Writes the download where it goes and asks whether it may be handed on.
void CheckDownload(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return; // a name too long for the file system: no download either
        out.write(bytes);
    }
    if (AssetEditing::IsPictureFile(file)) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchContent);
        if (!type.name().startsWith(QStringLiteral("image/")) ||
            type.name() == QStringLiteral("image/svg+xml"))
            FuzzSupport::Fail("a file that is no raster picture handed on");
    }
    QFile::remove(file);
    QDir().rmdir(QFileInfo(file).absolutePath());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    gRoot = FuzzSupport::PrivateFolder() + QStringLiteral("/Edited Assets");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 5);
    const QString address = QString::fromUtf8(pieces.value(0));
    const QString id = QString::fromUtf8(pieces.value(1));
    const QString file = AssetEditing::LocalFileFor(gRoot, address, id);

    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Md5).toHex());
    const QString name = QFileInfo(file).fileName();
    if (QFileInfo(file).absolutePath() != gRoot + QLatin1Char('/') + digest ||
        QDir::cleanPath(file) != file)
        FuzzSupport::Fail("an asset's file outside its own folder");
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") ||
        name.contains(QChar(0)))
        FuzzSupport::Fail("an asset's file without a plain name");

    AssetEditing::UploadFolder(address, QString::fromUtf8(pieces.value(2)),
                               QString::fromUtf8(pieces.value(3)));
    AssetManager::GetExtension(address);
    CheckDownload(file, pieces.value(4));
    return 0;
}
