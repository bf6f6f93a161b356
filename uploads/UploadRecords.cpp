#include "uploads/UploadRecords.h"

#include "dataapi/DataApiClient.h"
#include "dataapi/MTWire.h"
#include "platform/ImageFiles.h"
#include "platform/OutsideNumbers.h"
#include "platform/UnansweredWrites.h"
#include "uploads/UploadLoop.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace UploadRecords {
namespace {

// The class the server files an asset of this MIME type under.
QString AssetClass(const QString& mimeType) {
    for (const char* kind : {"image", "audio", "video"})
        if (mimeType.startsWith(QLatin1String(kind) + QLatin1Char('/')))
            return QString::fromLatin1(kind);
    return QStringLiteral("file");
}

// The page of the site's assets of this class that `query` asks for, newest
// first; none with the failure in `earlier` when the server gave no list.
std::optional<QJsonArray> ListAssets(DataApiClient& client, int site, const QString& kind,
                                     const QString& query, Earlier& earlier) {
    QStringList parts{query, QStringLiteral("class=") + kind, QStringLiteral("limit=50")};
    parts.removeAll(QString());
    const QJsonObject list = client.GetAssets(site, parts.join(QLatin1Char('&')), true);
    const QJsonValue items = list.value(QStringLiteral("items"));
    if (!items.isArray() || list.contains(QStringLiteral("error"))) {
        earlier.Failure = DataApiClient::FailureOf(list);
        return std::nullopt;
    }
    return items.toArray();
}

// The id of a member that names a server object ({"id": 12}), else 0.
qint64 IdOf(const QJsonValue& member) {
    return OutsideNumbers::JsonInteger<qint64>(member.toObject().value(QStringLiteral("id")));
}

// The path of the folder an address lies in, up to its last "/".
QString DirectoryOf(const QString& address) {
    const QString path = QUrl(address).path(QUrl::FullyDecoded);
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether `asset` is one the upload of `wanted` could have made, its date apart.
bool CouldHaveMade(const QJsonObject& asset, const Wanted& wanted) {
    const QJsonValue blog = asset.value(QStringLiteral("blog"));
    if (!blog.isUndefined() && IdOf(blog) != wanted.Site)
        return false;
    if (IdOf(asset.value(QStringLiteral("createdBy"))) != wanted.Author)
        return false;
    const QJsonObject meta = asset.value(QStringLiteral("meta")).toObject();
    const auto number = [&meta](const char* key) {
        return OutsideNumbers::JsonInteger<qint64>(meta.value(QLatin1String(key)), -1);
    };
    if (wanted.Pixels) {
        const qint64 width = number("width"), height = number("height");
        const qint64 w = wanted.Pixels->width(), h = wanted.Pixels->height();
        if (!(width == w && height == h) && !(width == h && height == w))
            return false;
    } else if (number("fileSize") != wanted.Size) {
        return false;
    }
    if (!wanted.Directory.isEmpty() &&
        DirectoryOf(asset.value(QStringLiteral("url")).toString()) != wanted.Directory)
        return false;
    const QString kept = asset.value(QStringLiteral("file_name")).toString();
    return kept == wanted.Name ||
           UploadLoop::RenamedForTakenName(wanted.Name, kept, wanted.AutoRename);
}

// The path of the address of `uploadPath` on the site: the site's address
// as the server gives it, then the folder. Empty with the failure in
// `earlier` when the server did not give it.
QString SiteDirectory(DataApiClient& client, int site, const QString& uploadPath,
                      Earlier& earlier) {
    const QJsonObject blog = client.GetBlog(site, QString(), true);
    const QString address = blog.value(QStringLiteral("url")).toString();
    if (blog.contains(QStringLiteral("error")) || address.isEmpty()) {
        earlier.Failure = DataApiClient::FailureOf(blog);
        return {};
    }
    QString directory = QUrl(address).path(QUrl::FullyDecoded);
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    const QString folder = FolderOf(uploadPath);
    return folder.isEmpty() ? directory : directory + folder + QLatin1Char('/');
}

} // namespace

QString StoredName(const QString& sentName) {
    QString name = sentName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name.section(QLatin1Char('/'), -1);
}

QString FolderOf(const QString& uploadPath) {
    return uploadPath.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

QList<QJsonObject> FindLostAssets(const QJsonArray& items, const Wanted& wanted) {
    constexpr qint64 kClockSlack = 5 * 60; // seconds the two clocks may differ by
    QList<QJsonObject> found;
    for (const QJsonValue& value : items) {
        const QJsonObject asset = value.toObject();
        if (!CouldHaveMade(asset, wanted))
            continue;
        const QString created = asset.value(QStringLiteral("createdDate")).toString();
        const QDateTime at = DataApiClient::StrToDate(created.trimmed());
        if (created.isEmpty() || !at.isValid() || at < wanted.Since.addSecs(-kClockSlack))
            continue;
        found.append(asset);
    }
    return found;
}

namespace {

// What the assets found make of the look-up: the one asset, or where more
// than one could be it, their addresses.
void Judge(const QList<QJsonObject>& found, Earlier& earlier) {
    if (found.size() == 1) {
        earlier.Asset = found.first();
        return;
    }
    for (const QJsonObject& asset : found)
        earlier.Candidates.append(asset.value(QStringLiteral("url")).toString());
}

} // namespace

Earlier LookForEarlier(DataApiClient& client, int site, const QString& file,
                       const QString& fileName, const QString& uploadPath, qint64 size) {
    Earlier earlier;
    Wanted wanted;
    wanted.Site = site;
    wanted.Size = size;
    wanted.Name = StoredName(MTWire::UploadFileName(fileName));
    const QString server = client.ScriptAddress();
    const QString folder = FolderOf(uploadPath);
    bool anyFolder = false;
    for (const UnansweredWrites::Record& record : UnansweredWrites::ReadAll()) {
        // Another server's, another user's or another folder's record waits
        // for its own.
        if (!UnansweredWrites::SameFile(record, site, fileName, size) ||
            !UnansweredWrites::SameServer(record.Server, server) ||
            (!record.Author.isEmpty() && record.Author != client.UserName) ||
            (record.Folder && FolderOf(*record.Folder) != folder))
            continue;
        anyFolder = anyFolder || !record.Folder;
        earlier.Records.append(record.Id);
        if (!wanted.Since.isValid() || record.Since < wanted.Since)
            wanted.Since = record.Since;
        if (!record.SentName.isEmpty())
            wanted.Name = StoredName(record.SentName);
        wanted.AutoRename = wanted.AutoRename || record.AutoRename;
    }
    if (earlier.Records.isEmpty())
        return earlier;
    const QJsonObject me = client.GetUser(0, QString());
    wanted.Author = OutsideNumbers::JsonInteger<qint64>(me.value(QStringLiteral("id")));
    if (me.contains(QStringLiteral("error")) || wanted.Author <= 0) {
        earlier.Failure = DataApiClient::FailureOf(me);
        return earlier;
    }
    if (!anyFolder) {
        wanted.Directory = SiteDirectory(client, site, uploadPath, earlier);
        if (earlier.Failure)
            return earlier;
    }
    const QString kind = AssetClass(client.GetMimeType(fileName));
    if (kind == QLatin1String("image"))
        wanted.Pixels = ImageFiles::UprightSize(file);
    const std::optional<QJsonArray> named = ListAssets(
        client, site, kind,
        QStringLiteral("search=") + QString::fromLatin1(QUrl::toPercentEncoding(wanted.Name)),
        earlier);
    if (!named)
        return earlier;
    QList<QJsonObject> found = FindLostAssets(*named, wanted);
    // A name the server hashed holds nothing of the name sent: the newest
    // assets of the class are read for it.
    if (wanted.AutoRename) {
        const std::optional<QJsonArray> newest = ListAssets(client, site, kind, {}, earlier);
        if (!newest)
            return earlier;
        for (const QJsonObject& asset : FindLostAssets(*newest, wanted))
            if (!found.contains(asset))
                found.append(asset);
    }
    Judge(found, earlier);
    return earlier;
}

std::optional<QString> RecordUpload(const DataApiClient& client, int site, const QString& fileName,
                                    const QString& uploadPath, qint64 size, bool autoRename,
                                    QString* error) {
    UnansweredWrites::Record record;
    record.Type = UnansweredWrites::Kind::Upload;
    record.Server = client.ScriptAddress();
    record.Blog = site;
    record.FileName = fileName;
    record.Size = size;
    record.Author = client.UserName;
    record.SentName = MTWire::UploadFileName(fileName);
    record.AutoRename = autoRename;
    record.Folder = uploadPath;
    return UnansweredWrites::WriteNow(record, error);
}

bool MayHaveArrived(const QJsonObject& reply) {
    if (reply.contains(QStringLiteral("url")) || reply.contains(QStringLiteral("id")))
        return false;
    const QJsonObject error = reply.value(QStringLiteral("error")).toObject();
    const QString network = error.value(QStringLiteral("network")).toString();
    if (network == QLatin1String("Connection refused") ||
        network == QLatin1String("Host not found") ||
        network == QLatin1String("Not an http or https address"))
        return false;
    // The client's own error for an answer it could not read.
    return error.isEmpty() || error.contains(QStringLiteral("network")) ||
           error.value(QStringLiteral("message")).toString() == QLatin1String("Unknown");
}

Sent Upload(DataApiClient& client, int site, const QString& file, const QString& fileName,
            const QString& uploadPath, bool autoRename,
            const std::function<std::optional<QJsonObject>()>& send) {
    Sent sent;
    const qint64 size = QFileInfo(file).size();
    const Earlier earlier = LookForEarlier(client, site, file, fileName, uploadPath, size);
    if (earlier.Failure) {
        sent.LookupFailure = earlier.Failure;
        return sent;
    }
    if (earlier.Asset) {
        UnansweredWrites::Remove(earlier.Records);
        sent.Reply = earlier.Asset;
        sent.Found = true;
        return sent;
    }
    sent.Candidates = earlier.Candidates;
    const std::optional<QString> own =
        RecordUpload(client, site, fileName, uploadPath, size, autoRename, &sent.RecordError);
    if (!own)
        return sent;
    sent.Reply = send();
    // Read: the record stays only while the asset may be on the server unseen.
    if (!sent.Reply || !MayHaveArrived(*sent.Reply))
        UnansweredWrites::Remove(earlier.Records + QStringList{*own});
    return sent;
}

bool AnswerNeverCame(const QJsonObject& reply) {
    return MayHaveArrived(reply) &&
           !reply.value(QStringLiteral("error")).toObject().contains(QStringLiteral("status"));
}

} // namespace UploadRecords
