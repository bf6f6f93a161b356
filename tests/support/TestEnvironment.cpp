#include "tests/support/TestEnvironment.h"

#include "dataapi/HttpExchange.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <unistd.h>

namespace TestEnvironment {

namespace {
QTemporaryDir*& Folder() {
    static QTemporaryDir* folder = nullptr;
    return folder;
}

QString& SystemData() {
    static QString dirs;
    return dirs;
}

// The machine's data folders as the program found them, each mirrored by a
// folder of links to everything in it but its applications: the MIME
// database, icons and themes stay, and no application of the machine is
// registered for any file type.
QString DataFoldersWithoutApplications(const QString& root) {
    QString found = qEnvironmentVariable("XDG_DATA_DIRS");
    if (found.isEmpty())
        found = QStringLiteral("/usr/local/share:/usr/share");
    QStringList mirrors;
    for (const QString& folder : found.split(u':', Qt::SkipEmptyParts)) {
        const QString mirror = root + QStringLiteral("/system-data/%1").arg(mirrors.size());
        QDir().mkpath(mirror);
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries)
            if (entry.fileName() != QLatin1String("applications"))
                QFile::link(entry.absoluteFilePath(), mirror + u'/' + entry.fileName());
        mirrors.append(mirror);
    }
    return mirrors.join(u':');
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
    // The desktop's associations are the test's own: the machine's viewers
    // and editors (ImageMagick's display on a normal desktop) are not seen.
    SystemData() = DataFoldersWithoutApplications(root);
    qputenv("XDG_DATA_DIRS", QFile::encodeName(SystemData()));
    qputenv("HOME", QFile::encodeName(root));
    // The web engine of an editor on screen refuses its sandbox to root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // An HTTP exchange on the windows' thread ends the program, naming its
    // callers: every path a test drives keeps the windows off the network.
    qputenv(kWindowThreadGuardVariable, "1");
    // The application folder (pictures, translations, converter scripts) and
    // the helpers (the PDF reader) are the ones the build assembled.
    Platform::SetAppFolderOverride(QStringLiteral(VORN_TEST_APP_FOLDER));
    Platform::SetHelperFolderOverride(QStringLiteral(VORN_TEST_APP_FOLDER "/bin"));
    // No session bus: notifications fall back to message boxes in tests.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorn-test-bus");
    std::atexit([] {
        delete Folder();
        Folder() = nullptr;
    });
}

QString SystemDataFolders() {
    return SystemData();
}

QString Root() {
    return Folder() ? Folder()->path() : QString();
}

} // namespace TestEnvironment
