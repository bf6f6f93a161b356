/*
 * Cuts, cleans and converts Markdown held in plain strings, keeping nothing between calls.
 * Template cutting and title splitting first bring line breaks to a bare LF, so their searches
 * look for one character alone. The title selection expects text already in that form, such as the
 * inner part of a cut template. The escape pair walks one shared punctuation table, so both
 * directions treat the same characters in the same order.
 */
#include "editor/MarkdownText.h"

#include <QRegularExpression>

#include <algorithm>

namespace MarkdownText {

namespace {

const QString kOpenMarker = QStringLiteral("{{EditorArea}}");
const QString kCloseMarker = QStringLiteral("{{/EditorArea}}");

// How many marks and line feeds GetTitleBody takes away at most.
constexpr int kMaxRemovals = 104;

// The part of `text` between the first and the second `marker` (or the end);
// empty when the marker does not occur.
QString BetweenFirstAndSecond(const QString& text, const QString& marker) {
    const qsizetype first = text.indexOf(marker);
    if (first < 0)
        return QString();
    const qsizetype from = first + marker.size();
    const qsizetype second = text.indexOf(marker, from);
    return second < 0 ? text.mid(from) : text.mid(from, second - from);
}

// The Markdown punctuation in the order both escape operations treat it.
const QChar kPunctuation[] = {u'\\', u'`', u'*', u'_', u'{', u'}', u'[', u']',
                              u'(',  u')', u'#', u'+', u'-', u'.', u'!'};

} // namespace

QString NormalizeLineBreaks(const QString& text) {
    QString result = text;
    // The pair has to go first; with the lone CR replaced before it, "a\r\nb" would come out with
    // two line feeds.
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QStringList GetTemplate(const QString& entryTemplate) {
    const QString text = NormalizeLineBreaks(entryTemplate);
    const qsizetype open = text.indexOf(kOpenMarker);
    const QString head = open < 0 ? text : text.left(open);
    const QString rest = BetweenFirstAndSecond(text, kOpenMarker);
    const qsizetype close = rest.indexOf(kCloseMarker);
    QString inner = close < 0 ? rest : rest.left(close);
    const qsizetype lineFeed = inner.indexOf(QLatin1Char('\n'));
    // A marker on its own line leaves its line break at the front of the inner text, and this
    // takes it off: "a{{EditorArea}}\n# T\nb{{/EditorArea}}c" is cut into "a", "# T\nb" and "c".
    if (lineFeed >= 0)
        inner.remove(lineFeed, 1);
    const QString tail = BetweenFirstAndSecond(rest, kCloseMarker);
    return {head, inner, tail};
}

QStringList GetTitleBody(const QString& text, bool withBody) {
    const QString normalized = NormalizeLineBreaks(text);
    const qsizetype lineFeed = normalized.indexOf(QLatin1Char('\n'));
    QString title = lineFeed < 0 ? normalized : normalized.left(lineFeed);
    qsizetype marks = 0;
    while (marks < kMaxRemovals && marks < title.size() && title.at(marks) == QLatin1Char('#'))
        ++marks;
    title.remove(0, marks);

    QString body;
    if (withBody && lineFeed >= 0) {
        qsizetype from = lineFeed;
        // The limit never passes the end of the text, so the loop reads only existing characters.
        // For "## Hello\n\nText" the line feed is at 8, the loop stops at 10 and the body is
        // "Text".
        const qsizetype limit = std::min<qsizetype>(normalized.size(), lineFeed + kMaxRemovals);
        while (from < limit && normalized.at(from) == QLatin1Char('\n'))
            ++from;
        body = normalized.mid(from);
    }
    return {title.trimmed(), body};
}

Selection TitleSelection(const QString& inner) {
    const qsizetype lineFeed = inner.indexOf(QLatin1Char('\n'));
    const int end = static_cast<int>(lineFeed < 0 ? inner.size() : lineFeed);
    int start = 0;
    // Longer prefixes are tested first, since "## " also begins with "##" and "#". "## Title"
    // gives start 3 and length 5; "### T" gives start 2, leaving the third mark inside the
    // selection.
    if (inner.startsWith(QLatin1String("## ")))
        start = 3;
    else if (inner.startsWith(QLatin1String("##")) || inner.startsWith(QLatin1String("# ")))
        start = 2;
    else if (inner.startsWith(QLatin1Char('#')))
        start = 1;
    start = std::min(start, end);
    return {start, end - start};
}

QString EscapeMarkdown(const QString& text) {
    QString result = text;
    for (const QChar c : kPunctuation)
        result.replace(QString(c), QString(QLatin1Char('\\')) + c);
    return result;
}

// Backslash pairs are halved first: "\\\*" becomes "\\*", and the later pass for the asterisk
// makes it "\*", which is the text that was escaped.
QString UnEscapeMarkdown(const QString& text) {
    QString result = text;
    for (const QChar c : kPunctuation)
        result.replace(QString(QLatin1Char('\\')) + c, QString(c));
    return result;
}

QString EncodeHTML(const QString& text) {
    QString result = text;
    result.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    result.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    result.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    result.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return result;
}

QString RegExMBS_ReplaceAll(const QString& text, const QString& pattern,
                            const QString& replacement) {
    // Neither multiline nor inverted greediness: the engine's defaults.
    const QRegularExpression expression(pattern);
    if (!expression.isValid())
        return text;
    QString matching = text;
    // CR LF is folded before the lone LF, or one line break would turn into two CRs.
    matching.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    matching.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    matching.replace(expression, replacement);
    return NormalizeLineBreaks(matching);
}

} // namespace MarkdownText
