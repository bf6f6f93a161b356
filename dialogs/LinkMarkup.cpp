/*
 * Decides when the dialog's buttons may act and builds the text that OK inserts. Build is the
 * centre: it encodes the label runs flagged as page text, separates a typed address from its
 * closing title with SplitTitle, and wraps the parts in a Markdown or HTML form. FromPage carries
 * the per-character flags across one edit, so its result can serve as the flags for the next edit
 * and finally for Build. Nothing is kept between calls except a compiled pattern.
 */
#include "dialogs/LinkMarkup.h"

#include "platform/OutsideText.h"

#include <QRegularExpression>

#include <algorithm>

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
    // The first group is lazy, so the blanks before the title stay out of the address, and of two
    // quoted parts only the last is the title: a "b" "c" gives a "b" and "c". A field that is
    // nothing but a blank and a quoted text has no address before it, so it is returned whole as
    // the address.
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
        // A backslash gives way to the character after it, which is copied even if it is a
        // backslash or quote itself: a\"b becomes a"b.
        if (inner.at(i) == QLatin1Char('\\') && i + 1 < inner.size())
            ++i;
        out += inner.at(i);
    }
    return out;
}

} // namespace

QList<bool> FromPage(const QString& before, const QList<bool>& fromPage, const QString& after) {
    // A flag list shorter than the text counts as false beyond its end, so the reads below need no
    // size check.
    const auto flag = [&fromPage](qsizetype i) { return i < fromPage.size() && fromPage.at(i); };
    qsizetype start = 0;
    while (start < before.size() && start < after.size() && before.at(start) == after.at(start))
        ++start;
    qsizetype end = 0;
    // Subtracting start keeps the common end from overlapping the common start. From "aa" to
    // "aaa", start is 2 and end stays 0, so the third character is new and belongs to the user.
    while (end < before.size() - start && end < after.size() - start &&
           before.at(before.size() - 1 - end) == after.at(after.size() - 1 - end))
        ++end;
    QList<bool> out(after.size(), false);
    for (qsizetype i = 0; i < start; ++i)
        out[i] = flag(i);
    for (qsizetype i = 0; i < end; ++i)
        out[after.size() - 1 - i] = flag(before.size() - 1 - i);
    // The changed middle: a longest common subsequence of the two.
    const qsizetype n = before.size() - start - end;
    const qsizetype m = after.size() - start - end;
    // Beyond a million pairs (two long texts pasted over each other) the
    // middle is the user's: the table would cost too much.
    constexpr qsizetype kMostPairs = 1'000'000;
    if (n == 0 || m == 0 || n * m > kMostPairs)
        return out;
    // Entry (i, j) is the length of the longest common subsequence of the two middles from i and j
    // onwards. The extra row and column of zeros stand for an exhausted middle, and filling from
    // the back makes the entries each step needs ready beforehand.
    QList<int> table((n + 1) * (m + 1), 0);
    const auto at = [&table, m](qsizetype i, qsizetype j) -> int& {
        return table[i * (m + 1) + j];
    };
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = before.at(start + i) == after.at(start + j)
                           ? at(i + 1, j + 1) + 1
                           : std::max(at(i + 1, j), at(i, j + 1));
    // Walks the table forwards, stepping over whichever character costs no length. With "Old"
    // turned into "[Old](u)", the bracket is passed because entry (0, 1) is 3 and (1, 0) only 2;
    // then O, l and d match and hand their flags to positions 1 to 3.
    for (qsizetype i = 0, j = 0; i < n && j < m;) {
        if (before.at(start + i) == after.at(start + j)) {
            out[start + j] = flag(start + i);
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    return out;
}

QString Build(const Input& in) {
    const bool html = in.AsHTML || !in.MarkdownFormat;
    // The label of an image in HTML is its alt attribute's value.
    const bool labelIsAttribute = in.Image && !in.MarkdownFormat;
    QString label;
    label.reserve(in.Label.size());
    for (qsizetype i = 0; i < in.Label.size(); ++i) {
        if (i >= in.FromPage.size() || !in.FromPage.at(i)) {
            label += in.Label.at(i);
            continue;
        }
        // A run of the page's characters. The entry is read as Markdown,
        // the text of an <a> element too, whatever the markup's form.
        qsizetype end = i;
        while (end < in.Label.size() && end < in.FromPage.size() && in.FromPage.at(end))
            ++end;
        // The run is encoded in one call, so a surrogate pair within it is not split.
        const QString run = in.Label.mid(i, end - i);
        label += labelIsAttribute ? OutsideText::HTMLAttribute(run)
                 : html           ? OutsideText::HTMLText(run)
                                  : OutsideText::MarkdownText(run);
        // The loop's own increment then lands on end, the first character after the run.
        i = end - 1;
    }
    // A server address is not searched for a title, so one ending in a quoted part stays whole. An
    // address as found is written from in.URL in Markdown, its title included, and the split has
    // no effect there.
    const AddressAndTitle field = in.URLFromServer
                                      ? AddressAndTitle{OutsideText::Address(in.URL), QString()}
                                      : SplitTitle(in.URL);
    QString url;
    if (html)
        url = in.URLFromServer ? OutsideText::HTMLAttribute(field.Address) : field.Address;
    else if (in.URLAsFound)
        url = in.URL;
    else
        url = OutsideText::MarkdownURL(field.Address) +
              (field.Title.isEmpty() ? QString() : QLatin1Char(' ') + field.Title);
    // Markdown escapes are removed before HTML encoding, since a backslash means nothing in an
    // attribute. The leading blank lets the result be appended directly, whether empty or not.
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
    // Tested before the format, so a ticked link becomes HTML even when the setting is Markdown.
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
