// Opening and refreshing the current queue over a demo help desk with about
// 100,000 open inquiries (the demo data of KvNewDatabase --demo-data, scale
// 4167), 200 of which belong to the supervisor ADMIN, whose Display choice
// (his own name) the page opens on.
//
//   QT_QPA_PLATFORM=offscreen bench_currentqueue --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// The figures that matter:
//  - Queue_Open and Queue_Refresh (the 200 rows: the page made, read and
//    painted; a refresh that finds nothing changed) against Sqlite3Shell, the
//    same statement alone in the sqlite3 shell (goal: within 2x);
//  - with KV_TEST_PG="host=...;port=...;user=..." the same on PostgreSQL
//    against Psql, the statement alone in psql;
//  - QueueAll_Open and QueueAll_Refresh ("All Inquiries", every open
//    inquiry) against Qt's QSqlQueryModel + QTableView on the same statement.
// The shells' figure is the time of one statement: a script with the
// statement repeated minus a script with it once, over the difference.
//
// The databases are made once and kept: $TMPDIR/kv-bench-queue-<scale>-b.sqlite
// and the PostgreSQL database kv_bench_queue_<scale> (KV_BENCH_QUEUE_SCALE
// changes the scale).

#include <queues/currentqueue.h>
#include <queues/queuesql.h>

#include <gridwidgets/gridview.h>
#include <maindata/globaldata.h>
#include <newdb/demodata.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>
#include <db/recordset.h>
#include <settings/sqltools.h>

#include <windowbench.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQueryModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

namespace {

constexpr int kShown = 200;
const QString kOwner = QStringLiteral("ADMIN");

int scale()
{
    const int s = qEnvironmentVariableIntValue("KV_BENCH_QUEUE_SCALE");
    return s > 0 ? s : 4167;
}

kv::db::DataLink sqliteLink(const QString &file)
{
    kv::db::DataLink link;
    link.providerName = QStringLiteral("SQLite");
    link.provider = kv::db::Provider::SQLite;
    link.dataSource = file;
    return link;
}

struct PgServer {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString user = QStringLiteral("postgres");
};

std::optional<PgServer> pgServer()
{
    const QString given = qEnvironmentVariable("KV_TEST_PG");
    if (given.isEmpty())
        return std::nullopt;
    PgServer server;
    for (const QString &part : given.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        const QString value = part.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("host"))
            server.host = value;
        else if (key == QLatin1String("port"))
            server.port = value.toInt();
        else if (key == QLatin1String("user"))
            server.user = value;
    }
    return server;
}

kv::db::DataLink pgLink(const PgServer &server, const QString &database)
{
    kv::db::DataLink link;
    link.providerName = QStringLiteral("PostgreSQL");
    link.provider = kv::db::Provider::PostgreSQL;
    link.host = server.host;
    link.port = server.port;
    link.user = server.user;
    link.database = database;
    return link;
}

void check(const kv::Result<void> &r)
{
    if (!r)
        qFatal("%s", qPrintable(r.error()));
}

// The demo help desk, then the first open inquiries handed to the owner.
void fill(kv::db::Connection &c)
{
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("bench-secret");
    check(kv::newdb::createSchema(c, options));
    kv::newdb::DemoDataOptions demo;
    demo.scale = scale();
    demo.operatorPassword = QStringLiteral("bench-secret");
    QElapsedTimer t;
    t.start();
    auto filled = kv::newdb::fillDemoData(c, demo);
    if (!filled)
        qFatal("%s", qPrintable(filled.error()));
    auto moved = c.execute(QStringLiteral("UPDATE INQUIRY SET NOPER = :owner WHERE INQUIRY_ID IN (SELECT INQUIRY_ID FROM INQUIRY "
                                          "WHERE FINISHED = 0 ORDER BY INQUIRY_ID LIMIT %1)")
                               .arg(kShown),
                           {{QStringLiteral(":owner"), kOwner}});
    if (!moved)
        qFatal("%s", qPrintable(moved.error()));
    fprintf(stderr, "demo data at scale %d made in %lld ms\n", scale(), t.elapsed());
}

struct Engine {
    std::shared_ptr<kv::db::Connection> connection;
    std::unique_ptr<kv::maindata::TMainData> mainData;
    QTemporaryDir local;
    int openRows = 0;
    QString sql;        // the page's statement for the owner's Display choice
    QString allSql;     // the page's statement for "All Inquiries"
    QStringList shell;  // the shell program and its arguments, reading a script from its input
};

struct Fixture {
    QString file;
    Engine sqlite;
    std::unique_ptr<Engine> pg;

