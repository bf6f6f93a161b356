/*
 * Holds the window-free logic behind the settings window's server features: checking and
 * describing a sign-in, loading the blog list page by page, matching blog ids and building admin
 * addresses. Network access comes in as a function argument, so the paging works with whatever
 * supplies the replies. The id conversion is the common base: duplicate detection, menu rows and
 * the search for the saved blog rely on the same text form. The functions keep no state between
 * calls.
 */
#include "preferences/ServerActions.h"

#include "app/App.h"
#include "platform/OutsideNumbers.h"
#include "texts/AppTexts.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace ServerActions {

namespace {

// The blogs of a list reply, or false when the reply is not a list.
bool PageItems(const QJsonObject& reply, QJsonArray& items) {
    const QJsonValue value = reply.value(QStringLiteral("items"));
    if (!value.isArray())
        return false;
    items = value.toArray();
    return true;
}

// Safety net against a server that keeps announcing more than it sends.
constexpr int kMostPages = 1000;

} // namespace

bool HasConnectionSettings(const QString& endpoint, const QString& username,
                           const QString& password) {
    return !endpoint.isEmpty() && !username.isEmpty() && !password.isEmpty();
}

SignInNote SignInNoteFor(qint64 expiresEpoch, const QLocale& locale) {
    SignInNote note;
    note.Message =
        AppTexts::kLabelAccessToken() + u' ' + QString(kMaskedTokenLength, QChar(0x2022));
    const QDateTime expires = QDateTime::fromSecsSinceEpoch(expiresEpoch).toLocalTime();
    note.Detail =
        App::Translate(AppTexts::kSignedInUntil(), locale.toString(expires, QLocale::ShortFormat));
    return note;
}

