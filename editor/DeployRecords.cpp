#include "editor/DeployRecords.h"

#include "app/App.h"
#include "dataapi/DataApiClient.h"
#include "dataapi/HttpExchange.h"
#include "dataapi/MTWire.h"
#include "editor/EntryEditors.h"
#include "metadata/EntryDates.h"
#include "platform/OffThreadCall.h"
#include "platform/UnansweredWrites.h"
#include "texts/AppTexts.h"

#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <limits>

namespace DeployRecords {
namespace {

QString Network(const QJsonObject& reply) {
    return reply.value(QStringLiteral("error"))
        .toObject()
        .value(QStringLiteral("network"))
        .toString();
}

// The Data API's own answer that an entry is not there (deleted since it
// was made), whatever else its error object holds. An error page of that
// status or a failed exchange is no such answer: the client turns those into
// its unknown error, whose code is "500".
bool NotThere(const QJsonObject& reply) {
    const QJsonObject error = reply.value(QStringLiteral("error")).toObject();
    return error.value(QStringLiteral("code")).toVariant().toString() == QLatin1String("404");
}

// The entries the earlier creates may have made, newest first, each once.
QList<QJsonObject> MergeFound(QList<QJsonObject> found) {
    std::stable_sort(found.begin(), found.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return DataApiClient::StrToDate(a.value(QStringLiteral("createdDate")).toString()) >
               DataApiClient::StrToDate(b.value(QStringLiteral("createdDate")).toString());
    });
    QList<QJsonObject> out;
    QStringList ids;
    for (const QJsonObject& entry : found) {
        const QString id = entry.value(QStringLiteral("id")).toVariant().toString();
        if (!ids.contains(id)) {
            ids.append(id);
            out.append(entry);
        }
    }
    return out;
}

} // namespace

Earlier EarlierCreates(const std::optional<Deploy::LostCreate>& known, const QString& server,
                       int blog, const QString& title, const QString& document) {
    Earlier earlier;
    earlier.Lost = known;
    const QString path = document.isEmpty() ? QString() : QFileInfo(document).absoluteFilePath();
    for (const UnansweredWrites::Record& record : UnansweredWrites::ReadAll()) {
        if (!UnansweredWrites::SameEntry(record, blog, title, path))
            continue;
        const bool here = UnansweredWrites::SameServer(record.Server, server);
        if (record.Entry > 0) {
            // Its id names an entry of its own server and blog only (one
            // the client can name).
            if (!here || record.Blog != blog || record.Entry > std::numeric_limits<qint32>::max())
                continue;
            if (!earlier.Made.contains(int(record.Entry)))
                earlier.Made.append(int(record.Entry));
        } else {
            earlier.Lost = Deploy::AddLostCreate(earlier.Lost, record.Title, record.Since);
        }
        if (here)
            earlier.Records.append(record.Id);
    }
    return earlier;
}

LookUp LookForCreates(DataApiClient& client, int blog, const Deploy::LostCreate& lost) {
    LookUp look;
    const QJsonObject me = client.GetUser(0, QStringLiteral("fields=id"));
    const QString user = me.value(QStringLiteral("id")).toVariant().toString();
    if (user.isEmpty()) {
        look.Failure = DataApiClient::FailureOf(me);
        return look;
    }
    for (const QString& title : lost.Titles) {
        const QJsonObject list = client.GetEntries(blog, Deploy::LostCreateQuery(title), true);
        const QJsonValue items = list.value(QStringLiteral("items"));
        if (!items.isArray() || list.contains(QStringLiteral("error"))) {
            look.Failure = DataApiClient::FailureOf(list);
            return look;
        }
        look.Found += Deploy::FindLostCreates(items.toArray(), title, user, lost.Since);
    }
    look.Found = MergeFound(look.Found);
    return look;
}

LookUp LookForCreates(DataApiClient& client, int blog, const Earlier& earlier) {
    LookUp look;
    if (earlier.Lost) {
        look = LookForCreates(client, blog, *earlier.Lost);
        if (look.Failure)
            return look;
    }
    for (const int id : earlier.Made) {
        const QJsonObject entry = client.GetEntry(blog, id, true);
        if (Deploy::Succeeded(entry))
            look.Found.append(entry);
        else if (!NotThere(entry)) {
            look.Failure = DataApiClient::FailureOf(entry);
            return look;
        }
    }
    look.Found = MergeFound(look.Found);
    return look;
}

