/*
 * Translates between the JSON of the Data API and the field names the client uses for entries and
 * assets. On the way out, an entry gains the server's format and categories; on the way in, the
 * client's fields are derived from the server's, and values already present are kept. Translation
 * adds keys beside the old ones and removes none. Replies are parsed first, with error messages
 * trimmed, and then passed to the entry or asset reader, which leaves error replies alone. Small
 * helpers normalise ids, API versions, time zones, read paths and upload names.
 */
#include "dataapi/MTWire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace MTWire {

// Offset from UTC in seconds, from text such as "+09:00" (32400) or "-03:30" (-12600). A missing
// or non-string timezone reads as empty text and, like a malformed one or hours above 14, gives no
// value, which callers must tell apart from an offset of 0.
std::optional<int> SiteClock(const QJsonObject& site) {
    static const QRegularExpression form(QStringLiteral("^([+-])(\\d\\d):([0-5]\\d)$"));
    const QRegularExpressionMatch match =
        form.match(site.value(QStringLiteral("timezone")).toString().trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(2).toInt();
    if (hours > 14)
        return std::nullopt;
    const int seconds = hours * 3600 + match.captured(3).toInt() * 60;
    return match.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

// The first run of digits counts, so "v4" gives 4. Text without digits, or with a number too large
// for int, counts as version 1.
int VersionNumber(const QString& apiVersion) {
    static const QRegularExpression digits(QStringLiteral("(\\d+)"));
    const auto match = digits.match(apiVersion);
    if (!match.hasMatch())
        return 1;
    bool ok = false;
    const int number = match.captured(1).toInt(&ok);
    return ok ? number : 1;
}

// Raises version 1, and text that VersionNumber cannot read, to "v2"; "v4" passes unchanged.
QString ContentVersion(const QString& apiVersion) {
    return VersionNumber(apiVersion) >= 2 ? apiVersion : QStringLiteral("v2");
}

// Brings the forms an id can take to one text for comparison: 12, " 12 " and {"id": 12} all give
// "12". Null, a missing key and other types give empty text, and a number with a fraction gives
// "0".
QString IdText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Double:
        return QString::number(value.toInteger());
    case QJsonValue::String:
        return value.toString().trimmed();
    case QJsonValue::Object:
        return IdText(value.toObject().value(QStringLiteral("id")));
    default:
        return {};
    }
}

namespace {

const QString kConvertBreaks = QStringLiteral("convertBreaks");
const QString kFormat = QStringLiteral("format");
const QString kCategories = QStringLiteral("categories");
const QString kCategoryId = QStringLiteral("categoryId");
const QString kCategoryIds = QStringLiteral("categoryIds");

// Matches by prefix, so variants with a suffix also read as markdown. EntryToServer compares the
// whole word instead and sends such a variant under its own name.
bool IsMarkdownFormat(const QString& format) {
    return format.startsWith(QLatin1String("markdown"), Qt::CaseInsensitive);
}

// Numeric ids go out as JSON numbers; text that is no 64-bit integer stays a string.
QJsonValue IdValue(const QString& id) {
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    return ok ? QJsonValue(number) : QJsonValue(id);
}

} // namespace

void EntryToServer(QJsonObject& entry) {
    // Without convertBreaks the format is left alone, so a partial update does not change it.
    // Empty text, the client's value for no conversion, is "0" on the server.
    if (entry.contains(kConvertBreaks)) {
        const QString breaks = entry.value(kConvertBreaks).toString();
        if (breaks.compare(QLatin1String("markdown"), Qt::CaseInsensitive) == 0)
            entry.insert(kFormat, QStringLiteral("markdown"));
        else if (breaks.isEmpty())
            entry.insert(kFormat, QStringLiteral("0"));
        else
            entry.insert(kFormat, breaks);
    }
    // Either key is enough to replace the whole list; an empty selection then sends an empty
    // array. With neither key, categories stays as it was.
    if (entry.contains(kCategoryId) || entry.contains(kCategoryIds)) {
        QStringList ids;
        // The primary category goes first, since EntryFromServer reads the first one back as
        // primary. Here "0" means none. With categoryId "5" and categoryIds [3, 5, 0], the ids are
        // 5, 3.
        const QString primary = IdText(entry.value(kCategoryId));
        if (!primary.isEmpty() && primary != QLatin1String("0"))
            ids.append(primary);
        for (const QJsonValue& value : entry.value(kCategoryIds).toArray()) {
            const QString id = IdText(value);
            if (!id.isEmpty() && id != QLatin1String("0") && !ids.contains(id))
                ids.append(id);
        }
        QJsonArray categories;
        for (const QString& id : ids)
            categories.append(QJsonObject{{QStringLiteral("id"), IdValue(id)}});
        entry.insert(kCategories, categories);
    }
}

