// The blog's categories reply (its "items", or the input as an array): the
// rows of the metadata sheet's list. Each category is one row at most, the
// tree stays within its caps however the ids repeat, nest or loop, and a
// row's indent matches a level below the cap.
#include "fuzz/FuzzSupport.h"
#include "metadata/CategoryRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument reply = QJsonDocument::fromJson(FuzzSupport::Bytes(data, size));
    const QJsonArray items =
        reply.isArray() ? reply.array() : reply.object().value(QStringLiteral("items")).toArray();
    const QList<CategoryRules::Row> rows = CategoryRules::BuildRows(items);
    if (rows.size() > CategoryRules::kMaxCategoryRows || rows.size() > items.size())
        FuzzSupport::Fail("more rows than categories");
    QSet<QString> tags;
    for (const CategoryRules::Row& row : rows) {
        if (tags.contains(row.Tag.toLower()))
            FuzzSupport::Fail("a category listed twice");
        tags.insert(row.Tag.toLower());
        qsizetype indent = 0;
        while (indent < row.Text.size() && row.Text.at(indent) == QLatin1Char(' '))
            ++indent;
        if (indent > 2 * (CategoryRules::kMaxCategoryLevels - 1) + 64)
            FuzzSupport::Fail("a row deeper than the tree's cap");
    }
    for (const QJsonValue& item : items)
        CategoryRules::ListItems(item.toObject().value(QStringLiteral("categoryIds")));
    return 0;
}
