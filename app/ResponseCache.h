#pragma once

#include <QHash>
#include <QJsonValue>
#include <QMutex>
#include <QString>

// The response cache of the run: Data API list replies (a blog's categories)
// under "<endpoint>/sites/<id>/categories?...". The entry list's worker thread
// and the editors use it, so every access is locked.
class ResponseCache {
public:
    // True and the stored value (which may be null) when the key is present.
    bool Lookup(const QString& key, QJsonValue* value) const;
    void Store(const QString& key, const QJsonValue& value);
    int Count() const;
    // The key for a blog's category list.
    static QString CategoriesKey(const QString& endpoint, int blogID);

private:
    mutable QMutex mLock;
    QHash<QString, QJsonValue> mItems;
};
