/*
 * Turns a QJsonValue tree into compact JSON text. One recursive walk appends each piece to a
 * single QString, with string values and object keys sharing the same escaping and numbers going
 * through their own formatter. The text becomes UTF-8 once, after the walk, so the helpers work on
 * UTF-16 units.
 */
#include "dataapi/JsonText.h"

#include "platform/OutsideNumbers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <cmath>

namespace {

// Takes a UTF-16 unit, not a whole code point. Surrogates (0xD800 to 0xDFFF) lie outside these
// ranges, so both halves of a pair are written unchanged and form one character in the UTF-8.
bool NeedsUnicodeEscape(char16_t c) {
    return c < 0x20 || c == 0x7F || c == 0xAD || (c >= 0x600 && c <= 0x604) || c == 0x70F ||
           c == 0x17B4 || c == 0x17B5 || (c >= 0x200C && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
           c >= 0xFFF0;
}

void WriteString(const QString& text, QString& out) {
    out += QLatin1Char('"');
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'/':
            out += QStringLiteral("\\/");
            break;
        case u'\b':
            out += QStringLiteral("\\b");
            break;
        case u'\f':
            out += QStringLiteral("\\f");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (NeedsUnicodeEscape(c))
                out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
            else
                out += qc;
        }
    }
    out += QLatin1Char('"');
}

QString NumberText(const QJsonValue& value) {
    // A value held as an integer is printed from its 64 bits; by way of a double it could lose
    // digits above 2^53.
    const QVariant v = value.toVariant();
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return QString::number(v.toLongLong());
    const double d = value.toDouble();
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(d))
        return QStringLiteral("null");
    if (const std::optional<qint64> whole = OutsideNumbers::WholeNumber(d))
        return QString::number(*whole);
    // 2.5 gives 2.500000000000000, which is cut to 2.5. The loop stops at ".0", so 1e-20, all
    // zeros at 15 places, ends as 0.0 and not as "0.".
    QString text = QString::number(d, 'f', 15);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QLatin1String(".0")))
        text.chop(1);
    return text;
}

void Write(const QJsonValue& value, QString& out) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += QStringLiteral("null");
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case QJsonValue::Double:
        out += NumberText(value);
        break;
    case QJsonValue::String:
        WriteString(value.toString(), out);
        break;
    case QJsonValue::Array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const QJsonValue& item : value.toArray()) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            Write(item, out);
        }
        out += QLatin1Char(']');
        break;
    }
    case QJsonValue::Object: {
        out += QLatin1Char('{');
        const QJsonObject object = value.toObject();
        bool first = true;
        // Members come out in QJsonObject's key order, not in the order of insertion.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            WriteString(it.key(), out);
            out += QLatin1Char(':');
            Write(it.value(), out);
        }
        out += QLatin1Char('}');
        break;
    }
    }
}

} // namespace

QByteArray JSONText(const QJsonValue& value) {
    QString out;
    Write(value, out);
    return out.toUtf8();
}
