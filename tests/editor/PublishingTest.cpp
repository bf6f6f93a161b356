/*
 * Follows an entry through publishing: its text and date become the JSON to send, the reply is
 * merged back into the user's copy, and an answer that leaves the outcome open is told apart from
 * a plain failure. Around that it checks the records kept of creates, the gate that spaces
 * requests, the questions asked when a window closes and the links offered for sharing. Replies,
 * clock times and dialog answers are all passed in as values or callbacks, so no server or waiting
 * is needed. The two tests on records do share real state, the folder of UnansweredWrites; both
 * empty it first and must not run side by side on one folder.
 */
#include "dataapi/DataApiClient.h"
#include "editor/ClosePrompt.h"
#include "editor/Deploy.h"
#include "editor/DeployRecords.h"
#include "editor/Share.h"
#include "platform/UnansweredWrites.h"

#include "tests/support/Printers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// MarkdownFormat and OGImageCF are left at their defaults, and tests rely on that: the first must
// mean Markdown, the second must mean that no custom field is sent.
Deploy::Pieces SomePieces() {
    Deploy::Pieces pieces;
    pieces.Title = QStringLiteral("Hello");
    pieces.Body = QStringLiteral("Body *text*");
    pieces.More = QStringLiteral("More");
    pieces.Date = QStringLiteral("2026-01-02T03:04:05+09:00");
    pieces.Status = QStringLiteral("Draft");
    return pieces;
}

} // namespace

TEST(DeployEntry, SetsItsKeysAndKeepsTheOthers) {
    // The title is among the pieces and is replaced; the excerpt and the id are not, and must come
    // through untouched.
    QJsonObject entry{{"excerpt", "Mine"}, {"id", 7}, {"title", "Old"}};
    const QJsonObject sent = Deploy::BuildEntry(entry, SomePieces());
    EXPECT_EQ(sent.value("title").toString(), "Hello");
    EXPECT_EQ(sent.value("convertBreaks").toString(), "markdown");
    EXPECT_EQ(sent.value("body").toString(), "Body *text*");
    EXPECT_EQ(sent.value("more").toString(), "More");
    EXPECT_EQ(sent.value("date").toString(), "2026-01-02T03:04:05+09:00");
    EXPECT_EQ(sent.value("status").toString(), "Draft");
    EXPECT_EQ(sent.value("excerpt").toString(), "Mine");
    EXPECT_EQ(sent.value("id").toInt(), 7);
    EXPECT_FALSE(sent.contains("customFields"));

    Deploy::Pieces html = SomePieces();
    html.MarkdownFormat = false;
    EXPECT_EQ(Deploy::BuildEntry({}, html).value("convertBreaks").toString(), "");
}

TEST(DeployEntry, AnOGImageNotKeptIsOneSentWithoutItsFieldInTheReply) {
    const auto entry = [](const char* basename, const QString& value) {
        return QJsonObject{
            {"customFields", QJsonArray{QJsonObject{{"basename", basename}, {"value", value}}}}};
    };
    const QString image = Deploy::OGImageMarkup("7", "http://x/og.png");
    const QString none = Deploy::OGImageMarkup("", "");
    // The arguments are the entry sent, the reply and the field's basename. The image counts as
    // lost only if one was sent in that field and the reply has no such field.
    EXPECT_TRUE(Deploy::OGImageNotKept(entry("og", image), QJsonObject{}, "og"));
    EXPECT_TRUE(Deploy::OGImageNotKept(entry("og", image), entry("other", image), "og"));
    // Basenames are compared without regard to case, so a reply that names the field "OG" still
    // has it.
    EXPECT_FALSE(Deploy::OGImageNotKept(entry("og", image), entry("OG", image), "og"));
    // Markup with an empty id and address holds no image, so its absence from the reply loses
    // nothing.
    EXPECT_FALSE(Deploy::OGImageNotKept(entry("og", none), QJsonObject{}, "og"));
    EXPECT_FALSE(Deploy::OGImageNotKept(QJsonObject{}, QJsonObject{}, "og"));
    EXPECT_FALSE(Deploy::OGImageNotKept(entry("og", image), QJsonObject{}, ""));
}

