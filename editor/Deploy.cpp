/*
 * Works on JSON objects, date texts and times handed in by the caller; apart from Gate, nothing
 * here keeps state between calls. On the way out BuildEntry and AddRevisionFields shape the object
 * to send. On the way back EntryIdOf settles what counts as an entry, Succeeded, OutcomeUnknown
 * and BeforeReplacing build on that, and TakeReply merges the reply with the editor's object.
 * Server dates must pass ClockOfServerDate before they are compared, so a text without an offset
 * takes no part in an ordering. After a successful TryStart a Gate needs Finished or Abandon, or
 * it stays pending.
 */
#include "editor/Deploy.h"

#include "dataapi/DataApiClient.h"
#include "dataapi/ErrorReason.h"
#include "metadata/EntryDates.h"
#include "platform/OutsideText.h"
#include "texts/AppTexts.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTime>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Deploy {

namespace {

const QString kQuote = QStringLiteral("\"");

// A date or time field: exactly three whole numbers split by `separator`.
std::optional<QList<int>> ThreeNumbers(const QString& text, QChar separator) {
    // Split keeps empty parts, so "2024--1" gives three fields and fails on the empty one, while
    // "1-2-3-4" fails on the count.
    const QStringList fields = text.trimmed().split(separator);
    if (fields.size() != 3)
        return std::nullopt;
    QList<int> numbers;
    for (const QString& field : fields) {
        bool ok = false;
        const int number = field.toInt(&ok);
        // toInt also accepts a sign or blanks in front; the digit test turns away "10:+5:00". The
        // numbers returned are therefore never negative, which DateFieldsFault relies on.
        if (!ok || field.isEmpty() || !field.at(0).isDigit())
            return std::nullopt;
        numbers.append(number);
    }
    return numbers;
}

} // namespace

// ParseOGImageMarkup matches this text character by character, even the blank before ">", so the
// two must change together.
QString OGImageMarkup(const QString& assetID, const QString& url) {
    // Both come from the server: outside text in attributes.
    return QStringLiteral("<form mt:asset-id=") + kQuote + OutsideText::HTMLAttribute(assetID) +
           kQuote + QStringLiteral("><a href=") + kQuote + OutsideText::HTMLAttribute(url) +
           kQuote + QStringLiteral(" >og:image</a></form>");
}

OGImage ParseOGImageMarkup(const QString& value) {
    // Each capture ends at the first quote, so quotes inside an id or address have to be escaped
    // for the value to be read back.
    static const QRegularExpression form(QStringLiteral(
        "^<form mt:asset-id=\"([^\"]*)\"><a href=\"([^\"]*)\" >og:image</a></form>$"));
    const QRegularExpressionMatch match = form.match(value);
    if (!match.hasMatch())
        return {};
    return {OutsideText::FromHTMLAttribute(match.captured(1)),
            OutsideText::FromHTMLAttribute(match.captured(2))};
}

QJsonObject BuildEntry(QJsonObject entry, const Pieces& pieces) {
    entry.insert(QStringLiteral("title"), pieces.Title);
    // For other formats the key is still sent, with an empty string as its value.
    entry.insert(QStringLiteral("convertBreaks"),
                 pieces.MarkdownFormat ? QStringLiteral("markdown") : QString());
    entry.insert(QStringLiteral("body"), pieces.Body);
    entry.insert(QStringLiteral("more"), pieces.More);
    // An entry without a date is dated by the server.
    if (pieces.Date.isEmpty())
        entry.remove(QStringLiteral("date"));
    else
        entry.insert(QStringLiteral("date"), pieces.Date);
    entry.insert(QStringLiteral("status"), pieces.Status);
    // The new list holds this one field and replaces any custom fields the entry had. Without a
    // basename the entry's own list stays as it was.
    if (!pieces.OGImageCF.isEmpty()) {
        QJsonObject field;
        field.insert(QStringLiteral("basename"), pieces.OGImageCF);
        field.insert(QStringLiteral("value"), OGImageMarkup(pieces.OGImageID, pieces.OGImageURL));
        entry.insert(QStringLiteral("customFields"), QJsonArray{field});
    }
    // A missing key reads as undefined, not as an object, so an entry without tags does not gain
    // an empty list here.
    const QJsonValue tags = entry.value(QStringLiteral("tags"));
    if (tags.isObject() && tags.toObject().isEmpty())
        entry.insert(QStringLiteral("tags"), QJsonArray());
    return entry;
}

