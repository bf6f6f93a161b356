#include "app/FileTypes.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>

#include <sys/xattr.h>

namespace FileTypes {

namespace {

struct Types {
    FileType untitled{QString(), QStringLiteral("????"), QStringLiteral("????"),
                      QStringLiteral("????")};
    FileType markdown{QStringLiteral("Markdown"), QStringLiteral("md"), QStringLiteral("????"),
                      QStringLiteral("VORN")};
    FileType json{QStringLiteral("JSON"), QStringLiteral("json"), QStringLiteral("????"),
                  QStringLiteral("VORN")};
    QHash<const FileType*, int> registrations;
};

Types& All() {
    static Types types;
    return types;
}

void Register(FileType& type) {
    // The desktop learns the types from the installed desktop entry; here the
    // type is only marked as known.
    type.registered = true;
    ++All().registrations[&type];
}

} // namespace

void _Initialize() {
    ToText(Untitled());
    ToText(Markdown());
    ToText(JSON());
}

FileType& Markdown() {
    return All().markdown;
}
FileType& JSON() {
    return All().json;
}
FileType& Untitled() {
    return All().untitled;
}

QString ToText(FileType& type) {
    if (!type.registered)
        Register(type);
    return type.Name;
}

int RegistrationCount(const FileType& type) {
    return All().registrations.value(&type, 0);
}

bool IsOwnDocument(const QString& path) {
    // The desktop entry offers VORN for text/markdown and application/json, so
    // every name the desktop gives those types opens as a document, also the
    // endings this machine's type list may not know yet.
    static const QStringList endings = {QStringLiteral("md"), QStringLiteral("mkd"),
                                        QStringLiteral("markdown"), QStringLiteral("mdown"),
                                        QStringLiteral("json")};
    const QString suffix = QFileInfo(path).suffix();
    if (endings.contains(suffix, Qt::CaseInsensitive))
        return true;
    const QString name = QFileInfo(path).fileName();
    for (const QMimeType& type : QMimeDatabase().mimeTypesForFileName(name))
        if (type.inherits(QStringLiteral("text/markdown")) ||
            type.inherits(QStringLiteral("application/json")))
            return true;
    const QByteArray native = QFile::encodeName(path);
    char value[16] = {};
    const ssize_t size = ::getxattr(native.constData(), kCreatorAttribute, value, sizeof value);
    return size == 4 && QByteArray(value, 4) == kCreatorCode;
}

bool StampCreator(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    return ::setxattr(native.constData(), kCreatorAttribute, kCreatorCode, 4, 0) == 0;
}

} // namespace FileTypes
