/*
 * Times the two stages of summarising a long entry: grading its sentences, and picking some of
 * them and tidying the result. Both work on one synthetic HTML text, built from a fixed seed on
 * first use, so their figures belong to the same input.
 */
#include "bench/support/BenchMain.h"
#include "metadata/Summary.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

// The automatic excerpt of a 280 KB entry: grading runs once per sheet
// opening (off the GUI thread); each slider step only selects and tidies.
namespace {

QString EntryHTML(qsizetype bytes) {
    static const QStringList words =
        QStringLiteral(
            "the garden tomato plants grew tall summer harvest rain helps splits skins next year "
            "we plant beans runner water sun hours soil compost seeds weeds morning evening light "
            "green leaves roots flowers bees market neighbours recipe sauce jars winter frost")
            .split(QLatin1Char(' '));
    QRandomGenerator random(18);
    QString html;
    // Length is tested only between paragraphs, so the text can run somewhat past the limit. It is
    // counted in QString characters, which equal bytes here as the text is ASCII.
    while (html.size() < bytes) {
        html += QStringLiteral("<p>");
        // Gives 2 to 5 sentences a paragraph; the length below comes to 6 to 19 words.
        const int sentences = 2 + int(random.bounded(4));
        for (int s = 0; s < sentences; ++s) {
            const int length = 6 + int(random.bounded(14));
            QString sentence;
            for (int w = 0; w < length; ++w) {
                QString word = words.at(random.bounded(int(words.size())));
                if (w == 0)
                    word[0] = word.at(0).toUpper();
                sentence += (w ? QStringLiteral(" ") : QString()) + word;
            }
            // About one sentence in nine ends in an entity and an ellipsis instead of a plain full
            // stop.
            html += sentence + (random.bounded(9) == 0 ? QStringLiteral(" &amp; more... ")
                                                       : QStringLiteral(". "));
        }
        html += QStringLiteral("</p>\n");
        if (random.bounded(20) == 0)
            html += QStringLiteral("<pre><code>x = 1\ny = 2\n</code></pre>\n");
    }
    return html;
}

const QString& Html() {
    static const QString html = EntryHTML(280 * 1024);
    return html;
}

void BM_GradeOncePerOpening(benchmark::State& state) {
    for (auto _ : state) {
        Summary::GradedText graded(Summary::SourceText(Html()), QStringLiteral("en"));
        // Keeps the compiler from dropping a result that nothing else reads.
        benchmark::DoNotOptimize(graded.Sentences().size());
    }
    state.SetLabel(QStringLiteral("%1 KB").arg(Html().size() / 1024).toStdString());
}
BENCHMARK(BM_GradeOncePerOpening)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SliderStep(benchmark::State& state) {
    // Static, so grading happens once, outside the timed loop, and is shared by the runs for 1, 5
    // and 10 sentences.
    static const Summary::GradedText graded(Summary::SourceText(Html()), QStringLiteral("en"));
    const int n = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Summary::Tidy(graded.Summary(n)));
    state.SetLabel(
        QStringLiteral("%1 sentences graded").arg(graded.Sentences().size()).toStdString());
}
BENCHMARK(BM_SliderStep)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return BenchMain::Run(argc, argv);
}
