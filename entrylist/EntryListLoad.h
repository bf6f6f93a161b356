#pragma once

#include "entrylist/EntryListModel.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <optional>

class ResponseCache;
class DataApiClient;

namespace EntryList {

using Lists::ErrorMessage;

// What a worker needs: taken on the main thread when a load starts, so the
// worker touches nothing of the window.
struct LoadInputs {
    std::shared_ptr<DataApiClient> Client;
    std::shared_ptr<ResponseCache> Cache;
    QString EndPoint;
    int BlogID = 0;
    bool NeedCategories = true; // the window has no category list yet
    PageQuery Query;
};

struct LoadResult {
    QJsonObject Reply;                    // the entries reply or an error object
    std::optional<QJsonArray> Categories; // set when the load fetched or found them
};

// One page load: the category list (from the cache, else one request, stored
// in the cache even when empty) and one entries request, within the one
// deadline of the inputs: a server that holds the categories leaves no second
// wait for the page, whose request then fails at once. Safe on a worker thread.
LoadResult RunPageLoad(const LoadInputs& inputs);

} // namespace EntryList
