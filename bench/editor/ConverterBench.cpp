// Markdown to HTML of a 280 KB entry as the editor runs it (one interpreter per
// call, the text written to a temporary file and removed again), beside the
// bare cmark-gfm command on the same text in a file. Compare the two medians.
#include "bench/support/BenchMain.h"
#include "editor/Converters.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString Document;
QString DocumentFile;

// About 280 KB of ordinary entry Markdown: headings, paragraphs with inline
// markup, lists, quotes, code and some raw HTML.
QString MakeDocument() {
    const QString section = QStringLiteral(
        "## Section %1\n\n"
        "A paragraph with *emphasis*, **strong text**, `inline code` and a "
        "[link](https://example.com/page/%1 \"Title\"). 日本語のテキストも少し。\n"
        "It runs on to a second line with an ![image](https://example.com/i/%1.png).\n\n"
        "- first item\n- second item with `code`\n- third item\n\n"
        "1. one\n2. two\n3. three\n\n"
        "> A quoted line\n> and another one.\n\n"
        "    code block line %1\n    if (a < b && c > d) {}\n\n"
        "<div class=\"note\">Raw <b>HTML</b> block %1</div>\n\n---\n\n");
    QString text = QStringLiteral("# Title\n\n");
    for (int i = 0; text.toUtf8().size() < 280 * 1024; ++i)
        text += section.arg(i);
    return text;
}

void BM_MarkdownToHTML_Editor(benchmark::State& state) {
    Converters::Options options;
    options.ScriptsFolder = Platform::ScriptsFolder();
    for (auto _ : state) {
        const ConversionResult result = Converters::Run(
            Converters::Kind::MarkdownToHTML, ConversionSource::FromText(Document), options);
        if (!result.OK) {
            state.SkipWithError(result.Error.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(result.Text.size());
    }
}
BENCHMARK(BM_MarkdownToHTML_Editor)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

void BM_CmarkGfm_Bare(benchmark::State& state) {
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("cmark-gfm"), {DocumentFile});
        if (!process.waitForFinished(10000) || process.exitCode() != 0) {
            state.SkipWithError("cmark-gfm failed");
            break;
        }
        benchmark::DoNotOptimize(process.readAllStandardOutput().size());
    }
}
BENCHMARK(BM_CmarkGfm_Bare)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // Private working folders, so the benchmark leaves nothing in the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    QCoreApplication app(argc, argv);
    Document = MakeDocument();
    DocumentFile = home.filePath(QStringLiteral("entry.md"));
    QFile file(DocumentFile);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(Document.toUtf8());
    file.close();
    return BenchMain::Run(argc, argv);
}
