#include "platform/UnansweredWrites.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace UnansweredWrites {
namespace {

constexpr char kSuffix[] = ".json";

QString KindName(Kind kind) {
    return kind == Kind::Create ? QStringLiteral("create") : QStringLiteral("upload");
}

// A whole number within `low`..`high`, else none.
std::optional<qint64> Whole(const QJsonValue& value, qint64 low, qint64 high) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < double(low) ||
        number > double(high))
        return std::nullopt;
    return qint64(number);
}

// The folder's entry, so that a record's new name survives a power cut too.
void SyncFolder(const QString& folder) {
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (handle < 0)
        return;
    ::fsync(handle);
    ::close(handle);
}

} // namespace

QByteArray Encode(const Record& record) {
    QJsonObject object{{QStringLiteral("kind"), KindName(record.Type)},
                       {QStringLiteral("server"), record.Server},
                       {QStringLiteral("blog"), record.Blog},
                       {QStringLiteral("since"), record.Since.toUTC().toString(Qt::ISODateWithMs)}};
    if (record.Type == Kind::Create) {
        object.insert(QStringLiteral("title"), record.Title);
        if (!record.Document.isEmpty())
            object.insert(QStringLiteral("document"), record.Document);
        if (record.Entry > 0)
            object.insert(QStringLiteral("entry"), double(record.Entry));
        if (record.Said)
            object.insert(QStringLiteral("said"), true);
    } else {
        object.insert(QStringLiteral("file_name"), record.FileName);
        object.insert(QStringLiteral("size"), double(record.Size));
        // The upload's own facts, apart from what every record holds.
        if (!record.Author.isEmpty())
            object.insert(QStringLiteral("author"), record.Author);
        if (!record.SentName.isEmpty())
            object.insert(QStringLiteral("sent_name"), record.SentName);
        if (record.AutoRename)
            object.insert(QStringLiteral("rename"), true);
        if (record.Folder)
            object.insert(QStringLiteral("folder"), *record.Folder);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Record> Decode(const QByteArray& bytes) {
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Record record;
    const QString kind = object.value(QLatin1String("kind")).toString();
    if (kind == QLatin1String("create"))
        record.Type = Kind::Create;
    else if (kind == QLatin1String("upload"))
        record.Type = Kind::Upload;
    else
        return std::nullopt;
    const std::optional<qint64> blog =
        Whole(object.value(QLatin1String("blog")), 1, std::numeric_limits<int>::max());
    if (!blog)
        return std::nullopt;
    record.Blog = int(*blog);
    const QString since = object.value(QLatin1String("since")).toString();
    record.Since = QDateTime::fromString(since, Qt::ISODateWithMs);
    if (!since.contains(QLatin1Char('T')) || !record.Since.isValid())
        return std::nullopt;
    record.Since = record.Since.toUTC();
    record.Server = object.value(QLatin1String("server")).toString();
    if (record.Type == Kind::Create) {
        record.Title = object.value(QLatin1String("title")).toString();
        if (record.Title.isEmpty())
            return std::nullopt;
        record.Document = object.value(QLatin1String("document")).toString();
        const QJsonValue entry = object.value(QLatin1String("entry"));
        if (!entry.isUndefined()) {
            const std::optional<qint64> made = Whole(entry, 1, qint64(1) << 53);
            if (!made)
                return std::nullopt;
            record.Entry = *made;
        }
        const QJsonValue said = object.value(QLatin1String("said"));
        if (!said.isUndefined() && !said.isBool())
            return std::nullopt;
        record.Said = said.toBool();
        return record;
    }
    record.FileName = object.value(QLatin1String("file_name")).toString();
    const std::optional<qint64> size =
        Whole(object.value(QLatin1String("size")), 0, qint64(1) << 53);
    if (record.FileName.isEmpty() || !size)
        return std::nullopt;
    record.Size = *size;
    // The upload's own facts; absent in records written before they were kept.
    record.Author = object.value(QLatin1String("author")).toString();
    record.SentName = object.value(QLatin1String("sent_name")).toString();
    record.AutoRename = object.value(QLatin1String("rename")).toBool(false);
    if (const QJsonValue folder = object.value(QLatin1String("folder")); folder.isString())
        record.Folder = folder.toString();
    return record;
}

bool SameEntry(const Record& record, int blog, const QString& title, const QString& document) {
    if (record.Type != Kind::Create)
        return false;
    if (!document.isEmpty() && record.Document == document)
        return true;
    return record.Blog == blog && !title.isEmpty() && record.Title == title;
}

bool SameFile(const Record& record, int blog, const QString& fileName, qint64 size) {
    return record.Type == Kind::Upload && record.Blog == blog && record.FileName == fileName &&
           record.Size == size;
}

namespace {

// An address as SameServer compares it.
QString ServerKey(const QString& address) {
    QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return address.trimmed();
    const int own = url.scheme() == QLatin1String("https")  ? 443
                    : url.scheme() == QLatin1String("http") ? 80
                                                            : -1;
    if (url.port() == own)
        url.setPort(-1);
    url.setPath(QDir::cleanPath(url.path()));
    return url.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash)
        .toString(QUrl::FullyEncoded);
}

} // namespace

bool SameServer(const QString& one, const QString& other) {
    if (one.trimmed().isEmpty() || other.trimmed().isEmpty())
        return false;
    return ServerKey(one) == ServerKey(other);
}

QString Folder() {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
           QStringLiteral("/VORN/unanswered");
}

namespace {

QString Reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes `bytes` into `file` and gives it its name, all of it or nothing:
// the system's reason when it cannot. Unbuffered, so a write the disk
// refuses fails here, in its own count: a buffer flushed at commit() would
// fail there unseen, and the empty copy take the record's name. The copy is
// removed on every failure (by QSaveFile's destructor, or by commit()).
std::optional<QString> WriteWhole(QSaveFile& file, const QByteArray& bytes) {
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    errno = 0;
    if (!PrivateFiles::Restrict(file))
        return Reason(errno);
    errno = 0;
    if (file.write(bytes) != bytes.size())
        return Reason(errno != 0 ? errno : ENOSPC); // a short write of its own is a full disk
    // commit() syncs too, but takes the name whatever its sync says.
    errno = 0;
    if (::fsync(file.handle()) != 0)
        return Reason(errno);
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

// Writes `record` as the file `id` of the folder, all of it or nothing.
bool WriteAs(const Record& record, const QString& id, QString* error) {
    const QString folder = Folder();
    int reason = 0;
    if (!PrivateFiles::MakeFolder(folder, &reason)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder \"%1\": %2")
                         .arg(QDir::toNativeSeparators(folder), Reason(reason));
        return false;
    }
    QSaveFile file(folder + QLatin1Char('/') + id);
    if (const std::optional<QString> reason = WriteWhole(file, Encode(record))) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2")
                         .arg(QDir::toNativeSeparators(file.fileName()), *reason);
        return false;
    }
    SyncFolder(folder);
    return true;
}

} // namespace

