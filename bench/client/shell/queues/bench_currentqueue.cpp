// Opening and refreshing the current queue over a demo help desk with about
// 100,000 open inquiries (the demo data of KvNewDatabase --demo-data, scale
// 4167), against Qt's own QSqlQueryModel + QTableView running the page's
// very statement (every row fetched, as the queue shows them all). Each step
// ends with the window repainted, so the figures are the time the window is
// blocked.
//
//   QT_QPA_PLATFORM=offscreen bench_currentqueue --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// The database is made once and kept as $TMPDIR/kv-bench-queue-<scale>.sqlite
// (KV_BENCH_QUEUE_SCALE changes the scale). The figures that matter (ours may
// take at most 1.5 times Qt's): Queue_Open against Qt_Open, Queue_Refresh
// against Qt_Refresh.

#include <queues/currentqueue.h>
#include <queues/queuesql.h>

#include <gridwidgets/gridview.h>
#include <maindata/globaldata.h>
#include <newdb/demodata.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>
#include <settings/sqltools.h>

#include <windowbench.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>

namespace {

kv::db::DataLink linkTo(const QString &file)
{
    kv::db::DataLink link;
    link.providerName = QStringLiteral("SQLite");
    link.provider = kv::db::Provider::SQLite;
    link.dataSource = file;
    return link;
}

struct Fixture {
    QString file;
    std::shared_ptr<kv::db::Connection> connection;
    std::unique_ptr<kv::maindata::TMainData> mainData;
    QTemporaryDir local;
    int openRows = 0;

    Fixture()
    {
        kv::schema::installCanonicalNames();
        const int scale = qEnvironmentVariableIntValue("KV_BENCH_QUEUE_SCALE") > 0 ? qEnvironmentVariableIntValue("KV_BENCH_QUEUE_SCALE")
                                                                                   : 4167;
        file = QDir::temp().filePath(QStringLiteral("kv-bench-queue-%1.sqlite").arg(scale));
        if (!QFile::exists(file))
            make(scale);
        auto c = kv::db::Connection::open(linkTo(file));
        if (!c)
            qFatal("%s", qPrintable(c.error()));
        connection = *c;
        kv::SetSQLModeFor(connection->dataLink());
        kv::maindata::MainDataOptions options;
        options.localDataFolder = local.path();
        mainData = std::make_unique<kv::maindata::TMainData>(connection, options);
        openRows = connection->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE FINISHED = 0"))->toInt();
        fprintf(stderr, "%d open inquiries in %s\n", openRows, qPrintable(file));
    }

    // Made under another name and renamed, so a cut-short run leaves no half database.
    void make(int scale)
    {
        const QString temp = file + QStringLiteral(".part");
        QFile::remove(temp);
        {
            auto c = kv::db::Connection::open(linkTo(temp), kv::db::OpenMode::CreateIfMissing);
            if (!c)
                qFatal("%s", qPrintable(c.error()));
            kv::newdb::NewDatabaseOptions options;
            options.supervisorPassword = QStringLiteral("bench-secret");
            auto created = kv::newdb::createSchema(**c, options);
            if (!created)
                qFatal("%s", qPrintable(created.error()));
            kv::newdb::DemoDataOptions demo;
            demo.scale = scale;
            demo.operatorPassword = QStringLiteral("bench-secret");
            QElapsedTimer t;
            t.start();
            auto filled = kv::newdb::fillDemoData(**c, demo);
            if (!filled)
                qFatal("%s", qPrintable(filled.error()));
            fprintf(stderr, "demo data at scale %d made in %lld ms\n", scale, t.elapsed());
        }
        QFile::remove(temp + QStringLiteral("-wal"));
        QFile::remove(temp + QStringLiteral("-shm"));
        if (!QFile::rename(temp, file))
            qFatal("cannot rename %s", qPrintable(temp));
    }

    kv::queues::CurrentQueueContext context()
    {
        kv::queues::CurrentQueueContext c;
        c.connection = connection;
        c.settings = &mainData->Settings();
        // An operator with every right whose own name is no Display choice:
        // the queue opens on every open inquiry.
        c.user.operId = QStringLiteral("BENCH");
        c.user.viewAll = true;
        return c;
    }
};

// Made on first use and freed before the application ends (Qt's database
// connections must go first).
std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

using kvbench::settle;

QString queueSql()
{
    static const QString sql = kv::queues::currentQueueSql(QString(), kv::GetSQLMode(), QDate::currentDate());
    return sql;
}


void BM_Qt_Open(benchmark::State &state)
{
    for (auto _ : state) {
        kvbench::QtTable qt(QSize(1200, 600));
        qt.load(queueSql(), fixture().connection->database());
        if (qt.model.rowCount() != fixture().openRows)
            state.SkipWithError("Qt's model did not fetch every row");
    }
}

void BM_Qt_Refresh(benchmark::State &state)
{
    kvbench::QtTable qt(QSize(1200, 600));
    qt.load(queueSql(), fixture().connection->database());
    for (auto _ : state)
        qt.load(queueSql(), fixture().connection->database());
}

void BM_Queue_Open(benchmark::State &state)
{
    for (auto _ : state) {
        kv::queues::CurrentQueuePage page(fixture().context());
        kv::gridwidgets::TGridView view(&page.grid());
        view.resize(1200, 600);
        view.show();
        page.create();
        settle(view);
        if (page.grid().RecordCount() != fixture().openRows)
            state.SkipWithError("the queue did not show every open inquiry");
    }
}

// A refresh that finds nothing changed (the timer's usual case).
void BM_Queue_Refresh(benchmark::State &state)
{
    kv::queues::CurrentQueuePage page(fixture().context());
    kv::gridwidgets::TGridView view(&page.grid());
    view.resize(1200, 600);
    view.show();
    page.create();
    settle(view);
    for (auto _ : state) {
        page.refresh();
        settle(view);
    }
}

// The database layer's read of the same statement alone.
void BM_Queue_QueryOnly(benchmark::State &state)
{
    for (auto _ : state) {
        auto rs = fixture().connection->query(queueSql());
        benchmark::DoNotOptimize(rs->get()->rowCount());
    }
}

BENCHMARK(BM_Qt_Open)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Queue_Open)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Qt_Refresh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Queue_Refresh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Queue_QueryOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return kvbench::runWindowBenchmarks(argc, argv, [] { fixture(); }, [] { g_fixture.reset(); });
}
