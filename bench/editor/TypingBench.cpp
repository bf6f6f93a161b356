/*
 * Measures what a single keystroke costs in a large text, with the spelling highlighter on and
 * off. Typing does all the work for both benchmarks: it builds a window with two text areas, joins
 * them through MarkdownEditing, loads the text and then sends key events straight to the body
 * area. Two clocks are involved: the benchmark's own time covers the whole pass, while the
 * counters come from a timer around each press and release. The widgets need the App that main
 * creates before running the benchmarks.
 */
#include "app/App.h"
#include "bench/support/BenchMain.h"
#include "editor/MarkdownEditing.h"
#include "editor/MarkdownTextArea.h"
#include "editor/SpellHighlighter.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>

// Typing into the middle of a 280 KB entry: 1,000 keystrokes replayed into
// the body area, each one a real key event through the text area, its change
// handling (the whole-text snapshot, the undo recording, the preview
// scheduling call) and the spelling highlighter of the changed line. Reports
// the mean and the largest time per keystroke.
namespace {

QString Entry(int bytes) {
    const QString paragraph = QStringLiteral(
        "## A heading\n\nSome *Markdown* text with a [link](https://example.test/page) and "
        "words that are spelled well, and a few that are mispeled on purpose. The quick brown "
        "fox jumps over the lazy dog while the editor keeps its own undo history.\n\n"
        "- a list item\n- another item with `code`\n\n");
    QString text;
    // Whole paragraphs are added until the size is reached, then the excess is cut, so the last
    // one may end in mid-word. Sizes count UTF-16 units, which equal bytes here because the text
    // is ASCII.
    while (text.size() < bytes)
        text += paragraph;
    return text.left(bytes);
}

void Typing(benchmark::State& state, bool spelling) {
    QWidget editor;
    auto* layout = new QVBoxLayout(&editor);
    auto* body = new MarkdownTextArea(&editor);
    auto* more = new MarkdownTextArea(&editor);
    layout->addWidget(body);
    layout->addWidget(more);
    // Stands in for the preview's delay. Each start() on a running timer begins the 600 ms again,
    // and nothing is connected to its timeout, so only the scheduling is measured.
    QTimer reload;
    reload.setSingleShot(true);
    reload.setInterval(600);
    MarkdownEditing::WindowHooks hooks;
    hooks.AfterTextChange = [&reload] { reload.start(); };
    // Declared after the timer and the areas, so it is destroyed before the things it refers to.
    MarkdownEditing editing(&editor, body, more, hooks);
    editor.resize(900, 700);
    editor.show();
    body->Spelling()->SetEnabled(spelling);
    body->setPlainText(Entry(280 * 1024));
    editing.StartHistoryAfresh(body);

    for (auto _ : state) {
        QTextCursor middle(body->document());
        // The count includes the final paragraph mark: 286,721 / 2 puts the cursor at 143,360.
        middle.setPosition(body->document()->characterCount() / 2);
        body->setTextCursor(middle);
        const QString keys = QStringLiteral("typing in the middle of the text ");
        double total = 0, longest = 0;
        QElapsedTimer clock;
        for (int i = 0; i < 1000; ++i) {
            const QChar c = keys.at(i % keys.size());
            // Holds only for a space and lowercase letters: 't' is 19 after 'a', giving Key_T.
            // Other characters in keys would need their own mapping.
            const int key = c == QChar(' ') ? Qt::Key_Space : Qt::Key_A + (c.unicode() - 'a');
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            // Restarted for each key, after the events are built. sendEvent returns once the event
            // is handled, so the reading covers the work done directly for that key.
            clock.start();
            QCoreApplication::sendEvent(body, &press);
            QCoreApplication::sendEvent(body, &release);
            const double ms = clock.nsecsElapsed() / 1e6;
            total += ms;
            longest = std::max(longest, ms);
        }
        // The divisor must match the number of keys in the loop above.
        state.counters["mean_ms"] = total / 1000;
        state.counters["max_ms"] = longest;
        state.counters["snapshots"] = editing.History().Count();
    }
}

void BM_TypingWithSpelling(benchmark::State& state) {
    Typing(state, true);
}
void BM_TypingWithoutSpelling(benchmark::State& state) {
    Typing(state, false);
}

// One iteration is already 1,000 keys. Further ones would type into a longer text and overwrite
// the counters.
BENCHMARK(BM_TypingWithSpelling)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingWithoutSpelling)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    BenchMain::OffscreenUnlessNamed();
    QTemporaryDir home;
    BenchMain::PrivateFolders(home);
    class App app(argc, argv);
    return BenchMain::Run(argc, argv);
}
