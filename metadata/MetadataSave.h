#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// What the metadata sheet writes into the entry object when it is confirmed,
// without the sheet.
namespace MetadataSave {

struct SheetValues {
    QString Excerpt;
    QString Extended;
    QString Keywords;
    QString Basename;
    QString Note;
    QString Tags;
    // The category list: its row count, the tags of the checked rows from the
    // top down, and the tag of the selected row (empty: none selected).
    int CategoryRows = 0;
    QStringList CheckedCategories;
    QString PrimaryCategory;
};

// The tags field split at every comma, each piece trimmed; empty pieces stay.
// An empty field gives an empty array.
QJsonArray TagArray(const QString& tags);

// The entry object after a save. Only "excerpt", "more", "revision-note",
// "keywords", "tags", "basename" (when the field is not empty) and, when the
// category list was filled, "categoryId" and "categoryIds" change. A list
// left empty (the categories could not be loaded) leaves the entry's
// categories as they were; a filled list with every box unchecked clears
// them ("categoryId" "0", "categoryIds" []).
QJsonObject EntryObject(QJsonObject entry, const SheetValues& sheet);

} // namespace MetadataSave
