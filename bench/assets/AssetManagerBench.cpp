#include "app/App.h"
#include "assets/AssetEditing.h"
#include "assets/AssetManagerWindow.h"
#include "assets/Register.h"
#include "assets/Watcher.h"
#include "bench/support/BenchMain.h"
#include "tests/support/StandInServer.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>

// The image asset manager against the stand-in on loopback, seeded with 5,000
// image assets of 1600 x 1200 (every fiftieth 6000 x 4000): how soon the first
// page's rows and thumbnails show after Panels > List Images, how soon a page
// turn shows its rows, and the longest pause of the main thread (a 10 ms probe
// timer) over the whole run, a stalled reply included.
namespace {

// Builds a colour gradient, so the picture has varied content to encode. The integer division
// keeps red and green below 255: at width 1600 the last column gives 1599 * 255 / 1600 = 254.
QByteArray Jpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / width, y * 255 / height, (x + y) % 256);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Turns the event loop until the condition holds or the time is up, so timers, replies and queued
// calls go on running. A condition that is always false makes it a pause with a live event loop. A
// time-out stops nothing: callers here ignore the result, and their figure then comes out near the
// limit.
bool WaitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

// An empty list counts as not ready, otherwise the wait would end before any row had arrived.
bool AllThumbnails(AssetManagerWindow* manager) {
    QTreeWidget* list = manager->ImageList();
    if (list->topLevelItemCount() == 0)
        return false;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->icon(0).isNull())
            return false;
    return true;
}

void BM_AssetManager(benchmark::State& state) {
    class App* app = App();
    StandInServer server;
    server.AddUser(QStringLiteral("melody"), QStringLiteral("secret"));
    const int site = server.AddSite(QStringLiteral("Photos"));
    const QByteArray normal = Jpeg(1600, 1200);
    const QByteArray large = Jpeg(6000, 4000);
    // Each block adds 49 normal pictures and 1 large one, so 50 blocks make 50 * 50 = 2,500
    // assets. Encoding the two pictures once, before the loop, keeps the setup short.
    for (int block = 0; block < 50; ++block) {
        server.AddAssets(site, 49, QStringLiteral("photo%1").arg(block), QStringLiteral("jpg"),
                         normal);
        server.AddAssets(site, 1, QStringLiteral("large%1").arg(block), QStringLiteral("jpg"),
                         large);
    }
    app->Username = QStringLiteral("melody");
    app->Password = QStringLiteral("secret");
    app->CGIPath = server.CGIPath();
    app->DataAPIScript = StandInServer::Script();
    app->Endpoint = server.CGIPath() + StandInServer::Script();
    app->APIVersion = QStringLiteral("v2");
    app->BlogID = QString::number(site);
    app->BlogName = QStringLiteral("Photos");
    app->BlogURL = server.Origin() + QStringLiteral("/site%1/").arg(site);

    QElapsedTimer since;
    qint64 lastProbe = 0, longestPause = 0;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = since.elapsed();
        // The gap between two probe ticks includes the timer's own 10 ms, so an idle thread reads
        // about 10. Ticks at 40 and 95 give a pause of 55.
        longestPause = std::max(longestPause, now - lastProbe);
        lastProbe = now;
    });

    for (auto _ : state) {
        since.start();
        probe.start();
        QElapsedTimer clock;
        clock.start();
        app->_PanelsListImages_Action();
        AssetManagerWindow* manager = AssetManagerWindow::Existing();
        // InThread is the sign that the list request is still under way; the rows are timed when
        // it clears.
        WaitFor([&] { return !manager->InThread; }, 10000);
        const double rows = clock.nsecsElapsed() / 1e6;
        WaitFor([&] { return AllThumbnails(manager); }, 20000);
        // The clock was not restarted, so this figure contains the time for the rows too.
        const double thumbnails = clock.nsecsElapsed() / 1e6;
        double turn = 0;
        for (int page = 0; page < 5; ++page) {
            clock.start();
            manager->NextPage();
            WaitFor([&] { return !manager->InThread; }, 10000);
            // Keeps the slowest of the five page turns, not their mean.
            turn = std::max(turn, clock.nsecsElapsed() / 1e6);
            // Turn the page while the thumbnails stream in.
        }
        WaitFor([&] { return AllThumbnails(manager); }, 20000);
        // A reply that never comes: the window keeps painting.
        server.SetFault(StandInServer::Fault::Stall, 1, QStringLiteral("/assets"));
        manager->NextPage();
        // Runs events for a full second while the reply is held back, so a main thread blocked by
        // it would show in longestPause.
        WaitFor([] { return false; }, 1000);
        manager->close();
        WaitFor([] { return false; }, 100);
        probe.stop();

        // Counts list requests that did not ask for exactly 20 assets; uploads are left out
        // because their endpoint does not end in /assets.
        int unlimited = 0;
        for (const auto& request : server.Requests())
            if (request.Endpoint.endsWith(QLatin1String("/assets")) &&
                request.Query(QStringLiteral("limit")) != QLatin1String("20"))
                ++unlimited;
        state.counters["first_rows_ms"] = rows;
        state.counters["first_thumbnails_ms"] = thumbnails;
        state.counters["page_turn_max_ms"] = turn;
        state.counters["main_thread_max_pause_ms"] = double(longestPause);
        state.counters["requests_without_limit_20"] = unlimited;
    }
}
BENCHMARK(BM_AssetManager)->Iterations(1)->Unit(benchmark::kMillisecond);

