// How writing grows with the shape of a document: a chain of nested elements
// (depth x1, x2, x4, x8 up to 30,000) and one element with many attributes (up
// to 20,000). Both should grow in step with the size; QXmlStreamWriter writing
// the same tree with its own indentation is measured beside ours.
//
//   bench_xmlscaling --benchmark_counters_tabular=true

#include <xml/xmlparser.h>

#include <benchmark/benchmark.h>

#include <QXmlStreamWriter>

#include <malloc.h>

namespace {

void chain(TXMLParser &parser, int depth)
{
    QString doc;
    for (int i = 0; i < depth; ++i)
        doc += QLatin1String("<a k=\"v\">");
    parser.Parse(doc);
}

void attributes(TXMLParser &parser, int count)
{
    TXMLElement *root = parser.RootElement();
    root->SetName(QStringLiteral("r"));
    root->Attributes().Clear();
    for (int i = 0; i < count; ++i)
        root->Attributes().Add(QStringLiteral("name%1=value %1").arg(i));
}

void streamWrite(const TXMLElement *top, QString &out)
{
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    struct Frame {
        const TXMLElement *element;
        size_t next;
    };
    std::vector<Frame> stack;
    auto open = [&](const TXMLElement *e) {
        writer.writeStartElement(e->Name());
        for (int i = 0; i < e->Attributes().Count(); ++i)
            writer.writeAttribute(e->Attributes().Names(i), e->Attributes().ValueFromIndex(i));
        stack.push_back({e, 0});
    };
    open(top);
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.next < f.element->Elements().size()) {
            open(f.element->Elements()[f.next++]);
        } else {
            writer.writeEndElement();
            stack.pop_back();
        }
    }
}

void BM_WriteDepth_Ours(benchmark::State &state)
{
    TXMLParser parser;
    chain(parser, int(state.range(0)));
    qsizetype chars = 0;
    for (auto _ : state) {
        const QString text = parser.XML();
        chars = text.size();
        benchmark::DoNotOptimize(chars);
    }
    state.counters["chars"] = double(chars);
}

void BM_WriteDepth_QXmlStreamWriter(benchmark::State &state)
{
    TXMLParser parser;
    chain(parser, int(state.range(0)));
    qsizetype chars = 0;
    for (auto _ : state) {
        QString text;
        streamWrite(parser.RootElement(), text);
        chars = text.size();
        benchmark::DoNotOptimize(chars);
    }
    state.counters["chars"] = double(chars);
}

void BM_WriteAttributes_Ours(benchmark::State &state)
{
    TXMLParser parser;
    attributes(parser, int(state.range(0)));
    for (auto _ : state) {
        const QString text = parser.XML();
        benchmark::DoNotOptimize(text.size());
    }
}

void BM_WriteAttributes_QXmlStreamWriter(benchmark::State &state)
{
    TXMLParser parser;
    attributes(parser, int(state.range(0)));
    for (auto _ : state) {
        QString text;
        streamWrite(parser.RootElement(), text);
        benchmark::DoNotOptimize(text.size());
    }
}

void BM_ParseAttributes_Ours(benchmark::State &state)
{
    TXMLParser parser;
    attributes(parser, int(state.range(0)));
    const QString text = parser.XML();
    for (auto _ : state) {
        TXMLParser reader;
        reader.Parse(text);
        benchmark::DoNotOptimize(reader.RootElement()->Attributes().Count());
    }
}

} // namespace

BENCHMARK(BM_WriteDepth_Ours)->Arg(3750)->Arg(7500)->Arg(15000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDepth_QXmlStreamWriter)->Arg(3750)->Arg(7500)->Arg(15000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAttributes_Ours)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAttributes_QXmlStreamWriter)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAttributes_Ours)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Freed text stays in the heap for the next round, at every size: each
    // size then measures the writer, not the kernel handing out and zeroing
    // fresh pages (glibc maps blocks above a threshold afresh each time, which
    // would penalise only the largest sizes).
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
