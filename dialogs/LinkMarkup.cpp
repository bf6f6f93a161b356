#include "dialogs/LinkMarkup.h"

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

QString MarkdownURL(const QString& url) {
    QString out;
    out.reserve(url.size());
    for (const QChar c : url) {
        switch (c.unicode()) {
        case ' ':
            out += QLatin1String("%20");
            break;
        case '"':
            out += QLatin1String("%22");
            break;
        case '(':
            out += QLatin1String("%28");
            break;
        case ')':
            out += QLatin1String("%29");
            break;
        case '<':
            out += QLatin1String("%3C");
            break;
        case '>':
            out += QLatin1String("%3E");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString TitleAsHTML(const QString& title) {
    QString out = title;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

QString TitleAsMarkdown(const QString& title) {
    QString out;
    out.reserve(title.size());
    for (const QChar c : title) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('[') || c == QLatin1Char(']') ||
            c == QLatin1Char('<'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString Build(const Input& in) {
    const bool html = in.AsHTML || !in.MarkdownFormat;
    QString label = in.Label;
    if (in.LabelFromPage)
        label = html ? TitleAsHTML(label) : TitleAsMarkdown(label);
    const QString url = html || in.URLAsFound ? in.URL : MarkdownURL(in.URL);

    if (in.Image) {
        if (in.MarkdownFormat)
            return QLatin1String("![") + label + QLatin1String("](") + url + QLatin1Char(')');
        return QLatin1String("<img alt=") + Quoted(label) + QLatin1String(" src=") + Quoted(url) +
               QLatin1String(" />");
    }
    if (in.AsHTML) {
        QString tag = QLatin1String("<a href=") + Quoted(url);
        if (!in.Target.isEmpty())
            tag += QLatin1String(" target=") + Quoted(in.Target);
        return tag + QLatin1Char('>') + label + QLatin1String("</a>");
    }
    if (in.MarkdownFormat)
        return QLatin1Char('[') + label + QLatin1String("](") + url + QLatin1Char(')');
    return QLatin1String("<a href=") + Quoted(url) + QLatin1Char('>') + label +
           QLatin1String("</a>");
}

} // namespace LinkMarkup
