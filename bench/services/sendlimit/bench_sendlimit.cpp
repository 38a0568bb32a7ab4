// How KvSendLimit grows with the length of a send job's list: jobs listing
// 625, 1,250, 2,500 and 5,000 messages (each with its ".OUT" and ".BCC" in the
// Out folder) cut to 50. The whole run is timed: reading the job, cutting the
// list and handing the cut messages back to pending. Time should grow in step
// with the list.
//
//   bench_sendlimit --benchmark_counters_tabular=true

#include <services/common/jobfile.h>
#include <services/common/jobfilenames.h>
#include <sendlimit/sendlimit.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace kv::services;

struct Folder {
    QTemporaryDir dir;
    QString queue = dir.filePath(QStringLiteral("JOBQUEUE"));
    QString out = dir.filePath(QStringLiteral("Out"));
    QStringList names;

    explicit Folder(int count)
    {
        QDir().mkpath(queue);
        QDir().mkpath(out);
        for (int i = 1; i <= count; ++i) {
            const QString base = QStringLiteral("%1").arg(i, 16, 16, QLatin1Char('0')).toUpper();
            names << base;
            for (const char *extension : {".OUT", ".BCC"}) {
                QFile f(out + QLatin1Char('/') + base + QLatin1String(extension));
                if (f.open(QIODevice::WriteOnly))
                    f.write("Subject: x\r\n\r\nx\r\n");
            }
        }
    }

    // A fresh job listing every message, every message back in it.
    QString prepare(int round)
    {
        for (const QString &base : std::as_const(names))
            QFile::rename(out + QLatin1Char('/') + base + QStringLiteral(".KVE"),
                          out + QLatin1Char('/') + base + QStringLiteral(".OUT"));
        const QString id = QStringLiteral("2612171%1").arg(round, 8, 10, QLatin1Char('0'));
        JobFileBuilder builder(queue, id);
        builder.setJobInfo(jobkeys::EmailSend, QDateTime::currentDateTime());
        builder.set(jobkeys::KvSmtp, jobkeys::OutboxDir, out + QLatin1Char('/'));
        builder.setMessageList(names);
        (void)builder.finish();
        return id + QStringLiteral(".JOB");
    }
};

void BM_SendLimit(benchmark::State &state)
{
    Folder folder(int(state.range(0)));
    std::FILE *sink = std::fopen("/dev/null", "w");
    Console console(sink, false);
    JobProgramFrame frame(console, SchedulerNotifier(QString()));
    const SendLimitEnvironment environment{folder.queue + QLatin1Char('/'), folder.out + QLatin1Char('/')};
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString job = folder.prepare(++round);
        state.ResumeTiming();
        runKvSendLimit({job, QStringLiteral("50")}, environment, frame);
    }
    std::fclose(sink);
    state.counters["listed"] = double(state.range(0));
}

} // namespace

BENCHMARK(BM_SendLimit)->Arg(625)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