bool Write(Record& record, QString* error) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1String(kSuffix);
    if (!WriteAs(record, id, error))
        return false;
    record.Id = id;
    return true;
}

bool Replace(const Record& record, QString* error) {
    if (record.Id.isEmpty() || record.Id.contains(QLatin1Char('/')) ||
        !record.Id.endsWith(QLatin1String(kSuffix))) {
        if (error)
            *error = QStringLiteral("No such record.");
        return false;
    }
    return WriteAs(record, record.Id, error);
}

std::optional<QString> WriteNow(Record record, QString* error) {
    record.Since = QDateTime::currentDateTimeUtc();
    if (!Write(record, error))
        return std::nullopt;
    return record.Id;
}

void Remove(const QString& id) {
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || !id.endsWith(QLatin1String(kSuffix)))
        return;
    QFile::remove(Folder() + QLatin1Char('/') + id);
}

void Remove(const QStringList& ids) {
    for (const QString& id : ids)
        Remove(id);
}

QList<Record> ReadAll() {
    QList<Record> records;
    const QDir folder(Folder());
    const QStringList names = folder.entryList({QStringLiteral("*") + QLatin1String(kSuffix)},
                                               QDir::Files | QDir::NoSymLinks);
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        std::optional<Record> record = Decode(file.read(64 * 1024));
        if (!record)
            continue;
        record->Id = name;
        records.append(*record);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.Since < b.Since; });
    return records;
}

} // namespace UnansweredWrites
