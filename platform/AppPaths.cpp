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
    // A program moved out of bin/ keeps its files beside it. No other place
    // is looked in: a folder elsewhere (the build tree it came from) could be
    // anybody's, and its scripts would run with the writer's rights.
    return exeDir;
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
