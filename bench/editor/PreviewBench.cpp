#include "app/App.h"
#include "bench/support/BenchMain.h"
#include "editor/EditEntry.h"
#include "editor/MarkdownText.h"
#include "editor/Register.h"
#include "editor/SourceColouring.h"
#include "settings/AppSettings.h"
#include "tests/support/PictureHost.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <unistd.h>

// The live preview of a 280 KB entry in a real editor window (offscreen),
// with the program's own Markdown converter:
// - a refresh: from a changed text to its page shown in the viewer (convert,
//   write "entry.html", put the page into the viewer; mean and largest), the
//   same at 20 KB, and at 280 KB with 500 pictures on a host that never
//   answers (as on a train or behind a captive portal);
// - typing while renders run: 200 key events, 40 ms apart in bursts of ten
//   with 1.2 s pauses, the renders the editor starts itself, the longest
//   key and the longest time the window's event loop did not turn; with the
//   program's template (each change goes into the page as its changed
//   elements), without one (the whole page goes in each time), and with the
//   HTML source view shown in place of the page;
// - the source view: 280 KB of HTML coloured block by block (the whole time,
//   and the longest time the event loop did not turn).
namespace {

// The entry; its first `pictures` sections have a picture each, on a host
// that takes the requests and never answers.
QString Entry(int bytes, int pictures = 0) {
    const QString section = QStringLiteral(
        "## Section\n\nA paragraph with *emphasis*, **strong text**, `inline code` and a "
        "[link](https://example.com/page \"Title\"). 日本語のテキストも少し。\n\n"
        "- first item\n- second item with `code`\n\n> A quoted line\n\n"
        "    code block line\n    if (a < b && c > d) {}\n\n"
        "<div class=\"note\">Raw <b>HTML</b> block</div>\n\n");
    static PictureHost silent;
    QString text = QStringLiteral("# Title\n\n");
    for (int n = 0; text.toUtf8().size() < bytes; ++n) {
        text += section;
        if (n < pictures)
            text +=
                QStringLiteral("![A picture](%1 \"Picture %2\")\n\n").arg(silent.Address(n)).arg(n);
    }
    return text;
}

void Spin(int ms) {
    QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The program's own template, as a new user has it; or none at all, so that
// a change cannot be told by the page's elements and the whole page goes in.
EditEntry* NewEditor(int bytes = 280 * 1024, bool ownTemplate = true, int pictures = 0) {
    class App* app = App();
    auto* editor = new EditEntry();
    editor->TemporaryFolder = app->GetTemporaryItem(true);
    QDir().mkpath(editor->TemporaryFolder);
    QString entryTemplate = AppSettings::DefaultEntryTemplate();
    const QStringList pieces = MarkdownText::GetTemplate(
        ownTemplate ? entryTemplate.replace(QStringLiteral("\\n"), QStringLiteral("\n"))
                    : QString());
    editor->HTMLHeader = pieces.value(0);
    editor->HTMLFooter = pieces.value(2);
    editor->SetContentSize(1200, 800);
    {
        const QSignalBlocker quiet(editor->BodyArea());
        editor->BodyArea()->setPlainText(Entry(bytes, pictures));
    }
    editor->show();
    Spin(500);
    // The first render starts the web engine; it is not what is measured.
    QSignalSpy shown(editor, &EditEntry::PreviewShown);
    editor->InPreview = false;
    editor->SetPreview();
    shown.wait(30000);
    Spin(1000);
    return editor;
}

void BM_PreviewRefresh(benchmark::State& state) {
    EditEntry* editor = NewEditor(int(state.range(0)) * 1024, true, int(state.range(1)));
    double total = 0, longest = 0;
    int count = 0;
    for (auto _ : state) {
        {
            const QSignalBlocker quiet(editor->BodyArea());
            QTextCursor cursor(editor->BodyArea()->document());
            cursor.setPosition(editor->BodyArea()->document()->characterCount() / 2);
            cursor.insertText(QStringLiteral("x"));
        }
        while (editor->InPreview)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QSignalSpy shown(editor, &EditEntry::PreviewShown);
        QElapsedTimer clock;
        clock.start();
        editor->SetPreview();
        if (!shown.wait(30000)) {
            state.SkipWithError("the page was not shown");
            break;
        }
        const double ms = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000);
        total += ms;
        longest = std::max(longest, ms);
        ++count;
        Spin(300); // the page's own work after it is shown
    }
    state.counters["mean_ms"] = count ? total / count : 0;
    state.counters["max_ms"] = longest;
    delete editor;
}
BENCHMARK(BM_PreviewRefresh)
    ->ArgNames({"kb", "pictures"})
    ->Args({280, 0})
    ->Args({20, 0})
    ->Args({280, 500})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_TypingWhileRendering(benchmark::State& state) {
    EditEntry* editor = NewEditor(280 * 1024, state.range(0) != 0);
    editor->IsOpend = true;
    if (state.range(0) == 2) {
        // The HTML source in place of the page.
        editor->HTMLArea()->show();
        editor->SetPreview();
        Spin(2000);
    }
    QPlainTextEdit* body = editor->BodyArea();
    body->setFocus();
    QTextCursor middle(body->document());
    middle.setPosition(body->document()->characterCount() / 2);
    body->setTextCursor(middle);
    int renders = 0;
    QObject::connect(editor, &EditEntry::PreviewRendered, [&renders] { ++renders; });
    const int before = body->toPlainText().size();
    for (auto _ : state) {
        BenchMain::LoopGap watch(1);
        double longestKey = 0;
        QElapsedTimer clock;
        for (int i = 0; i < 200; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            clock.start();
            QCoreApplication::sendEvent(body, &press);
            QCoreApplication::sendEvent(body, &release);
            longestKey = std::max(longestKey, clock.nsecsElapsed() / 1e6);
            // Bursts of ten keys with pauses: renders run during the bursts
            // and after them.
            Spin(i % 10 == 9 ? 1200 : 40);
        }
        state.counters["longest_key_ms"] = longestKey;
        state.counters["longest_loop_gap_ms"] = watch.Longest();
        state.counters["renders"] = renders;
        state.counters["typed"] = body->toPlainText().size() - before;
    }
    delete editor;
}
// 1: the program's template; 0: none; 2: the program's template, with the
// HTML source shown.
BENCHMARK(BM_TypingWhileRendering)
    ->ArgName("view")
    ->Arg(1)
    ->Arg(0)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_SourceColouring(benchmark::State& state) {
    QPlainTextEdit area;
    area.setReadOnly(true);
    area.resize(600, 800);
    area.show();
    SourceColouring::Colourer colourer(&area);
    QString html;
    const QString piece = QStringLiteral(
        "<h2>Section</h2>\n<p>A paragraph with <em>emphasis</em>, <a href=\"https://example.com/\" "
        "title=\"Title\">a link</a> and \"quotes\".</p>\n<pre><code>if (a &lt; b) "
        "{}\n</code></pre>\n");
    while (html.toUtf8().size() < 280 * 1024)
        html += piece;
    for (auto _ : state) {
        BenchMain::LoopGap watch(1);
        QElapsedTimer clock;
        clock.start();
        area.setPlainText(html);
        const double set = clock.nsecsElapsed() / 1e6;
        QSignalSpy finished(&colourer, &SourceColouring::Colourer::Finished);
        finished.wait(30000);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["set_text_ms"] = set;
        state.counters["longest_loop_gap_ms"] = watch.Longest();
    }
}
BENCHMARK(BM_SourceColouring)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    BenchMain::OffscreenUnlessNamed();
    QTemporaryDir home;
    BenchMain::PrivateFolders(home);
    class App app(argc, argv);
    RegisterEditorWindow();
    return BenchMain::Run(argc, argv);
}
