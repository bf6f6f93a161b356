// The look-ups that follow a write whose answer never came, as they read the
// server's lists: the input's NUL-separated pieces are the reply to the
// search for a create's entries, the reply to the search for an upload's
// asset, the title or file name looked for, the signed-in user's id, the date
// of the first unanswered write and the upload's size and pixels. What is
// found is what the look-up promises (the same title by that user, entries
// newest first; an asset of that user under that name or the server's
// hashed one), created no earlier than the write less the clocks' slack,
// whatever the lists hold.
#include "dataapi/DataApiClient.h"
#include "dataapi/MTWire.h"
#include "editor/Deploy.h"
#include "editor/DeployRecords.h"
#include "fuzz/FuzzSupport.h"
#include "platform/OutsideNumbers.h"
#include "uploads/UploadLoop.h"
#include "uploads/UploadRecords.h"

#include <QJsonArray>

namespace {

constexpr qint64 kClockSlack = 5 * 60;

QJsonObject Reply(const QByteArray& piece) {
    return MTWire::ParseReply(piece).value_or(DataApiClient::FailureOf(QJsonObject()));
}

// The items of a list reply as the look-ups take them; none for a failure.
std::optional<QJsonArray> Items(const QJsonObject& list) {
    const QJsonValue items = list.value(QStringLiteral("items"));
    if (!items.isArray() || list.contains(QStringLiteral("error")))
        return std::nullopt;
    return items.toArray();
}

QDateTime Created(const QJsonObject& item) {
    return DataApiClient::StrToDate(item.value(QStringLiteral("createdDate")).toString().trimmed());
}

void CheckCreates(const QJsonArray& items, const QString& title, const QString& user,
                  const QDateTime& since) {
    const QList<QJsonObject> found = Deploy::FindLostCreates(items, title, user, since);
    QDateTime previous;
    for (const QJsonObject& entry : found) {
        if (entry.value(QStringLiteral("title")).toString() != title)
            FuzzSupport::Fail("an entry of another title found");
        // Ids as the look-up reads the signed-in user's.
        const QString author = entry.value(QStringLiteral("author"))
                                   .toObject()
                                   .value(QStringLiteral("id"))
                                   .toVariant()
                                   .toString();
        if (user.isEmpty() || author != user)
            FuzzSupport::Fail("an entry of another author found");
        const QString created = entry.value(QStringLiteral("createdDate")).toString();
        if (!Deploy::ClockOfServerDate(created))
            FuzzSupport::Fail("an entry without its creation date found");
        const QDateTime at = Created(entry);
        if (!at.isValid() || at < since.addSecs(-kClockSlack))
            FuzzSupport::Fail("an entry made before the create found");
        if (previous.isValid() && at > previous)
            FuzzSupport::Fail("the entries found are not newest first");
        previous = at;
    }
    const std::optional<QJsonObject> first = Deploy::FindLostCreate(items, title, user, since);
    if (first.has_value() != !found.isEmpty() || (first && *first != found.first()))
        FuzzSupport::Fail("the newest entry is not the first found");
}

void CheckAsset(const QJsonArray& items, const UploadRecords::Wanted& wanted) {
    for (const QJsonObject& asset : UploadRecords::FindLostAssets(items, wanted)) {
        const qint64 author = OutsideNumbers::JsonInteger<qint64>(
            asset.value(QStringLiteral("createdBy")).toObject().value(QStringLiteral("id")));
        if (author != wanted.Author)
            FuzzSupport::Fail("an asset of another author found");
        const QString kept = asset.value(QStringLiteral("file_name")).toString();
        if (kept != wanted.Name &&
            !UploadLoop::RenamedForTakenName(wanted.Name, kept, wanted.AutoRename))
            FuzzSupport::Fail("an asset of another name found");
        const QDateTime at = Created(asset);
        if (!at.isValid() || at < wanted.Since.addSecs(-kClockSlack))
            FuzzSupport::Fail("an asset made before the upload found");
    }
}

// The upload looked for: the file's name, the user, the first write's date
// and, in the last piece, "<size> <width>x<height> rename" (each part may be
// missing).
UploadRecords::Wanted WantedOf(const QString& name, const QString& user, const QDateTime& since,
                               const QString& facts) {
    UploadRecords::Wanted wanted;
    wanted.Site = 1;
    wanted.Author = user.toLongLong();
    wanted.Name = UploadRecords::StoredName(name);
    wanted.Since = since;
    const QStringList parts = facts.split(QLatin1Char(' '));
    wanted.Size = parts.value(0).toLongLong();
    const QStringList pixels = parts.value(1).split(QLatin1Char('x'));
    if (pixels.size() == 2)
        wanted.Pixels = QSize(pixels[0].toInt(), pixels[1].toInt());
    wanted.AutoRename = parts.value(2) == QStringLiteral("rename");
    return wanted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 6);
    const QJsonObject entries = MTWire::EntryReplyFromServer(Reply(pieces.value(0)));
    const QJsonObject assets = MTWire::AssetReplyFromServer(Reply(pieces.value(1)));
    const QString name = QString::fromUtf8(pieces.value(2));
    const QString user = QString::fromUtf8(pieces.value(3));
    QDateTime since = QDateTime::fromString(QString::fromUtf8(pieces.value(4)), Qt::ISODateWithMs);
    if (!since.isValid())
        since = QDateTime(QDate(2026, 12, 27), QTime(22, 57), Qt::UTC);

    for (const QJsonObject& reply : {entries, assets}) {
        DeployRecords::MayHaveArrived(reply);
        UploadRecords::MayHaveArrived(reply);
        UploadRecords::AnswerNeverCame(reply);
    }
    if (const std::optional<QJsonArray> items = Items(entries))
        CheckCreates(*items, name, user, since);
    if (const std::optional<QJsonArray> items = Items(assets))
        CheckAsset(*items, WantedOf(name, user, since, QString::fromUtf8(pieces.value(5))));
    return 0;
}
