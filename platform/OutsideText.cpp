#include "platform/OutsideText.h"

#include <utility>

namespace OutsideText {
namespace {

// Markdown's specials that a backslash escapes. The backslash, the brackets
// and the backtick go as references instead: Markdown.pl finds "[id]:
// address" definitions before it reads escapes, so "\]:" in a link's text
// still ended the line's link; Discount reads "\\]" at the end of a link's
// text as an escaped bracket; and Markdown.pl finds code spans before it
// reads escapes, so two "\`" still made one.
constexpr QLatin1StringView kMarkdownSpecials("*_{}()#+-.!");

// What Markdown makes markup of inside an element's text, which it reads as
// it reads any line (emphasis, code spans, links, escapes; with Discount's
// extensions, strikethrough and superscript). Line starts do not matter
// there: the text stands after the element's tag, on one line.
constexpr QLatin1StringView kElementSpecials("\\*_[]~^");

// What goes as a reference in Markdown text: the backslash and the brackets
// (read too late as escapes, above), and "~" and "^", which no escape covers
// and Discount's extensions read as strikethrough and superscript.
constexpr QLatin1StringView kMarkdownReferences("\\[]~^");

enum class Form { Element, Attribute, Markdown };

// Appends the reference of "&", "<", ">" and "`" (and, in attributes, '"',
// "[", "]", "(" and ")"); false for any other character.
bool AppendReference(QString& out, QChar c, Form form) {
    const bool attribute = form == Form::Attribute;
    switch (c.unicode()) {
    case '&':
        out += QLatin1String("&amp;");
        return true;
    case '<':
        out += QLatin1String("&lt;");
        return true;
    case '>':
        out += QLatin1String("&gt;");
        return true;
    case '\r':
    case '\n':
        out += QLatin1Char(' ');
        return true;
    case '\0':
        out += QChar(QChar::ReplacementCharacter); // as an HTML parser reads it
        return true;
    case '"':
        if (!attribute)
            return false;
        out += QLatin1String("&quot;");
        return true;
    case '`':
        out += QLatin1String("&#96;");
        return true;
    // Markdown.pl reads links inside tags too: "[x](y onerror=z)" in an
    // attribute's value would bring the attribute into the element.
    case '[':
        if (!attribute)
            return false;
        out += QLatin1String("&#91;");
        return true;
    case ']':
        if (!attribute)
            return false;
        out += QLatin1String("&#93;");
        return true;
    case '(':
        if (!attribute)
            return false;
        out += QLatin1String("&#40;");
        return true;
    case ')':
        if (!attribute)
            return false;
        out += QLatin1String("&#41;");
        return true;
    default:
        return false;
    }
}

QString Encoded(const QString& text, Form form) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        if (AppendReference(out, c, form))
            continue;
        const bool markdown = form == Form::Markdown;
        if ((markdown && kMarkdownReferences.contains(c)) ||
            (form == Form::Element && kElementSpecials.contains(c))) {
            // A reference is the character itself to both readers, Markdown
            // and HTML alike, whichever reads the element.
            out += QLatin1String("&#") + QString::number(c.unicode()) + QLatin1Char(';');
            continue;
        }
        if (markdown && kMarkdownSpecials.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace

QString HTMLText(const QString& text) {
    return Encoded(text, Form::Element);
}

QString HTMLAttribute(const QString& text) {
    return Encoded(text, Form::Attribute);
}

QString FromHTMLAttribute(const QString& value) {
    static const std::pair<QLatin1StringView, QChar> references[] = {
        {QLatin1StringView("&quot;"), QLatin1Char('"')},
        {QLatin1StringView("&lt;"), QLatin1Char('<')},
        {QLatin1StringView("&gt;"), QLatin1Char('>')},
        {QLatin1StringView("&#96;"), QLatin1Char('`')},
        {QLatin1StringView("&#91;"), QLatin1Char('[')},
        {QLatin1StringView("&#93;"), QLatin1Char(']')},
        {QLatin1StringView("&#40;"), QLatin1Char('(')},
        {QLatin1StringView("&#41;"), QLatin1Char(')')},
        {QLatin1StringView("&amp;"), QLatin1Char('&')},
    };
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        bool replaced = false;
        if (value.at(i) == QLatin1Char('&')) {
            for (const auto& [reference, character] : references) {
                if (QStringView(value).mid(i).startsWith(reference)) {
                    out += character;
                    i += reference.size() - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += value.at(i);
    }
    return out;
}

QString MarkdownText(const QString& text) {
    return Encoded(text, Form::Markdown);
}

QString Address(const QString& url) {
    for (const QLatin1StringView web :
         {QLatin1StringView("http://"), QLatin1StringView("https://")})
        if (url.startsWith(web, Qt::CaseInsensitive))
            return url;
    // A relative address has no scheme: no ":" before its path, query or
    // fragment, and no "&" there either, which the converters pass on and the
    // browser reads as a reference ("javascript&#58;"). An empty one is none
    // (and Markdown.pl makes no image of an empty target).
    if (url.isEmpty())
        return QStringLiteral("#");
    for (const QChar c : url) {
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            break;
        if (c == QLatin1Char(':') || c == QLatin1Char('&'))
            return QStringLiteral("#");
    }
    return url;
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
        case '\'':
            out += QLatin1String("%27");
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
        case '`':
            out += QLatin1String("%60");
            break;
        // "]:" in a link's target would make the line a link definition.
        case '[':
            out += QLatin1String("%5B");
            break;
        case ']':
            out += QLatin1String("%5D");
            break;
        case '\\':
            out += QLatin1String("%5C"); // it would escape the ")" that ends the target
            break;
        default:
            // Control characters (a line break would end the target) are
            // percent-encoded too.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out +=
                    QLatin1Char('%') +
                    QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
            else
                out += c;
        }
    }
    return out;
}

} // namespace OutsideText
