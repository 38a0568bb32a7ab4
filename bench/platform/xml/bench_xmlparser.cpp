// Reading a 5 MB settings-style document: our TXMLParser (builds the element tree)
// against Qt's QXmlStreamReader on the same text (walks every token and copies out
// names, attribute values and texts, so both end with the same strings in hand)
// and against pugixml (parses the UTF-8 text into its tree, then walks every
// element, attribute and text of it).
//
//   bench_xmlparser --benchmark_counters_tabular=true

#include <xml/xmlparser.h>

#include <benchmark/benchmark.h>

#include <QXmlStreamReader>

#include <pugixml.hpp>

#include <cstring>

namespace {

// Indented with CR LF as the writer puts it out; about 5 MB of UTF-8.
const QString &document()
{
    // Built on the first call and kept, so every benchmark works on the same text.
    static const QString doc = [] {
        QString d;
        // Reserves more than the loop's limit, so the string does not have to be moved while it
        // grows.
        d.reserve(5'400'000);
        d += QLatin1String("<catalogue version=\"5\" source=\"bench\">\r\n");
        int i = 0;
        // Checked once per report, so the text ends with a whole report slightly past the limit.
        // The size counts UTF-16 units, which equals the UTF-8 bytes here because the text is
        // plain ASCII.
        while (d.size() < 5'000'000) {
            // One arg call replaces both places of %1, the id and the name.
            d += QStringLiteral("  <report id=\"%1\" name=\"Open inquiries by priority %1\" kind=\"list\" owner=\"SUPPORT\">\r\n")
                     .arg(i);
            // The &amp; makes each parser decode an entity in every title.
            d += QStringLiteral("    <title>Open inquiries by priority and department, page %1 &amp; totals</title>\r\n").arg(i);
            d += QLatin1String("    <params>\r\n");
            // The four dates run from 2026-12-10 to 2026-12-13.
            for (int p = 0; p < 4; ++p)
                d += QStringLiteral("      <param name=\"p%1\" type=\"date\" default=\"today\">2026-12-%2</param>\r\n")
                         .arg(p)
                         .arg(10 + p);
            d += QLatin1String("    </params>\r\n    <empty />\r\n  </report>\r\n");
            ++i;
        }
        d += QLatin1String("</catalogue>\r\n");
        return d;
    }();
    return doc;
}

// Called after the timed loop, as the conversion to UTF-8 is costly. The QString runs are also
// rated by UTF-8 bytes, so the throughput figures can be compared; MB means a million bytes.
void setBytes(benchmark::State &state)
{
    const qint64 bytes = document().toUtf8().size();
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["MB"] = double(bytes) / 1e6;
}

void BM_TXMLParser_Parse(benchmark::State &state)
{
    const QString &doc = document();
    // One parser serves all rounds, so whatever Parse does about the tree from the round before is
    // part of the time.
    TXMLParser parser;
    for (auto _ : state) {
        parser.Parse(doc);
        benchmark::DoNotOptimize(parser.RootElement()->Count());
    }
    state.counters["elements"] = double(parser.RootElement()->Count());
    setBytes(state);
}

// Takes a QString or a QByteArray; with the bytes the reader also has to decode UTF-8. Returns the
// number of strings copied out, or -1 on a parse error.
template <typename Input>
qint64 streamRead(const Input &input)
{
    QXmlStreamReader reader(input);
    qint64 strings = 0;
    // Each toString() makes a real copy, which the next assignment replaces, so strings are
    // created but not collected.
    QString keep;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            keep = reader.name().toString();
            ++strings;
            // Name and value count separately: a param element gives 1 + 3 * 2 strings, and its
            // text makes it 8.
            for (const QXmlStreamAttribute &a : reader.attributes()) {
                keep = a.name().toString();
                keep = a.value().toString();
                strings += 2;
            }
            break;
        case QXmlStreamReader::Characters:
            // Leaves out the line breaks and indentation between elements.
            if (!reader.isWhitespace()) {
                keep = reader.text().toString();
                ++strings;
            }
            break;
        default:
            break;
        }
    }
    // An error also ends the loop, because atEnd() turns true then, so it has to be told apart
    // from a normal end here.
    if (reader.hasError())
        return -1;
    return strings;
}

void BM_QXmlStreamReader_QString(benchmark::State &state)
{
    const QString &doc = document();
    qint64 n = 0;
    for (auto _ : state) {
        n = streamRead(doc);
        benchmark::DoNotOptimize(n);
    }
    if (n < 0)
        state.SkipWithError("QXmlStreamReader reported an error");
    setBytes(state);
}

void BM_QXmlStreamReader_Utf8(benchmark::State &state)
{
    // Converted outside the loop, so only the reader's own decoding is timed.
    const QByteArray utf8 = document().toUtf8();
    qint64 n = 0;
    for (auto _ : state) {
        n = streamRead(utf8);
        benchmark::DoNotOptimize(n);
    }
    if (n < 0)
        state.SkipWithError("QXmlStreamReader reported an error");
    setBytes(state);
}

// Visits every element, attribute and non-blank text, touching each string.
std::size_t walk(const pugi::xml_node &node)
{
    // Adds up string lengths in bytes, so that every string is really read. The first param comes
    // to 5 for its name, 26 for its attributes and 10 for its date, 41 in all. The recursion goes
    // only as deep as the elements nest, four levels in this document.
    std::size_t chars = std::strlen(node.name());
    for (const pugi::xml_attribute &a : node.attributes())
        chars += std::strlen(a.name()) + std::strlen(a.value());
    for (const pugi::xml_node &child : node.children()) {
        if (child.type() == pugi::node_element)
            chars += walk(child);
        else if (child.type() == pugi::node_pcdata)
            chars += std::strlen(child.value());
    }
    return chars;
}

void BM_Pugixml_ParseAndWalk(benchmark::State &state)
{
    const QByteArray utf8 = document().toUtf8();
    std::size_t chars = 0;
    for (auto _ : state) {
        // A fresh document each round, so freeing the tree is timed too. load_buffer works on its
        // own copy, which leaves utf8 intact for the next round.
        pugi::xml_document doc;
        // Blank texts between elements are dropped, as our parser drops them.
        const pugi::xml_parse_result r = doc.load_buffer(utf8.constData(), std::size_t(utf8.size()),
                                                         pugi::parse_default, pugi::encoding_utf8);
        if (!r) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError(r.description());
            break;
        }
        chars = walk(doc.document_element());
        benchmark::DoNotOptimize(chars);
    }
    setBytes(state);
}

void BM_TXMLParser_Write(benchmark::State &state)
{
    TXMLParser parser;
    // Parsed once, untimed; each round then writes the same unchanged tree to text.
    parser.Parse(document());
    qsizetype size = 0;
    for (auto _ : state) {
        size = parser.XML().size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["written_chars"] = double(size);
}

} // namespace

// Repeats for at least two seconds, to average over more rounds than the default would.
BENCHMARK(BM_TXMLParser_Parse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Pugixml_ParseAndWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QXmlStreamReader_QString)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QXmlStreamReader_Utf8)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TXMLParser_Write)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
