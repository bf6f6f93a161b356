#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <cstddef>
#include <memory>

class DataApiClient;

// The shared Data API client as App holds it. The entry list's worker thread
// reads it (and may set it through InitAPI) while the main thread replaces it,
// so it is read and written under a lock; a caller keeps the client it got
// alive for as long as it uses it (App()->DataAPI->Get(...) holds it for the
// whole call).
class SharedDataAPI {
public:
    std::shared_ptr<DataApiClient> get() const {
        QMutexLocker lock(&mLock);
        return mClient;
    }
    void set(std::shared_ptr<DataApiClient> client) {
        QMutexLocker lock(&mLock);
        mClient = std::move(client);
    }
    std::shared_ptr<DataApiClient> operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    mutable QMutex mLock;
    std::shared_ptr<DataApiClient> mClient;
};
