// The settings files as the start-up reads them: the input's NUL-separated
// pieces become the main, paths, blogs, general and editor files of a fresh
// settings folder. Whatever they hold, the reading ends with a result (read,
// reset, no file) and throws nothing past it.
#include "fuzz/FuzzSupport.h"
#include "settings/AppSettings.h"
#include "settings/FileHelpers.h"
#include "settings/SettingsStore.h"
#include "tests/settings/FakeSettingsWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

QString gRoot;

void Put(const QString& name, const QByteArray& bytes) {
    QFile file(SettingsStore::GetPreferencesFile(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    gRoot = FuzzSupport::PrivateFolder();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(gRoot + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(gRoot + QStringLiteral("/cache")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 5);
    // A fresh folder for every input; a reset keeps the old one aside next to it.
    QDir(gRoot + QStringLiteral("/config")).removeRecursively();
    const char* names[] = {SettingsStore::kMainFile, SettingsStore::kPathsFile,
                           SettingsStore::kBlogsFile, SettingsStore::kGeneralFile,
                           SettingsStore::kEditorFile};
    for (int i = 0; i < pieces.size(); ++i)
        Put(QString::fromLatin1(names[i]), pieces[i]);

    AppSettings settings;
    FakeSettingsHost host;
    host.Settings = &settings;
    SettingsStore::ReadPreferences(settings, host);
    return 0;
}
