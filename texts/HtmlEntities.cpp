/*
 * Replaces character references in a text by the characters they stand for, numbers by arithmetic
 * and names through libxml2's HTML table. The text is scanned once from left to right and decoded
 * output is not looked at again, so a doubly escaped reference loses one level.
 */
#include "texts/HtmlEntities.h"

#include <QRegularExpression>

#include <libxml/HTMLparser.h>

namespace Texts {

QString DecodeHTMLEntities(const QString& text) {
    static const QRegularExpression reference(
        QStringLiteral("&(#[0-9]{1,8}|#[xX][0-9A-Fa-f]{1,8}|[A-Za-z][A-Za-z0-9]{0,31});"));
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        // Zero means "not decoded": an unknown name, a number out of range and a surrogate half
        // all leave it so.
        char32_t code = 0;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = name.size() > 1 &&
                             (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
            const uint value = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
            if (ok && value > 0 && value <= 0x10FFFF && !surrogate)
                code = value;
        } else if (name == QLatin1String("apos")) {
            code = U'\'';
        } else {
            const QByteArray utf8 = name.toUtf8();
            if (const htmlEntityDesc* entity =
                    htmlEntityLookup(reinterpret_cast<const xmlChar*>(utf8.constData())))
                code = entity->value;
        }
        // The copy position stays where it is, so this reference goes out unchanged with the plain
        // text copied before the next decoded one, or at the end.
        if (code == 0)
            continue; // left as written
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += QString::fromUcs4(&code, 1);
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace Texts