    Fixture()
    {
        kv::schema::installCanonicalNames();
        file = QDir::temp().filePath(QStringLiteral("kv-bench-queue-%1-b.sqlite").arg(scale()));
        if (!QFile::exists(file))
            makeSqlite();
        auto c = kv::db::Connection::open(sqliteLink(file));
        if (!c)
            qFatal("%s", qPrintable(c.error()));
        sqlite.connection = *c;
        sqlite.shell = {QStandardPaths::findExecutable(QStringLiteral("sqlite3")), file};
        prepare(sqlite);
        if (auto server = pgServer())
            openPg(*server);
    }

    // Made under another name and renamed, so a cut-short run leaves no half database.
    void makeSqlite()
    {
        const QString temp = file + QStringLiteral(".part");
        QFile::remove(temp);
        {
            auto c = kv::db::Connection::open(sqliteLink(temp), kv::db::OpenMode::CreateIfMissing);
            if (!c)
                qFatal("%s", qPrintable(c.error()));
            fill(**c);
        }
        QFile::remove(temp + QStringLiteral("-wal"));
        QFile::remove(temp + QStringLiteral("-shm"));
        if (!QFile::rename(temp, file))
            qFatal("cannot rename %s", qPrintable(temp));
    }

    // The database is kept between runs; one whose owner lacks his rows (a
    // run cut short while filling) is made again. The server's statistics are
    // brought up to date, as its autovacuum would.
    void openPg(const PgServer &server)
    {
        const QString name = QStringLiteral("kv_bench_queue_%1").arg(scale());
        auto admin = kv::db::Connection::open(pgLink(server, QStringLiteral("postgres")));
        if (!admin)
            qFatal("%s", qPrintable(admin.error()));
        bool ready = false;
        if ((*admin)->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = :n"), {{QStringLiteral(":n"), name}})->toInt() > 0) {
            if (auto c = kv::db::Connection::open(pgLink(server, name))) {
                auto owned = (*c)->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE NOPER = :o AND FINISHED = 0"),
                                          {{QStringLiteral(":o"), kOwner}});
                ready = owned && owned->toInt() == kShown;
            }
        }
        if (!ready) {
            (void)(*admin)->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            if (auto made = (*admin)->execute(QStringLiteral("CREATE DATABASE %1").arg(name)); !made)
                qFatal("%s", qPrintable(made.error()));
            auto c = kv::db::Connection::open(pgLink(server, name));
            if (!c)
                qFatal("%s", qPrintable(c.error()));
            fill(**c);
            (void)(*c)->execute(QStringLiteral("ANALYZE"));
        }
        auto c = kv::db::Connection::open(pgLink(server, name));
        if (!c)
            qFatal("%s", qPrintable(c.error()));
        pg = std::make_unique<Engine>();
        pg->connection = *c;
        pg->shell = {QStandardPaths::findExecutable(QStringLiteral("psql")), QStringLiteral("-X"), QStringLiteral("-q"),
                     QStringLiteral("-h"), server.host, QStringLiteral("-p"), QString::number(server.port),
                     QStringLiteral("-U"), server.user, QStringLiteral("-d"), name, QStringLiteral("-o"), QStringLiteral("/dev/null")};
        prepare(*pg);
    }

    void prepare(Engine &e)
    {
        kv::maindata::MainDataOptions options;
        options.localDataFolder = e.local.path();
        e.mainData = std::make_unique<kv::maindata::TMainData>(e.connection, options);
        e.openRows = e.connection->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE FINISHED = 0"))->toInt();
        kv::queues::CurrentQueuePage page(context(e));
        page.create();
        e.sql = page.lastSql();
        if (page.grid().RecordCount() != kShown)
            qFatal("the owner's Display choice shows %d rows, not %d", page.grid().RecordCount(), kShown);
        page.displayChanged(QStringLiteral("All Inquiries"));
        e.allSql = page.lastSql();
        fprintf(stderr, "%s: %d open inquiries, %d of them the owner's\n", qPrintable(e.connection->dataLink().providerName),
                e.openRows, kShown);
    }

    kv::queues::CurrentQueueContext context(Engine &e)
    {
        kv::queues::CurrentQueueContext c;
        c.connection = e.connection;
        c.settings = &e.mainData->Settings();
        // The supervisor with every right: the page opens on his own name.
        c.user.operId = kOwner;
        c.user.usersId = e.connection->scalar(QStringLiteral("SELECT USERS_ID FROM USERS WHERE OPERID = :o"),
                                              {{QStringLiteral(":o"), kOwner}})->toInt();
        c.user.deptsId = e.connection->scalar(QStringLiteral("SELECT DEPTS_ID FROM USERS WHERE OPERID = :o"),
                                              {{QStringLiteral(":o"), kOwner}})->toInt();
        c.user.deptId = e.connection->scalar(QStringLiteral("SELECT DEPTID FROM DEPTS WHERE DEPTS_ID = :d"),
                                             {{QStringLiteral(":d"), c.user.deptsId}})->toString();
        c.user.viewAll = true;
        c.user.supervisor = true;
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

Engine *engine(benchmark::State &state, bool pg)
{
    if (!pg)
        return &fixture().sqlite;
    if (!fixture().pg)
        state.SkipWithError("KV_TEST_PG is not set: no PostgreSQL server");
    return fixture().pg.get();
}

using kvbench::settle;

// The page made over the view, created (filters, views, the first read) and painted.
void openPage(Engine &e, benchmark::State &state, int expected)
{
    kv::queues::CurrentQueuePage page(fixture().context(e));
    kv::gridwidgets::TGridView view(&page.grid());
    view.resize(1200, 600);
    view.show();
    page.create();
    if (expected != kShown)
        page.displayChanged(QStringLiteral("All Inquiries"));
    settle(view);
    if (page.grid().RecordCount() != expected)
        state.SkipWithError("the queue did not show the expected rows");
}

void BM_Queue_Open(benchmark::State &state)
{
    Engine *e = engine(state, state.range(0));
    if (!e)
        return;
    for (auto _ : state)
        openPage(*e, state, kShown);
}

// A refresh that finds nothing changed (the timer's usual case).
void BM_Queue_Refresh(benchmark::State &state)
{
    Engine *e = engine(state, state.range(0));
    if (!e)
        return;
    kv::queues::CurrentQueuePage page(fixture().context(*e));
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
    Engine *e = engine(state, state.range(0));
    if (!e)
        return;
    for (auto _ : state) {
        auto rs = e->connection->query(e->sql);
        if (!rs || (*rs)->rowCount() != kShown)
            state.SkipWithError("the statement did not return the owner's rows");
    }
}

// Wall time of one shell run of `repeat` copies of the statement.
double shellSeconds(const QStringList &shell, const QString &sql, int repeat)
{
    QString script = shell.first().endsWith(QLatin1String("sqlite3")) ? QStringLiteral(".output /dev/null\n") : QString();
    for (int i = 0; i < repeat; ++i)
        script += sql + QStringLiteral(";\n");
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(shell.first(), shell.mid(1));
    p.write(script.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        qFatal("%s: %s", qPrintable(shell.first()), p.readAllStandardError().constData());
    return timer.nsecsElapsed() / 1e9;
}

// The anchor: the same filtered, indexed statement alone in the engine's own
// shell (sqlite3, psql), per statement.
void BM_Shell(benchmark::State &state)
{
    Engine *e = engine(state, state.range(0));
    if (!e)
        return;
    if (e->shell.first().isEmpty()) {
        state.SkipWithError("the engine's shell is not installed");
        return;
    }
    constexpr int repeat = 51;
    for (auto _ : state) {
        const double many = shellSeconds(e->shell, e->sql, repeat);
        const double one = shellSeconds(e->shell, e->sql, 1);
        state.SetIterationTime(std::max(0.0, many - one) / (repeat - 1));
    }
}

void BM_QueueAll_Open(benchmark::State &state)
{
    Engine *e = engine(state, state.range(0));
    if (!e)
        return;
    for (auto _ : state)
        openPage(*e, state, e->openRows);
}

void BM_QueueAll_Refresh(benchmark::State &state)
{
    Engine *e = engine(state, state.range(0));
    if (!e)
        return;
    kv::queues::CurrentQueuePage page(fixture().context(*e));
    kv::gridwidgets::TGridView view(&page.grid());
    view.resize(1200, 600);
    view.show();
    page.create();
    page.displayChanged(QStringLiteral("All Inquiries"));
    settle(view);
    for (auto _ : state) {
        page.refresh();
        settle(view);
    }
}

void BM_QtAll_Open(benchmark::State &state)
{
    Engine &e = fixture().sqlite;
    for (auto _ : state) {
        kvbench::QtTable qt(QSize(1200, 600));
        qt.load(e.allSql, e.connection->database());
        if (qt.model.rowCount() != e.openRows)
            state.SkipWithError("Qt's model did not fetch every row");
    }
}

void BM_QtAll_Refresh(benchmark::State &state)
{
    Engine &e = fixture().sqlite;
    kvbench::QtTable qt(QSize(1200, 600));
    qt.load(e.allSql, e.connection->database());
    for (auto _ : state)
        qt.load(e.allSql, e.connection->database());
}

// Argument 0: SQLite, 1: PostgreSQL.
BENCHMARK(BM_Queue_Open)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Queue_Refresh)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Queue_QueryOnly)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Shell)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_QtAll_Open)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QueueAll_Open)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QtAll_Refresh)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QueueAll_Refresh)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return kvbench::runWindowBenchmarks(argc, argv, [] { fixture(); }, [] { g_fixture.reset(); });
}