// Expects the reply of a successful deploy: an error reply has no custom fields either and would
// give true for any image sent.
bool OGImageNotKept(const QJsonObject& sent, const QJsonObject& reply, const QString& basename) {
    if (basename.isEmpty())
        return false;
    const auto find = [&basename](const QJsonObject& entry) -> std::optional<QJsonObject> {
        for (const QJsonValue& field : entry.value(QStringLiteral("customFields")).toArray()) {
            const QJsonObject object = field.toObject();
            if (object.value(QStringLiteral("basename"))
                    .toString()
                    .compare(basename, Qt::CaseInsensitive) == 0)
                return object;
        }
        return std::nullopt;
    };
    const auto field = find(sent);
    if (!field)
        return false;
    const OGImage image = ParseOGImageMarkup(field->value(QStringLiteral("value")).toString());
    // Markup with empty quotes, or a value in another form, carried no image, so nothing can have
    // been lost.
    if (image.URL.isEmpty() && image.ID.isEmpty())
        return false;
    // Only the field's presence counts; a field that came back with a different value is still
    // taken as kept.
    return !find(reply);
}

// Changes the caller's object in place. Both keys belong to a single request, and TakeReply takes
// them out again afterwards.
void AddRevisionFields(QJsonObject* entry, bool isNew, const QString& firstNote) {
    entry->insert(QStringLiteral("save_revision"), 1);
    if (!isNew)
        return;
    QString note = entry->value(QStringLiteral("revision-note")).toString();
    if (note.isEmpty())
        note = firstNote;
    entry->insert(QStringLiteral("revision-note"), note);
}

QString DateWithZone(const QDateTime& date, int offset, bool blogClock) {
    // Keeps the moment and changes only the clock: 10:00 UTC with an offset of 7200 is shown as
    // 12:00.
    const QDateTime shown = date.toOffsetFromUtc(offset);
    QString text = blogClock ? AppTexts::kDateInBlogZone() : AppTexts::kDateInMachineZone();
    text.replace(QLatin1String("[_1]"),
                 EntryDates::DateToYMD(shown) + QLatin1Char(' ') + EntryDates::DateToHMS(shown));
    text.replace(QLatin1String("[_2]"), EntryDates::ZoneText(offset));
    return text;
}

// DateFieldsFault reads the fields through the same steps; a change to one needs the same change
// in the other, or a refused date would come without its reason.
std::optional<QDateTime> DateFromFields(const QString& ymd, const QString& hms, int offset) {
    const EntryDates::DateAndTime meant = EntryDates::FieldsAsMeant(ymd, hms);
    const auto day = ThreeNumbers(EntryDates::WithDateSeparators(meant.Date), u'-');
    const auto time = ThreeNumbers(EntryDates::WithTimeSeparators(meant.Time), u':');
    if (!day || !time)
        return std::nullopt;
    const QDate date((*day)[0], (*day)[1], (*day)[2]);
    const QTime clock((*time)[0], (*time)[1], (*time)[2]);
    // QDate refuses days such as 2023-02-29 and QTime refuses 24:00:00, so only the range of years
    // needs its own test.
    if (!date.isValid() || !clock.isValid() || date.year() < EntryDates::kFirstYear ||
        date.year() > EntryDates::kLastYear)
        return std::nullopt;
    const QDateTime result(date, clock, Qt::OffsetFromUTC, offset);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

QString DateFieldsFault(const QString& ymd, const QString& hms) {
    const EntryDates::DateAndTime meant = EntryDates::FieldsAsMeant(ymd, hms);
    const auto day = ThreeNumbers(EntryDates::WithDateSeparators(meant.Date), u'-');
    if (!day)
        return AppTexts::kErrorDateNotNumbers();
    const auto time = ThreeNumbers(EntryDates::WithTimeSeparators(meant.Time), u':');
    if (!time)
        return AppTexts::kErrorTimeNotNumbers();
    // `last` stays 0 for the calls that give no upper limit; only the day's message passes one.
    const auto fill = [](QString text, int value, int last = 0) {
        text.replace(QLatin1String("[_1]"), QString::number(value));
        return text.replace(QLatin1String("[_2]"), QString::number(last));
    };
    const int year = (*day)[0], month = (*day)[1], date = (*day)[2];
    if (year < EntryDates::kFirstYear || year > EntryDates::kLastYear)
        return fill(AppTexts::kErrorDateYear(), year);
    // Has to come before DaysInMonth, which needs a real month.
    if (month < 1 || month > 12)
        return fill(AppTexts::kErrorDateMonth(), month);
    const int days = EntryDates::DaysInMonth(year, month);
    // For 2023-02-30 the message gets 30 as the number read and 28 as the last day.
    if (date < 1 || date > days)
        return fill(AppTexts::kErrorDateDay(), date, days);
    // Only the upper limits are listed, as ThreeNumbers lets no negative number through. The order
    // decides which fault is named: 14:75:80 reports the minute, 75.
    const struct {
        int Value, Last;
        QString (*Text)(const QString&);
    } clock[] = {{(*time)[0], 23, &AppTexts::kErrorDateHour},
                 {(*time)[1], 59, &AppTexts::kErrorDateMinute},
                 {(*time)[2], 59, &AppTexts::kErrorDateSecond}};
    for (const auto& piece : clock)
        if (piece.Value > piece.Last)
            return fill(piece.Text(QString()), piece.Value);
    return QString();
}

// The offset must be written in digits, as in "+09:00"; a date that ends in "Z" or has no zone
// gives none. The result is in seconds east of UTC.
std::optional<int> ClockOfServerDate(const QString& replyDate) {
    static const QRegularExpression withOffset(
        QStringLiteral("^\\d+-\\d+-\\d+T\\d+:\\d+:\\d+[+-]\\d\\d:\\d\\d$"));
    if (!withOffset.match(replyDate.trimmed()).hasMatch())
        return std::nullopt;
    return DataApiClient::StrToDate(replyDate.trimmed()).offsetFromUtc();
}

std::optional<int> EntryIdOf(const QJsonObject& reply) {
    const QJsonValue id = reply.value(QStringLiteral("id"));
    double number = 0;
    if (id.isDouble()) {
        number = id.toDouble();
    } else if (id.isString()) {
        const QString text = id.toString();
        bool ok = false;
        const int parsed = text.toInt(&ok);
        // toInt alone would accept "+5" or " 5"; an id must consist of digits only.
        if (!ok || text.isEmpty() ||
            !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }))
            return std::nullopt;
        number = parsed;
    } else {
        return std::nullopt;
    }
    // Written as a negated range so that a NaN fails too. The range is tested before the
    // conversion below, because converting a double that does not fit an int is undefined. 12.0
    // passes, 12.5 and 0 do not.
    if (!(number >= 1 && number <= std::numeric_limits<int>::max()) || number != std::floor(number))
        return std::nullopt;
    return int(number);
}

