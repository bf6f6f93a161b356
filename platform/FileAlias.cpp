/*
 * Makes a symbolic link to an item inside a folder. MakeAlias checks both paths, then tries names
 * in order until it meets a link that already leads to the item, a free name, or something that is
 * not a link. Failures go through Fail, so the reason and the false result are given together.
 */
#include "platform/FileAlias.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {
bool Fail(QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return false;
}

// The absolute path a link resolves to, or an empty path.
QString Resolved(const QString& link) {
    // canonicalFilePath is empty when the link's target is gone, so a dangling link never equals
    // the path of an existing item.
    return QFileInfo(QFileInfo(link).symLinkTarget()).canonicalFilePath();
}
} // namespace

bool MakeAlias(const QString& target, const QString& folder, QString* error) {
    const QFileInfo item(target);
    if (target.isEmpty() || !item.isAbsolute())
        return Fail(error, QStringLiteral("The item's path is not absolute: %1").arg(target));
    if (!item.exists())
        return Fail(error, QStringLiteral("There is no item at %1").arg(target));
    const QFileInfo place(folder);
    if (folder.isEmpty() || !place.isDir())
        return Fail(error, QStringLiteral("There is no folder at %1").arg(folder));

    const QString canonicalTarget = item.canonicalFilePath();
    const QString name = item.fileName();
    const QDir dir(place.absoluteFilePath());
    // For "a.txt" the names tried are "a.txt", "a.txt 2" and so on up to "a.txt 999"; the number
    // follows the extension.
    for (int number = 1; number < 1000; ++number) {
        const QString linkName = number == 1 ? name : QStringLiteral("%1 %2").arg(name).arg(number);
        const QString link = dir.filePath(linkName);
        const QFileInfo existing(link);
        // Links are tested before exists(), which follows them and would report a dangling link's
        // name as free.
        if (existing.isSymLink()) {
            if (Resolved(link) == canonicalTarget)
                return true; // already an alias of the item
            continue;        // another item's alias: keep it
        }
        if (existing.exists()) {
            return Fail(
                error,
                QStringLiteral("%1 exists and is not an alias; it is left as it is").arg(link));
        }
        std::error_code code;
        // If the name is taken after the checks above, this call fails and sets the code; it does
        // not replace what is there.
        std::filesystem::create_symlink(
            std::filesystem::path(item.absoluteFilePath().toStdString()),
            std::filesystem::path(link.toStdString()), code);
        if (code)
            return Fail(error, QStringLiteral("Cannot make an alias at %1: %2")
                                   .arg(link, QString::fromLocal8Bit(code.message().c_str())));
        return true;
    }
    return Fail(error, QStringLiteral("No free name for an alias of %1 in %2").arg(name, folder));
}
