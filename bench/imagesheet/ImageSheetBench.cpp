/*
 * Measures four uses of the image sheet on one shared photo: dropping a picture, resizing,
 * dragging the size slider with a live preview, and pressing OK with a thumbnail. Each iteration
 * builds a fresh editor and opens a sheet over it, then pumps events through WaitFor until the
 * sheet reaches the state the next step needs. The figures of interest leave as counters in
 * milliseconds, since the iteration time also contains the setup. Main sets the environment, then
 * builds the application object, then registers the upload pipeline before any benchmark runs.
 */
#include "app/App.h"
#include "bench/support/BenchMain.h"
#include "imagesheet/ImageSheet.h"
#include "imagesheet/ImageSheetEditor.h"
#include "tests/support/StandInServer.h"
#include "uploads/Register.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

// The image sheet with a 24-megapixel JPEG: what a user waits for and the
// longest pause of the main thread. A 2 ms heartbeat timer runs on the main
// thread throughout; the largest gap between two beats (less the 2 ms) is the
// longest the windows could not paint or take input.
namespace {

// The least a sheet needs as its host. The two setters discard what they are given, and the site
// number stays 0 unless a benchmark sets it.
class Editor : public QWidget, public ImageSheetEditor {
public:
    Editor() {
        area = new QPlainTextEdit(this);
        (new QVBoxLayout(this))->addWidget(area);
    }
    QWidget* EditorWindow() override { return this; }
    QPlainTextEdit* FocusedTextArea() override { return area; }
    int SheetBlogID() const override { return BlogID; }
    QString EditorEndpoint() const override { return {}; }
    void SetOGImage(const QString&, const QString&) override {}
    void SetImageSheetDialog(QWidget*) override {}
    QPlainTextEdit* area;
    int BlogID = 0;
};

// Pumps the event loop rather than sleeping, because the awaited state comes about through events
// on this thread. The condition is tested once more after the loop, so one met in the last pass
// still counts as success.
bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A camera-sized picture with detail in it, so the JPEG is of a camera's size.
QString Photo(const QTemporaryDir& dir) {
    // Drawn and encoded once per process: later calls return the first path, whatever folder they
    // pass.
    static QString path;
    if (!path.isEmpty())
        return path;
    QImage image(6000, 4000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 4000);
    sky.setColorAt(0, QColor(60, 120, 200));
    sky.setColorAt(1, QColor(210, 230, 240));
    painter.fillRect(image.rect(), sky);
    // The fixed seed repeats the same sequence on each run, which keeps the file's size and
    // decoding cost comparable between runs.
    QRandomGenerator random(7);
    for (int i = 0; i < 40000; ++i)
        painter.fillRect(random.bounded(6000), random.bounded(4000), 2 + random.bounded(30),
                         2 + random.bounded(30), QColor::fromRgb(random.generate()));
    painter.end();
    path = dir.filePath(QStringLiteral("camera.jpg"));
    image.save(path, "JPEG", 90);
    return path;
}

QTemporaryDir& Folder() {
    // Made on the first call and removed at program exit, so the photo outlasts each single
    // benchmark.
    static QTemporaryDir dir;
    return dir;
}

// The sheet over a shown editor with the photo loaded and its preview drawn.
ImageSheet* OpenLoaded(Editor& editor, const QString& photo) {
    editor.show();
    ImageSheet* sheet = ImageSheet::Open(&editor, photo, true);
    WaitFor([sheet] { return sheet->PreviewReady(); });
    return sheet;
}

void BM_ChooseOrDrop(benchmark::State& state) {
    const QString photo = Photo(Folder());
    for (auto _ : state) {
        Editor editor;
        editor.show();
        ImageSheet* sheet = ImageSheet::Open(&editor, QString(), true);
        // The condition never holds, so this is simply 300 ms of event handling. It lets the work
        // of opening the sheet settle before the beat and the clock start.
        WaitFor([] { return false; }, 300);
        BenchMain::LoopGap beat(2, true);
        QElapsedTimer clock;
        clock.start();
        sheet->Preview_DropObject(photo);
        // Time until the drop call itself returned, before any event was handled. The clock runs
        // on, so preview_ms includes this part.
        const double fields = clock.nsecsElapsed() / 1e6;
        WaitFor([sheet] { return sheet->PreviewReady(); });
        // Counters are assigned, not summed: after three iterations the values of the last one are
        // reported.
        state.counters["fields_ms"] = fields;
        state.counters["preview_ms"] = clock.nsecsElapsed() / 1e6;
        state.counters["main_pause_ms"] = beat.Longest();
        sheet->close();
    }
}

void BM_ResizeDrag(benchmark::State& state) {
    const QString photo = Photo(Folder());
    for (auto _ : state) {
        Editor editor;
        ImageSheet* sheet = OpenLoaded(editor, photo);
        double longest = 0;
        // Sixty steps, from 555 x 319 to 614 x 378, one pixel each way at a time. Events are
        // handled inside the timed part, so layout and painting count towards the step.
        for (int i = 1; i <= 60; ++i) {
            QElapsedTimer clock;
            clock.start();
            sheet->resize(554 + i, 318 + i);
            QCoreApplication::processEvents();
            longest = std::max(longest, clock.nsecsElapsed() / 1e6);
        }
        state.counters["step_max_ms"] = longest;
        sheet->close();
    }
}

void BM_SliderAndLivePreview(benchmark::State& state) {
    const QString photo = Photo(Folder());
    for (auto _ : state) {
        Editor editor;
        ImageSheet* sheet = OpenLoaded(editor, photo);
        sheet->SizeSlider()->setValue(60);
        sheet->tViewButton()->click();
        WaitFor([sheet] { return bool(sheet->ImagePreviewWindow); });
        // The first preparation must be over before the drag, or its cost would be counted in the
        // pause measured below.
        WaitFor([sheet] { return !sheet->Preparing(); });
        BenchMain::LoopGap beat(2, true);
        double longest = 0;
        for (int v = 59; v >= 30; --v) {
            QElapsedTimer clock;
            clock.start();
            sheet->SizeSlider()->setValue(v);
            // Read before the events are handled, so only what setValue does directly is counted.
            // Work put off to the event loop shows up in main_pause_ms instead.
            longest = std::max(longest, clock.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        // A second clock, started after the last step: live_preview_ms is how long the picture
        // lags behind the slider once it rests.
        QElapsedTimer clock;
        clock.start();
        // The loop ends at 30, and 30 % of 6000 x 4000 is 1800 x 1200. Pictures of earlier steps
        // have other sizes and do not end the wait.
        const QSize wanted(1800, 1200);
        WaitFor([sheet, wanted] {
            return sheet->ImagePreviewWindow &&
                   sheet->ImagePreviewWindow->Picture().size() == wanted;
        });
        state.counters["slider_step_max_ms"] = longest;
        state.counters["live_preview_ms"] = clock.nsecsElapsed() / 1e6;
        state.counters["main_pause_ms"] = beat.Longest();
        sheet->close();
    }
}

void BM_OKWithThumbnail(benchmark::State& state) {
    const QString photo = Photo(Folder());
    StandInServer server;
    server.AddUser(QStringLiteral("melody"), QStringLiteral("secret"));
    const int site = server.AddSite(QStringLiteral("Blog"));
    // The word "class" is needed because a function of the same name hides the type.
    class App* app = App();
    // The application's settings must agree with the user and site just added to the server, or
    // the upload would not be accepted.
    app->Endpoint = server.CGIPath() + StandInServer::Script();
    app->CGIPath = server.CGIPath();
    app->DataAPIScript = StandInServer::Script();
    app->Username = QStringLiteral("melody");
    app->Password = QStringLiteral("secret");
    app->APIVersion = QStringLiteral("v2");
    app->autoRenameIfExists = QStringLiteral("true");
    for (auto _ : state) {
        Editor editor;
        editor.BlogID = site;
        editor.show();
        // The guarded pointer turns null when the sheet is deleted, which is the sign below that
        // the whole OK run has ended.
        QPointer<ImageSheet> sheet = ImageSheet::Open(&editor, photo, true);
        WaitFor([&sheet] { return sheet->PreviewReady(); });
        sheet->SizeSlider()->setValue(50);
        sheet->CreateThmbCheckBox()->setChecked(true);
        // setChecked does not emit clicked(), so the action is called by hand after each box is
        // set.
        sheet->CreateThmbCheckBox_Action();
        sheet->ConvertThmbCheckBox()->setChecked(true);
        sheet->ConvertThmbCheckBox_Action();
        app->IsMavericks = true; // the report is a notification, not a box to press
        BenchMain::LoopGap beat(2, true);
        QElapsedTimer clock;
        clock.start();
        // The handler starts from the event loop, as a click would. With the sheet as context
        // object, the call is dropped if the sheet is gone first.
        QTimer::singleShot(0, sheet, [&sheet] { sheet->OKButton_Action(); });
        WaitFor([&sheet] { return sheet.isNull(); }, 60000);
        state.counters["ok_ms"] = clock.nsecsElapsed() / 1e6;
        state.counters["main_pause_ms"] = beat.Longest();
    }
}

// Fixed iteration counts keep the library from repeating these slow bodies until its own timing
// settles.
BENCHMARK(BM_ChooseOrDrop)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeDrag)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderAndLivePreview)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OKWithThumbnail)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform name when the application object is built, so this has to come first.
    BenchMain::OffscreenUnlessNamed();
    // Declared before the application object and so destroyed after it: the folders exist for the
    // application's whole life.
    QTemporaryDir home;
    BenchMain::PrivateFolders(home);
    class App app(argc, argv);
    RegisterUploadPipeline();
    return BenchMain::Run(argc, argv);
}
