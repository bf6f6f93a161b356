#include "dataapi/DataApiClient.h"
#include "editor/DeployRecords.h"
#include "metadata/EntryDates.h"
#include "platform/UnansweredWrites.h"
#include "tests/editor/EditorFixture.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/StandInServer.h"
#include "tests/support/Waits.h"

#include <QDir>

#include <algorithm>

namespace {

// The start's look-up of the creates an earlier run left on record, against
// the stand-in as the server of the application's settings.
class StartRecordsTest : public EditorTest {
protected:
    StandInServer server;
    int site = 0;
    int melody = 0;

    void SetUp() override {
        EditorTest::SetUp();
        QDir(UnansweredWrites::Folder()).removeRecursively();
        melody = server.AddUser("melody", "secret");
        site = server.AddSite("Blog");
        AppTestSupport::ConnectTo(*app, server, "melody", "secret");
        app->BlogID = QString::number(site);
    }

    // The address the deploys to the stand-in write in their records.
    QString Own() const { return server.CGIPath() + StandInServer::Script(); }

    int AddEntry(const QString& title) {
        return server.AddEntry(site, {{"title", title}, {"author", QJsonObject{{"id", melody}}}});
    }

    QString Record(const QString& address, const QString& title, int blog = 0) {
        QString error;
        const std::optional<QString> id =
            DeployRecords::RecordCreate(address, blog > 0 ? blog : site, title, {}, &error);
        EXPECT_TRUE(id) << error.toStdString();
        return id.value_or(QString());
    }

    static std::optional<UnansweredWrites::Record> OnDisk(const QString& id) {
        for (const UnansweredWrites::Record& record : UnansweredWrites::ReadAll())
            if (record.Id == id)
                return record;
        return std::nullopt;
    }

    // Starts the look-up and waits until its outcomes were taken: the record
    // of a create the server never made, written for that, is gone then.
    ::testing::AssertionResult Start() {
        const QString marker = Record(Own(), QStringLiteral("Never made"));
        app->EntryPoints.LookForUnansweredCreates();
        return WaitForEqual([&] { return OnDisk(marker).has_value(); }, false, 20000);
    }

    // Whether `title` was searched for, in the entries of `blog` when given.
    bool Searched(const QString& title, int blog = 0) const {
        const QList<StandInServer::Request> requests = server.Requests();
        const QString entries = QStringLiteral("/sites/%1/entries").arg(blog);
        return std::any_of(
            requests.cbegin(), requests.cend(), [&](const StandInServer::Request& request) {
                return request.QueryItems.contains({QStringLiteral("search"), title}) &&
                       (blog == 0 || request.Endpoint == entries);
            });
    }
};

// Records name their server: a start looks up and settles only those of the
// server it reaches. Another server's are neither searched for (their titles
// go nowhere) nor removed, also where this server has no such entry or has
// one of the same title.
TEST_F(StartRecordsTest, OnlyTheRecordsOfTheServerReachedAreLookedUp) {
    ASSERT_TRUE(app->EntryPoints.LookForUnansweredCreates);
    AddEntry("Hello");
    const QString other = QStringLiteral("http://other.example/cgi-bin/mt/mt-data-api.cgi");
    const QString elsewhere = Record(other, "Elsewhere");
    const QString otherHello = Record(other, "Hello");
    const QString ownHello = Record(Own(), "Hello");
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Searched("Elsewhere"));
    EXPECT_TRUE(Searched("Hello"));
    ASSERT_TRUE(OnDisk(elsewhere));
    EXPECT_FALSE(OnDisk(elsewhere)->Said);
    ASSERT_TRUE(OnDisk(otherHello));
    EXPECT_FALSE(OnDisk(otherHello)->Said);
    ASSERT_TRUE(OnDisk(ownHello)) << "a found entry's record stays for the next deploy";
    EXPECT_TRUE(OnDisk(ownHello)->Said);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].Message,
              "VORN stopped before the server answered the create of the entry \"Hello\".");
}

