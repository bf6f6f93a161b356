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
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QTemporaryDir* gRoot = nullptr;

void Put(const QString& name, const QByteArray& bytes) {
    QFile file(SettingsStore::GetPreferencesFile(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    // In memory where there is a place for it: the writes need not reach a disk.
    const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm")
                             : QDir::tempPath();
    gRoot = new QTemporaryDir(base + QStringLiteral("/vorn-fuzz-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(gRoot->path() + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(gRoot->path() + QStringLiteral("/cache")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> pieces = FuzzSupport::Pieces(FuzzSupport::Bytes(data, size), 5);
    // A fresh folder for every input; a reset keeps the old one aside next to it.
    QDir(gRoot->path() + QStringLiteral("/config")).removeRecursively();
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