bool Succeeded(const QJsonObject& reply) {
    return EntryIdOf(reply).has_value();
}

QJsonObject TakeReply(QJsonObject entry, const QJsonObject& reply, bool userExcerpt) {
    // Copied before the entry is moved. With the entry as its own sent version every comparison
    // finds it unchanged, so all the reply's choices are taken.
    const QJsonObject sent = entry;
    return TakeReply(std::move(entry), sent, reply, userExcerpt);
}

// Does not test whether the reply is a success: an error reply would still strip the revision
// fields, so callers check Succeeded first.
QJsonObject TakeReply(QJsonObject entry, const QJsonObject& sent, const QJsonObject& reply,
                      bool userExcerpt) {
    // The server's own facts, always taken.
    static const char* const kFacts[] = {"id", "permalink", "createdDate", "modifiedDate"};
    // What the user chooses: taken only while it is still what was sent.
    static const char* const kChoices[] = {"status", "date", "basename"};
    for (const char* key : kFacts) {
        const QString name = QString::fromLatin1(key);
        if (reply.contains(name))
            entry.insert(name, reply.value(name));
    }
    for (const char* key : kChoices) {
        const QString name = QString::fromLatin1(key);
        // If "Draft" was sent and the entry now says "Publish", the reply's "Draft" is ignored. A
        // key missing from both objects compares equal, so a basename the server made up is taken.
        if (reply.contains(name) && entry.value(name) == sent.value(name))
            entry.insert(name, reply.value(name));
    }
    const QString excerpt = QStringLiteral("excerpt");
    if (!userExcerpt && entry.contains(excerpt) && entry.value(excerpt) == sent.value(excerpt))
        entry.insert(excerpt, QString());
    entry.remove(QStringLiteral("save_revision"));
    // The note went with this revision; one written meanwhile is for the next.
    const QString note = QStringLiteral("revision-note");
    if (entry.value(note) == sent.value(note))
        entry.remove(note);
    return entry;
}