namespace {

std::optional<UnansweredWrites::Record> WriteCreateRecord(const QString& server, int blog,
                                                          const QString& title,
                                                          const QString& document, QString* error) {
    UnansweredWrites::Record record;
    record.Type = UnansweredWrites::Kind::Create;
    record.Server = server;
    record.Blog = blog;
    record.Title = title;
    record.Document = document.isEmpty() ? QString() : QFileInfo(document).absoluteFilePath();
    record.Since = QDateTime::currentDateTimeUtc();
    if (!UnansweredWrites::Write(record, error))
        return std::nullopt;
    return record;
}

// Signs in unless the client holds a token that is still valid: the failure
// of the sign-in, or none.
std::optional<QJsonObject> SignInFailure(DataApiClient& client) {
    if (!client.AccessToken().isEmpty() && DataApiClient::GetEpoc() < client.TokenExpires())
        return std::nullopt;
    if (!client.Authentication().isEmpty())
        return std::nullopt;
    return client.LastErrorCode().value_or(QJsonObject());
}

} // namespace

std::optional<QString> RecordCreate(const QString& server, int blog, const QString& title,
                                    const QString& document, QString* error) {
    const std::optional<UnansweredWrites::Record> record =
        WriteCreateRecord(server, blog, title, document, error);
    if (!record)
        return std::nullopt;
    return record->Id;
}

CreateOutcome Create(DataApiClient& client, const CreateOrder& order, QJsonObject* sent) {
    using Step = CreateOutcome::Step;
    CreateOutcome outcome;
    const QString title = sent->value(QStringLiteral("title")).toString();
    const Earlier earlier =
        EarlierCreates(order.Known, order.Server, order.Blog, title, order.Document);
    if (earlier.Any()) {
        const LookUp look = LookForCreates(client, order.Blog, earlier);
        if (look.Failure) {
            outcome.Stopped = Step::LookUpFailed;
            outcome.Reply = *look.Failure;
            return outcome;
        }
        if (!look.Found.isEmpty()) {
            outcome.Stopped = Step::Found;
            outcome.Found = look.Found;
            outcome.Made = earlier.Made;
            // What this server holds answers for its own records only.
            outcome.Records = earlier.Records;
            return outcome;
        }
    }
    if (const std::optional<QJsonObject> failure = SignInFailure(client)) {
        outcome.Stopped = Step::SignInFailed;
        outcome.Reply = *failure;
        return outcome;
    }
    outcome.Record =
        WriteCreateRecord(order.Server, order.Blog, title, order.Document, &outcome.Reason);
    if (!outcome.Record) { // nothing goes unrecorded
        outcome.Stopped = Step::NotRecorded;
        return outcome;
    }
    outcome.Records = earlier.Records;
    bool signInFailed = false;
    outcome.Reply = client.NewEntry(order.Blog, sent, &signInFailed);
    if (signInFailed) { // the token's renewal inside the create: the create never went
        UnansweredWrites::Remove(outcome.Record->Id);
        outcome.Record.reset();
        outcome.Records.clear();
        outcome.Stopped = Step::SignInFailed;
    }
    return outcome;
}

QString NotSentDetail(const CreateOutcome& outcome) {
    using Step = CreateOutcome::Step;
    const auto fill = [](QString text, const QString& value) {
        return text.replace(QLatin1String("[_1]"), value);
    };
    switch (outcome.Stopped) {
    case Step::LookUpFailed:
        return fill(AppTexts::kErrorLookupFailedDesc(),
                    Texts::AsSentence(Deploy::ErrorDetail(outcome.Reply, QString())));
    case Step::SignInFailed:
        // A server that cannot be reached at all is said as for any request.
        if (Deploy::Unreachable(outcome.Reply))
            return Deploy::ErrorDetail(outcome.Reply, QString());
        return fill(AppTexts::kErrorSignInFailedDesc(),
                    Deploy::ErrorDetail(outcome.Reply, AppTexts::kSignInNoToken()));
    case Step::NotRecorded:
        return fill(AppTexts::kErrorCreateNotRecordedDesc(), Texts::AsSentence(outcome.Reason));
    case Step::Sent:
    case Step::Found:
        break;
    }
    return QString();
}

