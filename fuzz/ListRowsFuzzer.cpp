// The rows of the two list windows from server replies: the input's
// NUL-separated pieces are a page of entries, the blog's categories and a
// page of image assets. Every entry and asset becomes a row (or, for an
// entry that is not updatable, none) with its tag or fields, position and
// texts, and an asset's thumbnail stays in the cache folder, whatever a
// server sends.
#include "assets/AssetManagerModel.h"
#include "dataapi/MTWire.h"
#include "entrylist/EntryListModel.h"
#include "fuzz/FuzzSupport.h"
#include "platform/OutsideNumbers.h"

#include <QFileInfo>
#include <QJsonArray>

namespace {

constexpr char kThumbFolder[] = "/nonexistent/vorn-fuzz/thumbnails";

QJsonObject Reply(const QByteArray& piece) {
    return MTWire::ParseReply(piece).value_or(QJsonObject());
}

int Total(const QJsonObject& reply) {
    return OutsideNumbers::JsonInteger<int>(reply.value(QStringLiteral("totalResults")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 3);
    const QJsonObject entries = MTWire::EntryReplyFromServer(Reply(pieces.value(0)));
    const QJsonObject categories = Reply(pieces.value(1));
    const QJsonObject assets = MTWire::AssetReplyFromServer(Reply(pieces.value(2)));

    const QHash<QString, QString> map =
        EntryList::CategoryMap(categories.value(QStringLiteral("items")).toArray());
    const QList<EntryList::EntryRow> rows = EntryList::MakeRows(
        entries.value(QStringLiteral("items")).toArray(), map, QStringLiteral("Untitled"));
    QStringList tags;
    for (const EntryList::EntryRow& row : rows) {
        const EntryList::RowTag tag = EntryList::ParseRowTag(row.Tag);
        EntryList::IsWebAddress(tag.Permalink);
        EntryList::DragLinkText(row.Title, tag.Permalink, true, true);
        tags << row.Tag;
    }
    EntryList::ContextMenuWords(tags);
    EntryList::IdsToSend(tags, QStringLiteral("Publish"));
    EntryList::PagePosition(0, 40, Total(entries));

    int count = 0;
    for (const QJsonValue& value : assets.value(QStringLiteral("items")).toArray()) {
        const QJsonObject asset = value.toObject();
        const AssetManager::AssetRow row = AssetManager::MakeRow(
            asset, QStringLiteral("https://blog.example/"), QLatin1String(kThumbFolder));
        // The thumbnail is written where the row says: never outside its folder.
        if (!row.ThumbPath.isEmpty() &&
            QFileInfo(row.ThumbPath).absolutePath() != QLatin1String(kThumbFolder))
            FuzzSupport::Fail("an asset's thumbnail lies outside the cache folder");
        AssetManager::ShownPath(row.Path);
        for (bool asHTML : {true, false})
            AssetManager::DragText(row.Label, row.Path, row.Width, row.Height, asHTML);
        AssetManager::TypeText(asset);
        AssetManager::SplitTags(AssetManager::TagsText(asset));
        ++count;
    }
    AssetManager::PagePosition(0, count, Total(assets));
    return 0;
}
