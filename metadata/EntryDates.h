#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The entry's authored-on date as the editor's two date fields show it, and
// the month arithmetic of the date picker. Pure functions: no window, no
// server.
//
// An entry's date is shown, read and sent in one clock: the blog's, a fixed
// offset from UTC in seconds (a date read from the server carries it). The
// machine's time zone never enters: the fields of an entry of a +09:00 blog
// show its wall time at +09:00 wherever the editor runs.
namespace EntryDates {

// The current moment as the clock `offset` seconds east of UTC shows it.
QDateTime NowIn(int offset);

// "2014-03-07": the year as a plain number, month and day in two digits.
QString DateToYMD(const QDateTime& date);
// "09:05:03": hours, minutes and seconds in two digits each.
QString DateToHMS(const QDateTime& date);

// The years a date may have: the server keeps four digits of year, and reads
// a longer one as its first four.
constexpr int kFirstYear = 1000;
constexpr int kLastYear = 9999;

// A date or time typed without its separators, as the writer meant it:
// "20261229" is "2026-12-29", "101500" is "10:15:00" and "1015" "10:15:00".
// Any other text comes back as it is.
QString WithDateSeparators(const QString& ymd);
QString WithTimeSeparators(const QString& hms);

// A whole date and time typed or pasted into the date field ("2026-12-29
// 10:15:00", "2026-12-29T10:15", "20261229 101500"): the date and the time as
// the two fields hold them. Nothing for any other text.
struct DateAndTime {
    QString Date;
    QString Time;
};
std::optional<DateAndTime> SplitDateAndTime(const QString& text);

// The same, only for a text that no further key can still change: its time
// has its seconds in two digits ("10:15:00", "101500"). Typed key by key,
// "2026-12-29 10:1" is on its way to "10:15:00" and stays whole in the date
// field (where it is read as meant, FieldsAsMeant) until it is complete or
// its editing ends.
std::optional<DateAndTime> SplitCompleteDateAndTime(const QString& text);

// What the two fields mean: a whole date and time in the date field
// (SplitDateAndTime) is the date and the time, whatever the time field holds;
// otherwise the two texts as they are.
DateAndTime FieldsAsMeant(const QString& ymd, const QString& hms);

// A clock as the date fields' zone shows it: "+09:00", "-05:00", "+05:30".
QString ZoneText(int offset);

// Reads the two fields the way the editor and its sheets read them: the date
// text is split at "-" (year, month, day), the time text at ":" (hour,
// minute, second); each piece counts as the number its leading characters
// form, 0 when it has none. Components out of their range roll over into the
// next larger one (month 13 is January of the next year, day 0 the last day
// of the month before), as the fields take any text. A text without a year
// (empty, or not starting with a number) is no date: the result is empty and
// the caller keeps the date it had, and so does a result outside the years
// the server holds. Texts without separators are read as WithDateSeparators
// and WithTimeSeparators read them, and a whole date and time in the date
// field as FieldsAsMeant reads it. The result is the wall time at `offset`
// seconds east of UTC (the editor's clock).
std::optional<QDateTime> ReadDateFields(const QString& ymd, const QString& hms, int offset);

// The number formed by a text's leading characters (blanks skipped, then a
// sign, digits and one decimal point), as a whole number; 0 when none.
qint64 LeadingNumber(const QString& text);

// Days in a month of the Gregorian calendar (February 2100 has 28).
int DaysInMonth(int year, int month);

// One month as the picker's 37 day buttons show it: button i shows day
// Captions[i], or is hidden when Captions[i] is 0. Column 0 is Sunday.
QList<int> MonthGrid(int year, int month);

// A copy of the date with the year, month or day replaced and the rest kept,
// the time of day and the clock included; a day beyond the month's end rolls
// into the next.
QDateTime WithYear(const QDateTime& date, int year);
QDateTime WithMonth(const QDateTime& date, int month);
QDateTime WithDay(const QDateTime& date, int day);

} // namespace EntryDates