TEST(DeployEntry, OGImageFieldReplacesCustomFieldsAndReadsBack) {
    Deploy::Pieces pieces = SomePieces();
    pieces.OGImageCF = QStringLiteral("ogimage");
    // The old list holds a field "x". It must be gone afterwards: the new list takes the place of
    // the old one and is not appended to it.
    const QJsonObject old{{"customFields", QJsonArray{QJsonObject{{"basename", "x"}}}}};
    QJsonArray fields = Deploy::BuildEntry(old, pieces).value("customFields").toArray();
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].toObject().value("basename").toString(), "ogimage");
    // With a field name but no image the field is still sent, with both attributes empty.
    EXPECT_EQ(fields[0].toObject().value("value").toString(),
              "<form mt:asset-id=\"\"><a href=\"\" >og:image</a></form>");

    pieces.OGImageID = QStringLiteral("12");
    pieces.OGImageURL = QStringLiteral("https://example.org/a.png");
    fields = Deploy::BuildEntry({}, pieces).value("customFields").toArray();
    const QString value = fields[0].toObject().value("value").toString();
    EXPECT_EQ(value, "<form mt:asset-id=\"12\"><a href=\"https://example.org/a.png\" "
                     ">og:image</a></form>");
    const Deploy::OGImage back = Deploy::ParseOGImageMarkup(value);
    EXPECT_EQ(back.ID, "12");
    EXPECT_EQ(back.URL, "https://example.org/a.png");
    // The link text alone does not make an image; without the form around it nothing is read.
    EXPECT_TRUE(Deploy::ParseOGImageMarkup("<p>og:image</p>").ID.isEmpty());

    // The server's id and address are outside text: they bring no attribute
    // and read back as they were.
    pieces.OGImageID = QStringLiteral("1\" onclick=\"x");
    pieces.OGImageURL = QStringLiteral("https://example.org/a\" onmouseover=\"alert(1)&b=[c]");
    fields = Deploy::BuildEntry({}, pieces).value("customFields").toArray();
    const QString hostile = fields[0].toObject().value("value").toString();
    // Quotes become &quot;, so the value cannot end its attribute early. Parentheses and brackets
    // become numeric references. The ampersand must not be escaped after the others: "(" has to
    // give &#40; and not &amp;#40;, while the "&b" of the address does give &amp;b.
    EXPECT_EQ(hostile,
              "<form mt:asset-id=\"1&quot; onclick=&quot;x\"><a "
              "href=\"https://example.org/a&quot; onmouseover=&quot;alert&#40;1&#41;&amp;b=&#91;"
              "c&#93;\" >og:image</a></form>");
    const Deploy::OGImage read = Deploy::ParseOGImageMarkup(hostile);
    EXPECT_EQ(read.ID, pieces.OGImageID);
    EXPECT_EQ(read.URL, pieces.OGImageURL);
}

TEST(DeployEntry, EmptyTagsAreSentAsAnEmptyList) {
    // Here the tags are an empty object, not an array; what is sent must be an array all the same.
    const QJsonObject older{{"tags", QJsonObject()}};
    EXPECT_TRUE(Deploy::BuildEntry(older, SomePieces()).value("tags").isArray());
    const QJsonObject some{{"tags", QJsonArray{"a", "b"}}};
    EXPECT_EQ(Deploy::BuildEntry(some, SomePieces()).value("tags").toArray().size(), 2);
}

TEST(DeployEntry, RevisionFields) {
    struct Case {
        QJsonObject Entry;
        bool IsNew;
        QJsonValue Note; // undefined: no key
    };
    // A new entry gets the default note when its own is missing or empty. An update never gets the
    // default, so without a note of its own it has no such key.
    const Case cases[] = {
        {{}, true, "First Commit."},
        {{{"revision-note", ""}}, true, "First Commit."},
        {{{"revision-note", "Fixed a typo"}}, true, "Fixed a typo"},
        {{}, false, QJsonValue(QJsonValue::Undefined)},
        {{{"revision-note", "Second"}}, false, "Second"},
    };
    for (const Case& c : cases) {
        // A copy, because the fields are added through the pointer and the table is const.
        QJsonObject entry = c.Entry;
        Deploy::AddRevisionFields(&entry, c.IsNew, QStringLiteral("First Commit."));
        EXPECT_EQ(entry.value("save_revision").toInt(), 1);
        // QJsonObject::value gives Undefined for a key that is not there, so this comparison also
        // proves that the key is absent.
        EXPECT_EQ(entry.value("revision-note"), c.Note) << QJsonDocument(c.Entry).toJson().data();
    }
}

