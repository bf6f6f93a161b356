#include "app/App.h"
#include "bench/support/BenchMain.h"
#include "capture/CaptureOverlay.h"
#include "capture/Register.h"
#include "capture/ScreenCapture.h"
#include "uploads/Register.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>

// Screen capture on a real X server (run it under xvfb-run, with
// QT_QPA_PLATFORM=xcb): how soon the selection overlay is on screen after the
// command, how long a full-screen PNG capture takes to be written, and the
// longest pause of the main thread while a selection is dragged over the
// overlay. Each is the mean and the largest of 20 runs.
namespace {

QTemporaryDir* gFolder = nullptr;

ScreenCapture::Request Request(CaptureRules::Kind kind, int n) {
    ScreenCapture::Request request;
    request.Decision.Mode = kind;
    request.Format = QStringLiteral("png");
    request.File = gFolder->filePath(QStringLiteral("bench%1.png").arg(n));
    return request;
}

bool WaitFor(const std::function<bool()>& condition, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return condition();
}

ScreenCapture::Environment Environment(std::shared_ptr<QPointer<QObject>> overlay) {
    ScreenCapture::Environment environment;
    environment.Backend = CaptureRules::Backend::Grab;
    environment.OverlayShown = [overlay](QObject* shown) { *overlay = shown; };
    return environment;
}

CaptureOverlay::OverlayWindow* FirstWindow(QObject* overlay) {
    auto* shown = qobject_cast<CaptureOverlay::Overlay*>(overlay);
    return shown && !shown->Windows().isEmpty() ? shown->Windows().first() : nullptr;
}

void Report(benchmark::State& state, const QList<double>& ms, const char* name) {
    double total = 0, longest = 0;
    for (const double m : ms) {
        total += m;
        longest = std::max(longest, m);
    }
    state.counters[std::string(name) + "_mean_ms"] = ms.isEmpty() ? 0 : total / ms.size();
    state.counters[std::string(name) + "_max_ms"] = longest;
}

// One capture under way: its overlay once shown, and its end.
// The end is shared with the capture, which may outlive this.
struct Under {
    std::shared_ptr<QPointer<QObject>> Overlay = std::make_shared<QPointer<QObject>>();
    std::shared_ptr<std::optional<QString>> File = std::make_shared<std::optional<QString>>();

    explicit Under(CaptureRules::Kind kind, int n) {
        ScreenCapture::Start(Request(kind, n), Environment(Overlay),
                             [file = File](const QString& f) { *file = f; });
    }
    bool Ended() const { return File->has_value(); }
    CaptureOverlay::OverlayWindow* Window() const { return FirstWindow(*Overlay); }
    bool Shown() const {
        auto* window = Window();
        return window && window->windowHandle() && window->windowHandle()->isExposed();
    }
    void Cancel() {
        if (auto* window = Window())
            QTest::keyClick(window, Qt::Key_Escape);
        WaitFor([this] { return Ended(); });
    }
};

void BM_OverlayOnScreen(benchmark::State& state) {
    QList<double> times;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer clock;
            clock.start();
            Under capture(CaptureRules::Kind::Selection, i);
            WaitFor([&] { return capture.Shown(); });
            times << clock.nsecsElapsed() / 1e6;
            capture.Cancel();
        }
    }
    Report(state, times, "shown");
}

void BM_FullScreenPng(benchmark::State& state) {
    QList<double> times;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer clock;
            clock.start();
            Under capture(CaptureRules::Kind::FullScreen, i);
            WaitFor([&] { return capture.Ended(); });
            times << clock.nsecsElapsed() / 1e6;
        }
    }
    Report(state, times, "written");
}

void BM_PausesWhileSelecting(benchmark::State& state) {
    QList<double> pauses;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            Under capture(CaptureRules::Kind::Selection, i);
            WaitFor([&] { return capture.Shown(); });
            auto* window = capture.Window();
            if (!window)
                break;
            // A drag across the screen, one move each 4 ms, each one painted;
            // the longest time between two turns of the event loop is the pause.
            double longest = 0;
            QElapsedTimer turn;
            turn.start();
            QTest::mousePress(window, Qt::LeftButton, {}, QPoint(10, 10));
            for (int step = 0; step < 150; ++step) {
                QTest::mouseMove(window, QPoint(10 + step * 8, 10 + step * 5), -1);
                QElapsedTimer wait;
                wait.start();
                while (wait.elapsed() < 4) {
                    longest = std::max(longest, turn.nsecsElapsed() / 1e6);
                    turn.restart();
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                }
            }
            pauses << longest;
            capture.Cancel();
        }
    }
    Report(state, pauses, "pause");
}

BENCHMARK(BM_OverlayOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenPng)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PausesWhileSelecting)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    BenchMain::PrivateFolders(home);
    class App app(argc, argv);
    RegisterUploadPipeline();
    RegisterCaptureLibrary();
    QTemporaryDir folder;
    gFolder = &folder;
    return BenchMain::Run(argc, argv);
}
