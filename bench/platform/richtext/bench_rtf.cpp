// Reading a 2 MB RTF file: our reader (to a QTextDocument and to plain text)
// against unrtf converting the same file to text and to HTML, in one run.
//
//   bench_rtf [--benchmark_filter=...]
//   KV_RTF_BENCH_FILE=some.rtf bench_rtf     (a real file instead)
//
// The file is generated once into a temporary folder: paragraphs with fonts,
// sizes, colours, bold/italic/underline, Windows-1252 and \u characters,
// hyperlink fields, bullet paragraphs and tables, in the shape Word writes.

#include <richtext/rtfplaintext.h>
#include <richtext/rtfreader.h>
#include <richtext/rtfwriter.h>

#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

// Appends whole numbered blocks until targetSize is reached, so the result ends somewhat above it.
// The text depends only on targetSize, so every run measures the same bytes.
QByteArray generateRtf(qsizetype targetSize)
{
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
        "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fmodern\\fcharset0 Courier New;}{\\f3\\fnil\\fcharset2 Symbol;}}\r\n"
        "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red255\\green0\\blue0;\\red0\\green128\\blue0;"
        "\\red255\\green255\\blue0;}\r\n"
        "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\f1\\fs32 heading 1;}{\\*\\cs10\\additive\\ul\\cf2 Hyperlink;}}\r\n"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u8226 ?;}"
        "{\\levelnumbers;}\\fi-360\\li720}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\r\n"
        "{\\info{\\title Benchmark}{\\author Bench}}\\viewkind4\r\n";
    int n = 0;
    while (rtf.size() < targetSize) {
        ++n;
        const QByteArray num = QByteArray::number(n);
        // Gives headings before paragraphs 1, 41, 81 and so on.
        if (n % 40 == 1)
            rtf += "\\pard\\plain\\s1\\sb240\\sa60\\b\\f1\\fs32 Section " + num + "\\par\r\n";
        // \pard\plain resets paragraph and character formatting, so nothing carries over from the
        // block before. The indent cycles with n: 360, 720, 1080, then 0 twips.
        rtf += "\\pard\\plain\\qj\\li" + QByteArray::number((n % 4) * 360) + "\\f0\\fs24 Paragraph " + num +
               " explains the {\\b printer queue} and the {\\i spooler service}; the {\\ul driver} is "
               "{\\cf3 out of date} and {\\highlight5 must be replaced}. Caf\\'e9, na\\'efve, \\'93quoted\\'94 "
               "\\u8364? 5, \\u946? and \\u26085? are in the text. See "
               "{\\field{\\*\\fldinst{HYPERLINK \"http://support.example.com/kb/" + num +
               "\"}}{\\fldrslt{\\cs10\\ul\\cf2 article " + num + "}}} for the steps.\\par\r\n";
        // The \listtext group holds the bullet for readers that do not know lists; the others take
        // it from \ls1, which leads to the list tables in the header.
        if (n % 7 == 0)
            rtf += "{\\listtext\\f3\\'b7\\tab}\\pard\\plain\\ls1\\fi-360\\li720\\f0\\fs24 Bullet item " + num +
                   " with {\\f2\\fs20 net stop spooler}\\par\r\n";
        if (n % 25 == 0) {
            // Three rows after every 25th paragraph; each has three \cell marks to match its three
            // \cellx edges.
            for (int r = 0; r < 3; ++r)
                rtf += "\\trowd\\trgaph108\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl\\f0\\fs24 Row " +
                       QByteArray::number(r) + "\\cell {\\b value}\\cell " + num + "\\cell\\row\r\n";
        }
    }
    // Closes the group opened by the very first brace of the header.
    rtf += "}\r\n";
    return rtf;
}

// Holds the same RTF twice: as a file for the readers and unrtf, and in memory for the byte counts
// and for the write benchmark. The folder goes away with this object.
struct Input {
    QTemporaryDir dir;
    QString path;
    QByteArray rtf;
    QString unrtf;
    Input()
    {
        // KV_RTF_BENCH_FILE measures a real file instead of the generated one.
        const QString given = qEnvironmentVariable("KV_RTF_BENCH_FILE");
        if (!given.isEmpty()) {
            QFile f(given);
            if (f.open(QIODevice::ReadOnly))
                rtf = f.readAll();
        }
        // Also reached when the given file cannot be opened or is empty, so the generated text is
        // measured then.
        if (rtf.isEmpty())
            rtf = generateRtf(2 * 1024 * 1024);
        // Even a given file is copied here, so all programs read the same path. The local QFile
        // closes when the constructor ends, which flushes the data before anyone reads it.
        path = dir.filePath("bench.rtf");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(rtf);
        // Stays empty when unrtf is not on the PATH; runUnrtf checks for that.
        unrtf = QStandardPaths::findExecutable("unrtf");
    }
};

Input &input()
{
    static Input in;
    return in;
}

// Called inside the timed loops, so our readers pay for loading the file as unrtf does.
QByteArray readFile()
{
    QFile f(input().path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void BM_ReadRtfToDocument(benchmark::State &state)
{
    for (auto _ : state) {
        // Local to the loop, so creating and destroying the document count towards the time.
        QTextDocument doc;
        auto read = kv::richtext::readRtf(readFile(), doc);
        if (!read)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * input().rtf.size());
}
// Wall time is used throughout because unrtf works in a child process, whose CPU time is not
// counted for this one.
BENCHMARK(BM_ReadRtfToDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RtfToPlainText(benchmark::State &state)
{
    for (auto _ : state) {
        const QString text = kv::richtext::rtfToPlainText(readFile());
        benchmark::DoNotOptimize(text.size());
    }
    state.SetBytesProcessed(state.iterations() * input().rtf.size());
}
BENCHMARK(BM_RtfToPlainText)->Unit(benchmark::kMillisecond)->UseRealTime();

// The document is read once outside the loop; only the writing is timed.
void BM_WriteRtf(benchmark::State &state)
{
    QTextDocument doc;
    (void)kv::richtext::readRtf(input().rtf, doc);
    for (auto _ : state) {
        const QByteArray out = kv::richtext::writeRtf(doc);
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond)->UseRealTime();

void runUnrtf(benchmark::State &state, const char *mode)
{
    if (input().unrtf.isEmpty()) {
        state.SkipWithError("unrtf is not installed");
        return;
    }
    for (auto _ : state) {
        // A new process per round, so the time includes starting unrtf.
        QProcess p;
        p.setWorkingDirectory(input().dir.path());
        // Discarding the output avoids a pipe to drain and a result file to write.
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(input().unrtf, {"--nopict", mode, input().path});
        // Waits at most two minutes. A program that could not start also ends here, as
        // waitForFinished then returns false.
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            state.SkipWithError("unrtf failed");
    }
    state.SetBytesProcessed(state.iterations() * input().rtf.size());
}

void BM_UnrtfText(benchmark::State &state) { runUnrtf(state, "--text"); }
BENCHMARK(BM_UnrtfText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnrtfHtml(benchmark::State &state) { runUnrtf(state, "--html"); }
BENCHMARK(BM_UnrtfHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // QTextDocument needs fonts
    benchmark::Initialize(&argc, argv);
    // The first call to input() happens here, so the file is ready before any benchmark runs. The
    // context must be added before the run, since it is printed in the report's header.
    benchmark::AddCustomContext("rtf_bytes", std::to_string(input().rtf.size()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
