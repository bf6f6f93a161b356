#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Platform {

namespace {
QString& Override() {
    static QString folder;
    return folder;
}

QString& HelperOverride() {
    static QString folder;
    return folder;
}

QString ExecutableFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists, read the link the kernel keeps.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}
} // namespace

void SetAppFolderOverride(const QString& folder) {
    Override() = folder;
}

QString AppFolder() {
    if (!Override().isEmpty())
        return QDir::cleanPath(Override());
    const QString exeDir = ExecutableFolder();
    if (QFileInfo(exeDir).fileName() == QLatin1String("bin"))
        return QDir::cleanPath(exeDir + QStringLiteral("/.."));
#ifdef VORN_BUILD_APP_FOLDER
    // Test and benchmark programs run from the build tree, outside the
    // application folder; they use the one the build assembled.
    return QStringLiteral(VORN_BUILD_APP_FOLDER);
#else
    return exeDir;
#endif
}

QString HelperProgram(const QString& name) {
    const QString folder = HelperOverride().isEmpty() ? ExecutableFolder() : HelperOverride();
    return QDir::cleanPath(folder) + QLatin1Char('/') + name;
}

void SetHelperFolderOverride(const QString& folder) {
    HelperOverride() = folder;
}

QString ResourcesFolder() {
    return AppFolder() + QStringLiteral("/Resources");
}

QString ScriptsFolder() {
    return AppFolder() + QStringLiteral("/src");
}

QString ResourceFile(const QString& name) {
    return ResourcesFolder() + QLatin1Char('/') + name;
}

} // namespace Platform
