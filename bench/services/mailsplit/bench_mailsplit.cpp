// Splitting one message with n tiny attachments (n = 2,500 to 20,000): the
// archive gets 2n + 1 streams, each looked up by name when it is made. The
// time per attachment should stay flat as n doubles.
//
//   bench_mailsplit --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <mailsplit/mailsplitter.h>

#include <services/common/console.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace kv::services;

namespace {

// Generates a multipart mail with a chosen number of one-byte attachments and measures how long
// splitMessageFile takes on it. The benchmark writes the mail to a new file while the clock is
// paused, splits it with the clock running, then checks the attachment total. The names f0.bin,
// f1.bin and so on are all different, so the names to look up grow with the count.
QByteArray messageWith(int attachments)
{
    QByteArray m = "From: a@example.org\r\nTo: b@example.org\r\nSubject: many\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"zz\"\r\n\r\n--zz\r\nContent-Type: text/plain\r\n\r\nbody\r\n";
    for (int i = 0; i < attachments; ++i)
        m += "--zz\r\nContent-Type: application/octet-stream; name=\"f" + QByteArray::number(i)
            + ".bin\"\r\nContent-Disposition: attachment; filename=\"f" + QByteArray::number(i)
            + ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\nQQ==\r\n";
    return m + "--zz--\r\n";
}

void BM_SplitManyAttachments(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QByteArray message = messageWith(n);
    QTemporaryDir dir;
    FILE *sink = std::fopen("/dev/null", "w");
    Console console(sink);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("M%1.kve").arg(++round));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(message) != message.size())
            state.SkipWithError("cannot write the message");
        // Closing flushes QFile's buffer. As f lives until the end of the iteration, the splitter
        // could otherwise read a file without its tail.
        f.close();
        state.ResumeTiming();
        MailSplitTotals totals;
        splitMessageFile(path, console, totals);
        // Turns a split that missed attachments into an error instead of a flatteringly short
        // time.
        if (totals.count != n)
            state.SkipWithError("not every attachment was taken");
    }
    std::fclose(sink);
    // Inverting the rate gives time per attachment: 2500 attachments in 50 ms show as 20u, that is
    // 20 microseconds.
    state.counters["us/attachment"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
}
BENCHMARK(BM_SplitManyAttachments)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Stays alive for all benchmarks, which BENCHMARK_MAIN would not provide.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
