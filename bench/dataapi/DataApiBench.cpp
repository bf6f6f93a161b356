// The Data API client against the stand-in server on loopback: a sign-in,
// a page of 100 entries and a 5 MB upload; and the reading of a server's
// date, an ordinary one and one whose month has nine digits, which must
// take no longer (a reader that stepped through the months took some 60 ms
// for it).
#include "bench/support/BenchMain.h"
#include "dataapi/DataApiClient.h"
#include "tests/support/StandInServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Both are filled in by main before the benchmarks run. Server points at a local of main, so it is
// valid only until main returns.
StandInServer* Server = nullptr;
int Site = 0;

std::unique_ptr<DataApiClient> Client() {
    auto client = std::make_unique<DataApiClient>();
    client->CGIPath = Server->CGIPath();
    client->UserName = QStringLiteral("melody");
    client->Password = QStringLiteral("secret");
    client->APIVersion = QStringLiteral("v2");
    return client;
}

void BM_SignIn(benchmark::State& state) {
    auto client = Client();
    for (auto _ : state) {
        // SkipWithError marks the run as failed but doesn't leave the loop body; the loop ends at
        // its next check.
        if (client->Authentication().isEmpty())
            state.SkipWithError("sign-in failed");
    }
    // The server outlives this benchmark, so the requests it recorded are dropped once the timed
    // loop is over.
    Server->ClearRequests();
}
BENCHMARK(BM_SignIn)->Unit(benchmark::kMillisecond);

void BM_EntryPage100(benchmark::State& state) {
    auto client = Client();
    // Called before the loop, so that this sign-in is not part of the page's time.
    client->Authentication();
    for (auto _ : state) {
        const QJsonObject page = client->GetEntries(
            Site, QStringLiteral("limit=100&offset=0&fields=id,title,date,status,categoryId"),
            true);
        // main adds 150 entries, so a limit of 100 from offset 0 must come back full; any other
        // count is an error.
        if (page.value(QStringLiteral("items")).toArray().size() != 100)
            state.SkipWithError("short page");
    }
    Server->ClearRequests();
}
BENCHMARK(BM_EntryPage100)->Unit(benchmark::kMillisecond);

void BM_Upload5MB(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("big.jpg"));
    {
        QByteArray bytes(5 * 1024 * 1024, '\0');
        // The step is odd modulo 256 (7919 & 0xFF is 239), so the bytes run 0, 239, 222 and on
        // through all 256 values before repeating.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) & 0xFF);
        // The inner scope closes the file, which flushes it, and frees the 5 MB buffer before the
        // upload reads the path.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    auto client = Client();
    client->Authentication();
    for (auto _ : state) {
        const auto reply =
            client->UploadAsset(Site, path, {}, true, true, {}, true, 0, std::nullopt);
        if (!reply || !reply->contains(QStringLiteral("url")))
            state.SkipWithError("upload failed");
        // The clean-up is kept off the clock. It deletes the asset just uploaded, by the id in its
        // reply, and clears the recorded requests, so that later passes don't run against a
        // growing server.
        state.PauseTiming();
        client->DeleteAsset(Site, std::nullopt,
                            reply->value(QStringLiteral("id")).toString().toInt());
        Server->ClearRequests();
        state.ResumeTiming();
    }
    // Multiplied from the left, starting with the 64-bit iteration count, so the product doesn't
    // overflow an int.
    state.SetBytesProcessed(state.iterations() * 5 * 1024 * 1024);
}
BENCHMARK(BM_Upload5MB)->Unit(benchmark::kMillisecond);

void BM_ServerDate(benchmark::State& state) {
    // Argument 0 picks the ordinary date and 1 the nine-digit month. The string is built before
    // the loop, leaving only the reading timed.
    const QString text = state.range(0) == 0 ? QStringLiteral("2026-12-28T10:00:00+09:00")
                                             : QStringLiteral("2026-999999999-28T10:00:00+09:00");
    for (auto _ : state)
        benchmark::DoNotOptimize(DataApiClient::StrToDate(text));
}
BENCHMARK(BM_ServerDate)
    ->ArgName("nine_digit_month")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    StandInServer server;
    // The server and its data must be in place before Run, because Client() reads the pointer and
    // the benchmarks use Site.
    Server = &server;
    server.AddUser(QStringLiteral("melody"), QStringLiteral("secret"));
    Site = server.AddSite(QStringLiteral("Bench"));
    for (int i = 0; i < 150; ++i)
        server.AddEntry(Site, {{QStringLiteral("title"), QStringLiteral("Entry %1").arg(i)},
                               {QStringLiteral("body"), QString(2000, QLatin1Char('x'))},
                               {QStringLiteral("status"), QStringLiteral("Publish")}});
    return BenchMain::Run(argc, argv);
}
