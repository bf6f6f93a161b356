#include "metadata/CategoryRules.h"

#include "dataapi/MTWire.h"
#include "metadata/EntryDates.h"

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
    const int first = int(state.Checked.indexOf(true));
    const bool valid = r >= 0 && r < state.Checked.size();
    if (kind.compare(QLatin1String("cb"), Qt::CaseInsensitive) == 0) {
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

void AddChildren(const QJsonArray& items, const QString& parent, const QString& indent,
                 QSet<QString>& path, QList<Row>& rows) {
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject category = items.at(i).toObject();
        if (Text(category.value(QStringLiteral("parent"))).compare(parent, Qt::CaseInsensitive))
            continue;
        const QString id = Text(category.value(QStringLiteral("id")));
        if (path.contains(id))
            continue;
        rows.append({indent + Text(category.value(QStringLiteral("label"))), id});
        path.insert(id);
        AddChildren(items, id, indent + QStringLiteral("  "), path, rows);
        path.remove(id);
    }
}

} // namespace

QList<Row> BuildRows(const QJsonArray& items) {
    QList<Row> rows;
    QSet<QString> path{QStringLiteral("0")};
    AddChildren(items, QStringLiteral("0"), QString(), path, rows);
    return rows;
}

} // namespace CategoryRules