bool ServerIsNewer(const QString& known, const QString& server) {
    const std::optional<int> knownClock = ClockOfServerDate(known);
    const std::optional<int> serverClock = ClockOfServerDate(server);
    if (!knownClock || !serverClock)
        return false;
    // The comparison is between moments, not texts: 10:00+02:00 is earlier than 09:00+00:00. Equal
    // moments are not newer.
    return DataApiClient::StrToDate(server.trimmed()) > DataApiClient::StrToDate(known.trimmed());
}

// With a blog nine hours east, a typed 10:00+01:00 becomes 10:00+09:00, another moment; an untyped
// one becomes 18:00+09:00, the same moment.
QDateTime InBlogClock(const QDateTime& date, bool typed, int blogOffset) {
    if (typed)
        return QDateTime(date.date(), date.time(), Qt::OffsetFromUTC, blogOffset);
    return date.toOffsetFromUtc(blogOffset);
}

// Only these two exact texts count. Other network failures, a time-out among them, leave open
// whether the request arrived.
bool Unreachable(const QJsonObject& reply) {
    const QString failure =
        reply.value(QStringLiteral("error")).toObject().value(QStringLiteral("network")).toString();
    return failure == QLatin1String("Connection refused") ||
           failure == QLatin1String("Host not found");
}

bool OutcomeUnknown(const QJsonObject& reply) {
    if (Succeeded(reply))
        return false;
    // The client's own error for a reply it could not read, and the worker's.
    const QJsonObject error = reply.value(QStringLiteral("error")).toObject();
    // A refused connection and a cancel count here as well, since both set "network"; Unreachable
    // and WasCancelled tell them apart. An error with another message and no "network" is an
    // answer of the server.
    return error.contains(QStringLiteral("network")) ||
           error.value(QStringLiteral("message")).toString() == QLatin1String("Unknown") ||
           error.isEmpty();
}

bool WasCancelled(const QJsonObject& reply) {
    return reply.value(QStringLiteral("error")).toObject().value(QStringLiteral("network")) ==
           QLatin1String("Cancelled");
}

QJsonObject LostCreateToJson(const LostCreate& lost) {
    // Written in UTC with milliseconds, so the time read back is the same moment whatever the
    // machine's zone.
    return QJsonObject{{QStringLiteral("titles"), QJsonArray::fromStringList(lost.Titles)},
                       {QStringLiteral("since"), lost.Since.toUTC().toString(Qt::ISODateWithMs)}};
}

std::optional<LostCreate> LostCreateFromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    LostCreate lost;
    for (const QJsonValue& title : object.value(QStringLiteral("titles")).toArray())
        if (title.isString() && !lost.Titles.contains(title.toString()))
            lost.Titles.append(title.toString());
    lost.Since =
        QDateTime::fromString(object.value(QStringLiteral("since")).toString(), Qt::ISODateWithMs);
    // Both parts are needed: the titles say what to search for and the time is the lower limit of
    // the search.
    if (lost.Titles.isEmpty() || !lost.Since.isValid())
        return std::nullopt;
    return lost;
}

LostCreate AddLostCreate(const std::optional<LostCreate>& lost, const QString& title,
                         const QDateTime& at) {
    LostCreate out = lost.value_or(LostCreate{{}, at});
    // The time only moves back. With 10:00 held, a create at 10:05 adds its title and leaves
    // 10:00; a later time could shut out the entry of the first create.
    if (!out.Since.isValid() || at < out.Since)
        out.Since = at;
    if (!out.Titles.contains(title))
        out.Titles.append(title);
    return out;
}

// Percent-encoding keeps an "&" in the title from starting a new parameter. FindLostCreates needs
// title, createdDate and author from the list of fields.
QString LostCreateQuery(const QString& title) {
    return QStringLiteral("search=") + QString::fromLatin1(QUrl::toPercentEncoding(title)) +
           QStringLiteral("&searchFields=title&limit=20&sortBy=created_on&sortOrder=descend"
                          "&fields=id,title,createdDate,author,permalink,basename,status,date,"
                          "modifiedDate");
}

std::optional<QJsonObject> FindLostCreate(const QJsonArray& items, const QString& title,
                                          const QString& userID, const QDateTime& since) {
    const QList<QJsonObject> found = FindLostCreates(items, title, userID, since);
    if (found.isEmpty())
        return std::nullopt;
    // Relies on FindLostCreates putting the newest first.
    return found.first();
}

