#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Launch of the program, offscreen, to its first window on screen:
// - a first start (empty settings folders: the settings reader shows the
//   settings window at once);
// - later starts from a complete settings file, with "panel.prefs" "true" (the
//   settings window opens after the start-up delay) or "false" (it is built
//   hidden by the open event and shown when nothing else opened).
namespace {

double LaunchToFirstWindow(const QString& root, bool* ok) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VORN_REPORT_FIRST_WINDOW"), QStringLiteral("1"));
    env.insert(QStringLiteral("VORN_QUIT_AFTER_STARTUP"), QStringLiteral("1"));
    QProcess vorn;
    vorn.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    vorn.start(QStringLiteral(VORN_PROGRAM), {});
    double seconds = -1;
    while (vorn.waitForReadyRead(30000)) {
        if (vorn.readAllStandardOutput().contains("first-window")) {
            seconds = clock.nsecsElapsed() / 1e9;
            break;
        }
    }
    *ok = seconds >= 0;
    if (!vorn.waitForFinished(30000))
        vorn.kill();
    return seconds;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A complete main settings file of the current format, as a saved settings
// window leaves it, and the record of whether the settings window was in use.
bool WriteSettings(const QString& root, const QByteArray& panelPrefs) {
    const QString folder = root + QStringLiteral("/config/VORN");
    if (!QDir().mkpath(folder))
        return false;
    QJsonObject o;
    const char* keys[] = {"Username",           "Password",
                          "APIVersion",         "Extensions",
                          "ConvertFrom",        "ConvertTo",
                          "Reduction",          "ReductionSize",
                          "ReductionDim",       "Thumbnail",
                          "ThumbnailSize",      "ThumbnailDim",
                          "autoRenameIfExists", "normalizeOrientation",
                          "CaptureFormat",      "CaptureMode",
                          "CaptureBasename",    "CaptureAddTS",
                          "AdminCGI",           "CaptureWithDontShadow",
                          "ThumbnailSquare",    "PDFThumbnail",
                          "PDFThumbnailSize",   "PDFThumbnailDim",
                          "PDFConvertTo",       "PDFThumbnailSquare",
                          "UploadWithEntry",    "TextFormat",
                          "SaveFileExtension",  "DefaultStatus",
                          "DeployTextFormat",   "FontName",
                          "FontSize",           "CaptureHideMe",
                          "ShowMetadata",       "EmptyElementSuffix"};
    for (const char* key : keys)
        o.insert(QString::fromLatin1(key), QString());
    o.insert(QStringLiteral("Endpoint"), QStringLiteral("http://127.0.0.1/mt/mt-data-api.cgi"));
    o.insert(QStringLiteral("BlogID"), QStringLiteral("1"));
    o.insert(QStringLiteral("CreateNewEntry"), QStringLiteral("false"));
    o.insert(QStringLiteral("MetaDataTabIndex"), QStringLiteral("3"));
    o.insert(QStringLiteral("PassEncrypt"), 1);
    o.insert(QStringLiteral("ConfigVersion"), 1);
    return WriteFile(folder + QStringLiteral("/vorn.preferences"),
                     QJsonDocument(o).toJson(QJsonDocument::Compact)) &&
           WriteFile(folder + QStringLiteral("/panel.prefs"), panelPrefs);
}

// One launch per iteration, each from fresh settings folders: empty ones when
// panelPrefs is null, else a settings file and that "panel.prefs".
void Launches(benchmark::State& state, const char* panelPrefs) {
    for (auto _ : state) {
        QTemporaryDir root;
        if (panelPrefs && !WriteSettings(root.path(), panelPrefs)) {
            state.SkipWithError("the settings files cannot be written");
            break;
        }
        bool ok = false;
        const double seconds = LaunchToFirstWindow(root.path(), &ok);
        if (!ok) {
            state.SkipWithError("no window was shown");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_FirstStart(benchmark::State& state) {
    Launches(state, nullptr);
}
BENCHMARK(BM_FirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LaterStartSettingsInUse(benchmark::State& state) {
    Launches(state, "true");
}
BENCHMARK(BM_LaterStartSettingsInUse)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_LaterStartSettingsClosed(benchmark::State& state) {
    Launches(state, "false");
}
BENCHMARK(BM_LaterStartSettingsClosed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

BENCHMARK_MAIN();
