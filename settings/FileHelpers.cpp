#include "settings/FileHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace SettingsStore {

namespace {

// How often a failing write is tried in all.
constexpr int kWriteAttempts = 3;

QString BaseFolder(QStandardPaths::StandardLocation location) {
    const QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty())
        throw SettingsError(QStringLiteral("No user folder for VORN's files."));
    return QDir::cleanPath(base);
}

// Read, write and enter for the owner alone.
constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// Read and write for the owner alone (0600).
constexpr mode_t kPrivateFileMode = S_IRUSR | S_IWUSR;

// FailWritesForTest's folder and error.
QString gFailingFolder;
int gFailingError = 0;

bool IsWithin(const QString& path, const QString& root);

// Makes `path` a folder for its owner alone (0700), with its missing
// parents (which are not made private); throws when it cannot, naming the
// folder and the system's reason. A folder of ours that exists with a wider
// mode (made before VORN kept its folders private) is tightened; one of
// another owner is left as it is.
void EnsurePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        if (info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            ::chmod(native.constData(), S_IRWXU);
        return;
    }
    if (!gFailingFolder.isEmpty() && IsWithin(QDir::cleanPath(path), gFailingFolder))
        throw SettingsError::FolderNotMade(path, gFailingError,
                                           QString::fromLocal8Bit(std::strerror(gFailingError)));
    // The parents one by one, so the error is the system's for the level
    // that failed (a read-only disk, a file where a folder belongs).
    const QStringList levels = QDir::cleanPath(path).split(u'/');
    QString level;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        level += (i == 0 ? QString() : QStringLiteral("/")) + levels.at(i);
        if (level.isEmpty() || QFileInfo(level).isDir())
            continue;
        const mode_t mode = i + 1 == levels.size() ? S_IRWXU : (S_IRWXU | S_IRWXG | S_IRWXO);
        errno = 0;
        if (::mkdir(QFile::encodeName(level).constData(), mode) != 0 && errno != EEXIST) {
            const int error = errno;
            throw SettingsError::FolderNotMade(path, error,
                                               QString::fromLocal8Bit(std::strerror(error)));
        }
    }
    if (!QFileInfo(path).isDir())
        throw SettingsError::FolderNotMade(path, ENOTDIR,
                                           QString::fromLocal8Bit(std::strerror(ENOTDIR)));
}

// Our own top folders: $XDG_CONFIG_HOME/VORN and $XDG_CACHE_HOME/VORN.
QString ConfigRoot() {
    return BaseFolder(QStandardPaths::GenericConfigLocation) + u'/' + AppIdentifier();
}
QString CacheRoot() {
    return BaseFolder(QStandardPaths::GenericCacheLocation) + u'/' + AppIdentifier();
}

// The path with its existing parent folder resolved (symbolic links in the
// parents followed, the last element kept as it is).
QString ResolvedPath(const QString& path) {
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return info.absoluteFilePath();
    return QDir::cleanPath(parent + u'/' + info.fileName());
}

bool IsWithin(const QString& path, const QString& root) {
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString r = canonicalRoot.isEmpty() ? QDir::cleanPath(root) : canonicalRoot;
    return path == r || path.startsWith(r + u'/');
}

void RemoveTree(const QString& path) {
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(path.toStdString()), error);
}

// Why a write failed: the system's error number of the failing step and its
// words.
struct WriteFailure {
    int Error = 0;
    QString Reason;
};

WriteFailure FailureNow(const QString& fallback) {
    const int error = errno;
    return {error, error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : fallback};
}

std::optional<WriteFailure> WriteOnce(const QString& path, const QByteArray& bytes) {
    if (!gFailingFolder.isEmpty() && IsWithin(ResolvedPath(path), gFailingFolder)) {
        errno = gFailingError;
        return FailureNow(QString());
    }
    const QFileInfo info(path);
    const QString parent = info.absolutePath();
    // The settings hold a password, the working files drafts and downloads:
    // what lives in our own folders is for its owner alone, and a file
    // written there again is tightened.
    const bool isPrivate = IsInsideOwnFolders(path);
    errno = 0;
    if (!QFileInfo(parent).isDir() &&
        !(isPrivate ? QDir().mkdir(parent, kPrivateFolder) : QDir().mkdir(parent)))
        return FailureNow(QStringLiteral("The folder cannot be made."));
    QSaveFile file(path);
    // Unbuffered, so a short write shows in the count written and is never
    // committed as the whole file.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return FailureNow(file.errorString());
    // The new content is private before its first byte is written.
    errno = 0;
    if (isPrivate && ::fchmod(file.handle(), kPrivateFileMode) != 0) {
        const WriteFailure failure = FailureNow(file.errorString());
        file.cancelWriting();
        return failure;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        // A short write without an error of its own is a full disk.
        WriteFailure failure = FailureNow(file.errorString());
        if (failure.Error == 0)
            failure = {ENOSPC, QString::fromLocal8Bit(std::strerror(ENOSPC))};
        file.cancelWriting();
        return failure;
    }
    errno = 0;
    if (!file.commit())
        return FailureNow(file.errorString());
    return std::nullopt;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty())
        throw SettingsError(QStringLiteral("No file to write."));
    WriteFailure last;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        const std::optional<WriteFailure> failure = WriteOnce(path, bytes);
        if (!failure)
            return;
        last = *failure;
        // A folder (or a dangling entry) standing where the file belongs is
        // removed before the next try; an existing file is never removed, so
        // a failed write leaves it whole.
        const QFileInfo target(path);
        if ((target.isDir() || (target.isSymLink() && !target.exists())) &&
            IsInsideOwnFolders(path))
            RemoveTree(path);
    }
    throw SettingsError(path, last.Error, last.Reason);
}

} // namespace

