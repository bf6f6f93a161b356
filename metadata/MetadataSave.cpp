/*
 * Turns the values read from the metadata sheet into the entry's JSON object, keeping the keys it
 * does not write.
 */
#include "metadata/MetadataSave.h"

namespace MetadataSave {

// "a, b,,c" gives ["a","b","","c"]; a field holding only spaces gives one empty string.
QJsonArray TagArray(const QString& tags) {
    QJsonArray array;
    if (tags.isEmpty())
        return array;
    for (const QString& piece : tags.split(QLatin1Char(',')))
        array.append(piece.trimmed());
    return array;
}

QJsonObject EntryObject(QJsonObject entry, const SheetValues& sheet) {
    entry.insert(QStringLiteral("excerpt"), sheet.Excerpt);
    entry.insert(QStringLiteral("more"), sheet.Extended);
    entry.insert(QStringLiteral("revision-note"), sheet.Note);
    entry.insert(QStringLiteral("keywords"), sheet.Keywords);
    // An emptied field keeps the entry's old basename.
    if (!sheet.Basename.isEmpty())
        entry.insert(QStringLiteral("basename"), sheet.Basename);
    entry.insert(QStringLiteral("tags"), TagArray(sheet.Tags));
    // Zero rows means the categories are unknown, not that none are chosen.
    if (sheet.CategoryRows > 0) {
        entry.insert(QStringLiteral("categoryId"),
                     sheet.PrimaryCategory.isEmpty() ? QStringLiteral("0") : sheet.PrimaryCategory);
        entry.insert(QStringLiteral("categoryIds"),
                     QJsonArray::fromStringList(sheet.CheckedCategories));
    }
    return entry;
}

} // namespace MetadataSave
