/*
 * Makes the requests of one page load and returns their outcome as a value. The categories are
 * settled first, then the entries, both through the client in the inputs. Failure is carried
 * inside Reply, so the caller tells it from success by whether Reply holds an "items" array.
 */
#include "entrylist/EntryListLoad.h"

#include "app/ResponseCache.h"
#include "dataapi/DataApiClient.h"
#include "dataapi/HttpExchange.h"

namespace EntryList {

LoadResult RunPageLoad(const LoadInputs& inputs) {
    LoadResult result;
    if (!inputs.Client) {
        result.Reply.insert(QStringLiteral("error"),
                            QJsonObject{{QStringLiteral("code"), 500},
                                        {QStringLiteral("message"), QStringLiteral("Unknown")}});
        return result;
    }
    // The whole load, its categories and its page together (and a sign-in
    // either needs), ends within the client's one request deadline.
    const HttpRequestScope scope(inputs.Client->RequestDeadlineMs);
    if (inputs.NeedCategories) {
        const QString key = CategoriesKey(inputs.EndPoint, inputs.BlogID);
        QJsonValue stored;
        // Only a stored array counts as a hit. A categories reply without "items" is stored below
        // as null, so the next load that needs categories asks the server again instead of showing
        // an empty list.
        if (inputs.Cache && inputs.Cache->Lookup(key, &stored) && stored.isArray()) {
            result.Categories = stored.toArray();
        } else {
            const QJsonObject reply = inputs.Client->Get(CategoriesPath(inputs.BlogID), true);
            if (reply.value(QStringLiteral("items")).isArray())
                result.Categories = reply.value(QStringLiteral("items")).toArray();
            if (inputs.Cache)
                inputs.Cache->Store(key, result.Categories ? QJsonValue(*result.Categories)
                                                           : QJsonValue(QJsonValue::Null));
        }
    }
    result.Reply = inputs.Client->GetEntries(inputs.BlogID, BuildEntriesQuery(inputs.Query), true);
    return result;
}

} // namespace EntryList
