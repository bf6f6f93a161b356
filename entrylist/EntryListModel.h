#pragma once

#include "lists/ListRows.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The entry list's plain parts: the page query, the rows made from a page,
// the position text and arrows, the row tag, the context menu, the drag text
// and the window's state file. Nothing here touches a widget or the network.
namespace EntryList {

using Lists::DecodeWindowState;
using Lists::EncodeWindowState;
using Lists::IsWebAddress;
using Lists::MemberText;
using Lists::WindowState;

// What one page load asks for.
struct PageQuery {
    int Offset = 0;
    int Limit = 40;
    QString Search;                          // empty: no search
    QString Filter = QStringLiteral("None"); // "None" (any case): no status piece
    bool Force = false;                      // ask the server to bypass its cache
};

// The entries query in the server's form. limit is always sent and is never 0
// (the server reads 0 as "all entries"); the search is percent-encoded, the
// status word is one of the server's own and goes as it is.
QString BuildEntriesQuery(const PageQuery& query);

// The path and the cache key of a blog's category list.
QString CategoriesPath(int blogID);
QString CategoriesKey(const QString& endpoint, int blogID);

// id (as text) -> label, from the "items" of a categories reply.
QHash<QString, QString> CategoryMap(const QJsonArray& categories);

// One row of the list.
struct EntryRow {
    QString Status;   // column 0, as the server gave it
    QString Title;    // column 1; "Untitled (ID:<id>)" when empty
    QString Category; // column 2; "-" when unknown
    QString Date;     // column 3: "yyyy/MM/dd HH:mm" in the site's own time
    QString Tag;      // "id,categoryId,status,permalink"
};

// The date as written by the server, never moved into the machine's zone.
QString DateText(const QString& serverDate);

// The row of one entry, or nothing when the server says the user may not
// update it ("updatable" false). An entry that lacks "updatable" or holds
// something else there is shown with what it has: it is not hidden while the
// position counts it. untitled is the localized "Untitled".
std::optional<EntryRow> MakeRow(const QJsonObject& entry, const QHash<QString, QString>& categories,
                                const QString& untitled);
// The rows of a page. An element that is no entry object gives no row and is
// counted in unread, so the window can say how many could not be read.
QList<EntryRow> MakeRows(const QJsonArray& items, const QHash<QString, QString>& categories,
                         const QString& untitled, int* unread = nullptr);

// The position text, with the count of elements that could not be read.
QString PositionWithUnread(const QString& position, int unread, const QString& unreadText);

// The row tag read back. The permalink is all of the tag after its third
// comma (a permalink may hold commas itself).
struct RowTag {
    qint32 ID = 0;
    QString CategoryID;
    QString Status;
    QString Permalink;
};
RowTag ParseRowTag(const QString& tag);
bool IsPublished(const QString& status);

// "1 - 40 / 123" and the two arrows.
struct Position {
    QString Text;
    bool Previous = false; // an earlier page exists
    bool Next = false;     // a later page exists
};
Position PagePosition(int offset, int limit, int total);

// The context menu: action words in order, "-" for a separator. selected
// holds the tags of the selected rows; none selected gives Reload alone.
QStringList ContextMenuWords(const QStringList& selectedTags);

// What a status change or delete sends: the ids to act on, in list order.
// For a status word, entries already in that status are skipped.
QList<qint32> IdsToSend(const QStringList& selectedTags, const QString& word);

// The text a dragged published row carries: "[title](permalink)" where the
// text format is Markdown and links are not inserted as HTML, else an <a>
// element. The server's title is text in the entry either way, safe for the
// Markdown that reads the entry whatever its markup's form.
QString DragLinkText(const QString& title, const QString& permalink, bool asHTML, bool markdown);

} // namespace EntryList
