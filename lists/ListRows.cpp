/*
 * Converts between server or file data and what a list window shows or stores. One group of
 * functions turns JSON members, addresses and failed replies into text and checks; the other
 * writes a window's geometry as JSON and reads it back. Decoding is stricter than display: a
 * missing member reads as empty text in a row, but a missing size or position rejects the whole
 * state.
 */
#include "lists/ListRows.h"

#include "dataapi/ErrorReason.h"
#include "platform/OutsideNumbers.h"
#include "texts/AppTexts.h"

#include <QJsonDocument>
#include <QStringList>
#include <QTextDocument>
#include <QUrl>

namespace Lists {

QString MemberText(const QJsonObject& entry, const QString& name) {
    const QJsonValue value = entry.value(name);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers are printed as integers, because QString::number on a double keeps six
        // significant digits: 1234567 would read "1.23457e+06".
        if (const std::optional<qint64> whole = OutsideNumbers::WholeNumber(number))
            return QString::number(*whole);
        return QString::number(number);
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Object:
    case QJsonValue::Array:
        return QString::fromUtf8(
            QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
    // Null and absent members both end here and read as empty.
    default:
        return QString();
    }
}

QString PlainToolTip(const QString& text) {
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

bool IsWebAddress(const QString& url) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty())
        return false;
    // The host test above already turned away texts such as "mailto:name", which have a scheme but
    // no host.
    const QString scheme = address.scheme().toLower();
    return scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
}

QString ErrorMessage(const QJsonObject& reply) {
    return ErrorReason(reply, &Texts::NetworkFailureText);
}

QString LoadFailure(const QString& what, const QString& whatUnnamed, const QString& blogName,
                    int blogID, const QString& endpoint, const QJsonObject& reply) {
    const bool named = !blogName.trimmed().isEmpty();
    const QString name = named ? blogName : QString::number(blogID);
    // Filled in one pass: a name that holds "[_2]" stays as it is.
    QStringList pieces = (named ? what : whatUnnamed).split(QLatin1String("[_2]"));
    // With the name "News" and the endpoint E, "[_1] on [_2]" splits into "[_1] on " and "",
    // becomes "News on " and "", and joins to "News on E".
    for (QString& piece : pieces)
        piece.replace(QLatin1String("[_1]"), name);
    const QString text = pieces.join(endpoint);
    const QString reason = ErrorMessage(reply);
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

QByteArray EncodeWindowState(const WindowState& state) {
    QJsonObject object;
    // The numbers are stored as texts; DecodeWindowState accepts these as well as JSON numbers.
    object.insert(QStringLiteral("width"), QString::number(state.Width));
    object.insert(QStringLiteral("height"), QString::number(state.Height));
    object.insert(QStringLiteral("top"), QString::number(state.Top));
    object.insert(QStringLiteral("left"), QString::number(state.Left));
    object.insert(QStringLiteral("columnWidths"), state.ColumnWidths);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<WindowState> DecodeWindowState(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Empty when the member is absent, of another type, or a text that isn't a whole number, such
    // as "12.5". Both forms pass through ToLength, so a huge value can't overflow the int.
    auto number = [&](const char* name) -> std::optional<int> {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isDouble())
            return OutsideNumbers::ToLength(value.toDouble());
        if (!value.isString())
            return std::nullopt;
        bool ok = false;
        const qlonglong result = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<int>(OutsideNumbers::ToLength(double(result))) : std::nullopt;
    };
    const auto width = number("width"), height = number("height"), top = number("top"),
               left = number("left");
    if (!width || !height || !top || !left)
        return std::nullopt;
    WindowState state;
    state.Width = *width;
    state.Height = *height;
    state.Top = *top <= 43 ? 44 : *top;
    state.Left = *left;
    // Column widths are optional: when absent or not a text they stay empty, and the state still
    // counts.
    state.ColumnWidths = object.value(QStringLiteral("columnWidths")).toString();
    return state;
}

} // namespace Lists
