/*
 * Turns window state into request text and server replies into display rows, as plain functions
 * that share no state. A page request starts in BuildEntriesQuery; the reply's items go through
 * MakeRows, which calls MakeRow with the id-to-label map from CategoryMap. Each row carries a
 * comma-joined tag, and the menu, the choice of ids to send and the window's commands work from
 * that tag through ParseRowTag, so MakeRow and ParseRowTag must agree on the field order.
 */
#include "entrylist/EntryListModel.h"

#include "platform/OutsideText.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

namespace EntryList {

QString BuildEntriesQuery(const PageQuery& query) {
    // A limit of 0 would list every entry of the blog: never send it.
    const int limit = query.Limit > 0 ? query.Limit : 40;
    QString text =
        QStringLiteral("fields=title,id,status,date,permalink,updatable,categoryId&limit=") +
        QString::number(limit);
    if (query.Offset > 0)
        text += QStringLiteral("&offset=") + QString::number(query.Offset);
    if (!query.Search.isEmpty()) {
        text += QStringLiteral("&searchFields=title,body,keywords,excerpt,more");
        text +=
            QStringLiteral("&search=") + QString::fromLatin1(QUrl::toPercentEncoding(query.Search));
    }
    if (query.Filter.compare(QStringLiteral("None"), Qt::CaseInsensitive) != 0 &&
        !query.Filter.isEmpty())
        text += QStringLiteral("&status=") + query.Filter;
    if (query.Force)
        text += QStringLiteral("&force=1");
    return text;
}

QString CategoriesPath(int blogID) {
    return QStringLiteral("/sites/") + QString::number(blogID) +
           QStringLiteral("/categories?fields=label,id,parent&updated_at=category");
}

QString CategoriesKey(const QString& endpoint, int blogID) {
    // The endpoint goes in front because the path holds only the blog number: blog 1 on two
    // servers would otherwise share one key.
    return endpoint + CategoriesPath(blogID);
}

QHash<QString, QString> CategoryMap(const QJsonArray& categories) {
    QHash<QString, QString> map;
    for (const QJsonValue& value : categories) {
        const QJsonObject category = value.toObject();
        const QString id = MemberText(category, QStringLiteral("id"));
        // An element without an id is left out. If an id comes twice, the later label replaces the
        // earlier one.
        if (!id.isEmpty())
            map.insert(id, MemberText(category, QStringLiteral("label")));
    }
    return map;
}

QString DateText(const QString& serverDate) {
    // The server writes the site's own time with its offset; the list shows
    // that time as written.
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*(\d{1,4})-(\d{1,2})-(\d{1,2})[T ](\d{1,2}):(\d{1,2}))"));
    const QRegularExpressionMatch match = form.match(serverDate);
    if (!match.hasMatch())
        return QString();
    auto two = [&](int group) { return match.captured(group).rightJustified(2, QLatin1Char('0')); };
    // Seconds and offset are matched by nothing and fall away: "2024-3-5T9:07:30+09:00" gives
    // "2024/03/05 09:07". The year is kept as written, without padding.
    return match.captured(1) + QLatin1Char('/') + two(2) + QLatin1Char('/') + two(3) +
           QLatin1Char(' ') + two(4) + QLatin1Char(':') + two(5);
}

std::optional<EntryRow> MakeRow(const QJsonObject& entry, const QHash<QString, QString>& categories,
                                const QString& untitled) {
    // Only the server's "no" hides an entry: false, or the word "false".
    const QJsonValue updatable = entry.value(QStringLiteral("updatable"));
    // toString gives an empty string for a missing, null or numeric value, which differs from
    // "false", so such an entry stays visible.
    const bool refused = updatable.isBool() ? !updatable.toBool()
                                            : updatable.toString().trimmed().compare(
                                                  QLatin1String("false"), Qt::CaseInsensitive) == 0;
    if (refused)
        return std::nullopt;
    EntryRow row;
    const QString categoryID = MemberText(entry, QStringLiteral("categoryId"));
    row.Category = categories.value(categoryID);
    if (row.Category.isEmpty())
        row.Category = QStringLiteral("-");
    const QString id = MemberText(entry, QStringLiteral("id"));
    row.Title = MemberText(entry, QStringLiteral("title"));
    if (row.Title.isEmpty())
        row.Title = untitled + QStringLiteral(" (ID:") + id + QLatin1Char(')');
    row.Status = MemberText(entry, QStringLiteral("status"));
    row.Date = DateText(MemberText(entry, QStringLiteral("date")));
    // The permalink must stay last, since it is the one field that ParseRowTag lets contain
    // commas. The raw category id is stored here, not the label shown in the row.
    row.Tag = id + QLatin1Char(',') + categoryID + QLatin1Char(',') + row.Status +
              QLatin1Char(',') + MemberText(entry, QStringLiteral("permalink"));
    return row;
}