// Many records of one entry are one box, with the time in the blog's clock
// and its zone; a later start says it no more, and the records stay.
TEST_F(StartRecordsTest, TheRecordsOfOneEntryAreOneBoxSaidOnce) {
    server.SetSiteClock(site, 9 * 3600);
    const int entry = AddEntry("Hello");
    for (int i = 0; i < 300; ++i)
        Record(Own(), "Hello");
    ASSERT_TRUE(Start());
    ASSERT_EQ(prompts.size(), 1) << prompts.value(1).Message.toStdString();
    const QDateTime created =
        DataApiClient::StrToDate(server.Entry(entry)->value("createdDate").toString())
            .toOffsetFromUtc(9 * 3600);
    EXPECT_TRUE(prompts[0].Explanation.contains(EntryDates::DateToYMD(created) + u' ' +
                                                EntryDates::DateToHMS(created) +
                                                QStringLiteral(" (UTC+09:00)")))
        << prompts[0].Explanation.toStdString();
    const QList<UnansweredWrites::Record> kept = UnansweredWrites::ReadAll();
    EXPECT_EQ(kept.size(), 300);
    EXPECT_TRUE(std::all_of(kept.cbegin(), kept.cend(),
                            [](const UnansweredWrites::Record& record) { return record.Said; }));

    ASSERT_TRUE(Start());
    EXPECT_EQ(prompts.size(), 1) << "said again";
    EXPECT_EQ(UnansweredWrites::ReadAll().size(), 300);
}

// Two entries found: a box for each.
TEST_F(StartRecordsTest, EachEntryFoundHasItsBox) {
    AddEntry("Hello");
    AddEntry("World");
    Record(Own(), "Hello");
    Record(Own(), "World");
    ASSERT_TRUE(Start());
    EXPECT_EQ(prompts.size(), 2);
}

// A create whose answer came is the deploy's to settle, by its entry's id: a
// start neither looks for its title nor says it stopped before the answer,
// and the record stays as it was.
TEST_F(StartRecordsTest, ARecordOfAnEntryMadeIsLeftToTheDeploy) {
    const int entry = AddEntry("Hello");
    std::optional<UnansweredWrites::Record> made = OnDisk(Record(Own(), "Hello"));
    ASSERT_TRUE(made);
    const QString unwritten = DeployRecords::MarkMade(*made, entry);
    ASSERT_TRUE(unwritten.isEmpty()) << unwritten.toStdString();
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Searched("Hello"));
    EXPECT_TRUE(prompts.isEmpty()) << prompts.value(0).Message.toStdString();
    const std::optional<UnansweredWrites::Record> kept = OnDisk(made->Id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Entry, entry);
    EXPECT_FALSE(kept->Said);
}

// One title in two blogs: each blog's records are looked up in their own
// blog, whichever blog the settings name. The blog that has the entry says
// it; the other one's record goes.
TEST_F(StartRecordsTest, OneTitleInTwoBlogsIsLookedUpInEachBlog) {
    const int second = server.AddSite("Second");
    AddEntry("Hello");
    const QString here = Record(Own(), "Hello");
    const QString there = Record(Own(), "Hello", second);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Searched("Hello", site));
    EXPECT_TRUE(Searched("Hello", second));
    ASSERT_EQ(prompts.size(), 1);
    ASSERT_TRUE(OnDisk(here));
    EXPECT_TRUE(OnDisk(here)->Said);
    EXPECT_FALSE(OnDisk(there)) << "the second blog has no such entry";
}

// The deploy looks an entry made by an earlier create up by its id: the Data
// API's 404, with a "status" of its own or without, says it is not there
// (deleted since, or never there); after a page of that status or any other
// error it is still unknown, and the look-up fails.
TEST_F(StartRecordsTest, AMadeEntryIsNotThereOnlyByTheDataApisOwnNotFound) {
    using Fault = StandInServer::Fault;
    const struct {
        const char* Name;
        std::optional<Fault> Given;
        bool Deleted;
        bool Failed;
    } rows[] = {
        {"there", std::nullopt, false, false},
        {"not there", std::nullopt, true, false},
        {"a 404 with a status of its own", Fault::NotFoundStatus, false, false},
        {"a 404 page", Fault::NotFoundPage, false, true},
        {"a proxy's page", Fault::HtmlPage, false, true},
        {"a 409", Fault::ErrorMessage, false, true},
        {"a server error", Fault::ServerError, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const int entry = row.Deleted ? 9999 : AddEntry("Hello");
        const QString path = QStringLiteral("/sites/%1/entries/%2$").arg(site).arg(entry);
        if (row.Given == Fault::ErrorMessage)
            server.SetErrorReply(QStringLiteral("Busy"), 1, path);
        else if (row.Given)
            server.SetFault(*row.Given, 1, path);
        DeployRecords::Earlier earlier;
        earlier.Made = {entry};
        DataApiClient client;
        client.CGIPath = server.CGIPath();
        client.UserName = QStringLiteral("melody");
        client.Password = QStringLiteral("secret");
        client.APIVersion = QStringLiteral("v2");
        const DeployRecords::LookUp look =
            OffWindowThread([&] { return DeployRecords::LookForCreates(client, site, earlier); });
        EXPECT_EQ(look.Failure.has_value(), row.Failed);
        EXPECT_EQ(look.Found.size(), !row.Failed && !row.Deleted && !row.Given ? 1 : 0);
    }
}

} // namespace