SettingsError::SettingsError(const QString& what) : std::runtime_error(what.toStdString()) {}

SettingsError::SettingsError(const QString& path, int error, const QString& reason)
    : std::runtime_error(
          QStringLiteral("Cannot write the file \"%1\": %2").arg(path, reason).toStdString()),
      Path(path), Error(error), Reason(reason) {}

SettingsError SettingsError::FolderNotMade(const QString& folder, int error,
                                           const QString& reason) {
    SettingsError made(QStringLiteral("Cannot create the folder \"%1\": %2").arg(folder, reason));
    made.Path = folder;
    made.Error = error;
    made.Reason = reason;
    made.IsFolder = true;
    return made;
}

QString AppIdentifier() {
    return QStringLiteral("VORN");
}

QString PreferencesFolder() {
    const QString folder = ConfigRoot();
    EnsurePrivateFolder(folder);
    return folder;
}

QString GetPreferencesFile(const QString& name) {
    return PreferencesFolder() + u'/' + name;
}

QString ReadFromFile(const QString& path) {
    if (path.isEmpty())
        throw SettingsError(QStringLiteral("No file to read."));
    QFile file(path);
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("Cannot read the file \"%1\".").arg(path));
    return QString::fromUtf8(file.readAll());
}

void WriteToFile(const QString& path, const QString& text, bool binary) {
    Q_UNUSED(binary); // both modes write the text's bytes unchanged
    WriteBytes(path, text.toUtf8());
}

void WriteToFile(const QString& path, const QByteArray& bytes) {
    WriteBytes(path, bytes);
}

void FailWritesForTest(const QString& folder, int error) {
    gFailingFolder = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
    gFailingError = error;
}

void DeleteTmp(const QString& path) {
    try {
        if (path.isEmpty())
            return;
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return;
        if (!IsInsideOwnFolders(path))
            return;
        RemoveTree(ResolvedPath(path));
    } catch (...) {
        // Nothing to report: a leftover is removed at the next clean-up.
    }
}

void RemoveLeftoverCopies() {
    try {
        const QDir folder(ConfigRoot());
        // A copy is the file's name, a dot and six letters or digits; the
        // files copied are the settings and window-state files, all named
        // ".preferences" or ".prefs" (the general file ".preferences.general").
        static const QRegularExpression copy(
            QStringLiteral("^[A-Za-z0-9.]+\\.(preferences|prefs)(\\.general)?\\.[A-Za-z0-9]{6}$"));
        for (const QFileInfo& item :
             folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (item.isSymLink() || !copy.match(item.fileName()).hasMatch())
                continue;
            QFile::remove(item.absoluteFilePath());
        }
    } catch (...) {
        // Nothing to report: a leftover is tried again at the next start.
    }
}

QString CacheFolder() {
    const QString root = CacheRoot();
    EnsurePrivateFolder(root);
    return root;
}

QString GetWorkingDir() {
    // Every level of ours is private: the cache root holds drafts, downloads
    // and captures, and the levels below it are made and removed again.
    const QString root = CacheRoot();
    const QString folder = WorkingDirPath();
    const QString cleanup = QFileInfo(folder).absolutePath();
    for (const QString& level : {root, cleanup, folder})
        EnsurePrivateFolder(level);
    return folder;
}

QString WorkingDirPath() {
    return CacheRoot() + QStringLiteral("/Cleanup At Startup/") + AppIdentifier();
}

QString GetTemporaryItem(bool asFolder, const QString& extension) {
    const QString folder = GetWorkingDir();
    for (int attempt = 0; attempt < 100; ++attempt) {
        quint64 random[2];
        QRandomGenerator::system()->fillRange(random);
        const QString digits = QStringLiteral("%1%2")
                                   .arg(random[0], 16, 16, QLatin1Char('0'))
                                   .arg(random[1], 16, 16, QLatin1Char('0'));
        // Seconds since 1 January 1904, counted in local time.
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 seconds = QDateTime(QDate(1904, 1, 1), QTime(0, 0)).secsTo(now) +
                               now.offsetFromUtc() -
                               QDateTime(QDate(1904, 1, 1), QTime(0, 0)).offsetFromUtc();
        QString name = digits + u'-' + QString::number(seconds);
        if (!extension.isEmpty())
            name += u'.' + extension;
        const QString item = folder + u'/' + name;
        const QFileInfo info(item);
        if (info.exists() || info.isSymLink())
            continue;
        if (asFolder) {
            // mkdir fails when another caller made it first: draw again.
            if (!QDir(folder).mkdir(name, kPrivateFolder))
                continue;
        }
        return item;
    }
    throw SettingsError(QStringLiteral("Cannot create a temporary item in \"%1\".").arg(folder));
}

bool IsInsideOwnFolders(const QString& path) {
    if (path.isEmpty())
        return false;
    const QString resolved = ResolvedPath(path);
    if (resolved.split(u'/').contains(QStringLiteral("..")))
        return false;
    return IsWithin(resolved, ConfigRoot()) || IsWithin(resolved, CacheRoot());
}

} // namespace SettingsStore
