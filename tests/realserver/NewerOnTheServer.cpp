// An entry document saved, then the entry changed elsewhere on the server:
// the next deploy of the document compares the server's "modifiedDate" with
// the one the document kept and asks before it overwrites (the editor's
// worker reads the entry with GetEntry and decides with
// Deploy::ServerIsNewer). After a deploy of its own it asks nothing. And a
// create whose reply was lost is found by the next deploy's search. Against
// the real server and the stand-in.

#include "tests/realserver/RealServer.h"

#include "dataapi/DataApiClient.h"
#include "editor/Deploy.h"
#include "editor/EntryDocument.h"
#include "tests/support/Printers.h"
#include "tests/support/StandInServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kUser = QStringLiteral("admin");
const QString kSignInPassword = QStringLiteral("Passw0rd-vorn");
const QString kApiPassword = QStringLiteral("Passw0rd-vorn-api");

std::unique_ptr<DataApiClient> Client(const QString& cgiPath) {
    auto client = std::make_unique<DataApiClient>();
    client->CGIPath = cgiPath;
    client->APIVersion = QStringLiteral("v4");
    client->UserName = kUser;
    client->Password = kApiPassword;
    return client;
}

// The server's dates count whole seconds: a write in the same second as the
// one before leaves "modifiedDate" as it was.
void NextSecond() {
    QThread::msleep(1100);
}

// What the editor's deploy does first for an update: whether it asks.
bool DeployAsks(DataApiClient& api, int site, int id, const QJsonObject& known) {
    const QJsonObject current = api.GetEntry(site, id, true);
    EXPECT_TRUE(Deploy::Succeeded(current));
    return Deploy::ServerIsNewer(known.value(QStringLiteral("modifiedDate")).toString(),
                                 current.value(QStringLiteral("modifiedDate")).toString());
}

QJsonObject Deployed(DataApiClient& api, int site, int id, const QJsonObject& base,
                     const QString& body) {
    Deploy::Pieces pieces;
    pieces.Title = QStringLiteral("Changed elsewhere");
    pieces.Body = body;
    pieces.Date = base.value(QStringLiteral("date")).toString();
    pieces.Status = QStringLiteral("Draft");
    const QJsonObject sent = Deploy::BuildEntry(base, pieces);
    QJsonObject request = sent;
    Deploy::AddRevisionFields(&request, id == 0, QStringLiteral("First Commit."));
    const QJsonObject reply =
        id == 0 ? api.NewEntry(site, &request) : api.UpdateEntry(site, &request, id);
    EXPECT_TRUE(Deploy::Succeeded(reply));
    return Deploy::TakeReply(sent, sent, reply, false);
}

QJsonObject ChangedAfterTheDocumentWasSaved(const QString& cgiPath, int site) {
    auto api = Client(cgiPath);
    const QJsonObject created =
        Deployed(*api, site, 0,
                 QJsonObject{{QStringLiteral("date"), QStringLiteral("2026-12-19T19:30:10+09:00")}},
                 QStringLiteral("First text."));
    const int id = created.value(QStringLiteral("id")).toVariant().toInt();
    const bool asksRightAfterItsCreate = DeployAsks(*api, site, id, created);

    // Saved to a document, which keeps the entry object with its dates.
    EntryDocument::SaveState state;
    state.Server = {cgiPath, site, id, true};
    state.MetadataSaved = true;
    state.Entry = created;
    state.Date = created.value(QStringLiteral("date")).toString();
    state.Body = QStringLiteral("# Changed elsewhere\n\nFirst text.");
    const QByteArray bytes = EntryDocument::Write(state);

    // Changed elsewhere afterwards.
    NextSecond();
    auto elsewhere = Client(cgiPath);
    QJsonObject change{{QStringLiteral("body"), QStringLiteral("Newer text from elsewhere.")}};
    EXPECT_TRUE(Deploy::Succeeded(elsewhere->UpdateEntry(site, &change, id)));

    // The document opened again: its deploy asks.
    EntryDocument::Document document;
    EntryDocument::Plan plan;
    QString error;
    EntryDocument::Current current;
    current.Endpoint = cgiPath;
    current.AppBlogID = QString::number(site);
    EXPECT_TRUE(EntryDocument::Parse(QString::fromUtf8(bytes), &document, &error) &&
                EntryDocument::MakePlan(document, current, &plan, &error))
        << error.toStdString();
    const bool asksAfterTheChange = DeployAsks(*api, site, id, plan.Entry);

    // Overwritten at the user's word: the editor then has the server's
    // version, and its next deploy asks nothing.
    NextSecond();
    const QJsonObject overwritten =
        Deployed(*api, site, id, plan.Entry, QStringLiteral("The document's text."));
    const bool asksAfterItsOwnDeploy = DeployAsks(*api, site, id, overwritten);
    EXPECT_EQ(api->GetEntry(site, id, true).value(QStringLiteral("id")).toVariant().toInt(), id);
    return QJsonObject{{QStringLiteral("asks right after its create"), asksRightAfterItsCreate},
                       {QStringLiteral("asks after a change elsewhere"), asksAfterTheChange},
                       {QStringLiteral("asks after its own deploy"), asksAfterItsOwnDeploy}};
}