TEST(DeployEntry, DateFields) {
    // What the writer reads when the fields give no date: "" for a date.
    const char* kNotADate = "A date is three whole numbers joined by \"-\", such as 2026-12-29.";
    const char* kNotATime = "A time is three whole numbers joined by \":\", such as 10:15:00.";
    struct Case {
        const char* YMD;
        const char* HMS;
        const char* Fault;
    };
    // An empty Fault means that the fields give a date. Form is judged before range: "-1:00:00" is
    // not three whole numbers, so it gets the message about form and not the one about hours.
    // Without separators six digits or four will do for a time, "101500" and "1015", but five will
    // not.
    const Case cases[] = {
        {"2026-01-02", "03:04:05", ""},
        {" 2026-12-31 ", "23:59:59", ""},
        {"2026-02-30", "10:00:00", "There is no day 30 in that month: it has 28 days."},
        {"2026-13-01", "10:00:00", "There is no month 13: months go from 1 to 12."},
        {"2026-01-02", "24:00:00", "There is no hour 24: hours go from 0 to 23."},
        {"2026-01-02", "10:60:00", "There is no minute 60: minutes go from 0 to 59."},
        {"2026-01-02", "10:00:61", "There is no second 61: seconds go from 0 to 59."},
        {"2026-01", "10:00:00", kNotADate},
        {"2026-01-02", "10:00", kNotATime},
        {"20x6-01-02", "10:00:00", kNotADate},
        {"", "", kNotADate},
        {"2026-01-02", "-1:00:00", kNotATime},
        // Only years the server holds as typed; no separators: as meant.
        {"20266-01-15", "10:15:00",
         "The year 20266 is not one the server keeps: years go from 1000 to 9999."},
        {"999-01-15", "10:15:00",
         "The year 999 is not one the server keeps: years go from 1000 to 9999."},
        {"9999-12-31", "23:59:59", ""},
        {"1000-01-01", "00:00:00", ""},
        {"2026-12-29", "101500", ""},
        {"20261229", "1015", ""},
        {"2026-12-29", "10150", kNotATime},
        // A whole date and time in the date field, whatever the time field holds.
        {"2026-12-29 10:15", "03:04:05", ""},
        {"2026-12-29T10:15:00", "", ""},
        {"2026-12-29 25:15", "03:04:05", "There is no hour 25: hours go from 0 to 23."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.YMD) + " " + c.HMS);
        const auto date = Deploy::DateFromFields(c.YMD, c.HMS, 9 * 3600);
        // The two functions must agree: there is a date exactly when there is no fault to report.
        EXPECT_EQ(date.has_value(), QString(c.Fault).isEmpty());
        EXPECT_EQ(Deploy::DateFieldsFault(c.YMD, c.HMS), c.Fault);
    }
    // The time inside the date field wins over the 03:04:05 of the time field, and the seconds it
    // leaves out are zero.
    EXPECT_EQ(Deploy::DateFromFields("2026-12-29 10:15", "03:04:05", 0),
              QDateTime(QDate(2026, 12, 29), QTime(10, 15), Qt::OffsetFromUTC, 0));
    EXPECT_EQ(Deploy::DateFromFields("20261229", "101500", 0),
              QDateTime(QDate(2026, 12, 29), QTime(10, 15), Qt::OffsetFromUTC, 0));
    // The wall time of the blog's clock, whatever the machine's zone.
    for (const int offset : {9 * 3600, -5 * 3600, 5 * 3600 + 1800}) {
        const auto date = Deploy::DateFromFields("2026-01-02", "03:04:05", offset);
        ASSERT_TRUE(date);
        // The last offset is 19800 seconds, or +05:30, so a zone that is no whole number of hours
        // must survive too. Date and time stay as typed; the offset only says whose clock they are
        // read from and must not shift them.
        EXPECT_EQ(date->offsetFromUtc(), offset);
        EXPECT_EQ(date->date(), QDate(2026, 1, 2));
        EXPECT_EQ(date->time(), QTime(3, 4, 5));
    }
    EXPECT_EQ(
        DataApiClient::DateToStr(*Deploy::DateFromFields("2026-01-02", "03:04:05", -5 * 3600)),
        "2026-01-02T03:04:05-05:00");
    // The result is the offset in seconds, east of UTC positive: +09:00 gives 32400 and -05:00
    // gives -18000.
    EXPECT_EQ(Deploy::ClockOfServerDate("2026-12-19T19:30:10+09:00"), 9 * 3600);
    EXPECT_EQ(Deploy::ClockOfServerDate("2026-12-19T19:30:10-05:00"), -5 * 3600);
    // A date without an offset says nothing of the clock, so there is no value; a zero would claim
    // UTC.
    EXPECT_EQ(Deploy::ClockOfServerDate("2026-12-19T19:30:10"), std::nullopt);
    EXPECT_EQ(Deploy::ClockOfServerDate(""), std::nullopt);
}

