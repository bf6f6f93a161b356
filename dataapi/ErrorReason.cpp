/*
 * Turns a reply's error object into one line of text, where the first match wins: a network reason
 * hides the status, and a status hides message and code.
 */
#include "dataapi/ErrorReason.h"

#include <QJsonValue>

namespace {

// A member as text: servers send codes as numbers, the client as text.
QString Text(const QJsonValue& value) {
    if (value.isString())
        return value.toString().trimmed();
    // Fifteen significant digits print a numeric code such as 401 as "401", without a decimal
    // point.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return QString();
}

} // namespace

QString ErrorReason(const QJsonObject& reply, QString (*networkText)(const QString&)) {
    const QJsonObject error = reply.value(QStringLiteral("error")).toObject();
    const QString network = Text(error.value(QStringLiteral("network")));
    if (!network.isEmpty())
        return networkText ? networkText(network) : network;
    const QString status = Text(error.value(QStringLiteral("status")));
    if (!status.isEmpty()) {
        const QString kind = QStringLiteral("Error page");
        QString text = networkText ? networkText(kind) : QString();
        // A translator that returns nothing, or the kind unchanged, has no wording for it, so the
        // English sentence is used.
        if (text.isEmpty() || text == kind)
            text = QStringLiteral("The server answered with an error page (HTTP [_1]).");
        return text.replace(QLatin1String("[_1]"), status);
    }
    const QString message = Text(error.value(QStringLiteral("message")));
    const QString code = Text(error.value(QStringLiteral("code")));
    // With both members absent the code is empty too, hence the empty result.
    if (message.isEmpty())
        return code;
    if (code.isEmpty())
        return message;
    return message + QStringLiteral(" (") + code + u')';
}
