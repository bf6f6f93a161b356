/*
 * Extracts a readable title from the raw bytes of a web page. FromReply chains the steps: Charset
 * looks for a declared encoding, Decode turns the bytes into text with it or a fallback, and
 * FromText cuts out and tidies the title. ReadEnough works on the bytes while they are still
 * arriving and tells whether the title and its encoding can already be settled.
 */
#include "dialogs/PageTitle.h"

#include "texts/HtmlEntities.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace PageTitle {

namespace {

constexpr qsizetype kMaxTitle = 300;

// A charset value as it stands after "charset=": without quotes, without what
// follows it (later parameters, the rest of the tag).
QByteArray CharsetValue(QByteArray value) {
    value = value.trimmed();
    if (value.startsWith('"') || value.startsWith('\'')) {
        const char quote = value.at(0);
        const qsizetype end = value.indexOf(quote, 1);
        // Without a closing quote, everything after the opening one is kept and the scan below
        // finds the end.
        value = end < 0 ? value.mid(1) : value.mid(1, end - 1);
    }
    qsizetype end = 0;
    while (end < value.size()) {
        const char c = value.at(end);
        const bool nameChar = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                              c == ':';
        if (!nameChar)
            break;
        ++end;
    }
    return value.left(end);
}

bool IsValidUtf8(const QByteArray& body) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works lazily: the conversion to QString is what runs it, so hasError() has
    // nothing to report before this line.
    const QString text = utf8.decode(body);
    (void)text;
    return !utf8.hasError();
}

} // namespace

QByteArray Charset(const Headers& headers, const QByteArray& body) {
    QByteArray contentType;
    // The loop does not stop at a match, so the last Content-Type header wins if there are
    // several.
    for (const auto& [name, value] : headers)
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            contentType = value;
    static const QRegularExpression parameter(QStringLiteral("charset\\s*=\\s*(.*)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (const auto match = parameter.match(QString::fromLatin1(contentType)); match.hasMatch()) {
        const QByteArray value = CharsetValue(match.captured(1).toLatin1());
        // An empty value in the header does not end the search; the page's own meta tag is tried
        // next.
        if (!value.isEmpty())
            return value;
    }
    // <meta charset="..."> and <meta http-equiv="Content-Type" content="...; charset=...">
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*?charset\\s*=\\s*([^>]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to one character, so ASCII tags can be found before the real encoding
    // is known.
    if (const auto match = meta.match(QString::fromLatin1(body)); match.hasMatch())
        return CharsetValue(match.captured(1).toLatin1());
    return {};
}

QString Decode(const QByteArray& body, const QByteArray& charset) {
    if (!charset.isEmpty()) {
        QStringDecoder named(charset.constData());
        // A name the decoder does not know is treated like a missing one and falls through to the
        // UTF-8 test.
        if (named.isValid())
            return named.decode(body);
    }
    // UTF-8 is tested first because text in a single-byte encoding with accented letters rarely
    // forms valid UTF-8, whereas the reverse test would tell little.
    if (IsValidUtf8(body))
        return QStringDecoder(QStringDecoder::Utf8).decode(body);
    QStringDecoder western("windows-1252");
    return western.decode(body);
}

QString FromText(const QString& page) {
    // Attributes need a space after the name, so <title lang="en"> matches but <titles> does not.
    static const QRegularExpression start(QStringLiteral("<title(?:\\s[^>]*)?>"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto match = start.match(page);
    if (!match.hasMatch())
        return {};
    const qsizetype from = match.capturedEnd();
    const qsizetype end = page.indexOf(QLatin1String("</title"), from, Qt::CaseInsensitive);
    if (end < 0)
        return {};
    // Entities are decoded before the clean-up, so the characters they yield pass through the
    // filter and the length limit too.
    QString title = Texts::DecodeHTMLEntities(page.mid(from, end - from));
    QString kept;
    kept.reserve(title.size());
    for (const QChar c : title) {
        // Spaces are tested before control characters because a tab or line feed is both; dropping
        // it would join the words on either side.
        if (c.isSpace())
            kept += QLatin1Char(' ');
        else if (c.category() != QChar::Other_Control)
            kept += c;
    }
    title = kept.simplified();
    if (title.size() > kMaxTitle) {
        qsizetype cut = kMaxTitle;
        // The limit counts UTF-16 units. If the 300th is the first half of a surrogate pair, the
        // cut moves to 299 so that no half character is left.
        if (title.at(cut - 1).isHighSurrogate())
            --cut;
        title.truncate(cut);
    }
    return title;
}

QString FromReply(const Headers& headers, const QByteArray& body) {
    return FromText(Decode(body, Charset(headers, body)));
}

bool HasTitleEnd(const QByteArray& body) {
    // Every charset a page may use keeps ASCII as ASCII, except UTF-16, whose
    // pages then read to the end.
    return QLatin1String(body).indexOf(QLatin1String("</title"), 0, Qt::CaseInsensitive) >= 0;
}

bool ReadEnough(const QByteArray& body) {
    // The end of the title alone is not enough, as a meta tag naming the charset may still follow
    // it. Reading stops once the head is over or a complete meta tag with a charset has arrived,
    // before or after the title.
    if (!HasTitleEnd(body))
        return false;
    // Called as the body grows: searched in place, without a copy.
    const QLatin1String text(body);
    if (text.indexOf(QLatin1String("</head"), 0, Qt::CaseInsensitive) >= 0 ||
        text.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive) >= 0)
        return true;
    for (qsizetype at = text.indexOf(QLatin1String("<meta"), 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(QLatin1String("<meta"), at + 5, Qt::CaseInsensitive)) {
        const qsizetype end = text.indexOf(QLatin1Char('>'), at);
        if (end < 0)
            return false; // the tag is still coming
        if (text.sliced(at, end - at).indexOf(QLatin1String("charset"), 0, Qt::CaseInsensitive) >=
            0)
            return true;
    }
    return false;
}

} // namespace PageTitle
