#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <unistd.h>

namespace TestEnvironment {

namespace {
QTemporaryDir*& Folder() {
    static QTemporaryDir* folder = nullptr;
    return folder;
}
} // namespace

void Prepare() {
    if (Folder())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Folder() = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vorn-test-XXXXXX"));
    const QString root = Folder()->path();
    QDir().mkpath(root + QStringLiteral("/config"));
    QDir().mkpath(root + QStringLiteral("/cache"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("HOME", QFile::encodeName(root));
    // The web engine of an editor on screen refuses its sandbox to root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // No session bus: notifications fall back to message boxes in tests.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorn-test-bus");
    std::atexit([] {
        delete Folder();
        Folder() = nullptr;
    });
}

QString Root() {
    return Folder() ? Folder()->path() : QString();
}

} // namespace TestEnvironment