QList<QJsonObject> FindLostCreates(const QJsonArray& items, const QString& title,
                                   const QString& userID, const QDateTime& since) {
    constexpr qint64 kClockSlack = 5 * 60; // seconds the two clocks may differ by
    QList<QPair<QDateTime, QJsonObject>> found;
    for (const QJsonValue& value : items) {
        const QJsonObject entry = value.toObject();
        // The search also finds titles that merely contain the text, so the whole title is
        // compared here, letter case included.
        if (entry.value(QStringLiteral("title")).toString() != title)
            continue;
        // Going through a variant lets an id sent as a number match the text form: 7 becomes "7".
        const QString author = entry.value(QStringLiteral("author"))
                                   .toObject()
                                   .value(QStringLiteral("id"))
                                   .toVariant()
                                   .toString();
        // With no user id nothing matches; otherwise an entry without an author would compare
        // equal to the empty id.
        if (userID.isEmpty() || author != userID)
            continue;
        const QString created = entry.value(QStringLiteral("createdDate")).toString();
        if (!ClockOfServerDate(created))
            continue;
        const QDateTime at = DataApiClient::StrToDate(created.trimmed());
        // For a create at 10:00:00, an entry dated 09:55:00 still passes and one dated 09:54:59
        // does not.
        if (at < since.addSecs(-kClockSlack))
            continue;
        found.append({at, entry});
    }
    // A stable sort leaves entries of the same second in the order the server sent them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<QJsonObject> entries;
    for (const auto& [at, entry] : found)
        entries.append(entry);
    return entries;
}

bool HoldsSentText(const QJsonObject& sent, const QJsonObject& server) {
    const auto text = [](const QJsonObject& entry, const char* key) {
        QString value = entry.value(QLatin1String(key)).toString();
        // The pair must be replaced before the single "\r", or each "\r\n" would turn into two
        // line breaks.
        value.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        value.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // Line breaks at the end do not count: "a\r\n\r\n" equals "a". A missing key reads as an
        // empty text.
        while (value.endsWith(QLatin1Char('\n')))
            value.chop(1);
        return value;
    };
    for (const char* key : {"title", "body", "more"})
        if (text(sent, key) != text(server, key))
            return false;
    return true;
}

Replacing BeforeReplacing(const QString& known, const QJsonObject& current,
                          const std::optional<QJsonObject>& ownUpdate) {
    const bool read = Succeeded(current);
    // Comes before the date tests because the editor's own unanswered update also moves the
    // server's modifiedDate, and would otherwise be asked about as someone else's change.
    if (read && ownUpdate && HoldsSentText(*ownUpdate, current))
        return Replacing::Go;
    if (!ClockOfServerDate(known))
        return read ? Replacing::AskUnknown : Replacing::Unread;
    // When the entry could not be read, or its date has no offset, this falls through to Go.
    if (read && ServerIsNewer(known, current.value(QStringLiteral("modifiedDate")).toString()))
        return Replacing::AskNewer;
    return Replacing::Go;
}

QString ErrorDetail(const QJsonObject& reply, const QString& fallback) {
    const QString reason = ErrorReason(reply, &Texts::NetworkFailureText);
    return reason.isEmpty() ? fallback : reason;
}

QStringList MissingClientSettings(const QJsonValue& settings) {
    static const char* const kNeeded[] = {"Username", "Password", "CGIPath", "BlogID"};
    const QJsonObject object = settings.toObject();
    QStringList missing;
    for (const char* key : kNeeded) {
        const QString name = QString::fromLatin1(key);
        // The variant lets a BlogID stored as a number count as given, even 0, which becomes "0";
        // null and missing keys give an empty text.
        if (object.value(name).toVariant().toString().isEmpty())
            missing.append(name);
    }
    return missing;
}

bool OtherEndpoint(int entryID, const QString& entryEndpoint, const QString& clientEndpoint) {
    // The addresses are compared as exact texts, so even a final slash makes them differ. An entry
    // with no recorded endpoint passes.
    return entryID != 0 && !entryEndpoint.isEmpty() && entryEndpoint != clientEndpoint;
}

// A plain test and set without a lock, so one editor's calls must come from the same thread.
bool Gate::TryStart() {
    if (mPending)
        return false;
    mPending = true;
    return true;
}

qint64 Gate::WaitBeforeSend(qint64 now) const {
    if (!mLastReply)
        return 0;
    // With the last reply at 10000, a call at 10500 gives 1500 and one at 12500 gives 0. `now`
    // must come from the same millisecond clock as the value given to Finished.
    return qMax<qint64>(0, *mLastReply + Spacing - now);
}

// Starts the spacing anew, unlike Abandon, which leaves the time of the last reply alone because
// no request went out.
void Gate::Finished(qint64 now) {
    mPending = false;
    mLastReply = now;
}

} // namespace Deploy
