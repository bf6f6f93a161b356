#include "dialogs/LinkMarkup.h"

#include "platform/OutsideText.h"

#include <QRegularExpression>

namespace LinkMarkup {

namespace {

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

bool IsUnsetURL(const QString& url) {
    return url.isEmpty() || url.compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0;
}

bool OKEnabled(const QString& label, const QString& url) {
    return !label.isEmpty() && !IsUnsetURL(url);
}

bool TitleButtonEnabled(const QString& url) {
    return !IsUnsetURL(url);
}

AddressAndTitle SplitTitle(const QString& field) {
    // At least one blank, then a title that closes the field: "...", '...'
    // or (...), with backslash escapes inside.
    static const QRegularExpression titled(
        QStringLiteral(
            "^(.*?)[ "
            "\\t]+(\"(?:[^\"\\\\]|\\\\.)*\"|'(?:[^'\\\\]|\\\\.)*'|\\((?:[^()\\\\]|\\\\.)*\\))[ "
            "\\t]*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = titled.match(field);
    if (!match.hasMatch() || match.captured(1).isEmpty())
        return {field, QString()};
    return {match.captured(1), match.captured(2)};
}

namespace {

// The title without its quotes or parentheses and its escapes, for an
// attribute.
QString TitleText(const QString& title) {
    QString inner = title.mid(1, title.size() - 2);
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner.at(i) == QLatin1Char('\\') && i + 1 < inner.size())
            ++i;
        out += inner.at(i);
    }
    return out;
}

} // namespace

QString Build(const Input& in) {
    const bool html = in.AsHTML || !in.MarkdownFormat;
    QString label = in.Label;
    if (!in.FetchedTitle.isEmpty() && label.contains(in.FetchedTitle)) {
        // In an entry read as Markdown, the text of an <a> element is read
        // as Markdown too.
        const QString encoded = html ? OutsideText::ElementText(in.FetchedTitle, in.MarkdownFormat)
                                     : OutsideText::MarkdownText(in.FetchedTitle);
        label = label.split(in.FetchedTitle).join(encoded);
    }
    const AddressAndTitle field = SplitTitle(in.URL);
    QString url;
    if (html)
        url = field.Address;
    else if (in.URLAsFound)
        url = in.URL;
    else
        url = OutsideText::MarkdownURL(field.Address) +
              (field.Title.isEmpty() ? QString() : QLatin1Char(' ') + field.Title);
    const QString titleAttribute =
        field.Title.isEmpty()
            ? QString()
            : QLatin1String(" title=") + Quoted(OutsideText::HTMLAttribute(TitleText(field.Title)));

    if (in.Image) {
        if (in.MarkdownFormat)
            return QLatin1String("![") + label + QLatin1String("](") + url + QLatin1Char(')');
        return QLatin1String("<img alt=") + Quoted(label) + QLatin1String(" src=") + Quoted(url) +
               titleAttribute + QLatin1String(" />");
    }
    if (in.AsHTML) {
        QString tag = QLatin1String("<a href=") + Quoted(url);
        if (!in.Target.isEmpty())
            tag += QLatin1String(" target=") + Quoted(in.Target);
        return tag + titleAttribute + QLatin1Char('>') + label + QLatin1String("</a>");
    }
    if (in.MarkdownFormat)
        return QLatin1Char('[') + label + QLatin1String("](") + url + QLatin1Char(')');
    return QLatin1String("<a href=") + Quoted(url) + titleAttribute + QLatin1Char('>') + label +
           QLatin1String("</a>");
}

} // namespace LinkMarkup
