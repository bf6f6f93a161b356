#pragma once

#include <QDate>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

// Numbers that come from outside (server replies, documents, settings and
// state files) made into C++ integers. A double cast to an integer type it
// does not fit is undefined behaviour, and so is arithmetic that runs past
// an int; every such number is turned into an integer here, never by a
// cast of its own. Header only, so every library can use it.
namespace OutsideNumbers {

// The largest window length and position taken from a file (Qt's largest
// widget size): window arithmetic on such values (a toolbar added, a right
// edge computed) stays far inside an int.
constexpr int kMaxLength = 16777215;

// The value cut to its whole part (toward zero) and held within [lowest,
// highest]; NaN gives 0 (or the end of the range nearer to it).
template <typename Int>
constexpr Int Clamped(double value, Int lowest = std::numeric_limits<Int>::min(),
                      Int highest = std::numeric_limits<Int>::max()) {
    static_assert(std::is_integral_v<Int>);
    if (std::isnan(value))
        return std::clamp<Int>(0, lowest, highest);
    const double whole = std::trunc(value);
    // The ends compared as doubles: a 64-bit end may round up by one, which
    // the comparison then takes as the end itself.
    if (whole <= static_cast<double>(lowest))
        return lowest;
    if (whole >= static_cast<double>(highest))
        return highest;
    return static_cast<Int>(whole);
}

inline int ToInt(double value) {
    return Clamped<int>(value);
}

inline qint64 ToInt64(double value) {
    return Clamped<qint64>(value);
}

// A window length or position as a file gives it.
inline int ToLength(double value) {
    return Clamped<int>(value, -kMaxLength, kMaxLength);
}

// The double as a 64-bit whole number when it is exactly one (no fraction,
// within range); nothing otherwise, so the caller writes it as a double.
inline std::optional<qint64> WholeNumber(double value) {
    if (!std::isfinite(value) || std::trunc(value) != value)
        return std::nullopt;
    // 2^63 is the first double beyond qint64; -2^63 itself fits.
    if (value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(value);
}

// A JSON member as a whole number the way a reply may send it: a number
// (clamped), a text holding a whole 64-bit number ("12", clamped), true as
// 1. Anything else is `fallback`.
template <typename Int> Int JsonInteger(const QJsonValue& value, Int fallback = 0) {
    if (value.isDouble())
        return Clamped<Int>(value.toDouble());
    if (value.isBool())
        return value.toBool() ? Int(1) : Int(0);
    if (!value.isString())
        return fallback;
    const QString text = value.toString().trimmed();
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (ok)
        return static_cast<Int>(std::clamp<qlonglong>(number, std::numeric_limits<Int>::min(),
                                                      std::numeric_limits<Int>::max()));
    return fallback;
}

// The day `month` months and `day` days on from the first of January of
// `firstOfYear`: parts out of their range roll over (month 0 is the December
// before, day 0 the last day of the month before). The whole years go first,
// since QDate::addMonths steps a year at a time and many months would take
// a while. `month` divided by 12 must fit an int.
inline QDate RolledOver(const QDate& firstOfYear, qint64 month, qint64 day) {
    return firstOfYear.addYears(int((month - 1) / 12))
        .addMonths(int((month - 1) % 12))
        .addDays(day - 1);
}

} // namespace OutsideNumbers
