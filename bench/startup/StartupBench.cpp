#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Launch of the program, offscreen, to its first window on screen. Each run
// starts from empty settings folders (a first start: the settings window is
// the first window) or from the folders of the run before (a later start).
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
    vorn.waitForFinished(30000);
    return seconds;
}

void BM_FirstStart(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir root;
        bool ok = false;
        const double seconds = LaunchToFirstWindow(root.path(), &ok);
        if (!ok) {
            state.SkipWithError("no window was shown");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_FirstStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LaterStart(benchmark::State& state) {
    QTemporaryDir root;
    bool ok = false;
    LaunchToFirstWindow(root.path(), &ok); // writes the settings folders once
    for (auto _ : state) {
        const double seconds = LaunchToFirstWindow(root.path(), &ok);
        if (!ok) {
            state.SkipWithError("no window was shown");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_LaterStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