TEST(DeployReply, KeepsTheUsersTextAndTakesTheServersFacts) {
    const QJsonObject sent{{"title", "Hello"},   {"body", "Body *text*"}, {"more", "More"},
                           {"save_revision", 1}, {"revision-note", "n"},  {"tags", QJsonArray()}};
    const QJsonObject reply{{"id", 42},
                            {"permalink", "http://127.0.0.1/a.html"},
                            {"status", "Publish"},
                            {"date", "2026-01-02T03:04:05+09:00"},
                            {"modifiedDate", "2026-01-02T03:05:00+09:00"},
                            {"basename", "hello"},
                            {"body", "<p>Body <em>text</em></p>"},
                            {"more", "<p>More</p>"},
                            {"excerpt", "Body text..."}};
    ASSERT_TRUE(Deploy::Succeeded(reply));
    QJsonObject kept = Deploy::TakeReply(sent, reply, false);
    EXPECT_EQ(kept.value("id").toInt(), 42);
    EXPECT_EQ(kept.value("permalink").toString(), "http://127.0.0.1/a.html");
    EXPECT_EQ(kept.value("status").toString(), "Publish");
    EXPECT_EQ(kept.value("basename").toString(), "hello");
    EXPECT_EQ(kept.value("modifiedDate").toString(), "2026-01-02T03:05:00+09:00");
    // The reply carries the body as converted HTML. Taking it over would replace the Markdown the
    // user wrote.
    EXPECT_EQ(kept.value("body").toString(), "Body *text*");
    EXPECT_EQ(kept.value("more").toString(), "More");
    EXPECT_FALSE(kept.contains("excerpt")); // the server's made-up excerpt is not taken
    // Both keys belong to one request only. A note left in the entry would go out again with the
    // next one, since AddRevisionFields keeps a note it finds.
    EXPECT_FALSE(kept.contains("save_revision"));
    EXPECT_FALSE(kept.contains("revision-note"));

    QJsonObject mine = sent;
    mine.insert("excerpt", "Mine");
    // An excerpt that the entry already has outranks the reply's, and an empty one is not filled
    // from it.
    EXPECT_EQ(Deploy::TakeReply(mine, reply, true).value("excerpt").toString(), "Mine");
    mine.insert("excerpt", "");
    EXPECT_EQ(Deploy::TakeReply(mine, reply, false).value("excerpt").toString(), "");
}

// The metadata sheet saved while the request ran: the user's newer status,
// basename, excerpt and note stay; the server's facts are taken all the same.
TEST(DeployReply, WhatChangedSinceTheRequestStaysTheUsers) {
    const QJsonObject sent{{"title", "Hello"},
                           {"status", "Draft"},
                           {"basename", ""},
                           {"excerpt", ""},
                           {"revision-note", "first"}};
    const QJsonObject reply{{"id", 42},
                            {"permalink", "http://127.0.0.1/a.html"},
                            {"status", "Draft"},
                            {"modifiedDate", "2026-01-02T03:05:00+09:00"},
                            {"basename", "hello"}};
    QJsonObject now = sent;
    now.insert("status", "Publish");
    now.insert("basename", "mine");
    now.insert("excerpt", "Written meanwhile");
    now.insert("revision-note", "second");
    // A comparison of three: where the entry now differs from what was sent, the user's value
    // stays, otherwise the reply's is taken. The basename was sent as "" and is "mine" now, so the
    // reply's "hello" loses.
    const QJsonObject kept = Deploy::TakeReply(now, sent, reply, false);
    EXPECT_EQ(kept.value("id").toInt(), 42);
    EXPECT_EQ(kept.value("modifiedDate").toString(), "2026-01-02T03:05:00+09:00");
    EXPECT_EQ(kept.value("status").toString(), "Publish");
    EXPECT_EQ(kept.value("basename").toString(), "mine");
    EXPECT_EQ(kept.value("excerpt").toString(), "Written meanwhile");
    // The note "second" was never sent, so it has to stay for the next request; only "first" has
    // been used.
    EXPECT_EQ(kept.value("revision-note").toString(), "second");
    // Unchanged since: the reply's basename is taken and the note is spent.
    const QJsonObject same = Deploy::TakeReply(sent, sent, reply, false);
    EXPECT_EQ(same.value("basename").toString(), "hello");
    EXPECT_FALSE(same.contains("revision-note"));
}