void EntryFromServer(QJsonObject& entry) {
    if (!entry.contains(kConvertBreaks) && entry.contains(kFormat)) {
        // Through QVariant a numeric 0 becomes "0" too; toString() on the JSON number would give
        // empty text.
        const QString format = entry.value(kFormat).toVariant().toString();
        if (IsMarkdownFormat(format))
            entry.insert(kConvertBreaks, QStringLiteral("markdown"));
        else if (format == QLatin1String("__default__"))
            entry.insert(kConvertBreaks, QStringLiteral("__default__"));
        else
            entry.insert(kConvertBreaks, format == QLatin1String("0") ? QString() : format);
    }
    if (!entry.contains(kCategoryId) && !entry.contains(kCategoryIds) &&
        entry.value(kCategories).isArray()) {
        QJsonArray ids;
        for (const QJsonValue& category : entry.value(kCategories).toArray()) {
            // Version 1 lists label paths, which carry no id.
            if (!category.isObject())
                continue;
            const QString id = IdText(category);
            if (!id.isEmpty())
                ids.append(id);
        }
        // Labels without ids leave both keys unset, so unknown categories are not mistaken for
        // none. Only a truly empty list gives categoryId "0". For ids 5 and 3, categoryId is "5"
        // and categoryIds is ["5", "3"].
        if (!ids.isEmpty() || entry.value(kCategories).toArray().isEmpty()) {
            entry.insert(kCategoryId, ids.isEmpty() ? QStringLiteral("0") : ids.first());
            if (!ids.isEmpty())
                entry.insert(kCategoryIds, ids);
        }
    }
}

namespace {
// Applies the reader to a single object, or to each object of a list reply;
// error replies go back unchanged.
QJsonObject EachObject(QJsonObject reply, void (*reader)(QJsonObject&), bool needsId) {
    if (reply.contains(QStringLiteral("error")))
        return reply;
    if (reply.contains(QStringLiteral("items"))) {
        QJsonArray items = reply.value(QStringLiteral("items")).toArray();
        // Here auto is a reference proxy, so the assignment below writes into the array. With
        // QJsonValue as the type it would change only a copy.
        for (auto item : items) {
            QJsonObject object = item.toObject();
            reader(object);
            item = object;
        }
        // The array was taken out as a copy and must be put back.
        reply.insert(QStringLiteral("items"), items);
    } else if (!needsId || reply.contains(QStringLiteral("id"))) {
        reader(reply);
    }
    return reply;
}
} // namespace

// Needs no id: EntryFromServer derives fields only from keys that are present, so a reply limited
// to a few fields is still translated.
QJsonObject EntryReplyFromServer(QJsonObject reply) {
    return EachObject(std::move(reply), EntryFromServer, false);
}

