/*
 * Keeps one small JSON file per pending create or upload and finds them again later. Write,
 * WriteNow and Replace all pass through WriteAs, which makes the folder, encodes the record and
 * hands the bytes to WriteWhole; ReadAll goes the other way, decoding each file and taking its
 * name as the record's Id. Replace and Remove work by that Id, so they need a record that Write or
 * ReadAll has given one. SameEntry, SameFile and SameServer only compare values and never touch
 * the disk. No records are held in memory here; the state shared between calls is the folder and
 * the table of system calls behind Disk().
 */
#include "platform/UnansweredWrites.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace UnansweredWrites {
namespace {

// ReadAll lists files by this ending. A temporary copy has six more characters after it
// ("x.json.a1B2c3"), so one left behind by a killed process is not taken for a record.
constexpr char kSuffix[] = ".json";

QString KindName(Kind kind) {
    return kind == Kind::Create ? QStringLiteral("create") : QStringLiteral("upload");
}

// A whole number within `low`..`high`, else none.
std::optional<qint64> Whole(const QJsonValue& value, qint64 low, qint64 high) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is checked before the cast because converting a double that does not fit into
    // qint64 is undefined. 3.0 passes as 3; 3.5 fails the trunc comparison.
    if (!std::isfinite(number) || std::trunc(number) != number || number < double(low) ||
        number > double(high))
        return std::nullopt;
    return qint64(number);
}

} // namespace

QByteArray Encode(const Record& record) {
    QJsonObject object{{QStringLiteral("kind"), KindName(record.Type)},
                       {QStringLiteral("server"), record.Server},
                       {QStringLiteral("blog"), record.Blog},
                       {QStringLiteral("since"), record.Since.toUTC().toString(Qt::ISODateWithMs)}};
    if (record.Type == Kind::Create) {
        object.insert(QStringLiteral("title"), record.Title);
        // Optional members are left out at their default value, and Decode gives the same default
        // back for a missing one.
        if (!record.Document.isEmpty())
            object.insert(QStringLiteral("document"), record.Document);
        // JSON numbers are written from doubles, which hold every whole number up to 2^53 exactly;
        // Decode accepts entries and sizes up to that same bound.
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
        // An empty folder is written too, so that "no folder named" stays apart from "folder not
        // known" after a round trip.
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
    // Qt also reads a bare date such as "2026-12-27" as valid, at the start of that day, so the
    // time's "T" has to be looked for separately.
    if (!since.contains(QLatin1Char('T')) || !record.Since.isValid())
        return std::nullopt;
    // A text with an offset is brought to UTC: 23:57:28+01:00 becomes 22:57:28.
    record.Since = record.Since.toUTC();
    record.Server = object.value(QLatin1String("server")).toString();
    if (record.Type == Kind::Create) {
        record.Title = object.value(QLatin1String("title")).toString();
        if (record.Title.isEmpty())
            return std::nullopt;
        record.Document = object.value(QLatin1String("document")).toString();
        const QJsonValue entry = object.value(QLatin1String("entry"));
        // A missing entry leaves 0, the mark of an unknown answer; one that is present but
        // malformed rejects the whole record.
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
    // A folder that is not a text is treated like a missing one and does not reject the record.
    if (const QJsonValue folder = object.value(QLatin1String("folder")); folder.isString())
        record.Folder = folder.toString();
    return record;
}

bool SameEntry(const Record& record, int blog, const QString& title, const QString& document) {
    if (record.Type != Kind::Create)
        return false;
    // The document alone decides here, whatever the blog or title, so a create is still recognised
    // after its title was changed.
    if (!document.isEmpty() && record.Document == document)
        return true;
    // Reached also when both documents are known but differ. An empty title matches nothing.
    return record.Blog == blog && !title.isEmpty() && record.Title == title;
}

// Like SameEntry, this leaves Server out of the comparison.
bool SameFile(const Record& record, int blog, const QString& fileName, qint64 size) {
    return record.Type == Kind::Upload && record.Blog == blog && record.FileName == fileName &&
           record.Size == size;
}

namespace {

// An address as SameServer compares it.
QString ServerKey(const QString& address) {
    QUrl url(address.trimmed(), QUrl::StrictMode);
    // Text that is no full address is compared as it stands, apart from outer spaces.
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

// Writes all of `bytes` to `handle`: a short write goes on with the rest, and
// one that takes nothing is a full disk. The system's error number, or 0.
int WriteAll(int handle, const QByteArray& bytes) {
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t wrote =
            Disk().Write(handle, bytes.constData() + at, size_t(bytes.size() - at));
        // Interrupted before anything was written: the same bytes are tried again, since `at` has
        // not moved.
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return errno;
        if (wrote == 0)
            return ENOSPC;
        at += wrote;
    }
    return 0;
}

// Flushes the folder's entries, so that a name given in it survives a power
// cut too. The system's error number, or 0.
int SyncFolder(const QByteArray& folder) {
    const int handle = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return errno;
    // errno is saved before close() can overwrite it.
    const int error = Disk().Sync(handle) == 0 ? 0 : errno;
    ::close(handle);
    return error;
}

// Writes `bytes` as the file `path` of `folder`, all of it or nothing: a copy
// beside it (0600) written and flushed, renamed into place, the folder
// flushed. The system's error number when it cannot; no copy is left then,
// and a new file (`fresh`) not under its name either.
int WriteWhole(const QByteArray& folder, const QByteArray& path, const QByteArray& bytes,
               bool fresh) {
    // The copy lies in the same folder because rename() cannot cross file systems. mkostemp
    // replaces the X's in this buffer, which then holds the copy's real name.
    QByteArray copy = path + ".XXXXXX";
    const int handle = ::mkostemp(copy.data(), O_CLOEXEC);
    if (handle < 0)
        return errno;
    // fchmod sets the mode exactly, since the umask does not apply to it. From here the first
    // error is kept and the later steps are skipped, except for the close.
    int error = ::fchmod(handle, S_IRUSR | S_IWUSR) == 0 ? WriteAll(handle, bytes) : errno;
    // Flushed before the rename; otherwise a power cut could leave the final name on a file whose
    // bytes never arrived.
    if (error == 0 && Disk().Sync(handle) != 0)
        error = errno;
    if (::close(handle) != 0 && error == 0)
        error = errno;
    if (error == 0 && Disk().Rename(copy.constData(), path.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(copy.constData());
        return error;
    }
    error = SyncFolder(folder);
    // When replacing, the rename has already displaced the old record, so removing the file here
    // would lose both.
    if (error != 0 && fresh)
        ::unlink(path.constData());
    return error;
}

// Writes `record` as the file `id` of the folder, all of it or nothing.
bool WriteAs(const Record& record, const QString& id, bool fresh, QString* error) {
    const QString folder = Folder();
    int reason = 0;
    if (!PrivateFiles::MakeFolder(folder, &reason)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder \"%1\": %2")
                         .arg(QDir::toNativeSeparators(folder), Reason(reason));
        return false;
    }
    const QString path = folder + QLatin1Char('/') + id;
    reason = WriteWhole(QFile::encodeName(folder), QFile::encodeName(path), Encode(record), fresh);
    if (reason != 0) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2")
                         .arg(QDir::toNativeSeparators(path), Reason(reason));
        return false;
    }
    return true;
}

} // namespace

bool Write(Record& record, QString* error) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1String(kSuffix);
    if (!WriteAs(record, id, true, error))
        return false;
    // Set only after success, so a failed write leaves the caller's record as it was.
    record.Id = id;
    return true;
}

