/*
 * Turns a server's entry reply into the text and fields that fill a new editor, and tells whether
 * an open editor already holds a given entry. PrepareEntry runs the whole path: it rejects an
 * unusable reply, picks the conversions from the entry's format, converts body and extended text,
 * sets title and body into the template, then copies the remaining fields. The other functions are
 * its steps and keep no state between calls. Failures come back as an error text in the result,
 * for the caller to show.
 */
#include "entrylist/EntryOpening.h"

#include "entrylist/EntryListLoad.h"
#include "entrylist/EntryListModel.h"
#include "platform/OutsideNumbers.h"

#include <QJsonArray>
#include <QJsonValue>

namespace EntryOpening {

namespace {

// Gives the text inside the first pair of double quotes: id="12" href="a" yields 12. Without a
// closing quote the result is null.
QString TextBetweenQuotes(const QString& value) {
    const qsizetype first = value.indexOf(QLatin1Char('"'));
    if (first < 0)
        return QString();
    const qsizetype second = value.indexOf(QLatin1Char('"'), first + 1);
    if (second < 0)
        return QString();
    return value.mid(first + 1, second - first - 1);
}

// Unlike TextBetweenQuotes, this accepts a missing closing quote: the address then runs to the
// next href=" or to the end of the value.
QString LinkAddress(const QString& value) {
    const QString marker = QStringLiteral("href=\"");
    const qsizetype at = value.indexOf(marker);
    if (at < 0)
        return QString();
    QString rest = value.mid(at + marker.size());
    const qsizetype next = rest.indexOf(marker);
    if (next >= 0)
        rest.truncate(next);
    const qsizetype quote = rest.indexOf(QLatin1Char('"'));
    if (quote >= 0)
        rest.truncate(quote);
    return rest;
}

} // namespace

// Entry and blog numbers can repeat on another server, so the endpoint must match too. An editor
// without an endpoint matches nothing.
bool SameEntry(const EditorEntryLink& editor, int blogID, int entryID, const QString& endPoint) {
    return editor.BlogID == blogID && editor.EntryID == entryID && editor.Endpoint &&
           editor.Endpoint->compare(endPoint, Qt::CaseInsensitive) == 0;
}

// L is the first line without its line feed, R what follows it up to the next occurrence of L or
// the end. H is the run of # for the heading, ## when the line has none. An empty first line
// leaves R empty as well.
TemplateLine SplitTemplate(const QString& templateText) {
    TemplateLine line;
    const qsizetype lineFeed = templateText.indexOf(QLatin1Char('\n'));
    line.L = lineFeed < 0 ? templateText : templateText.left(lineFeed);
    if (!line.L.isEmpty()) {
        const qsizetype start = templateText.indexOf(line.L) + line.L.size();
        const qsizetype next = templateText.indexOf(line.L, start);
        line.R = templateText.mid(start, next < 0 ? -1 : next - start);
    }
    const qsizetype marks = line.L.count(QLatin1Char('#'));
    line.H = marks > 0 ? QString(marks, QLatin1Char('#')) : QStringLiteral("##");
    return line;
}

// Template "# T\nold" with title Hi and body x: L is "# T" and R is "\nold", so the text becomes
// "# T\nx" and then "# Hi\n\nx", with the title at 2, length 2.
PlacedText PlaceEntry(const QString& templateText, const QString& title, const QString& body) {
    const TemplateLine line = SplitTemplate(templateText);
    const QString heading = line.H + QLatin1Char(' ') + title + QLatin1Char('\n');
    QString text = templateText;
    const QString placedBody = QLatin1Char('\n') + body;
    if (line.R.isEmpty()) {
        text += placedBody; // nothing followed the first line: the body goes after it
    } else {
        // The body goes in before the heading, because R may be a lone line feed and would then
        // match the one that ends the heading.
        const qsizetype at = text.indexOf(line.R);
        text.replace(at, line.R.size(), placedBody);
    }
    // L opens the template, so the heading lands at position 0; TitleStart counts on that.
    const qsizetype at = line.L.isEmpty() ? 0 : text.indexOf(line.L);
    text.replace(at, line.L.size(), heading);
    PlacedText placed;
    placed.Text = text;
    placed.TitleStart = int(line.H.size()) + 1;
    placed.TitleLength = int(title.size());
    return placed;
}

// An entry without a format, or already in Markdown, is left alone. The setting applies to the
// other formats, while line breaks are converted for __default__ only.
Conversion ConversionFor(const QJsonObject& entry, bool htmlToMarkdownSetting) {
    Conversion conversion;
    if (!entry.contains(QLatin1String("convertBreaks")))
        return conversion;
    const QString format = EntryList::MemberText(entry, QStringLiteral("convertBreaks"));
    if (format.compare(QLatin1String("markdown"), Qt::CaseInsensitive) == 0)
        return conversion;
    conversion.Breaks = format.compare(QLatin1String("__default__"), Qt::CaseInsensitive) == 0;
    conversion.HTMLToMarkdown = htmlToMarkdownSetting;
    return conversion;
}

ConversionResult Convert(const QString& text, const Conversion& conversion,
                         const Converters& converters) {
    ConversionResult result{true, text, QString()};
    // An empty text stays empty whatever the converters do.
    if (text.isEmpty())
        return result;
    // Once a step has failed, later ones are skipped and its error stands. A converter that is
    // needed but not set counts as a failure with an empty error text.
    auto step = [&result](const std::function<ConversionResult(const QString&)>& converter) {
        if (!result.OK)
            return;
        if (!converter) {
            result = {false, QString(), QString()};
            return;
        }
        result = converter(result.Text);
    };
    // Breaks come first, so the Markdown converter receives their output.
    if (conversion.Breaks)
        step(converters.ConvertBreaks);
    if (conversion.HTMLToMarkdown) {
        step(converters.HTMLToMarkdown);
        if (result.OK)
            result.Text.replace(QLatin1String("*   "), QLatin1String("* "));
    }
    return result;
}

// Field names compare without regard to case, and the last match wins. A matching field whose
// value holds no quotes still gives a result, with empty parts.
std::optional<OgImage> ReadOgImage(const QJsonObject& entry, const QString& ogImageCF) {
    if (ogImageCF.isEmpty() || !entry.contains(QLatin1String("customFields")))
        return std::nullopt;
    std::optional<OgImage> found;
    for (const QJsonValue& field : entry.value(QLatin1String("customFields")).toArray()) {
        const QJsonObject object = field.toObject();
        if (EntryList::MemberText(object, QStringLiteral("basename"))
                .compare(ogImageCF, Qt::CaseInsensitive) != 0)
            continue;
        const QString value = EntryList::MemberText(object, QStringLiteral("value"));
        found = OgImage{TextBetweenQuotes(value), LinkAddress(value)};
    }
    return found;
}

Prepared PrepareEntry(const QJsonObject& reply, const Inputs& inputs) {
    Prepared prepared;
    if (reply.contains(QLatin1String("error")) || !reply.contains(QLatin1String("id")) ||
        !reply.contains(QLatin1String("body"))) {
        prepared.Error = EntryList::ErrorMessage(reply);
        return prepared;
    }
    const Conversion conversion = ConversionFor(reply, inputs.HTMLToMarkdownSetting);
    const ConversionResult body =
        Convert(EntryList::MemberText(reply, QStringLiteral("body")), conversion, inputs.Convert);
    if (!body.OK) {
        prepared.Error = body.Error;
        return prepared;
    }
    const ConversionResult more =
        Convert(EntryList::MemberText(reply, QStringLiteral("more")), conversion, inputs.Convert);
    if (!more.OK) {
        prepared.Error = more.Error;
        return prepared;
    }
    const PlacedText placed = PlaceEntry(
        inputs.TemplateText, EntryList::MemberText(reply, QStringLiteral("title")), body.Text);
    // Filled only after both conversions have succeeded, so a failed result carries no partial
    // entry.
    ServerEntryFill& fill = prepared.Fill;
    fill.Entry = reply;
    fill.BodyText = placed.Text;
    fill.TitleStart = placed.TitleStart;
    fill.TitleLength = placed.TitleLength;
    fill.More = more.Text;
    fill.EntryID = OutsideNumbers::JsonInteger<int>(reply.value(QLatin1String("id")));
    fill.Date = EntryList::MemberText(reply, QStringLiteral("date"));
    fill.Status = EntryList::MemberText(reply, QStringLiteral("status"));
    if (const std::optional<OgImage> image = ReadOgImage(reply, inputs.OgImageCF)) {
        fill.OGImageID = image->ID;
        fill.OGImageURL = image->URL;
    }
    prepared.OK = true;
    return prepared;
}

} // namespace EntryOpening
