// How reading and writing RTF grows with the size of its stylesheet: 5,000,
// 10,000, 20,000 and 40,000 paragraph styles, a paragraph using every 97th.
// Time should grow in step with the number of styles.
//
//   bench_rtfstyles --benchmark_counters_tabular=true

#include <richtext/rtfreader.h>
#include <richtext/rtfwriter.h>

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextDocument>

namespace {

// Defines styles 1 to n, then one paragraph each for styles 1, 98, 195 and so on: 52 paragraphs
// for 5,000 styles, 413 for 40,000. The body stays small, so the style sheet makes up most of the
// text.
QByteArray styledRtf(int styles)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet";
    for (int i = 1; i <= styles; ++i)
        rtf += "{\\s" + QByteArray::number(i) + "\\qc\\sb120 Style " + QByteArray::number(i) + ";}";
    rtf += "}";
    for (int i = 1; i <= styles; i += 97)
        rtf += "\\pard\\s" + QByteArray::number(i) + " paragraph " + QByteArray::number(i) + "\\par\n";
    return rtf + "}";
}

void BM_ReadStyleSheet(benchmark::State &state)
{
    // Built before the loop, so only the reading is timed.
    const QByteArray rtf = styledRtf(int(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        auto read = kv::richtext::readRtf(rtf, doc);
        benchmark::DoNotOptimize(read->styles.paragraphStyles.size());
    }
}

void BM_WriteWithStyleSheet(benchmark::State &state)
{
    const QByteArray rtf = styledRtf(int(state.range(0)));
    QTextDocument doc;
    auto read = kv::richtext::readRtf(rtf, doc);
    kv::richtext::RtfWriteOptions options;
    // The reader returns the styles in its result, apart from the document, so they have to be
    // handed to the writer explicitly.
    options.styles = read->styles;
    for (auto _ : state) {
        const QByteArray written = kv::richtext::writeRtf(doc, options);
        benchmark::DoNotOptimize(written.size());
    }
}

} // namespace

// Each size doubles the one before, so linear growth shows as a doubling of the time from row to
// row.
BENCHMARK(BM_ReadStyleSheet)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWithStyleSheet)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
