/*
 * Makes folders and narrows files to their owner's access, mixing Qt paths with POSIX calls. The
 * functions share no state; a folder must exist before Copy writes into it, since Copy creates
 * none.
 */
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {

bool MakeFolder(const QString& path, int* error) {
    const auto fail = [error](int reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    QString at = clean;
    // A dangling link does not "exist", so it is tested for separately and ends the climb.
    while (!QFileInfo(at).exists() && !QFileInfo(at).isSymLink()) {
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        if (up == at)
            break;
        at = up;
    }
    // Outermost first: for a/b/c with only a present, b is made before c.
    for (const QString& level : missing) {
        if (::mkdir(QFile::encodeName(level).constData(), S_IRWXU) == 0)
            continue;
        // Saved before isDir can change errno; a level that another process made meanwhile is
        // accepted.
        const int reason = errno;
        if (!QFileInfo(level).isDir())
            return fail(reason);
    }
    const QByteArray native = QFile::encodeName(clean);
    struct stat info {};
    // lstat does not follow a final link, so even one to a folder fails with ENOTDIR.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return fail(ENOTDIR);
    // For example, 0755 becomes 0700.
    if (info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::chmod(native.constData(), S_IRWXU);
    return true;
}

// Needs an open file: handle() is -1 otherwise.
bool Restrict(QFileDevice& file) {
    return file.handle() >= 0 && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) == 0;
}

} // namespace PrivateFiles

namespace PrivateFiles {

// Fails when the target already exists, as QFile::copy never overwrites.
bool Copy(const QString& source, const QString& target) {
    // The copy is made in the private folder under the source's mode first;
    // it is tightened before anyone is told of it.
    if (!QFile::copy(source, target))
        return false;
    if (!QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser)) {
        QFile::remove(target);
        return false;
    }
    return true;
}

} // namespace PrivateFiles
