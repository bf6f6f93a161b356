// The entry list against the stand-in holding 10,000 entries on loopback:
// List Entries up to 40 rows on screen (sign-in and the categories included),
// a page turn and a search, each timed from the command to the rows shown.
// A 10 ms timer on the main thread records its longest gap meanwhile, also
// while a reply stalls for two seconds: the window never waits on the network.
// Counters: the median's wall time comes from the benchmark; max_gap_ms is the
// main thread's longest pause; limit40 says every entries request had limit=40.
#include "app/App.h"
#include "bench/support/BenchMain.h"
#include "entrylist/EntryListWindow.h"
#include "entrylist/Register.h"
#include "settings/SettingsStore.h"
#include "tests/support/StandInServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

StandInServer* Server = nullptr;
int Site = 0;

// The main thread's longest pause between two ticks of a 10 ms timer.
class GapWatch {
public:
    GapWatch() {
        mTimer.setInterval(10);
        QObject::connect(&mTimer, &QTimer::timeout,
                         [this] { mLongest = std::max(mLongest, mClock.restart()); });
        mClock.start();
        mTimer.start();
    }
    double LongestMs() const { return double(mLongest); }

private:
    QTimer mTimer;
    QElapsedTimer mClock;
    qint64 mLongest = 0;
};

// Runs the event loop until the list's load has ended.
void WaitForLoad(EntryListWindow* list) {
    if (!list->InThread)
        return;
    QEventLoop loop;
    QObject::connect(list, &EntryListWindow::LoadEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
}

void Connect() {
    class App* app = App();
    app->Endpoint = Server->CGIPath() + StandInServer::Script();
    SettingsStore::SplitEndpoint(app->Endpoint, app->CGIPath, app->DataAPIScript);
    app->Username = QStringLiteral("melody");
    app->Password = QStringLiteral("secret");
    app->APIVersion = QStringLiteral("v4");
    app->BlogID = QString::number(Site);
    app->BlogName = QStringLiteral("Big Blog");
}

EntryListWindow* OpenList() {
    EntryListRequest request;
    request.Title = QStringLiteral("List Entries - Big Blog");
    request.BlogID = Site;
    request.BlogName = QStringLiteral("Big Blog");
    request.EndPoint = App()->Endpoint;
    App()->EntryPoints.OpenEntryList(request);
    return EntryListWindow::Existing();
}

void CloseList() {
    if (EntryListWindow* list = EntryListWindow::Existing()) {
        list->close();
        delete list;
    }
}

bool EveryEntriesRequestHadLimit40() {
    for (const auto& request : Server->Requests())
        if (request.Endpoint == QStringLiteral("/sites/%1/entries").arg(Site) &&
            request.Query(QStringLiteral("limit")) != QLatin1String("40"))
            return false;
    return true;
}

// List Entries from nothing: a new client (so it signs in), an empty
// category cache, a new window.
void BM_ListEntries(benchmark::State& state) {
    double gap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CloseList();
        App()->DataAPI.set(nullptr);
        App()->APICache = std::make_shared<ResponseCache>();
        state.ResumeTiming();
        GapWatch watch;
        EntryListWindow* list = OpenList();
        WaitForLoad(list);
        gap = std::max(gap, watch.LongestMs());
        if (list->ItemListbox()->topLevelItemCount() != 40)
            state.SkipWithError("not 40 rows");
    }
    state.counters["max_gap_ms"] = gap;
    state.counters["limit40"] = EveryEntriesRequestHadLimit40();
}
BENCHMARK(BM_ListEntries)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void PageWork(benchmark::State& state, bool search) {
    CloseList();
    EntryListWindow* list = OpenList();
    WaitForLoad(list);
    double gap = 0;
    int turn = 0;
    for (auto _ : state) {
        GapWatch watch;
        if (search)
            list->ListEntries(0, 40, false, QStringLiteral("Entry %1").arg(100 + turn % 800));
        else
            list->ListEntries((1 + turn % 200) * 40, 40, false, QString());
        WaitForLoad(list);
        gap = std::max(gap, watch.LongestMs());
        ++turn;
        if (list->ItemListbox()->topLevelItemCount() == 0)
            state.SkipWithError("no rows");
    }
    state.counters["max_gap_ms"] = gap;
    state.counters["limit40"] = EveryEntriesRequestHadLimit40();
}

void BM_PageTurn(benchmark::State& state) {
    PageWork(state, false);
}
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

void BM_Search(benchmark::State& state) {
    PageWork(state, true);
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// A reply that stalls for two seconds: the main thread keeps ticking.
void BM_StalledReply(benchmark::State& state) {
    CloseList();
    EntryListWindow* list = OpenList();
    WaitForLoad(list);
    double gap = 0;
    for (auto _ : state) {
        Server->SetReplyDelay(2000, 1, QStringLiteral("/entries"));
        GapWatch watch;
        list->RefreshMe(false);
        WaitForLoad(list);
        gap = std::max(gap, watch.LongestMs());
    }
    state.counters["max_gap_ms"] = gap;
}
BENCHMARK(BM_StalledReply)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    BenchMain::OffscreenUnlessNamed();
    QTemporaryDir home;
    BenchMain::PrivateFolders(home);
    class App app(argc, argv);
    app.TestHooks.QuitOnLastWindow = false;
    app.TestHooks.PromptSeam = [](const MsgBoxRequest&) { return QStringLiteral("OK"); };
    RegisterEntryListWindow();

    StandInServer server;
    Server = &server;
    server.AddUser(QStringLiteral("melody"), QStringLiteral("secret"));
    Site = server.AddSite(QStringLiteral("Big Blog"));
    const int news = server.AddCategory(Site, QStringLiteral("News"));
    for (int i = 1; i <= 10000; ++i)
        server.AddEntry(Site, {{"title", QStringLiteral("Entry %1").arg(i)},
                               {"body", QStringLiteral("Body of entry %1").arg(i)},
                               {"status", i % 3 == 0 ? "Draft" : "Publish"},
                               {"categories", QJsonArray{news}}});
    Connect();

    BenchMain::Run(argc, argv);
    CloseList();
    return 0;
}
