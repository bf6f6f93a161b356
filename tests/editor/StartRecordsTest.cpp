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

    QString Record(const QString& address, const QString& title) {
        QString error;
        const std::optional<QString> id =
            DeployRecords::RecordCreate(address, site, title, {}, &error);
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

    bool Searched(const QString& title) const {
        const QList<StandInServer::Request> requests = server.Requests();
        return std::any_of(
            requests.cbegin(), requests.cend(), [&title](const StandInServer::Request& request) {
                return request.QueryItems.contains({QStringLiteral("search"), title});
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

} // namespace