TEST(DeployReply, ErrorDetail) {
    const QString fallback = QStringLiteral("An Error Occurred while converting Hello.");
    const QJsonObject server{{"error", QJsonObject{{"code", 409}, {"message", "Name clash\n"}}}};
    // The message loses its trailing newline before the code is added in parentheses.
    EXPECT_EQ(Deploy::ErrorDetail(server, fallback), "Name clash (409)");
    // A server that could not be reached: the kind of failure, no made-up HTTP status.
    const QJsonObject refused{
        {"error",
         QJsonObject{{"code", "500"}, {"message", "Unknown"}, {"network", "Connection refused"}}}};
    EXPECT_EQ(Deploy::ErrorDetail(refused, fallback), "Connection refused");
    // An error object with nothing in it and a reply with no error at all both lead to the
    // caller's own sentence.
    EXPECT_EQ(Deploy::ErrorDetail({{"error", QJsonObject{}}}, fallback), fallback);
    EXPECT_EQ(Deploy::ErrorDetail({}, fallback), fallback);
    EXPECT_FALSE(Deploy::Succeeded(server));
}

// Which answers to a write are the entry, and which leave open whether the
// server did what was asked: a gateway's page (502, 503, 504) and an answer
// with no readable id may have, the server's own error page has not.
TEST(DeployReply, WhatAnAnswerSaysOfTheEntry) {
    // Code and message are the same for every page; just "status" differs, so the verdicts on 502
    // and 500 below can rest on nothing else.
    const auto page = [](int status) {
        return QJsonObject{
            {"error", QJsonObject{{"code", "500"}, {"message", "Unknown"}, {"status", status}}}};
    };
    // An id must be a positive whole number that fits 32 bits, as a number or as plain digits.
    // 4294967296 is 2^32, which would turn into 0 if it were cut to 32 bits. Whatever fails this
    // has no id, yet the server may have made the entry, so MayHaveArrived is true for it.
    const struct {
        const char* Name;
        QJsonObject Reply;
        std::optional<int> Id;
        bool MayHaveArrived;
    } rows[] = {
        {"a number", {{"id", 12}}, 12, false},
        {"its decimal text", {{"id", "12"}}, 12, false},
        {"a text that is no number", {{"id", "abc"}, {"title", 12}}, std::nullopt, true},
        {"a fraction", {{"id", 1.5}}, std::nullopt, true},
        {"zero", {{"id", 0}}, std::nullopt, true},
        {"beyond 32 bits", {{"id", 4294967296.0}}, std::nullopt, true},
        {"a signed text", {{"id", "+12"}}, std::nullopt, true},
        {"true", {{"id", true}}, std::nullopt, true},
        {"a gateway's 502", page(502), std::nullopt, true},
        {"a gateway's 503", page(503), std::nullopt, true},
        {"a gateway's 504", page(504), std::nullopt, true},
        {"the server's 500", page(500), std::nullopt, false},
        {"a 404 page", page(404), std::nullopt, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(Deploy::EntryIdOf(row.Reply), row.Id);
        // Success is defined by the id: a reply counts as one exactly when an id can be read from
        // it.
        EXPECT_EQ(Deploy::Succeeded(row.Reply), row.Id.has_value());
        EXPECT_EQ(DeployRecords::MayHaveArrived(row.Reply), row.MayHaveArrived);
    }
}

// The record of a create whose answer came names the entry; where it
// cannot be written again, that is said, with the system's reason, and the
// record stays a create whose answer is unknown.
TEST(DeployRecordsMade, ARecordThatCannotBeRewrittenIsSaid) {
    // Records left from earlier would upset the count of one below.
    QDir(UnansweredWrites::Folder()).removeRecursively();
    UnansweredWrites::Record record;
    record.Server = QStringLiteral("http://here.example/mt-data-api.cgi");
    record.Blog = 3;
    record.Title = QStringLiteral("Hello");
    record.Since = QDateTime::currentDateTimeUtc();
    QString error;
    ASSERT_TRUE(UnansweredWrites::Write(record, &error)) << error;
    // The mark goes on a copy, so that the record itself still has no entry number when the second
    // half needs it.
    UnansweredWrites::Record kept = record;
    // An empty text means that the mark was written; then the object and the file on disk must
    // both carry 41.
    EXPECT_EQ(DeployRecords::MarkMade(kept, 41), QString());
    EXPECT_EQ(kept.Entry, 41);
    ASSERT_EQ(UnansweredWrites::ReadAll().size(), 1);
    EXPECT_EQ(UnansweredWrites::ReadAll()[0].Entry, 41);

    // A file where the records' folder should be.
    ASSERT_TRUE(QDir(UnansweredWrites::Folder()).removeRecursively());
    // A plain file under the folder's name keeps the folder from being created, so the write fails
    // without any change of permissions.
    QFile blocker(UnansweredWrites::Folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UnansweredWrites::Record unmarked = record;
    const QString said = DeployRecords::MarkMade(unmarked, 42);
    // Just the beginning is compared, because the reason in parentheses comes from the system and
    // differs between platforms.
    EXPECT_TRUE(said.startsWith("VORN could not note the new entry's number in its record of the "
                                "create ("))
        << said;
    // The object must not claim a number that its file does not have, so it stays at 0, a create
    // with no known answer.
    EXPECT_EQ(unmarked.Entry, 0);
    // With the file left in place, no later test could write a record.
    ASSERT_TRUE(QFile::remove(UnansweredWrites::Folder()));
}

TEST(DeployClient, MissingSettingsAndOtherEndpoint) {
    const QJsonObject full{
        {"Username", "u"}, {"Password", "p"}, {"CGIPath", "http://h/"}, {"BlogID", "1"}};
    EXPECT_TRUE(Deploy::MissingClientSettings(full).isEmpty());
    QJsonObject partial = full;
    // An empty value counts as missing just like an absent key; the test has one of each.
    partial.insert("Password", "");
    partial.remove("BlogID");
    EXPECT_EQ(Deploy::MissingClientSettings(partial), QStringList({"Password", "BlogID"}));
    // A value that is no object holds none of the four settings.
    EXPECT_EQ(Deploy::MissingClientSettings(QJsonValue()).size(), 4);

    // True takes an id other than 0, a known first address and a second one that differs. Each of
    // the three lines that expect false lacks one of these.
    EXPECT_FALSE(Deploy::OtherEndpoint(0, "http://a/", "http://b/"));
    EXPECT_FALSE(Deploy::OtherEndpoint(5, "http://a/", "http://a/"));
    EXPECT_FALSE(Deploy::OtherEndpoint(5, "", "http://b/"));
    EXPECT_TRUE(Deploy::OtherEndpoint(5, "http://a/", "http://b/"));
}

TEST(DeployGate, RefusesWhilePendingAndSpacesRequests) {
    Deploy::Gate gate;
    ASSERT_TRUE(gate.TryStart());
    // Nothing has finished yet, so the first request need not wait.
    EXPECT_EQ(gate.WaitBeforeSend(1000), 0);
    EXPECT_FALSE(gate.TryStart()); // also in the gap before the reply is handled
    gate.Finished(1000);
    ASSERT_TRUE(gate.TryStart());
    // The gap is 2000 after the last finish. That was at 1000, so the next send is due at 3000,
    // and at 1500 there are 1500 left. Later times give 0, never a negative wait.
    EXPECT_EQ(gate.WaitBeforeSend(1500), 1500);
    EXPECT_EQ(gate.WaitBeforeSend(3000), 0);
    EXPECT_EQ(gate.WaitBeforeSend(9000), 0);
}

TEST(ClosePrompt, StateTable) {
    using ClosePrompt::Answer;
    using ClosePrompt::Outcome;
    using ClosePrompt::Question;
    struct Case {
        bool Sync, Online, Doc, Changes;
        Answer Server, File; // the answers given, when asked
        QList<Question> Asked;
        bool Deployed, Saved;
        Outcome Result;
    };
    const Answer C = Answer::Cancel, S = Answer::Save, D = Answer::DontSave;
    // The server's question is due when Sync and Online both hold. The file's is due when there
    // are changes, except that without a document the server's question alone is asked. With both
    // due the single question Both takes their place. A file question is FileNew without a
    // document and FileChanges with one. Answers to questions that are not asked are often set to
    // Save, so that using one by mistake would show in Deployed or Saved.
    const Case cases[] = {
        {false, false, false, true, D, S, {Question::FileNew}, false, true, Outcome::Close},
        {false, false, false, true, D, D, {Question::FileNew}, false, false, Outcome::Close},
        {false, false, false, true, D, C, {Question::FileNew}, false, false, Outcome::KeepOpen},
        {false, true, true, true, D, S, {Question::FileChanges}, false, true, Outcome::Close},
        {false, false, true, false, D, S, {}, false, false, Outcome::Close},
        // On the server and deployed, but the document lacks the editor's changes.
        {true, false, true, true, D, S, {Question::FileChanges}, false, true, Outcome::Close},
        {true, true, false, true, D, S, {Question::Server}, false, false, Outcome::Close},
        {true, true, false, true, C, S, {Question::Server}, false, false, Outcome::KeepOpen},
        {true,
         true,
         false,
         true,
         S,
         S,
         {Question::Server},
         true,
         false,
         Outcome::KeepOpenUntilDeployed},
        // Both due: one question; its Save writes the document, then deploys.
        {true,
         true,
         true,
         true,
         S,
         C,
         {Question::Both},
         true,
         true,
         Outcome::KeepOpenUntilDeployed},
        {true, true, true, true, D, S, {Question::Both}, false, false, Outcome::Close},
        {true, true, true, true, C, S, {Question::Both}, false, false, Outcome::KeepOpen},
        {true, true, true, false, D, S, {Question::Server}, false, false, Outcome::Close},
    };
    int row = 0;
    for (const Case& c : cases) {
        QList<Question> asked;
        bool deployed = false, saved = false;
        ClosePrompt::Steps steps;
        steps.Ask = [&](Question q) {
            asked.append(q);
            // Both is answered from the Server column. The row that pairs it with a Cancel in the
            // File column shows that the second answer is not consulted.
            return q == Question::Server || q == Question::Both ? c.Server : c.File;
        };
        steps.Deploy = [&] { deployed = true; };
        steps.Save = [&] {
            // The result says whether something was written; false, tested further below, stops
            // the closing.
            saved = true;
            return true;
        };
        const Outcome result = ClosePrompt::Run({c.Sync, c.Online, c.Doc, c.Changes}, steps);
        EXPECT_EQ(asked, c.Asked) << "row " << row;
        EXPECT_EQ(deployed, c.Deployed) << "row " << row;
        EXPECT_EQ(saved, c.Saved) << "row " << row;
        EXPECT_EQ(result, c.Result) << "row " << row;
        ++row;
    }
}

TEST(ClosePrompt, SaveThatWroteNothingKeepsTheWindowOpen) {
    ClosePrompt::Steps steps;
    steps.Ask = [](ClosePrompt::Question) { return ClosePrompt::Answer::Save; };
    steps.Deploy = [] {};
    steps.Save = [] { return false; }; // the save dialog was cancelled
    EXPECT_EQ(ClosePrompt::Run({false, false, false, true}, steps), ClosePrompt::Outcome::KeepOpen);
    // Nor does the question about both deploy then.
    bool deployed = false;
    steps.Deploy = [&] { deployed = true; };
    // Saving comes before deploying here, so a save that wrote nothing must end the run before the
    // Deploy step is reached.
    EXPECT_EQ(ClosePrompt::Run({true, true, true, true}, steps), ClosePrompt::Outcome::KeepOpen);
    EXPECT_FALSE(deployed);
}

TEST(Share, PublishedPageAndAdminScreen) {
    // The status is matched without regard to case: "publish" counts here as "Publish" would.
    const QJsonObject published{
        {"status", "publish"}, {"permalink", "http://h/a.html"}, {"id", 127}};
    EXPECT_EQ(Share::PublishedPage(published), "http://h/a.html");
    QJsonObject draft = published;
    // The permalink is still there, so it is the status alone that withholds the page.
    draft.insert("status", "Draft");
    EXPECT_EQ(Share::PublishedPage(draft), "");
    EXPECT_EQ(Share::PublishedPage(QJsonValue()), "");
    EXPECT_EQ(Share::PublishedPage(QJsonObject{{"status", "Publish"}}), ""); // no permalink

    const QJsonObject settings{{"AdminCGI", "http://h/mt.cgi"}};
    EXPECT_EQ(Share::AdminScreen(draft, settings, 3),
              "http://h/mt.cgi?__mode=view&_type=entry&blog_id=3&id=127");
    // The admin address, the blog and the entry's id are all needed. Each of these three calls
    // lacks one and gets an empty text instead of a broken link.
    EXPECT_EQ(Share::AdminScreen(draft, settings, 0), "");
    EXPECT_EQ(Share::AdminScreen(draft, QJsonObject(), 3), "");
    EXPECT_EQ(Share::AdminScreen(QJsonObject{{"status", "Draft"}}, settings, 3), "");
}

TEST(Share, ClipboardTextsAndMail) {
    EXPECT_EQ(Share::TitleAndLinkText("A & B + C", "http://h/a.html"),
              "A & B + C\nhttp://h/a.html");
    EXPECT_EQ(Share::LinkText("http://h/a.html"), "http://h/a.html");
    const QUrl mail = Share::MailTo("A & B + C", "http://h/a.html?x=1&y=2");
    // Subject and body are encoded in full. A bare "&" would start a new field of the mail, and
    // some mail programs read a bare "+" as a space, so they become %26 and %2B.
    EXPECT_EQ(mail.toEncoded(),
              "mailto:?subject=A%20%26%20B%20%2B%20C&body=http%3A%2F%2Fh%2Fa.html%3Fx%3D1%26y%3D2");
    EXPECT_TRUE(Share::Openable(QUrl("https://h/a.html")));
    // QUrl turns the scheme into lower case, so capitals make no difference. Only web addresses
    // pass; a local file or a script does not.
    EXPECT_TRUE(Share::Openable(QUrl("HTTP://h/a.html")));
    EXPECT_FALSE(Share::Openable(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(Share::Openable(QUrl("javascript:alert(1)")));
}

// Which earlier creates a create looks for, and which of their records this
// server's answer settles: an unanswered create by its title, on any server
// (a record of another server only looked at); an entry a create made by its
// id, on its own server and blog only, and only an id the client can name.
TEST(DeployRecordsEarlier, EachRecordIsLookedForWhereItsEntryCanBe) {
    QDir(UnansweredWrites::Folder()).removeRecursively();
    const QString here = QStringLiteral("http://here.example/mt-data-api.cgi");
    const QString there = QStringLiteral("http://there.example/mt-data-api.cgi");
    struct Row {
        const char* Name;
        QString Server;
        int Blog;
        qint64 Entry;
        bool Settled; // among Records: this server's answer settles it
    };
    // The last number is 2^32 + 3. Made is a list of int, and cut to 32 bits the number would name
    // entry 3, a different one, so it must be left out.
    const Row rows[] = {
        {"unanswered here", here, 3, 0, true},
        {"unanswered there", there, 3, 0, false},
        {"made here", here, 3, 41, true},
        {"made there", there, 3, 42, false},
        {"made here in another blog", here, 4, 43, false},
        {"made here beyond 32 bits", here, 3, 4294967299LL, false},
    };
    // Maps each record's id to its row. The pointers stay valid because the array outlives the map
    // and never moves.
    QHash<QString, const Row*> byId;
    for (const Row& row : rows) {
        UnansweredWrites::Record record;
        record.Server = row.Server;
        record.Blog = row.Blog;
        // Title and document are the same in every record, so server, blog and entry number alone
        // decide the outcome.
        record.Title = QStringLiteral("Hello");
        record.Document = QStringLiteral("/documents/hello.md");
        record.Since = QDateTime::currentDateTimeUtc();
        record.Entry = row.Entry;
        QString error;
        ASSERT_TRUE(UnansweredWrites::Write(record, &error)) << error;
        // The id is read after Write, so it is the one the record has on disk.
        byId.insert(record.Id, &row);
    }
    const DeployRecords::Earlier earlier = DeployRecords::EarlierCreates(
        std::nullopt, here, 3, QStringLiteral("Hello"), QStringLiteral("/documents/hello.md"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        // A lookup by value, which finds one id because each row's address was inserted once.
        const QString id = byId.key(&row);
        // The unanswered create on the other server is looked for by its title, yet its record is
        // not among these: an answer from here cannot settle it.
        EXPECT_EQ(earlier.Records.contains(id), row.Settled);
    }
    // 42 belongs to another server and 43 to another blog, so asking this blog for either could
    // hit an unrelated entry.
    EXPECT_EQ(earlier.Made, QList<int>{41});
    ASSERT_TRUE(earlier.Lost);
    // Two records are unanswered and both are titled Hello; the title is listed once.
    EXPECT_EQ(earlier.Lost->Titles, QStringList{"Hello"});
    // Leaves no records behind that a later test could take for its own.
    QDir(UnansweredWrites::Folder()).removeRecursively();
}
