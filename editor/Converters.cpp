/*
 * Turns a conversion kind into a command line and runs it as a child process, blocking the caller
 * until the interpreter ends or is killed. Run looks up the script for the kind, checks that it
 * exists, writes a text source to a temporary file, builds the arguments and only then starts the
 * process; a step that fails returns early through Failure. Standard output becomes the result
 * only after a normal exit with status 0. ProgramOptions collects the program's current settings,
 * so Run takes them as a parameter and does not ask the App object.
 */
#include "editor/Converters.h"

#include "app/App.h"
#include "editor/MarkdownText.h"
#include "platform/AppPaths.h"
#include "settings/FileHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace Converters {

namespace {

// ScriptFor fills this by position, so the order of the members matters: the two flags side by
// side could be swapped without a compile error.
struct Script {
    QString Extension; // of a text source's temporary file
    QString Folder;    // below the scripts folder; the working folder
    QString Name;
    bool UsesPerl = true;
    bool FileFlag = true; // "--file" before the path
};

Script ScriptFor(Kind kind) {
    switch (kind) {
    case Kind::MarkdownToHTML:
        return {QStringLiteral("md"), QString(), QStringLiteral("Markdown"), true, true};
    case Kind::HTMLToMarkdown:
        return {QStringLiteral("html"), QStringLiteral("markdownify"),
                QStringLiteral("HTM2Markdown.php"), false, false};
    case Kind::ConvertBreaks:
        break;
    }
    return {QStringLiteral("txt"), QString(), QStringLiteral("__dalault__"), true, true};
}

ConversionResult Failure(const QString& message) {
    ConversionResult result;
    result.Error = message;
    return result;
}

// Removes a temporary input file when the call ends, whichever way it ends.
class TemporaryInput {
public:
    // An empty path means the source was the user's own file, which must stay.
    ~TemporaryInput() {
        if (!mPath.isEmpty())
            QFile::remove(mPath);
    }
    void Hold(const QString& path) { mPath = path; }

private:
    QString mPath;
};

} // namespace

Options ProgramOptions() {
    Options options;
    options.ScriptsFolder = Platform::ScriptsFolder();
    // The keyword "class" is needed because a function of the same name hides the type. Without an
    // application object the defaults stay.
    if (class App* app = App()) {
        options.Extensions =
            app->DeployTextFormat.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0;
        options.EmptyElementSuffix = app->EmptyElementSuffix;
    }
    return options;
}

ConversionResult Run(Kind kind, const ConversionSource& source, const Options& options) {
    const Script script = ScriptFor(kind);
    const QString folder = script.Folder.isEmpty()
                               ? options.ScriptsFolder
                               : options.ScriptsFolder + QLatin1Char('/') + script.Folder;
    if (!QFileInfo(folder + QLatin1Char('/') + script.Name).isFile())
        return Failure(QStringLiteral("The converter \"%1\" is missing from \"%2\".")
                           .arg(script.Name, folder));

    // Declared outside the block below so that it lives until Run returns; the script reads the
    // file long after that block has closed.
    TemporaryInput temporary;
    QString input = source.Path;
    if (!source.IsFile) {
        try {
            input = SettingsStore::GetTemporaryItem(false, script.Extension);
            // Held before the write, so a write that throws still gets its file removed.
            temporary.Hold(input);
            SettingsStore::WriteToFile(input, MarkdownText::NormalizeLineBreaks(source.Text));
        } catch (const SettingsStore::SettingsError& error) {
            return Failure(QString::fromUtf8(error.what()));
        }
    }

    // The bare name is enough because the working folder set below is the script's own.
    QStringList arguments{script.Name};
    if (script.FileFlag)
        arguments << QStringLiteral("--file");
    arguments << input;
    if (kind == Kind::MarkdownToHTML && options.Extensions) {
        arguments << QStringLiteral("--extensions=1");
        if (options.EmptyElementSuffix.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0)
            arguments << QStringLiteral("--html=1");
    }

    const QString program = script.UsesPerl ? options.Perl : options.Php;
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProgram(program);
    process.setArguments(arguments);
    // With the null device a script that reads standard input meets its end at once and does not
    // wait for the time-out.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        return Failure(QStringLiteral("The converter \"%1\" could not be started: %2 is missing.")
                           .arg(script.Name, program));
    if (!process.waitForFinished(options.TimeoutMs)) {
        process.kill();
        // Waits for the killed process to end before the temporary file is removed.
        process.waitForFinished();
        return Failure(QStringLiteral("The converter \"%1\" did not finish within %2 seconds.")
                           .arg(script.Name)
                           .arg(options.TimeoutMs / 1000.0));
    }
    // An exit code means something only after a normal exit, so a crash is reported as -1.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString detail = QString::fromUtf8(process.readAllStandardError()).trimmed();
        QString message =
            QStringLiteral("The converter \"%1\" failed (exit status %2).")
                .arg(script.Name)
                .arg(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1);
        if (!detail.isEmpty())
            message += QLatin1Char('\n') + detail;
        return Failure(message);
    }
    ConversionResult result;
    result.OK = true;
    result.Text = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

} // namespace Converters
