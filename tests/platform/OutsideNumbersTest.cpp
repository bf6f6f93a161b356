/*
 * Checks the conversions that bring numbers from outside into integer types without overflow.
 * ToInt, ToInt64, ToLength and Clamped cut the fraction and hold the value to a range, WholeNumber
 * gives a result just for exact integers that fit, and JsonInteger applies the same care to JSON
 * members with a fallback. The tables lean on the edges of int and qint64, where a plain cast
 * would be undefined.
 */
#include "platform/OutsideNumbers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

using namespace OutsideNumbers;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();
constexpr qint64 kInt64Min = std::numeric_limits<qint64>::min();

} // namespace

// Every double, however far out, becomes an integer of the target's range
// (run under UBSan's float-cast-overflow check, a plain cast fails here).
TEST(OutsideNumbers, DoublesAreCutAndHeldToTheRange) {
    // Fractions are cut towards zero, so -12.9 gives -12 and not -13. 2147483648 is one past int's
    // maximum: ToInt holds it at kIntMax while ToInt64 keeps it whole. Lengths are held to
    // kMaxLength on both sides of zero, and NaN counts as 0.
    const struct {
        double Value;
        int Int;
        qint64 Int64;
        int Length;
    } cases[] = {
        {0, 0, 0, 0},
        {12.9, 12, 12, 12},
        {-12.9, -12, -12, -12},
        {2147483647.0, kIntMax, 2147483647, kMaxLength},
        {2147483648.0, kIntMax, 2147483648, kMaxLength},
        {-2147483649.0, kIntMin, -2147483649, -kMaxLength},
        {1e10, kIntMax, 10000000000, kMaxLength},
        {9223372036854775807.0, kIntMax, kInt64Max, kMaxLength}, // rounds to 2^63
        {-9223372036854775808.0, kIntMin, kInt64Min, -kMaxLength},
        {1e300, kIntMax, kInt64Max, kMaxLength},
        {-1e300, kIntMin, kInt64Min, -kMaxLength},
        {kInf, kIntMax, kInt64Max, kMaxLength},
        {-kInf, kIntMin, kInt64Min, -kMaxLength},
        {kNaN, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToInt(c.Value), c.Int) << c.Value;
        EXPECT_EQ(ToInt64(c.Value), c.Int64) << c.Value;
        EXPECT_EQ(ToLength(c.Value), c.Length) << c.Value;
    }
    // NaN has no place in 5 to 10, and the 0 it gives elsewhere is outside that range, so the
    // lower bound comes back.
    EXPECT_EQ(Clamped<int>(kNaN, 5, 10), 5);
    EXPECT_EQ(Clamped<quint8>(-3.0), 0);
    EXPECT_EQ(Clamped<quint8>(300.0), 255);
}

TEST(OutsideNumbers, WholeNumbersAreOnlyExactOnes) {
    EXPECT_EQ(WholeNumber(42), 42);
    // -2^63 is qint64's minimum and exact as a double, so it passes. 2^63 in the loop below is one
    // past the maximum and does not.
    EXPECT_EQ(WholeNumber(-9223372036854775808.0), kInt64Min);
    EXPECT_EQ(WholeNumber(9007199254740992.0), 9007199254740992);
    // 1e300 is a whole number too, but far too large for qint64, so being whole is not enough.
    for (double value : {0.5, 9223372036854775808.0, 1e300, -1e300, kInf, -kInf, kNaN})
        EXPECT_FALSE(WholeNumber(value)) << value;
}

TEST(OutsideNumbers, JsonMembersAsTheServerMaySendThem) {
    const QJsonObject o = QJsonDocument::fromJson(
                              R"({"n":12,"f":7.9,"big":1e300,"s":" 34 ","long":"99999999999",
                                  "neg":"-99999999999","frac":"1.5","word":"x","t":true,
                                  "null":null,"a":[1]})")
                              .object();
    // A number with a fraction is cut (7.9 gives 7), but the string "1.5" gives the fallback -1.
    // Strings may have blanks around them, and "99999999999" is held to kIntMax as int yet kept
    // whole as qint64. True counts as 1; null, an array, a word and a missing key all give the
    // fallback.
    const struct {
        const char* Key;
        int Int;
        qint64 Int64;
    } cases[] = {{"n", 12, 12},
                 {"f", 7, 7},
                 {"big", kIntMax, kInt64Max},
                 {"s", 34, 34},
                 {"long", kIntMax, 99999999999},
                 {"neg", kIntMin, -99999999999},
                 {"frac", -1, -1},
                 {"word", -1, -1},
                 {"t", 1, 1},
                 {"null", -1, -1},
                 {"a", -1, -1},
                 {"missing", -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(JsonInteger<int>(o.value(QLatin1String(c.Key)), -1), c.Int) << c.Key;
        EXPECT_EQ(JsonInteger<qint64>(o.value(QLatin1String(c.Key)), -1), c.Int64) << c.Key;
    }
}