QString MarkMade(UnansweredWrites::Record& record, qint64 entry) {
    UnansweredWrites::Record made = record;
    made.Entry = entry;
    QString error;
    if (!UnansweredWrites::Replace(made, &error))
        return AppTexts::kMadeNotRecorded().replace(QLatin1String("[_1]"), error);
    record = made;
    return QString();
}

bool SaveHoldsMade(const UnansweredWrites::Record& made, bool entryDocument, qint64 savedEntry) {
    return entryDocument && made.Entry > 0 && savedEntry == made.Entry;
}

namespace {

// A gateway's own page (502, 503, 504) in place of the server's answer: it
// says nothing of what the server behind it did with the request.
std::optional<int> GatewayStatus(const QJsonObject& reply) {
    const int status =
        reply.value(QStringLiteral("error")).toObject().value(QStringLiteral("status")).toInt();
    if (status >= 502 && status <= 504)
        return status;
    return std::nullopt;
}

} // namespace

bool MayHaveArrived(const QJsonObject& reply) {
    if (!Deploy::OutcomeUnknown(reply))
        return false;
    if (GatewayStatus(reply))
        return true;
    // Any other error page is an answer, if none of the Data API's.
    if (reply.value(QStringLiteral("error")).toObject().contains(QStringLiteral("status")))
        return false;
    const QString network = Network(reply);
    return network != QLatin1String("Connection refused") &&
           network != QLatin1String("Host not found") &&
           network != QLatin1String("Not an http or https address");
}

QString UnansweredDetail(const QJsonObject& reply, const QString& looksFor) {
    const std::optional<int> gateway = GatewayStatus(reply);
    const QString reason = gateway ? AppTexts::kUnansweredGatewayPage().replace(
                                         QLatin1String("[_1]"), QString::number(*gateway))
                                   : Texts::UnansweredReason(reply);
    return reason + QLatin1Char(' ') + looksFor;
}

namespace {

// The records of one entry left from an earlier run: the same blog, and the
// same document or the same title as one of them. They are looked up
// together and said in one box.
struct StartGroup {
    int Blog = 0;
    QList<UnansweredWrites::Record> Records;
    Deploy::LostCreate Lost;
};

bool OfGroup(const StartGroup& group, const UnansweredWrites::Record& record) {
    if (group.Blog != record.Blog)
        return false;
    return std::any_of(group.Records.cbegin(), group.Records.cend(),
                       [&record](const UnansweredWrites::Record& member) {
                           return (!record.Document.isEmpty() &&
                                   member.Document == record.Document) ||
                                  member.Title == record.Title;
                       });
}

// The creates on record whose answer is still unknown, of the server at
// `address` only, by entry. Records of another server are its own to
// settle: neither their titles go here nor does this server's answer
// remove them.
QList<StartGroup> StartGroups(const QList<UnansweredWrites::Record>& records,
                              const QString& address) {
    QList<StartGroup> groups;
    for (const UnansweredWrites::Record& record : records) {
        if (record.Type != UnansweredWrites::Kind::Create || record.Entry > 0 ||
            !UnansweredWrites::SameServer(record.Server, address))
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&record](const StartGroup& g) { return OfGroup(g, record); });
        if (group == groups.end()) {
            groups.append(StartGroup{record.Blog, {}, {}});
            group = std::prev(groups.end());
        }
        group->Records.append(record);
        group->Lost = Deploy::AddLostCreate(group->Records.size() == 1 ? std::nullopt
                                                                       : std::optional(group->Lost),
                                            record.Title, record.Since);
    }
    return groups;
}

bool AnyUnsaid(const StartGroup& group) {
    return std::any_of(group.Records.cbegin(), group.Records.cend(),
                       [](const UnansweredWrites::Record& record) { return !record.Said; });
}

struct StartOutcome {
    StartGroup Group;
    LookUp Look;
    std::optional<int> Clock; // the blog's, when something was found to say
};

StartOutcome LookUpGroup(DataApiClient& client, const StartGroup& group) {
    const HttpRequestScope request(HttpLimits::kApiDeadlineMs);
    StartOutcome outcome{group, LookForCreates(client, group.Blog, group.Lost), std::nullopt};
    if (!outcome.Look.Failure && !outcome.Look.Found.isEmpty() && AnyUnsaid(group))
        outcome.Clock = MTWire::SiteClock(EntryEditors::AskBlogSite(client, group.Blog));
    return outcome;
}

