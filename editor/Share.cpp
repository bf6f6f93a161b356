/*
 * Derives the addresses and texts for viewing and sharing an entry from its JSON object and the
 * settings. The functions keep no state, and the two that look up an address return an empty
 * string when there is none.
 */
#include "editor/Share.h"

#include <QJsonObject>

namespace Share {

namespace {

// Going through QVariant also turns a numeric id into text, where the JSON value's own toString
// would give an empty string. A missing key gives an empty string.
QString Text(const QJsonObject& object, const char* key) {
    return object.value(QString::fromLatin1(key)).toVariant().toString();
}

} // namespace

QString PublishedPage(const QJsonValue& entry) {
    const QJsonObject object = entry.toObject();
    if (Text(object, "status").compare(QStringLiteral("Publish"), Qt::CaseInsensitive) != 0)
        return QString();
    return Text(object, "permalink");
}

QString AdminScreen(const QJsonValue& entry, const QJsonValue& settings, int blogID) {
    const QJsonObject object = entry.toObject();
    const QString adminCGI = Text(settings.toObject(), "AdminCGI");
    if (!object.contains(QStringLiteral("id")) || adminCGI.isEmpty() || blogID == 0)
        return QString();
    return adminCGI + QStringLiteral("?__mode=view&_type=entry&blog_id=") +
           QString::number(blogID) + QStringLiteral("&id=") + Text(object, "id");
}

QString LinkText(const QString& link) {
    return link;
}

QString TitleAndLinkText(const QString& title, const QString& link) {
    return title + u'\n' + link;
}

QUrl MailTo(const QString& title, const QString& link) {
    const QByteArray subject = QUrl::toPercentEncoding(title);
    const QByteArray body = QUrl::toPercentEncoding(link);
    // The parts are already encoded, so a title "Q&A" arrives as "Q%26A" and its "&" does not
    // start another field.
    return QUrl::fromEncoded("mailto:?subject=" + subject + "&body=" + body, QUrl::StrictMode);
}

bool Openable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace Share