bool Replace(const Record& record, QString* error) {
    // Without a slash the Id cannot lead out of the folder, and without the suffix ReadAll would
    // not find the file.
    if (record.Id.isEmpty() || record.Id.contains(QLatin1Char('/')) ||
        !record.Id.endsWith(QLatin1String(kSuffix))) {
        if (error)
            *error = QStringLiteral("No such record.");
        return false;
    }
    // The old file need not exist: replacing a record that was removed meanwhile creates it again.
    return WriteAs(record, record.Id, false, error);
}

std::optional<QString> WriteNow(Record record, QString* error) {
    // `record` is the caller's copy, so the new time and Id do not show in the original; the Id
    // comes back as the result.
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

DiskCalls& Disk() {
    // One table for the whole process, returned by reference: a call swapped in stays in use for
    // all later writes until it is put back.
    static DiskCalls calls{::write, ::fsync, ::rename};
    return calls;
}

QList<Record> ReadAll() {
    QList<Record> records;
    const QDir folder(Folder());
    // A folder that does not exist yet lists no names, so the result is simply empty.
    const QStringList names = folder.entryList({QStringLiteral("*") + QLatin1String(kSuffix)},
                                               QDir::Files | QDir::NoSymLinks);
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // At most 64 KiB are read; a longer record is cut off inside its JSON object, fails to
        // decode and is skipped.
        std::optional<Record> record = Decode(file.read(64 * 1024));
        if (!record)
            continue;
        record->Id = name;
        records.append(*record);
    }
    // Records of the same moment keep the order in which the folder listed them.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.Since < b.Since; });
    return records;
}

} // namespace UnansweredWrites