QList<EntryRow> MakeRows(const QJsonArray& items, const QHash<QString, QString>& categories,
                         const QString& untitled, int* unread) {
    QList<EntryRow> rows;
    int notRead = 0;
    for (const QJsonValue& value : items) {
        if (!value.isObject()) {
            // Entries refused by MakeRow are not counted here: they were read, but are withheld on
            // purpose.
            ++notRead;
            continue;
        }
        if (std::optional<EntryRow> row = MakeRow(value.toObject(), categories, untitled))
            rows.append(*row);
    }
    if (unread)
        *unread = notRead;
    return rows;
}

QString PositionWithUnread(const QString& position, int unread, const QString& unreadText) {
    if (unread <= 0)
        return position;
    QString note = unreadText;
    note.replace(QLatin1String("[_1]"), QString::number(unread));
    return position + QStringLiteral("  ") + note;
}

RowTag ParseRowTag(const QString& tag) {
    RowTag result;
    const QStringList fields = tag.split(QLatin1Char(','));
    // value() yields an empty string past the end of the list and toInt yields 0 for text that is
    // no number, so a short or empty tag gives ID 0 and empty texts.
    result.ID = fields.value(0).toInt();
    result.CategoryID = fields.value(1);
    result.Status = fields.value(2);
    // "12,5,Publish,a,b" splits into five pieces; joining from the fourth on restores the
    // permalink "a,b".
    if (fields.size() > 3)
        result.Permalink = fields.mid(3).join(QLatin1Char(','));
    return result;
}

bool IsPublished(const QString& status) {
    return status.compare(QStringLiteral("Publish"), Qt::CaseInsensitive) == 0;
}

Position PagePosition(int offset, int limit, int total) {
    Position position;
    // With offset 80, limit 40 and total 123 the text is "81 - 120 / 123" and both arrows are on.
    // At offset 120 the end is cut to 123 and Next is off, because 160 is not below 123.
    const int end = offset + limit < total ? offset + limit : total;
    position.Text = QString::number(offset + 1) + QStringLiteral(" - ") + QString::number(end) +
                    QStringLiteral(" / ") + QString::number(total);
    position.Next = offset + limit < total;
    position.Previous = offset > 0;
    return position;
}

QStringList ContextMenuWords(const QStringList& selectedTags) {
    if (selectedTags.isEmpty())
        return {QStringLiteral("Reload")};
    QStringList words;
    if (selectedTags.size() == 1) {
        words << QStringLiteral("Edit") << QStringLiteral("-");
        if (IsPublished(ParseRowTag(selectedTags.first()).Status))
            words << QStringLiteral("View");
        words << QStringLiteral("GoMT") << QStringLiteral("-");
    }
    words << QStringLiteral("Publish") << QStringLiteral("Draft") << QStringLiteral("Future")
          << QStringLiteral("-") << QStringLiteral("Delete") << QStringLiteral("-")
          << QStringLiteral("Reload");
    return words;
}

QList<qint32> IdsToSend(const QStringList& selectedTags, const QString& word) {
    const bool remove = word.compare(QStringLiteral("Delete"), Qt::CaseInsensitive) == 0;
    QList<qint32> ids;
    for (const QString& text : selectedTags) {
        const RowTag tag = ParseRowTag(text);
        // With a Draft and a Publish row selected, the word "Publish" sends only the Draft row's
        // id, while "Delete" sends both.
        if (remove || tag.Status.compare(word, Qt::CaseInsensitive) != 0)
            ids.append(tag.ID);
    }
    return ids;
}

QString DragLinkText(const QString& title, const QString& permalink, bool asHTML, bool markdown) {
    // The title and address are the server's: text and an address in the
    // entry, nothing more.
    if (!asHTML && markdown)
        return QLatin1Char('[') + OutsideText::MarkdownText(title) + QStringLiteral("](") +
               OutsideText::MarkdownURL(OutsideText::Address(permalink)) + QLatin1Char(')');
    return QStringLiteral("<a href=\"") +
           OutsideText::HTMLAttribute(OutsideText::Address(permalink)) + QStringLiteral("\">") +
           OutsideText::HTMLText(title) + QStringLiteral("</a>");
}

} // namespace EntryList
