#include "preferences/ServerActions.h"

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

QString BlogIdText(const QJsonValue& id) {
    if (id.isString())
        return id.toString();
    if (id.isDouble()) {
        const double value = id.toDouble();
        const qint64 whole = static_cast<qint64>(value);
        if (static_cast<double>(whole) == value)
            return QString::number(whole);
        return QString::number(value, 'g', 17);
    }
    if (id.isBool())
        return id.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

QString BlogRowText(const QJsonObject& blog) {
    return BlogIdText(blog.value(QStringLiteral("name"))) + QStringLiteral(" (") +
           BlogIdText(blog.value(QStringLiteral("class"))) + QStringLiteral(")");
}

bool IsBlogObject(const QJsonValue& element) {
    if (!element.isObject())
        return false;
    const QJsonObject blog = element.toObject();
    return blog.contains(QStringLiteral("id")) && blog.contains(QStringLiteral("name")) &&
           blog.contains(QStringLiteral("class"));
}

BlogList LoadAllBlogs(const SitesFetcher& fetch) {
    BlogList list;
    const QJsonObject first = fetch(QString());
    QJsonArray items;
    if (!PageItems(first, items))
        return list;
    const qint64 total = first.value(QStringLiteral("totalResults")).toVariant().toLongLong();
    const qsizetype pageSize = items.size();
    for (int page = 1; page < kMostPages && pageSize > 0 && items.size() < total; ++page) {
        const QString query = QStringLiteral("limit=%1&offset=%2").arg(pageSize).arg(items.size());
        QJsonArray more;
        if (!PageItems(fetch(query), more))
            return list;
        if (more.isEmpty())
            break;
        for (const QJsonValue& element : more)
            items.append(element);
    }
    for (const QJsonValue& element : items) {
        if (!IsBlogObject(element))
            return list;
    }
    list.Ok = true;
    list.Items = items;
    return list;
}

QString AdminScreenURL(const QString& adminCGI, const QString& blogID, int panel) {
    if (adminCGI.isEmpty())
        return QString();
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