// The watcher: one tick over 200 untouched watched files; how soon a saved
// file reaches the server after its last write; twenty saves 100 ms apart
// (one upload of the final bytes); the longest main-thread pause meanwhile.
void BM_Watcher(benchmark::State& state) {
    class App* app = App();
    StandInServer server;
    server.AddUser(QStringLiteral("melody"), QStringLiteral("secret"));
    const int site = server.AddSite(QStringLiteral("Photos"));
    const QByteArray picture = Jpeg(1600, 1200);
    const int asset = server.AddAsset(site, QStringLiteral("edited.jpg"), picture);
    app->Username = QStringLiteral("melody");
    app->Password = QStringLiteral("secret");
    app->CGIPath = server.CGIPath();
    app->DataAPIScript = StandInServer::Script();
    // The records below store this same endpoint. StartNext refuses a file whose record names
    // another one than the settings do.
    app->Endpoint = server.CGIPath() + StandInServer::Script();
    app->APIVersion = QStringLiteral("v2");
    app->BlogID = QString::number(site);
    app->BlogURL = server.Origin() + QStringLiteral("/site%1/").arg(site);
    const QString folder = AssetEditing::EditedFolder();
    app->EditingItems.clear();
    // These files are never passed to Watch and match their records, so a tick only reads and
    // compares their states. One byte is enough, as an unchanged file is never decoded.
    for (int i = 0; i < 200; ++i) {
        const QString file = QDir(folder).filePath(QStringLiteral("still/%1.jpg").arg(i));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write("x");
        out.close();
        app->EditingItems.insert(
            file, AssetEditing::MakeRecord(file, AssetEditing::StateOf(file), QStringLiteral("1"),
                                           QString(), app->Endpoint, app->Username, site));
    }
    Watcher* watcher = Watcher::Instance();
    QElapsedTimer clock;
    clock.start();
    // The first tick notes all 200 states and the other 19 compare against them; the figure is the
    // mean of the 20. The loop never returns to the event loop, so no timer tick mixes in.
    for (int i = 0; i < 20; ++i)
        watcher->WatcherTimer_Action();
    const double tick = clock.nsecsElapsed() / 1e6 / 20;

    const QString edited = QDir(folder).filePath(QStringLiteral("edited/edited.jpg"));
    QDir().mkpath(QFileInfo(edited).absolutePath());
    // The file is closed when out goes out of scope, so all bytes are written by the time the call
    // returns.
    auto write = [&](const QByteArray& bytes) {
        QFile out(edited);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
    };
    // Written before its record is made, so the two agree and only the saves in the measured loop
    // count as changes.
    write(picture);
    app->EditingItems.insert(edited, AssetEditing::MakeRecord(edited, AssetEditing::StateOf(edited),
                                                              QString::number(asset), QString(),
                                                              app->Endpoint, app->Username, site));
    watcher->Watch(edited);
    watcher->SetTimer(true);
    auto uploads = [&] {
        int count = 0;
        for (const auto& request : server.Requests())
            count += request.Endpoint.endsWith(QLatin1String("/assets/upload")) ? 1 : 0;
        return count;
    };
    qint64 lastProbe = 0, longestPause = 0;
    QElapsedTimer since;
    since.start();
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = since.elapsed();
        longestPause = std::max(longestPause, now - lastProbe);
        lastProbe = now;
    });
    for (auto _ : state) {
        probe.start();
        QByteArray last;
        for (int i = 0; i < 20; ++i) {
            // Heights run from 1200 down to 1181, so each save is a different picture and the last
            // can be told from the rest. While the gaps stay under the watcher's 600 ms, each save
            // restarts the settling and only the last becomes due. Encoding runs on the main
            // thread, so its time can show in longestPause.
            last = Jpeg(1600, 1200 - i);
            write(last);
            WaitFor([] { return false; }, 100);
        }
        clock.start();
        // The request reaches the server before the watcher has handled the reply, so Uploading
        // must have cleared as well.
        WaitFor([&] { return uploads() == 1 && !watcher->Uploading(); }, 10000);
        const double reached = clock.nsecsElapsed() / 1e6;
        // More than two further ticks of 600 ms, enough for a needless second upload to start and
        // appear in the count.
        WaitFor([] { return false; }, 1500);
        probe.stop();
        state.counters["tick_200_untouched_ms"] = tick;
        state.counters["after_last_write_ms"] = reached;
        state.counters["uploads_for_20_saves"] = uploads();
        // 1 only when the server holds exactly the bytes of the last save; an empty asset gives 0.
        state.counters["final_bytes_sent"] =
            server.FindAsset(asset)->Bytes.size() > 0 && server.FindAsset(asset)->Bytes == last ? 1
                                                                                                : 0;
        state.counters["main_thread_max_pause_ms"] = double(longestPause);
    }
    // The watcher is shared and outlives this function with its timer running; without records its
    // ticks return at once.
    app->EditingItems.clear();
}
BENCHMARK(BM_Watcher)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Comes before App is constructed, because Qt chooses its platform plugin while the
    // application object is built.
    BenchMain::OffscreenUnlessNamed();
    // Declared before app and so destroyed after it: the folder is still there while the
    // application shuts down.
    QTemporaryDir home;
    BenchMain::PrivateFolders(home);
    class App app(argc, argv);
    // The first benchmark closes its window while the second has yet to run.
    app.TestHooks.QuitOnLastWindow = false;
    // Needs the application object, since it returns without filling any entry point when there is
    // none.
    RegisterAssetManagerWindow();
    return BenchMain::Run(argc, argv);
}
