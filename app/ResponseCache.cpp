/*
 * Keeps JSON replies in a hash behind one mutex; callers get copies, so nothing they hold depends
 * on the lock afterwards.
 */
#include "app/ResponseCache.h"

#include <QMutexLocker>

bool ResponseCache::Lookup(const QString& key, QJsonValue* value) const {
    QMutexLocker lock(&mLock);
    const auto found = mItems.constFind(key);
    if (found == mItems.constEnd())
        return false;
    // A null pointer just asks whether the key exists.
    if (value)
        *value = found.value();
    return true;
}

void ResponseCache::Store(const QString& key, const QJsonValue& value) {
    QMutexLocker lock(&mLock);
    // Replaces what the key held before.
    mItems.insert(key, value);
}

int ResponseCache::Count() const {
    QMutexLocker lock(&mLock);
    return mItems.size();
}

QString ResponseCache::CategoriesKey(const QString& endpoint, int blogID) {
    return endpoint + QStringLiteral("/sites/") + QString::number(blogID) +
           QStringLiteral("/categories?fields=label,id,parent&updated_at=category");
}
