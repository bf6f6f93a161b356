#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <benchmark/benchmark.h>

// What every benchmark program does around its benchmarks.
namespace BenchMain {

// The offscreen platform unless the caller names one (QT_QPA_PLATFORM).
inline void OffscreenUnlessNamed() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Settings and caches in folders of the run's own, so a run neither reads
// nor leaves anything in the user's. Call before the application object.
inline void PrivateFolders(const QTemporaryDir& home) {
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
}

// Runs the benchmarks the command line names (all by default).
inline int Run(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The longest gap, in milliseconds, between beats of a timer on the calling
// thread while its event loop runs: how long that thread stops answering.
// With `beyondInterval` the timer's own interval is not counted.
class LoopGap {
public:
    explicit LoopGap(int intervalMs, bool beyondInterval = false) {
        const double slack = beyondInterval ? intervalMs : 0;
        mTimer.setInterval(intervalMs);
        QObject::connect(&mTimer, &QTimer::timeout, [this, slack] {
            const double now = mClock.nsecsElapsed() / 1e6;
            mLongest = std::max(mLongest, now - mLast - slack);
            mLast = now;
        });
        mClock.start();
        mTimer.start();
    }
    double Longest() const { return mLongest; }

private:
    QTimer mTimer;
    QElapsedTimer mClock;
    double mLast = 0;
    double mLongest = 0;
};

} // namespace BenchMain
