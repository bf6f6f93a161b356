#include "editor/DeployRecords.h"

#include "app/App.h"
#include "dataapi/DataApiClient.h"
#include "dataapi/HttpExchange.h"
#include "platform/OffThreadCall.h"
#include "platform/UnansweredWrites.h"
#include "texts/AppTexts.h"

#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>

namespace DeployRecords {
namespace {

QString Network(const QJsonObject& reply) {
    return reply.value(QStringLiteral("error"))
        .toObject()
        .value(QStringLiteral("network"))
        .toString();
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

Earlier EarlierCreates(const std::optional<Deploy::LostCreate>& known, int blog,
                       const QString& title, const QString& document) {
    Earlier earlier;
    earlier.Lost = known;
    const QString path = document.isEmpty() ? QString() : QFileInfo(document).absoluteFilePath();
    for (const UnansweredWrites::Record& record : UnansweredWrites::ReadAll()) {
        if (!UnansweredWrites::SameEntry(record, blog, title, path))
            continue;
        earlier.Lost = Deploy::AddLostCreate(earlier.Lost, record.Title, record.Since);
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

std::optional<QString> RecordCreate(const QString& server, int blog, const QString& title,
                                    const QString& document, QString* error) {
    UnansweredWrites::Record record;
    record.Type = UnansweredWrites::Kind::Create;
    record.Server = server;
    record.Blog = blog;
    record.Title = title;
    record.Document = document.isEmpty() ? QString() : QFileInfo(document).absoluteFilePath();
    return UnansweredWrites::WriteNow(record, error);
}

bool MayHaveArrived(const QJsonObject& reply) {
    if (!Deploy::OutcomeUnknown(reply))
        return false;
    // An error page is an answer, if none of the Data API's.
    if (reply.value(QStringLiteral("error")).toObject().contains(QStringLiteral("status")))
        return false;
    const QString network = Network(reply);
    return network != QLatin1String("Connection refused") &&
           network != QLatin1String("Host not found") &&
           network != QLatin1String("Not an http or https address");
}

QString UnansweredDetail(const QJsonObject& reply, const QString& looksFor) {
    return Texts::UnansweredReason(reply) + QLatin1Char(' ') + looksFor;
}

void LookAtStart() {
    class App* app = App();
    if (!app)
        return;
    QList<UnansweredWrites::Record> creates;
    for (const UnansweredWrites::Record& record : UnansweredWrites::ReadAll())
        if (record.Type == UnansweredWrites::Kind::Create)
            creates.append(record);
    if (creates.isEmpty())
        return;
    app->InitAPI();
    const std::shared_ptr<DataApiClient> client = app->DataAPI.get();
    if (!client)
        return; // no server to ask yet: the next deploy of each looks
    struct Outcome {
        UnansweredWrites::Record Record;
        LookUp Look;
    };
    OffThreadCall::RunAlongside(
        app,
        [client, creates] {
            QList<Outcome> outcomes;
            for (const UnansweredWrites::Record& record : creates) {
                const HttpRequestScope request(HttpLimits::kApiDeadlineMs);
                outcomes.append(
                    {record, LookForCreates(*client, record.Blog,
                                            Deploy::LostCreate{{record.Title}, record.Since})});
            }
            return outcomes;
        },
        [](const QList<Outcome>& outcomes) {
            class App* current = App();
            for (const Outcome& outcome : outcomes) {
                if (outcome.Look.Failure)
                    continue;
                if (outcome.Look.Found.isEmpty()) {
                    UnansweredWrites::Remove(outcome.Record.Id);
                    continue;
                }
                if (!current)
                    continue;
                const QJsonObject found = outcome.Look.Found.first();
                QString message = AppTexts::kMessageStartCreateFound();
                message.replace(QLatin1String("[_1]"), outcome.Record.Title);
                QString detail = AppTexts::kMessageStartCreateFoundDesc();
                detail.replace(
                    QLatin1String("[_1]"),
                    DataApiClient::StrToDate(found.value(QStringLiteral("createdDate")).toString())
                        .toLocalTime()
                        .toString(Qt::ISODate));
                detail.replace(QLatin1String("[_2]"),
                               found.value(QStringLiteral("id")).toVariant().toString());
                current->MessageBox(nullptr, message, false, detail, QStringLiteral("OK"),
                                    QString(), QString(), QStringLiteral("Caution"));
            }
        });
}

} // namespace DeployRecords
