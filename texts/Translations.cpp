/*
 * Answers text lookups from one table per language, each read from its JSON file at the first
 * question for that language. Find and Reset may be called from several threads: they share one
 * store, and its mutex stays locked while a file is read, so two threads asking for the same
 * language read it once.
 */
#include "texts/Translations.h"

#include "platform/AppPaths.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

namespace Translations {

namespace {
struct Store {
    QMutex mutex;
    QString folder;
    QHash<QString, QHash<QString, QString>> languages; // language -> key -> text
};

Store& TheStore() {
    static Store store;
    return store;
}

// A file that is missing or holds no JSON object gives an empty table. Find keeps that like any
// other, so the disk is not asked again until Reset.
QHash<QString, QString> Load(const QString& folder, const QString& language) {
    QHash<QString, QString> table;
    QFile file(folder + QLatin1Char('/') + language + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            table.insert(it.key(), it.value().toString());
    return table;
}
} // namespace

QString CurrentLanguage() {
    const QString name = QLocale().name(); // "ja_JP", "en_US"
    // British or Australian English also gives "en_us"; other names lose their country, so "pt_BR"
    // gives "pt".
    if (name.startsWith(QLatin1String("en")))
        return QStringLiteral("en_us");
    return name.section(QLatin1Char('_'), 0, 0);
}

QString Find(const QString& key, const QString& language) {
    const QString code = language.isEmpty() ? CurrentLanguage() : language;
    // English has no table: the null answer sends the caller to its built-in default.
    if (code == QLatin1String("en_us") || code == QLatin1String("en"))
        return QString();
    Store& store = TheStore();
    QMutexLocker lock(&store.mutex);
    auto it = store.languages.find(code);
    if (it == store.languages.end()) {
        const QString folder = store.folder.isEmpty()
                                   ? Platform::ResourceFile(QStringLiteral("translations"))
                                   : store.folder;
        it = store.languages.insert(code, Load(folder, code));
    }
    return it->value(key); // null when missing
}

void Reset(const QString& folder) {
    Store& store = TheStore();
    QMutexLocker lock(&store.mutex);
    // Cleared under the same lock that changes the folder, so no table of the old folder is found
    // afterwards.
    store.languages.clear();
    store.folder = folder;
}

} // namespace Translations