// When `entry` was created, as the deploy's questions show a date: in the
// blog's clock with its zone, or in this computer's zone, said so, when the
// blog gives none.
QString CreatedWithZone(const QJsonObject& entry, const std::optional<int>& clock) {
    const QDateTime created =
        DataApiClient::StrToDate(entry.value(QStringLiteral("createdDate")).toString());
    return Deploy::DateWithZone(created, clock ? *clock : created.toLocalTime().offsetFromUtc(),
                                clock.has_value());
}

QString FoundAtStart(const QList<QJsonObject>& found, const std::optional<int>& clock) {
    const auto id = [](const QJsonObject& entry) {
        return entry.value(QStringLiteral("id")).toVariant().toString();
    };
    if (found.size() == 1) {
        QString detail = AppTexts::kMessageStartCreateFoundDesc();
        detail.replace(QLatin1String("[_1]"), CreatedWithZone(found.first(), clock));
        return detail.replace(QLatin1String("[_2]"), id(found.first()));
    }
    QStringList lines;
    for (const QJsonObject& entry : found) {
        QString line = AppTexts::kMessageCreatesFoundLine();
        line.replace(QLatin1String("[_1]"), CreatedWithZone(entry, clock));
        lines.append(line.replace(QLatin1String("[_2]"), id(entry)));
    }
    QString detail = AppTexts::kMessageStartCreatesFoundDesc();
    detail.replace(QLatin1String("[_1]"), QString::number(found.size()));
    return detail.replace(QLatin1String("[_2]"), lines.join(QStringLiteral("; ")));
}

// One box for the entry, unless every record of it was said at an earlier
// start; then each record is marked as said.
void SayFound(class App& app, const StartOutcome& outcome) {
    if (!AnyUnsaid(outcome.Group))
        return;
    QString message = AppTexts::kMessageStartCreateFound();
    message.replace(QLatin1String("[_1]"), outcome.Group.Records.last().Title);
    app.MessageBox(nullptr, message, false, FoundAtStart(outcome.Look.Found, outcome.Clock),
                   QStringLiteral("OK"), QString(), QString(), QStringLiteral("Caution"));
    for (UnansweredWrites::Record record : outcome.Group.Records) {
        if (record.Said)
            continue;
        record.Said = true;
        UnansweredWrites::Replace(record, nullptr); // unmarked, it is said again next time
    }
}

QStringList IdsOf(const QList<UnansweredWrites::Record>& records) {
    QStringList ids;
    for (const UnansweredWrites::Record& record : records)
        ids.append(record.Id);
    return ids;
}

void TakeStartOutcomes(const QList<StartOutcome>& outcomes) {
    for (const StartOutcome& outcome : outcomes) {
        if (outcome.Look.Failure)
            continue; // unknown still: the next deploy of each looks
        if (outcome.Look.Found.isEmpty()) {
            UnansweredWrites::Remove(IdsOf(outcome.Group.Records)); // their server has none
            continue;
        }
        if (class App* app = App())
            SayFound(*app, outcome);
    }
}

} // namespace

void LookAtStart() {
    class App* app = App();
    if (!app)
        return;
    const QList<UnansweredWrites::Record> records = UnansweredWrites::ReadAll();
    if (std::none_of(records.cbegin(), records.cend(), [](const UnansweredWrites::Record& record) {
            return record.Type == UnansweredWrites::Kind::Create;
        }))
        return;
    app->InitAPI();
    const std::shared_ptr<DataApiClient> client = app->DataAPI.get();
    if (!client)
        return; // no server to ask yet: the next deploy of each looks
    const QList<StartGroup> groups = StartGroups(records, client->ScriptAddress());
    if (groups.isEmpty())
        return;
    OffThreadCall::RunAlongside(
        app,
        [client, groups] {
            QList<StartOutcome> outcomes;
            for (const StartGroup& group : groups)
                outcomes.append(LookUpGroup(*client, group));
            return outcomes;
        },
        TakeStartOutcomes);
}

} // namespace DeployRecords
