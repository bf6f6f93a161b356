#include "uploads/UploadRecords.h"

#include "dataapi/DataApiClient.h"
#include "platform/UnansweredWrites.h"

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

} // namespace

std::optional<QJsonObject> FindLostAsset(const QJsonArray& items, const QString& fileName,
                                         const QDateTime& since) {
    constexpr qint64 kClockSlack = 5 * 60; // seconds the two clocks may differ by
    std::optional<QJsonObject> newest;
    QDateTime newestAt;
    for (const QJsonValue& value : items) {
        const QJsonObject asset = value.toObject();
        if (asset.value(QStringLiteral("file_name")).toString() != fileName &&
            asset.value(QStringLiteral("label")).toString() != fileName)
            continue;
        const QString created = asset.value(QStringLiteral("createdDate")).toString();
        const QDateTime at = DataApiClient::StrToDate(created.trimmed());
        if (created.isEmpty() || !at.isValid() || at < since.addSecs(-kClockSlack))
            continue;
        if (!newest || at > newestAt) {
            newest = asset;
            newestAt = at;
        }
    }
    return newest;
}

Earlier LookForEarlier(DataApiClient& client, int site, const QString& fileName, qint64 size) {
    Earlier earlier;
    std::optional<QDateTime> since;
    for (const UnansweredWrites::Record& record : UnansweredWrites::ReadAll()) {
        if (!UnansweredWrites::SameFile(record, site, fileName, size))
            continue;
        earlier.Records.append(record.Id);
        if (!since || record.Since < *since)
            since = record.Since;
    }
    if (!since)
        return earlier;
    const QString query = QStringLiteral("search=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(fileName)) +
                          QStringLiteral("&class=") + AssetClass(client.GetMimeType(fileName)) +
                          QStringLiteral("&limit=50"); // the server lists the newest first
    const QJsonObject list = client.GetAssets(site, query, true);
    const QJsonValue items = list.value(QStringLiteral("items"));
    if (!items.isArray() || list.contains(QStringLiteral("error"))) {
        earlier.Failure = DataApiClient::FailureOf(list);
        return earlier;
    }
    earlier.Asset = FindLostAsset(items.toArray(), fileName, *since);
    return earlier;
}

std::optional<QString> RecordUpload(const QString& server, int site, const QString& fileName,
                                    qint64 size, QString* error) {
    UnansweredWrites::Record record;
    record.Type = UnansweredWrites::Kind::Upload;
    record.Server = server;
    record.Blog = site;
    record.FileName = fileName;
    record.Size = size;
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
            const std::function<std::optional<QJsonObject>()>& send) {
    Sent sent;
    const qint64 size = QFileInfo(file).size();
    const Earlier earlier = LookForEarlier(client, site, fileName, size);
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
    const std::optional<QString> own = RecordUpload(client.CGIPath + client.DataAPIScript, site,
                                                    fileName, size, &sent.RecordError);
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
