/*
 * Holds the client's static conversions and the MTWire helpers to tables of input and expected
 * result: file names to MIME types, dates to text and back, ids, and the server's error objects.
 * The tests are plain TESTs that don't use the DataApiTest fixture, so no server is started and no
 * request is sent. They share no state and can run in any order.
 */
#include "Fixture.h"

#include "dataapi/MTWire.h"

namespace {

TEST(DataApiMimeTypes, LookupByExtension) {
    DataApiClient client;
    // The type follows the text after the last dot, in any case, or the whole name when it has no
    // dot: "png" is an image, while "archive.tar.gz" is looked up as "gz". Unknown or empty
    // extensions fall back to text/plain, and blanks are not trimmed, so "x. png" falls back too.
    const QList<QPair<QString, QString>> cases{
        {"photo.JPG", "image/jpeg"},
        {"archive.tar.gz", "text/plain"},
        {"README", "text/plain"},
        {"png", "image/png"},
        {"name.", "text/plain"},
        {"", "text/plain"},
        {"notes.md", "text/plain"},
        {"a.json", "application/json"},
        {"x. png", "text/plain"},
        {"song.rpm", "audio/x-pn-realaudio-plugin"},
        {"sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}};
    for (const auto& [name, type] : cases)
        EXPECT_EQ(client.GetMimeType(name), type) << name;
    // Each type is listed once, at its first place: jpg, jpeg and jpe share image/jpeg, so five
    // extensions give three types.
    EXPECT_EQ(client.GetFileTypes({"jpg", "jpeg", "png", "jpe", "gif"}, ";"),
              "image/jpeg;image/png;image/gif");
    EXPECT_EQ(client.GetFileTypes({"jpg", " png"}, ";"), "image/jpeg;text/plain");
    EXPECT_EQ(client.GetFileTypes({}, ";"), "");
}

TEST(DataApiDates, WriteInTheDatesOwnZone) {
    const QDate day(2015, 3, 7);
    const QTime time(9, 5, 3);
    // Offsets are in seconds, and the sign covers hours and minutes together: -(3 * 3600 + 1800)
    // is -12600, written "-03:30". Zero is written "+00:00", not "Z".
    const QList<QPair<int, QString>> cases{{9 * 3600, "2015-03-07T09:05:03+09:00"},
                                           {-5 * 3600, "2015-03-07T09:05:03-05:00"},
                                           {0, "2015-03-07T09:05:03+00:00"},
                                           {5 * 3600 + 1800, "2015-03-07T09:05:03+05:30"},
                                           {-(3 * 3600 + 1800), "2015-03-07T09:05:03-03:30"}};
    for (const auto& [offset, text] : cases) {
        const QDateTime date(day, time, Qt::OffsetFromUTC, offset);
        EXPECT_EQ(DataApiClient::DateToStr(date), text);
        // Date, time and offset are compared one by one, since QDateTime's == compares moments and
        // would accept the same moment in another zone.
        const QDateTime read = DataApiClient::StrToDate(text);
        EXPECT_EQ(read.date(), day) << text;
        EXPECT_EQ(read.time(), time) << text;
        EXPECT_EQ(read.offsetFromUtc(), offset) << text;
        EXPECT_EQ(DataApiClient::DateToStr(read), text);
    }
}

TEST(DataApiDates, ReadMissingPiecesAsZero) {
    const QDateTime noTime = DataApiClient::StrToDate(QStringLiteral("2015-03-07"));
    EXPECT_EQ(noTime.date(), QDate(2015, 3, 7));
    EXPECT_EQ(noTime.time(), QTime(0, 0));
    EXPECT_EQ(noTime.offsetFromUtc(), 0);
    const QDateTime noOffset = DataApiClient::StrToDate(QStringLiteral("2015-03-07T09:05:03"));
    EXPECT_EQ(noOffset.time(), QTime(9, 5, 3));
    EXPECT_EQ(noOffset.offsetFromUtc(), 0);
    // Even an empty text gives a valid date.
    EXPECT_TRUE(DataApiClient::StrToDate(QString()).isValid());
    // An offset of nine-digit hours and minutes stays at the widest zone.
    EXPECT_EQ(DataApiClient::StrToDate(QStringLiteral("2015-03-07T09:05:03+333333333:999999999"))
                  .offsetFromUtc(),
              16 * 3600);
    EXPECT_EQ(DataApiClient::StrToDate(QStringLiteral("2015-03-07T09:05:03-999999999:00"))
                  .offsetFromUtc(),
              -16 * 3600);
    EXPECT_EQ(DataApiClient::GetEpoc(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)), 0);
}

TEST(DataApiDates, RollOverPartsOutOfRange) {
    // Month 0 is December of the year before. "2015-25-00" is two years and one month on, January
    // 2017, whose day 0 is 31 December 2016. QDate has no year 0, so that is read as year 1. For
    // month 999999999, 999999998 / 12 gives 83333333 years and 2 months over, hence March.
    const QList<QPair<QString, QDate>> cases{
        {"2015-00-07", QDate(2014, 12, 7)},
        {"2015-13-07", QDate(2016, 1, 7)},
        {"2015-25-00", QDate(2016, 12, 31)},
        {"0-01-01", QDate(1, 1, 1)},
        {"2015-999999999-01", QDate(2015 + 83333333, 3, 1)},
    };
    for (const auto& [text, day] : cases)
        EXPECT_EQ(DataApiClient::StrToDate(text).date(), day) << text.toStdString();
}

TEST(DataApiIds, AreReadAsTextOrNumber) {
    EXPECT_EQ(MTWire::IdText(QJsonValue(12)), "12");
    EXPECT_EQ(MTWire::IdText(QJsonValue("12")), "12");
    // An object gives the id it holds; null gives an empty text.
    EXPECT_EQ(MTWire::IdText(QJsonObject{{"id", "7"}}), "7");
    EXPECT_EQ(MTWire::IdText(QJsonValue()), "");
}

TEST(DataApiErrors, MessagesLoseTheirTrailingLineFeed) {
    auto error = [](const QJsonValue& code, const QJsonValue& message) {
        return QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}}}};
    };
    struct Case {
        QJsonObject In;
        QJsonObject Out;
    };
    // Line ends go from the end of the message only, "\r\n" as a whole; inner ones stay, and a
    // message that is null passes unchanged.
    for (const Case& c : {Case{error(401, "Invalid login\n"), error(401, "Invalid login")},
                          Case{error(409, "A clash.\r\n"), error(409, "A clash.")},
                          Case{error(404, "Two\nlines"), error(404, "Two\nlines")},
                          Case{error(500, QJsonValue()), error(500, QJsonValue())}})
        EXPECT_EQ(MTWire::ErrorFromServer(c.In), c.Out) << c.In;
    EXPECT_TRUE(MTWire::IsRefusedToken(error(401, "x")));
    EXPECT_TRUE(MTWire::IsRefusedToken(error("401", "x")));
    EXPECT_FALSE(MTWire::IsRefusedToken(error(403, "x")));
    // A code outside the "error" object does not count.
    EXPECT_FALSE(MTWire::IsRefusedToken(QJsonObject{{"code", 401}}));
}

} // namespace
