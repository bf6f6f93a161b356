/*
 * Keeps a category list's checks and primary row consistent, and flattens categories with parent
 * ids into indented rows. A click is first noted as a short text by ClickRecord and later replayed
 * by Apply on the state the list has reached by then. BuildRows indexes the records by parent,
 * then AddChildren walks that index depth first from the root "0". Ids are read through Text, so 5
 * and "5" can name the same category.
 */
#include "metadata/CategoryRules.h"

#include "dataapi/MTWire.h"
#include "metadata/EntryDates.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

namespace CategoryRules {

bool OnCheckBox(int x) {
    return x > 5 && x < 20;
}

QString ClickRecord(int row, int x) {
    return (OnCheckBox(x) ? QStringLiteral("cb,") : QStringLiteral("cell,")) + QString::number(row);
}

void Apply(const QString& record, ListState& state) {
    if (record.isEmpty())
        return;
    const qsizetype comma = record.indexOf(QLatin1Char(','));
    const QString kind = record.left(comma);
    const int r = int(EntryDates::LeadingNumber(comma < 0 ? QString() : record.mid(comma + 1)));
    // Taken before the rules below change a check, so it is the topmost row that was checked on
    // entry.
    const int first = int(state.Checked.indexOf(true));
    const bool valid = r >= 0 && r < state.Checked.size();
    if (kind.compare(QLatin1String("cb"), Qt::CaseInsensitive) == 0) {
        // Checked already reflects the click: a box now checked was just switched on. With rows 1
        // and 3 checked and 1 primary, unchecking 1 drops it, and the last step makes 3 the
        // primary.
        if (valid && state.Checked.at(r) && state.Selected < 0)
            state.Selected = r;
        else if (valid && !state.Checked.at(r) && state.Selected == r)
            state.Selected = -1;
    } else if (valid && state.Selected == r) {
        state.Checked[r] = true;
    }
    if (state.Selected < 0 && first != -1)
        state.Selected = first;
}

QString Text(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return MTWire::IdText(value);
    return QString();
}

QStringList ListItems(const QJsonValue& value) {
    QStringList items;
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            items.append(Text(element));
    } else if (value.isString()) {
        for (const QString& piece : value.toString().split(QLatin1Char(','))) {
            if (!piece.trimmed().isEmpty())
                items.append(piece.trimmed());
        }
    }
    return items;
}

namespace {

struct Tree {
    QList<QJsonObject> Categories;             // the first record of each id
    QHash<QString, QList<qsizetype>> Children; // by the parent's id (lower case)
};

// Appends the categories below parent, each followed by its own subtree. The list of ids already
// shown ends cycles, and the level limit bounds the recursion; level 0 has no indent and level 2
// has four spaces.
void AddChildren(const Tree& tree, const QString& parent, int level, QSet<QString>& listed,
                 QList<Row>& rows) {
    if (level >= kMaxCategoryLevels)
        return;
    const QString indent(2 * level, QLatin1Char(' '));
    for (const qsizetype i : tree.Children.value(parent.toLower())) {
        // Tested before each row, so once the limit is reached the outer calls stop as well.
        if (rows.size() >= kMaxCategoryRows)
            return;
        const QJsonObject& category = tree.Categories.at(i);
        const QString id = Text(category.value(QStringLiteral("id")));
        if (listed.contains(id.toLower()))
            continue;
        // Must come before the recursion, or a category that is its own ancestor would be entered
        // again.
        listed.insert(id.toLower());
        rows.append({indent + Text(category.value(QStringLiteral("label"))), id});
        AddChildren(tree, id, level + 1, listed, rows);
    }
}

} // namespace

QList<Row> BuildRows(const QJsonArray& items) {
    // A repeated id is the same category sent again: only its first record
    // counts, so every category is one row at most however the reply repeats.
    Tree tree;
    QSet<QString> seen;
    for (const QJsonValue& item : items) {
        const QJsonObject category = item.toObject();
        const QString id = Text(category.value(QStringLiteral("id"))).toLower();
        if (seen.contains(id))
            continue;
        seen.insert(id);
        // The size before the append below is the index this category is about to get.
        tree.Children[Text(category.value(QStringLiteral("parent"))).toLower()].append(
            tree.Categories.size());
        tree.Categories.append(category);
    }
    QList<Row> rows;
    // The root counts as listed, so a record with the id "0" never becomes a row.
    QSet<QString> listed{QStringLiteral("0")};
    AddChildren(tree, QStringLiteral("0"), 0, listed, rows);
    return rows;
}

} // namespace CategoryRules
