/*
 * Supports editing an asset locally: it chooses where the copy lies, downloads it, and describes
 * the file's state and upload target. LocalFileFor gives each address its own place under a root
 * such as EditedFolder, and Download fills a target path. StateOf reads a file's time and size,
 * which MakeRecord stores and RecordState reads back, so that a stored state can be set against a
 * fresh one.
 */
#include "assets/AssetEditing.h"

#include "assets/AssetManagerModel.h"
#include "dataapi/HttpExchange.h"
#include "lists/ListRows.h"
#include "platform/PrivateFiles.h"
#include "texts/AppTexts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace AssetEditing {

QString EditedFolder() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty())
        cache = QDir::home().filePath(QStringLiteral(".cache"));
    const QString folder = QDir(cache).filePath(QStringLiteral("VORN/Edited Assets"));
    PrivateFiles::MakeFolder(folder);
    return folder;
}

QString LocalFileFor(const QString& root, const QString& address, const QString& assetID) {
    // The digest of the whole address names the subfolder, so a/photo.png and b/photo.png keep
    // their file name without overwriting each other.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Md5).toHex());
    QString name = address.section(QLatin1Char('/'), -1);
    // Null characters go before the test, since removing them can leave an empty name or one of
    // the dot names, which would mean a folder and not a file.
    name.remove(QChar(0));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        QString digits = assetID;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
        const QString extension = AssetManager::GetExtension(address);
        // An address that ends in a slash, with the asset id 12, gives asset-12; an id without
        // letters or digits gives asset-0.
        name = QStringLiteral("asset-") + (digits.isEmpty() ? QStringLiteral("0") : digits);
        static const QRegularExpression plain(QStringLiteral("^[0-9a-z]{1,10}$"));
        if (plain.match(extension).hasMatch())
            name += QLatin1Char('.') + extension;
    }
    // Joined as text: QDir::filePath takes a name that begins with ":" for a
    // resource path of its own and would return it alone.
    return QDir(root).filePath(digest) + QLatin1Char('/') + name;
}

bool IsPictureFile(const QString& file) {
    // The raster formats VORN reads itself. Other "image/" types are not
    // pictures here: SVG carries scripts, EPS is PostScript that its viewers
    // run, and DjVu and the like are documents of their own.
    static const QStringList pictures = {
        QStringLiteral("image/png"),
        QStringLiteral("image/jpeg"),
        QStringLiteral("image/gif"),
        QStringLiteral("image/bmp"),
        QStringLiteral("image/tiff"),
        QStringLiteral("image/webp"),
        QStringLiteral("image/vnd.adobe.photoshop"),
    };
    // The type comes from the content alone, and the suffix must then belong to that type: a PNG
    // named a.txt is refused, and so is a text file named a.png.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchContent);
    if (!pictures.contains(type.name()))
        return false;
    return type.suffixes().contains(QFileInfo(file).suffix(), Qt::CaseInsensitive);
}

QString UploadFolder(const QString& address, const QString& siteURL, const QString& blogURL) {
    if (blogURL.isEmpty())
        return QString();
    QString rest = address;
    if (!siteURL.isEmpty()) {
        const qsizetype at = rest.indexOf(siteURL);
        if (at >= 0)
            rest.remove(at, siteURL.size());
    }
    // With the site address removed, images/2024/a.png becomes images/2024, and a bare a.png
    // becomes an empty folder. Splitting always yields at least one field, so removeLast has
    // something to take.
    QStringList fields = rest.split(QLatin1Char('/'));
    fields.removeLast();
    return fields.join(QLatin1Char('/'));
}

// A missing file, a folder or a failed query all give a default FileState. The error_code
// overloads report failure without throwing.
FileState StateOf(const QString& path) {
    std::error_code error;
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    const auto status = std::filesystem::status(file, error);
    if (error || !std::filesystem::is_regular_file(status))
        return {};
    const auto size = std::filesystem::file_size(file, error);
    if (error)
        return {};
    const auto written = std::filesystem::last_write_time(file, error);
    if (error)
        return {};
    // The file clock's epoch is left to the implementation, so the time is converted to the system
    // clock before it is stored as nanoseconds.
    const auto since = std::chrono::file_clock::to_sys(written).time_since_epoch();
    return {qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()),
            qint64(size)};
}

QVariantMap MakeRecord(const QString& file, const FileState& state, const QString& assetID,
                       const QString& uploadFolder, const QString& endpoint, const QString& user,
                       int blogID) {
    return QVariantMap{
        {QStringLiteral("FolderItem"), file},   {QStringLiteral("DateModified"), state.Modified},
        {QStringLiteral("Size"), state.Size},   {QStringLiteral("AssetID"), assetID},
        {QStringLiteral("Path"), uploadFolder}, {QStringLiteral("Endpoint"), endpoint},
        {QStringLiteral("User"), user},         {QStringLiteral("BlogID"), blogID}};
}

// Reads the same two keys that MakeRecord writes, so they must change together; a missing key
// reads as 0.
FileState RecordState(const QVariantMap& record) {
    return {record.value(QStringLiteral("DateModified")).toLongLong(),
            record.value(QStringLiteral("Size")).toLongLong()};
}

// Returns an empty string on success and otherwise the text of the failure. Nothing is written to
// disk until the reply has arrived with status 200.
QString Download(const QString& address, const QString& target, int timeoutSeconds) {
    if (!Lists::IsWebAddress(address))
        return AppTexts::kNetworkNotWebAddress();
    HttpExchangeRequest request;
    request.Url = QUrl(address);
    request.TimeoutSeconds = timeoutSeconds;
    request.DeadlineMs = HttpLimits::kFileDeadlineMs;
    request.MaxBody = HttpLimits::kAssetFile;
    const HttpExchangeResult reply = HttpExchange(std::move(request));
    if (!reply.NetworkFailure.isEmpty())
        return Texts::NetworkFailureText(reply.NetworkFailure);
    if (reply.Status != 200)
        return QString(AppTexts::kErrorHttpStatus())
            .replace(QLatin1String("[_1]"), QString::number(reply.Status));
    PrivateFiles::MakeFolder(QFileInfo(target).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure in
    // the chain below leaves an earlier copy as it was. Restrict runs before the write, so it has
    // taken effect before the first byte is stored.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !PrivateFiles::Restrict(file) ||
        file.write(reply.Body) != reply.Body.size() || !file.commit())
        return file.errorString();
    return QString();
}

} // namespace AssetEditing