// Whole numbers are written without exponent or decimals; the rest use 17 significant digits,
// enough to tell any two doubles apart. So 2.5 gives "2.5" and 1e20, too large for qint64, gives
// "1e+20". Null, missing values, arrays and objects give an empty text.
QString BlogIdText(const QJsonValue& id) {
    if (id.isString())
        return id.toString();
    if (id.isDouble()) {
        const double value = id.toDouble();
        if (const std::optional<qint64> whole = OutsideNumbers::WholeNumber(value))
            return QString::number(*whole);
        return QString::number(value, 'g', 17);
    }
    if (id.isBool())
        return id.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

QString BlogRowText(const QJsonObject& blog) {
    // Name and class go through the id conversion too, so a name sent as the number 2024 still
    // shows: "2024 (blog)" for the class "blog".
    return BlogIdText(blog.value(QStringLiteral("name"))) + QStringLiteral(" (") +
           BlogIdText(blog.value(QStringLiteral("class"))) + QStringLiteral(")");
}

bool IsBlogObject(const QJsonValue& element) {
    if (!element.isObject())
        return false;
    const QJsonObject blog = element.toObject();
    // Only the presence of the keys is tested, not their types; a null id passes here and later
    // reads as an empty text.
    return blog.contains(QStringLiteral("id")) && blog.contains(QStringLiteral("name")) &&
           blog.contains(QStringLiteral("class"));
}

namespace {

// A blog id as the number it is: digits only (blanks around them aside).
std::optional<qulonglong> BlogNumber(const QString& text) {
    const QString digits = text.trimmed();
    // The plain comparison admits just the digits 0 to 9, so "-2", "2.0" and digits of other
    // scripts are no blog numbers.
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool whole = false;
    const qulonglong number = digits.toULongLong(&whole);
    // The conversion fails for a number beyond 64 bits, which then falls back to comparison as
    // text.
    return whole ? std::optional<qulonglong>(number) : std::nullopt;
}

} // namespace

bool IsBlogId(const QJsonValue& id, const QString& blogID) {
    const QString text = BlogIdText(id);
    const std::optional<qulonglong> number = BlogNumber(text);
    const std::optional<qulonglong> wanted = BlogNumber(blogID);
    // Both sides must be numbers to be compared as such: 7 matches " 007 ". Otherwise the texts
    // are compared untrimmed, so "abc" matches "ABC" but not "abc ".
    if (number && wanted)
        return *number == *wanted;
    return text.compare(blogID, Qt::CaseInsensitive) == 0;
}

std::optional<QJsonObject> SavedBlogIn(const QJsonArray& items, const QString& blogID) {
    // Without this check an empty saved id would match a blog whose id is null, since that also
    // reads as an empty text.
    if (blogID.isEmpty())
        return std::nullopt;
    for (const QJsonValue& element : items) {
        if (!IsBlogObject(element))
            continue;
        const QJsonObject blog = element.toObject();
        if (IsBlogId(blog.value(QStringLiteral("id")), blogID))
            return blog;
    }
    return std::nullopt;
}

// Loads the first page, then asks for more until the distinct blogs reach the announced total.
// With a total of 5 and pages of 2, the first reply brings 2, "limit=2&offset=2" makes 4 and
// "limit=2&offset=4" brings the fifth, which ends the loop.
BlogList LoadAllBlogs(const SitesFetcher& fetch) {
    BlogList list;
    QSet<QString> ids;
    int received = 0;
    // Takes one reply's blogs; false when the reply is no list of blogs. A blog
    // that came already (a server that ignores the offset) is not taken twice.
    const auto take = [&](const QJsonObject& reply, int& added) {
        QJsonArray page;
        if (!PageItems(reply, page))
            return false;
        // Duplicates count here although they are not added to the list, because the offset has to
        // follow what the server sent, not what was kept.
        received += int(page.size());
        added = 0;
        for (const QJsonValue& element : page) {
            if (!IsBlogObject(element))
                return false;
            const QString id = BlogIdText(element.toObject().value(QStringLiteral("id")));
            if (ids.contains(id))
                continue;
            ids.insert(id);
            list.Items.append(element);
            ++added;
        }
        return true;
    };

    const QJsonObject first = fetch(QString());
    int added = 0;
    // A failure returns a fresh list, so blogs gathered from earlier pages are never passed on as
    // if complete.
    if (!take(first, added))
        return BlogList();
    const qint64 total =
        OutsideNumbers::JsonInteger<qint64>(first.value(QStringLiteral("totalResults")));
    // The size of the first reply sets the limit for the later requests. An empty first list makes
    // it 0: no further page is asked for, and the result is a valid list without blogs.
    const int pageSize = received;
    for (int page = 1; page < kMostPages && pageSize > 0 && list.Items.size() < total; ++page) {
        const QString query = QStringLiteral("limit=%1&offset=%2").arg(pageSize).arg(received);
        if (!take(fetch(query), added))
            return BlogList();
        // A page with nothing new means that asking again would not help. The loop ends and what
        // has come so far still counts as a good list, even below the announced total.
        if (added == 0)
            break;
    }
    list.Ok = true;
    return list;
}

QString AdminScreenURL(const QString& adminCGI, const QString& blogID, int panel) {
    if (adminCGI.isEmpty())
        return QString();
    // An empty blog id becomes 0, so the entry panel then gives the base plus
    // "?__mode=list&_type=entry&blog_id=0". The base must not carry a query of its own, as "?" is
    // appended here.
    const QString blogPart =
        QStringLiteral("&blog_id=") + (blogID.isEmpty() ? QStringLiteral("0") : blogID);
    switch (panel) {
    case 0:
        return adminCGI;
    case 1:
        return adminCGI + QStringLiteral("?__mode=list&_type=blog&blog_id=0");
    case 7:
        return adminCGI + QStringLiteral("?__mode=list&_type=entry") + blogPart;
    default:
        return adminCGI + QStringLiteral("?__mode=list&_type=asset") + blogPart;
    }
}

} // namespace ServerActions