// Asks for the server fields from which EntryFromServer derives the client's, as a reply limited
// by fields= would lack them. "/e?fields=id,categoryId" becomes
// "/e?fields=id,categoryId,categories&noTextFilter=1". Call it once per path, since each call
// appends noTextFilter again.
QString EntryReadPath(const QString& path) {
    QString out = path;
    const qsizetype queryStart = out.indexOf(QLatin1Char('?'));
    if (queryStart >= 0) {
        QStringList params = out.mid(queryStart + 1).split(QLatin1Char('&'));
        for (QString& param : params) {
            if (!param.startsWith(QLatin1String("fields=")))
                continue;
            QStringList fields = param.mid(7).split(QLatin1Char(','));
            if (fields.contains(kCategoryId) && !fields.contains(kCategories))
                fields.append(kCategories);
            if (fields.contains(kConvertBreaks) && !fields.contains(kFormat))
                fields.append(kFormat);
            param = QStringLiteral("fields=") + fields.join(QLatin1Char(','));
        }
        out = out.left(queryStart + 1) + params.join(QLatin1Char('&'));
    }
    out += (queryStart >= 0 ? QStringLiteral("&") : QStringLiteral("?")) +
           QStringLiteral("noTextFilter=1");
    return out;
}

// No value means the body is empty, malformed or not a JSON object at the top. An error reply is
// still a value, so callers must look for "error" themselves.
std::optional<QJsonObject> ParseReply(const QByteArray& body) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject reply = document.object();
    if (reply.contains(QStringLiteral("error")))
        reply = ErrorFromServer(std::move(reply));
    return reply;
}

// Cuts line ends off the message, so "Not found\r\n" becomes "Not found"; inner line breaks stay.
// A reply whose error is no object or has no text message comes back unchanged.
QJsonObject ErrorFromServer(QJsonObject reply) {
    QJsonObject error = reply.value(QStringLiteral("error")).toObject();
    const QJsonValue message = error.value(QStringLiteral("message"));
    if (!message.isString())
        return reply;
    QString text = message.toString();
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (text.size() == message.toString().size())
        return reply;
    error.insert(QStringLiteral("message"), text);
    reply.insert(QStringLiteral("error"), error);
    return reply;
}

// IdText lets the code be the number 401 or the string "401"; a reply without an error gives
// false.
bool IsRefusedToken(const QJsonObject& reply) {
    const QJsonValue code =
        reply.value(QStringLiteral("error")).toObject().value(QStringLiteral("code"));
    return IdText(code) == QLatin1String("401");
}

void AssetFromServer(QJsonObject& asset) {
    const QJsonObject meta = asset.value(QStringLiteral("meta")).toObject();
    if (!asset.contains(QStringLiteral("file_name")) && asset.contains(QStringLiteral("filename")))
        asset.insert(QStringLiteral("file_name"), asset.value(QStringLiteral("filename")));
    // Sizes are stored as text even when meta has numbers: a width of 640 becomes image_width
    // "640". Without meta nothing is added.
    for (const auto& [ours, theirs] :
         {std::pair{"image_width", "width"}, std::pair{"image_height", "height"}}) {
        const QString key = QString::fromLatin1(ours);
        const QString metaKey = QString::fromLatin1(theirs);
        if (!asset.contains(key) && meta.contains(metaKey))
            asset.insert(key, QJsonValue(meta.value(metaKey).toVariant().toString()));
    }
    if (!asset.contains(QStringLiteral("icon_url")) && asset.contains(QStringLiteral("url")))
        asset.insert(QStringLiteral("icon_url"), asset.value(QStringLiteral("url")));
    for (const char* key : {"label", "description"}) {
        const QString name = QString::fromLatin1(key);
        // A missing key reads as undefined, not null, so both are tested; either way the field
        // ends up as empty text.
        if (asset.value(name).isNull() || asset.value(name).isUndefined())
            asset.insert(name, QString());
    }
}

// A single object must have an id here, because AssetFromServer would add a label and description
// to any other reply. Items of a list are not checked for one.
QJsonObject AssetReplyFromServer(QJsonObject reply) {
    return EachObject(std::move(reply), AssetFromServer, true);
}

// Drops the characters that would end a quoted header value or its line: a"b.png becomes ab.png. A
// name made only of these comes back empty.
QString UploadFileName(const QString& name) {
    QString out = name;
    out.remove(QLatin1Char('"'));
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    return out;
}

} // namespace MTWire
