// The upload pipeline's picture work and a whole run against the stand-in:
// - a 300 px thumbnail and a 1600 px reduction (quality 90) of a 6000 x 4000
//   JPEG whose orientation tag turns it (about 4.4 MB);
// - a 300 px thumbnail of a PDF's first page;
// - a run of 50 photos of about 2 MB (4000 x 3000) with thumbnails, uploaded
//   to the stand-in, while a 5 ms timer on the main thread records its
//   longest pause (the "main gap" counter, in ms).
#include "app/App.h"
#include "bench/support/BenchMain.h"
#include "tests/support/StandInServer.h"
#include "tests/support/TestPictures.h"
#include "uploads/Register.h"
#include "uploads/Resizer.h"
#include "uploads/UploadEngine.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Null until main points it at its own local folder, which main owns. Write and the benchmarks may
// be used only after that.
QTemporaryDir* Folder = nullptr;

// A photo-like picture: smooth colours with fine noise, so JPEG keeps it large.
QImage Photo(int w, int h, quint32 seed) {
    // This format holds one 32-bit QRgb per pixel, which is what makes the cast of the scan line
    // below valid.
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // One noise value from 0 to 11 serves all three channels of the pixel.
            const int n = int(random.bounded(12));
            // The mask wraps sums above 255 instead of clamping them. At x = 5999 of 6000 the ramp
            // gives 254; with noise 5 the sum is 259, stored as 3.
            line[x] = qRgb((x * 255 / w + n) & 255, (y * 255 / h + n) & 255, (x + y + n) & 255);
        }
    }
    return image;
}

// Encodes in memory, so the caller can alter the bytes or write them several times without
// encoding again.
QByteArray Jpeg(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

QString Write(const QString& name, const QByteArray& bytes) {
    const QString path = Folder->filePath(name);
    QFile file(path);
    // WriteOnly truncates, so an older file of that name is replaced. The data is flushed when the
    // QFile closes on return.
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

const QString& TurnedPhoto() {
    // Built on the first call and shared by the thumbnail and the reduction. Both ask for it
    // before their timed loop, so the costly drawing and encoding are not measured.
    static const QString path = [] {
        const QByteArray bytes = TestPictures::WithOrientation6(Jpeg(Photo(6000, 4000, 1), 80));
        return Write(QStringLiteral("turned.jpg"), bytes);
    }();
    return path;
}

void BM_Thumbnail300(benchmark::State& state) {
    const QString source = TurnedPhoto();
    const QString target = Folder->filePath(QStringLiteral("thumb.jpg"));
    state.counters["source MB"] = double(QFile(source).size()) / 1e6;
    // An empty return means the conversion failed; it is reported as an error so that a quick
    // failure does not pass for a quick conversion. Each iteration writes to the same target.
    for (auto _ : state)
        if (Resizer::ConvertToThumbnail(source, 300, -1, target, false).isEmpty())
            state.SkipWithError("no thumbnail");
}
BENCHMARK(BM_Thumbnail300)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Reduction1600(benchmark::State& state) {
    const QString source = TurnedPhoto();
    const QString target = Folder->filePath(QStringLiteral("reduced.jpg"));
    for (auto _ : state)
        if (Resizer::ConvertToThumbnail(source, 1600, -1, target, false).isEmpty())
            state.SkipWithError("no reduction");
}
BENCHMARK(BM_Reduction1600)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PdfThumbnail300(benchmark::State& state) {
    const QString source = Folder->filePath(QStringLiteral("doc.pdf"));
    {
        // The inner scope ends the painter and then the writer, in that order, so the PDF is
        // complete on disk before it is read below.
        QPdfWriter writer(source);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("First page"));
        painter.fillRect(QRectF(200, 200, 2000, 1000), Qt::blue);
        writer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("Second page"));
    }
    const QString target = Folder->filePath(QStringLiteral("doc-thumb.png"));
    for (auto _ : state)
        if (Resizer::ConvertToThumbnail(source, 300, -1, target, false).isEmpty())
            state.SkipWithError("no PDF thumbnail");
}
BENCHMARK(BM_PdfThumbnail300)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Run50Photos(benchmark::State& state) {
    class App* app = App();
    StandInServer server;
    server.AddUser(QStringLiteral("melody"), QStringLiteral("secret"));
    const int site = server.AddSite(QStringLiteral("Blog"));
    // The settings must name the server, user and site created just above, since the upload engine
    // is handed only the files and a callback.
    app->Endpoint = server.CGIPath() + StandInServer::Script();
    app->CGIPath = server.CGIPath();
    app->DataAPIScript = StandInServer::Script();
    app->Username = QStringLiteral("melody");
    app->Password = QStringLiteral("secret");
    app->APIVersion = QStringLiteral("v2");
    app->BlogID = QString::number(site);
    app->Thumbnail = QStringLiteral("true");
    app->ThumbnailSize = QStringLiteral("300");
    app->ThumbnailDim = QStringLiteral("width");
    app->autoRenameIfExists = QStringLiteral("true");
    QStringList files;
    // Encoded once and written under fifty names, so the files differ in name only and none of
    // this falls in the timed loop.
    const QByteArray photo = Jpeg(Photo(4000, 3000, 2), 85);
    for (int i = 0; i < 50; ++i)
        files << Write(QStringLiteral("photo%1.jpg").arg(i), photo);
    state.counters["photo MB"] = double(photo.size()) / 1e6;
    double longestGap = 0;
    double gapAt = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        QTimer probe;
        probe.setInterval(5);
        qint64 last = 0;
        clock.start();
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            // The timer's own 5 ms are not deducted, so an idle loop already shows about 5. The
            // recorded moment is the end of the gap: beats at 100 and 180 ms give a gap of 80 at
            // 180.
            if (double(now - last) > longestGap) {
                longestGap = double(now - last);
                gapAt = double(now);
            }
            last = now;
        });
        probe.start();
        bool ended = false;
        UploadRequest request;
        request.Files = files;
        // Holds a reference to a local of this iteration, which stays alive because the loop below
        // does not leave before the callback has set it.
        request.Finished = [&ended] { ended = true; };
        UploadEngine::Instance()->UploadItems(request);
        // Handling events here lets the probe beat while the upload runs, so whatever blocks this
        // thread shows as a gap.
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        probe.stop();
    }
    state.counters["main gap ms"] = longestGap;
    state.counters["gap at ms"] = gapAt;
    // The number of files that arrived, to be read beside the timing as a check that the run did
    // its work.
    state.counters["assets"] = double(server.Assets().size());
}
BENCHMARK(BM_Run50Photos)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    // Both environment calls come before the application object, which reads the platform name
    // when it is built.
    BenchMain::PrivateFolders(home);
    BenchMain::OffscreenUnlessNamed();
    class App app(argc, argv);
    RegisterUploadPipeline();
    QTemporaryDir folder;
    // The folder lives until main returns, so the pointer stays valid throughout Run.
    Folder = &folder;
    return BenchMain::Run(argc, argv);
}