// A create whose reply was lost: the next deploy looks for the entry the way
// the editor's worker does (this user's id, the title search, the newest one
// created since the attempt) and finds the one the server made.
QJsonObject ALostCreateIsFound(const QString& cgiPath, int site) {
    auto api = Client(cgiPath);
    const QDateTime attempt = QDateTime::currentDateTimeUtc();
    const QString title = QStringLiteral("Lost reply & more");
    QJsonObject entry{{QStringLiteral("title"), title},
                      {QStringLiteral("body"), QStringLiteral("Made, reply lost.")},
                      {QStringLiteral("status"), QStringLiteral("Draft")}};
    const int made = api->NewEntry(site, &entry).value(QStringLiteral("id")).toVariant().toInt();
    EXPECT_GT(made, 0);
    const QString user = api->GetUser(0, QStringLiteral("fields=id"))
                             .value(QStringLiteral("id"))
                             .toVariant()
                             .toString();
    const QJsonObject list = api->GetEntries(site, Deploy::LostCreateQuery(title), true);
    const QJsonArray items = list.value(QStringLiteral("items")).toArray();
    const std::optional<QJsonObject> found = Deploy::FindLostCreate(items, title, user, attempt);
    EXPECT_TRUE(found) << QJsonDocument(list).toJson().toStdString();
    const std::optional<QJsonObject> before =
        Deploy::FindLostCreate(items, title, user, attempt.addSecs(3600));
    return QJsonObject{{QStringLiteral("found the one made"),
                        found && found->value(QStringLiteral("id")).toVariant().toInt() == made},
                       {QStringLiteral("found with an attempt an hour later"), before.has_value()},
                       {QStringLiteral("user known"), !user.isEmpty()}};
}

TEST(LostCreate, TheEntryMadeIsFoundAndTheStandInAgrees) {
    VORN_NEEDS_REAL_SERVER();
    QJsonObject realFacts;
    {
        SCOPED_TRACE("real server");
        realFacts = ALostCreateIsFound(RealServer::CGIPath(), 1);
    }
    StandInServer server;
    server.AddUser(kUser, kSignInPassword, kApiPassword);
    QJsonObject standInFacts;
    {
        SCOPED_TRACE("stand-in");
        standInFacts =
            ALostCreateIsFound(server.CGIPath(), server.AddSite(QStringLiteral("First")));
    }
    EXPECT_EQ(standInFacts, realFacts);
}

TEST(NewerOnTheServer, TheDeployOfAnOlderDocumentAsksOnTheStandIn) {
    StandInServer server;
    server.AddUser(kUser, kSignInPassword, kApiPassword);
    const QJsonObject facts =
        ChangedAfterTheDocumentWasSaved(server.CGIPath(), server.AddSite(QStringLiteral("First")));
    EXPECT_TRUE(facts.value(QStringLiteral("asks after a change elsewhere")).toBool());
}

TEST(NewerOnTheServer, TheDeployOfAnOlderDocumentAsksAndTheStandInAgrees) {
    VORN_NEEDS_REAL_SERVER();
    QJsonObject realFacts;
    {
        SCOPED_TRACE("real server");
        realFacts = ChangedAfterTheDocumentWasSaved(RealServer::CGIPath(), 1);
    }
    EXPECT_EQ(realFacts, (QJsonObject{{QStringLiteral("asks right after its create"), false},
                                      {QStringLiteral("asks after a change elsewhere"), true},
                                      {QStringLiteral("asks after its own deploy"), false}}));
    StandInServer server;
    server.AddUser(kUser, kSignInPassword, kApiPassword);
    QJsonObject standInFacts;
    {
        SCOPED_TRACE("stand-in");
        standInFacts = ChangedAfterTheDocumentWasSaved(server.CGIPath(),
                                                       server.AddSite(QStringLiteral("First")));
    }
    EXPECT_EQ(standInFacts, realFacts);
}

} // namespace
