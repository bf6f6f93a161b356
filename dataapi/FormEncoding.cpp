/*
 * Builds form-encoded request bodies from ordered name and value pairs, and splits plain
 * "name=value&name=value" text into such pairs.
 */
#include "dataapi/FormEncoding.h"

#include <QStringList>

QByteArray FormEncode(const QString& text) {
    static const QByteArray escaped = QByteArrayLiteral("%&=,/\\][{}`~-_()*^$#!+;<>\r\n");
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3 / 2);
    for (const char c : utf8) {
        if (escaped.contains(c)) {
            out += '%';
            // The cast keeps the byte value non-negative, and the padding gives two digits: a line
            // feed, 10, becomes "%0A" rather than "%A".
            out += QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        } else if (c == ' ') {
            out += '+';
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray FormBody(const FormFields& fields) {
    QByteArray body;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const auto& field = fields[i];
        if (i > 0)
            body += '&';
        body += FormEncode(field.first);
        body += '=';
        body += FormEncode(field.second);
    }
    return body;
}

// Nothing is percent-decoded here, so a "%20" in the body would leave FormBody as "%2520".
FormFields ParsePostBody(const QString& body) {
    FormFields fields;
    if (body.isEmpty())
        return fields;
    for (const QString& piece : body.split(QLatin1Char('&'))) {
        const QStringList parts = piece.split(QLatin1Char('='));
        const QString name = parts.value(0);
        const QString value = parts.value(1);
        bool replaced = false;
        // A repeated name keeps its first position but takes the last value: "a=1&b=2&a=3" gives
        // a=3, then b=2.
        for (auto& field : fields) {
            if (field.first == name) {
                field.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            fields.append({name, value});
    }
    return fields;
}
