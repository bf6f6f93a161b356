// An entry's date through the editor's deploy road, against the real server
// and the stand-in: opened from the entry list, from an entry document, and
// new, each deployed twice with the test process in time zones other than
// either blog's. The editor's pieces are the ones it runs: the fields show a
// date with EntryDates, a deploy reads them with Deploy::DateFromFields in
// the editor's clock, and the clock follows the reply's date
// (Deploy::ClockOfServerDate); a document goes through EntryDocument.
//
// Site 1 is on +09:00 and site 2 on -05:00; the process runs at -08:00 and at
// +05:30. Each case must see the date where the user left it: the server
// keeps the moment (and, opened from it, the text) it started with, and the
// fields keep showing the same wall time.

#include "tests/realserver/RealServer.h"

#include "dataapi/DataApiClient.h"
#include "dataapi/MTWire.h"
#include "editor/Deploy.h"
#include "editor/EntryDocument.h"
#include "entrylist/EntryOpening.h"
#include "metadata/EntryDates.h"
#include "tests/support/MachineZone.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

namespace {

const QString kUser = QStringLiteral("admin");
const QString kApiPassword = QStringLiteral("Passw0rd-vorn-api");
const QString kSignInPassword = QStringLiteral("Passw0rd-vorn");

struct Zone {
    const char* TZ;
    int Offset; // what the machine's clock is then, seconds east of UTC
};
const Zone kZones[] = {{"<-08>8", -8 * 3600}, {"<+0530>-5:30", 5 * 3600 + 1800}};

struct Site {
    int Id = 0;
    int Offset = 0; // the blog's clock
};

struct Target {
    QString CGIPath;
    Site Sites[2];
    std::unique_ptr<DataApiClient> Client() const {
        auto client = std::make_unique<DataApiClient>();
        client->CGIPath = CGIPath;
        client->APIVersion = QStringLiteral("v4");
        client->UserName = kUser;
        client->Password = kApiPassword;
        return client;
    }
};

// What the editor holds of the date: the fields' texts and the clock they are
// shown and read in.
struct Fields {
    QString YMD;
    QString HMS;
    int Clock = 0;
    bool operator==(const Fields& other) const {
        return YMD == other.YMD && HMS == other.HMS && Clock == other.Clock;
    }
};

Fields Show(const QDateTime& date) {
    return {EntryDates::DateToYMD(date), EntryDates::DateToHMS(date), date.offsetFromUtc()};
}

// One deploy as the editor makes it; the fields follow the reply's clock as
// the editor's do. Returns the server's date text.
QString DeployOnce(DataApiClient& api, int site, int* entryID, QJsonObject* entry, Fields* fields,
                   const QString& title) {
    const std::optional<QDateTime> date =
        Deploy::DateFromFields(fields->YMD, fields->HMS, fields->Clock);
    EXPECT_TRUE(date) << fields->YMD.toStdString() << " " << fields->HMS.toStdString();
    if (!date)
        return QString();
    Deploy::Pieces pieces;
    pieces.Title = title;
    pieces.Body = QStringLiteral("Dated body.");
    pieces.Date = DataApiClient::DateToStr(*date);
    pieces.Status = QStringLiteral("Draft");
    const QJsonObject sent = Deploy::BuildEntry(*entry, pieces);
    QJsonObject request = sent;
    Deploy::AddRevisionFields(&request, *entryID == 0, QStringLiteral("First Commit."));
    const QJsonObject reply =
        *entryID == 0 ? api.NewEntry(site, &request) : api.UpdateEntry(site, &request, *entryID);
    EXPECT_TRUE(Deploy::Succeeded(reply)) << QJsonDocument(reply).toJson().toStdString();
    *entryID = reply.value(QStringLiteral("id")).toVariant().toInt();
    *entry = Deploy::TakeReply(sent, sent, reply, false);
    const QString replyDate = reply.value(QStringLiteral("date")).toString();
    if (const std::optional<int> blog = Deploy::ClockOfServerDate(replyDate);
        blog && *blog != fields->Clock)
        *fields = Show(date->toOffsetFromUtc(*blog));
    return replyDate;
}

QString ServerDate(DataApiClient& api, int site, int entryID) {
    return api.GetEntry(site, entryID, true).value(QStringLiteral("date")).toString();
}

// The entry as the entry list opens it: its date text in the fill.
QString OpenedDate(DataApiClient& api, int site, int entryID) {
    EntryOpening::Inputs inputs;
    inputs.TemplateText = QStringLiteral("# Title\n\nBody");
    const EntryOpening::Prepared prepared =
        EntryOpening::PrepareEntry(api.GetEntry(site, entryID, true), inputs);
    EXPECT_TRUE(prepared.OK) << prepared.Error.toStdString();
    return prepared.Fill.Date;
}

// An entry of the blog dated 19 December 2026, 19:30:10 in the blog's clock.
int MadeElsewhere(DataApiClient& api, const Site& site, const QString& title) {
    QJsonObject entry{{QStringLiteral("title"), title},
                      {QStringLiteral("body"), QStringLiteral("Made elsewhere.")},
                      {QStringLiteral("status"), QStringLiteral("Draft")},
                      {QStringLiteral("date"),
                       DataApiClient::DateToStr(QDateTime(QDate(2026, 12, 19), QTime(19, 30, 10),
                                                          Qt::OffsetFromUTC, site.Offset))}};
    return api.NewEntry(site.Id, &entry).value(QStringLiteral("id")).toVariant().toInt();
}

// The facts of one road: whether the date stayed after each deploy.
struct Outcome {
    bool ServerKept[2] = {false, false};
    bool FieldsKept[2] = {false, false};
};

QJsonObject Facts(const Outcome& outcome) {
    return QJsonObject{
        {QStringLiteral("server date kept"),
         QJsonArray{outcome.ServerKept[0], outcome.ServerKept[1]}},
        {QStringLiteral("fields kept"), QJsonArray{outcome.FieldsKept[0], outcome.FieldsKept[1]}}};
}

// Opened from the list, deployed twice without an edit.
QJsonObject FromTheList(const Target& t, const Site& site) {
    auto api = t.Client();
    const int id = MadeElsewhere(*api, site, QStringLiteral("Dated from the list"));
    const QString opened = OpenedDate(*api, site.Id, id);
    Fields fields = Show(DataApiClient::StrToDate(opened));
    const Fields shown = fields;
    EXPECT_EQ(fields.HMS, QStringLiteral("19:30:10")) << opened.toStdString();
    int entryID = id;
    QJsonObject entry = api->GetEntry(site.Id, id, true);
    Outcome outcome;
    for (int round = 0; round < 2; ++round) {
        DeployOnce(*api, site.Id, &entryID, &entry, &fields, QStringLiteral("Dated from the list"));
        const QString now = ServerDate(*api, site.Id, id);
        outcome.ServerKept[round] = now == opened;
        EXPECT_EQ(now, opened) << "deploy " << round + 1;
        outcome.FieldsKept[round] = fields == shown;
    }
    return Facts(outcome);
}

// Opened from the list, saved to a document, opened from it and deployed twice.
QJsonObject FromADocument(const Target& t, const Site& site) {
    auto api = t.Client();
    const int id = MadeElsewhere(*api, site, QStringLiteral("Dated from a document"));
    const QString opened = OpenedDate(*api, site.Id, id);
    const Fields inEditor = Show(DataApiClient::StrToDate(opened));
    // The save writes the fields as they read, in the editor's clock.
    const std::optional<QDateTime> saved =
        EntryDates::ReadDateFields(inEditor.YMD, inEditor.HMS, inEditor.Clock);
    EXPECT_TRUE(saved);
    EntryDocument::SaveState state;
    state.Server = {t.CGIPath, site.Id, id, true};
    state.MetadataSaved = true;
    state.Entry = api->GetEntry(site.Id, id, true);
    state.Date = saved ? DataApiClient::DateToStr(*saved) : QString();
    state.Body = QStringLiteral("# Dated from a document\n\nDated body.");
    const QByteArray bytes = EntryDocument::Write(state);

    EntryDocument::Document document;
    EntryDocument::Plan plan;
    QString error;
    EntryDocument::Current current;
    current.Endpoint = t.CGIPath;
    current.AppBlogID = QString::number(site.Id);
    EXPECT_TRUE(EntryDocument::Parse(QString::fromUtf8(bytes), &document, &error) &&
                EntryDocument::MakePlan(document, current, &plan, &error))
        << error.toStdString();
    EXPECT_TRUE(plan.Date);
    Fields fields = Show(DataApiClient::StrToDate(plan.Date.value_or(QString())));
    EXPECT_EQ(fields, inEditor);
    int entryID = plan.EntryID;
    EXPECT_EQ(entryID, id);
    QJsonObject entry = plan.Entry;
    Outcome outcome;
    for (int round = 0; round < 2; ++round) {
        DeployOnce(*api, site.Id, &entryID, &entry, &fields,
                   QStringLiteral("Dated from a document"));
        const QString now = ServerDate(*api, site.Id, id);
        outcome.ServerKept[round] = now == opened;
        EXPECT_EQ(now, opened) << "deploy " << round + 1;
        outcome.FieldsKept[round] = fields == inEditor;
    }
    return Facts(outcome);
}

// A new editor (in a session that has not seen the blog yet: the machine's
// clock) deployed twice: the moment stays; after the first reply the fields
// show it in the blog's clock.
// A new entry: the writer types a wall time, which means the blog's clock as
// the site's "timezone" gives it, whatever the machine's zone.
QJsonObject NewEntry(const Target& t, const Site& site) {
    auto api = t.Client();
    const std::optional<int> clock =
        MTWire::SiteClock(api->GetBlog(site.Id, QStringLiteral("fields=id,timezone"), true));
    EXPECT_EQ(clock, std::optional<int>(site.Offset));
    Fields fields{QStringLiteral("2026-12-29"), QStringLiteral("10:15:00"), clock.value_or(0)};
    const std::optional<QDateTime> meant =
        Deploy::DateFromFields(fields.YMD, fields.HMS, fields.Clock);
    int entryID = 0;
    QJsonObject entry;
    Outcome outcome;
    Fields afterFirst;
    for (int round = 0; round < 2; ++round) {
        DeployOnce(*api, site.Id, &entryID, &entry, &fields, QStringLiteral("Dated new entry"));
        const QString stored = ServerDate(*api, site.Id, entryID);
        const bool same = meant && DataApiClient::StrToDate(stored) == *meant &&
                          stored.startsWith(QLatin1String("2026-12-29T10:15:00"));
        outcome.ServerKept[round] = same;
        EXPECT_TRUE(same) << stored.toStdString() << " for "
                          << (meant ? DataApiClient::DateToStr(*meant).toStdString() : "?");
        if (round == 0)
            afterFirst = fields;
        outcome.FieldsKept[round] =
            meant && Deploy::DateFromFields(fields.YMD, fields.HMS, fields.Clock) == *meant &&
            fields == afterFirst;
    }
    return Facts(outcome);
}

struct Road {
    const char* Name;
    QJsonObject (*Run)(const Target&, const Site&);
};

void PrintTo(const Road& road, std::ostream* out) {
    *out << road.Name;
}

const Road kRoads[] = {
    {"FromTheList", FromTheList},
    {"FromADocument", FromADocument},
    {"NewEntry", NewEntry},
};

// Every zone and both sites; the machine's clock is checked to be the zone's.
QJsonObject RunRoad(const Road& road, const Target& t) {
    QJsonObject facts;
    for (const Zone& zone : kZones) {
        const MachineZone machine(zone.TZ);
        EXPECT_EQ(QDateTime::currentDateTime().offsetFromUtc(), zone.Offset) << zone.TZ;
        for (const Site& site : t.Sites) {
            const QString blog = site.Offset > 0 ? QStringLiteral("First (+09:00)")
                                                 : QStringLiteral("Second (-05:00)");
            SCOPED_TRACE(std::string("TZ=") + zone.TZ + ", " + blog.toStdString());
            facts.insert(QStringLiteral("TZ=%1, %2").arg(QLatin1String(zone.TZ), blog),
                         road.Run(t, site));
        }
    }
    return facts;
}

struct SeededStandIn {
    StandInServer Server;
    Target Describe() {
        Server.AddUser(kUser, kSignInPassword, kApiPassword);
        Target out;
        out.CGIPath = Server.CGIPath();
        out.Sites[0] = {Server.AddSite(QStringLiteral("First")), 9 * 3600};
        out.Sites[1] = {Server.AddSite(QStringLiteral("Second")), -5 * 3600};
        Server.SetSiteClock(out.Sites[1].Id, out.Sites[1].Offset);
        return out;
    }
};

class DeployDatesStandIn : public ::testing::TestWithParam<Road> {};
class DeployDatesRealServer : public ::testing::TestWithParam<Road> {};

TEST_P(DeployDatesStandIn, DateStaysWhereTheUserLeftIt) {
    SeededStandIn standIn;
    RunRoad(GetParam(), standIn.Describe());
}

TEST_P(DeployDatesRealServer, DateStaysWhereTheUserLeftItAndTheStandInAgrees) {
    VORN_NEEDS_REAL_SERVER();
    Target real;
    real.CGIPath = RealServer::CGIPath();
    real.Sites[0] = {1, 9 * 3600};
    real.Sites[1] = {2, -5 * 3600};
    QJsonObject realFacts;
    {
        SCOPED_TRACE("real server");
        realFacts = RunRoad(GetParam(), real);
    }
    QJsonObject standInFacts;
    {
        SCOPED_TRACE("stand-in");
        SeededStandIn standIn;
        standInFacts = RunRoad(GetParam(), standIn.Describe());
    }
    EXPECT_EQ(standInFacts, realFacts);
}

INSTANTIATE_TEST_SUITE_P(Roads, DeployDatesStandIn, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Roads, DeployDatesRealServer, ::testing::ValuesIn(kRoads),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
