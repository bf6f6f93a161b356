/*
 * Turns typed date and time texts into a QDateTime and back, and does month arithmetic on dates.
 * Reading runs in stages: a whole date and time in the date field is split first, bare digit runs
 * then get their separators, the pieces become numbers, and Compose builds the date. WithYear,
 * WithMonth and WithDay go through Compose too, so they share its rollover and year limits.
 * Nothing is kept between calls except two compiled patterns. Failure travels as an empty
 * optional, which those three replace with the date they were given.
 */
#include "metadata/EntryDates.h"

#include "platform/OutsideNumbers.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace EntryDates {

namespace {

QString Two(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The piece of a split text at index, or the empty text when it has fewer.
QString Piece(const QStringList& pieces, int index) {
    // A short text such as "10:1" has no third piece; the empty text stands in for it and later
    // counts as 0, giving 10:01:00.
    return index < pieces.size() ? pieces.at(index) : QString();
}

// A date from components that may lie outside their ranges, or nothing when
// the result leaves the calendar Qt can hold.
std::optional<QDateTime> Compose(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute,
                                 qint64 second, const QTime& keptTime, bool keepTime,
                                 const std::optional<int>& offset) {
    const qint64 limit = 999999; // years either way
    // Checked before the narrowing to int below. Year 0 is also what LeadingNumber gives for a
    // text without a number, so an empty date field ends here.
    if (year == 0 || year < -limit || year > limit || month < -12 * limit || month > 12 * limit)
        return std::nullopt;
    QDate date(int(year), 1, 1);
    if (!date.isValid())
        return std::nullopt;
    date = OutsideNumbers::RolledOver(date, month, day);
    if (!date.isValid())
        return std::nullopt;
    const QTime time = keepTime ? keptTime : QTime(0, 0);
    // Without an offset the date is built in the machine's local time.
    QDateTime result =
        offset ? QDateTime(date, time, Qt::OffsetFromUTC, *offset) : QDateTime(date, time);
    // Adding seconds to midnight lets the time run over either way: hour 25 becomes 01:00 of the
    // next day, hour -1 becomes 23:00 of the day before.
    if (!keepTime)
        result = result.addSecs(hour * 3600 + minute * 60 + second);
    // The years are tested last because the time can still move the date: 9999-12-31 with hour 24
    // lands in year 10000 and is refused.
    if (!result.isValid() || result.date().year() < kFirstYear || result.date().year() > kLastYear)
        return std::nullopt;
    return result;
}

// The clock of a date that is kept: its fixed offset, or none for local time.
std::optional<int> ClockOf(const QDateTime& date) {
    // UTC counts as a fixed offset of 0, so such a date is not rebuilt as local time.
    if (date.timeSpec() == Qt::OffsetFromUTC || date.timeSpec() == Qt::UTC)
        return date.offsetFromUtc();
    return std::nullopt;
}

} // namespace

QDateTime NowIn(int offset) {
    return QDateTime::currentDateTimeUtc().toOffsetFromUtc(offset);
}

QString DateToYMD(const QDateTime& date) {
    const QDate day = date.date();
    return QString::number(day.year()) + QLatin1Char('-') + Two(day.month()) + QLatin1Char('-') +
           Two(day.day());
}

QString DateToHMS(const QDateTime& date) {
    const QTime time = date.time();
    return Two(time.hour()) + QLatin1Char(':') + Two(time.minute()) + QLatin1Char(':') +
           Two(time.second());
}

namespace {

// Digits only, of one of the lengths given.
bool AllDigits(const QString& text, std::initializer_list<int> lengths) {
    const QString t = text.trimmed();
    // The length is that of the trimmed text, so blanks around the digits do not matter.
    if (std::find(lengths.begin(), lengths.end(), int(t.size())) == lengths.end())
        return false;
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

QString WithDateSeparators(const QString& ymd) {
    if (!AllDigits(ymd, {8}))
        return ymd;
    const QString t = ymd.trimmed();
    return t.left(4) + QLatin1Char('-') + t.mid(4, 2) + QLatin1Char('-') + t.mid(6, 2);
}

QString WithTimeSeparators(const QString& hms) {
    if (!AllDigits(hms, {4, 6}))
        return hms;
    const QString t = hms.trimmed();
    return t.left(2) + QLatin1Char(':') + t.mid(2, 2) + QLatin1Char(':') +
           (t.size() == 6 ? t.mid(4, 2) : QStringLiteral("00"));
}

namespace {

// A whole date and time: the date (with or without its separators), blanks or
// a "T", then the time (hours and minutes, seconds if given, with or without
// its separators).
QRegularExpressionMatch MatchDateAndTime(const QString& text) {
    // The blanks or "T" between the two parts are required, so fourteen digits in a row do not
    // match. The end anchor makes six time digits match as six, although the four-digit choice is
    // tried first.
    static const QRegularExpression whole(QStringLiteral(
        R"(^\s*(\d{1,4}-\d{1,2}-\d{1,2}|\d{8})(?:\s+|\s*T\s*)(\d{1,2}:\d{1,2}(?::\d{1,2})?|\d{4}|\d{6})\s*$)"));
    return whole.match(text);
}

// The pieces of a date or time after the first in two digits each, as the
// fields show them ("2026-1-5", "9:5" read "2026-01-05", "09:05:00"); a time
// without its seconds gets them.
QString Padded(const QString& text, QChar separator, bool padFirst) {
    QStringList pieces = text.split(separator);
    // The year is left as typed, while the hour is padded like the other pieces. Pieces already
    // two or more characters long stay unchanged.
    for (qsizetype i = padFirst ? 0 : 1; i < pieces.size(); ++i)
        pieces[i] = pieces[i].rightJustified(2, QLatin1Char('0'));
    if (separator == QLatin1Char(':') && pieces.size() == 2)
        pieces.append(QStringLiteral("00"));
    return pieces.join(separator);
}

DateAndTime SplitMatch(const QRegularExpressionMatch& match) {
    // Separators go in before padding, because Padded finds the pieces by splitting at them.
    return DateAndTime{Padded(WithDateSeparators(match.captured(1)), QLatin1Char('-'), false),
                       Padded(WithTimeSeparators(match.captured(2)), QLatin1Char(':'), true)};
}

} // namespace

std::optional<DateAndTime> SplitDateAndTime(const QString& text) {
    const QRegularExpressionMatch match = MatchDateAndTime(text);
    if (!match.hasMatch())
        return std::nullopt;
    return SplitMatch(match);
}

std::optional<DateAndTime> SplitCompleteDateAndTime(const QString& text) {
    // Four bare digits are not complete, since "1015" may still grow into "101500"; "10:15:0"
    // likewise waits for its last digit.
    static const QRegularExpression complete(
        QStringLiteral(R"(^(?:\d{1,2}:\d{1,2}:\d{2}|\d{6})$)"));
    const QRegularExpressionMatch match = MatchDateAndTime(text);
    if (!match.hasMatch() || !complete.match(match.captured(2)).hasMatch())
        return std::nullopt;
    return SplitMatch(match);
}

DateAndTime FieldsAsMeant(const QString& ymd, const QString& hms) {
    return SplitDateAndTime(ymd).value_or(DateAndTime{ymd, hms});
}

QString ZoneText(int offset) {
    const int minutes = std::abs(offset) / 60;
    // The sign comes from the offset itself, since the hours alone could lose it: -1800 gives 30
    // minutes and reads "-00:30".
    return (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) + Two(minutes / 60) +
           QLatin1Char(':') + Two(minutes % 60);
}

qint64 LeadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    bool point = false;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++i;
        else if (c == QLatin1Char('.') && !point) {
            point = true;
            ++i;
        } else
            break;
    }
    bool ok = false;
    // An empty stretch, a lone sign or a lone point fails to convert and counts as 0; "12abc" has
    // stopped at the "a" and gives 12.
    const double value = text.mid(start, i - start).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // Far beyond any calendar; kept finite so the arithmetic cannot overflow.
    const double limit = 1e12;
    // Clamping comes before the cast, as converting a double outside the range of qint64 is
    // undefined. The fraction is cut toward zero: "7.9" gives 7 and "-7.9" gives -7.
    return qint64(std::trunc(std::clamp(value, -limit, limit)));
}

std::optional<QDateTime> ReadDateFields(const QString& ymd, const QString& hms, int offset) {
    // This must come first: split at "-" directly, "2026-12-29 10:15" would give a day piece of
    // "29 10:15" and its time would be lost.
    const DateAndTime meant = FieldsAsMeant(ymd, hms);
    const QStringList date = WithDateSeparators(meant.Date).split(QLatin1Char('-'));
    const QStringList time = WithTimeSeparators(meant.Time).split(QLatin1Char(':'));
    return Compose(LeadingNumber(Piece(date, 0)), LeadingNumber(Piece(date, 1)),
                   LeadingNumber(Piece(date, 2)), LeadingNumber(Piece(time, 0)),
                   LeadingNumber(Piece(time, 1)), LeadingNumber(Piece(time, 2)), QTime(), false,
                   offset);
}

int DaysInMonth(int year, int month) {
    // An impossible year or month makes an invalid QDate, for which the result is 0.
    return QDate(year, month, 1).daysInMonth();
}

QList<int> MonthGrid(int year, int month) {
    // 37 cells are enough for the longest case, six empty cells before a first day on Saturday
    // plus 31 days. An invalid month leaves them all 0.
    QList<int> captions(37, 0);
    const QDate first(year, month, 1);
    if (!first.isValid())
        return captions;
    // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and so into column 1.
    const int f = first.dayOfWeek() % 7 + 1; // 1 = Sunday to 7 = Saturday
    const int days = first.daysInMonth();
    for (int i = 0; i < 37; ++i) {
        // January 2026 starts on a Thursday, so f is 5: cell 4 gets 4 - 5 + 2 = 1 and cell 34 gets
        // 31, while cells 0 to 3 fall below 1 and stay 0.
        const int v = i - f + 2;
        if (v >= 1 && v <= days)
            captions[i] = v;
    }
    return captions;
}

QDateTime WithYear(const QDateTime& date, int year) {
    const QDate d = date.date();
    // The three zeros are ignored because the time is kept. 29 February 2024 moved to 2025 becomes
    // 1 March, and a year outside the limits returns the date unchanged.
    return Compose(year, d.month(), d.day(), 0, 0, 0, date.time(), true, ClockOf(date))
        .value_or(date);
}

QDateTime WithMonth(const QDateTime& date, int month) {
    const QDate d = date.date();
    // The day is not shortened to fit: 31 January 2026 with month 2 gives 3 March. Stepping month
    // by month therefore needs a date whose day exists in each month, such as day 1.
    return Compose(d.year(), month, d.day(), 0, 0, 0, date.time(), true, ClockOf(date))
        .value_or(date);
}

QDateTime WithDay(const QDateTime& date, int day) {
    const QDate d = date.date();
    return Compose(d.year(), d.month(), day, 0, 0, 0, date.time(), true, ClockOf(date))
        .value_or(date);
}

} // namespace EntryDates
