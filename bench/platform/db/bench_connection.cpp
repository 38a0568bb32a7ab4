// The data layer against the engines' own client libraries, in one run, on the
// same 20,000 INQUIRY rows: reading every row into a record set, and one bound
// insert (inside a transaction, so the engine's commit is not what is measured).
//   bench_platform_db                       SQLite only
//   KV_TEST_PG="host=127.0.0.1;port=5432;user=postgres" bench_platform_db   both engines
#include "benchdatabase.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

using kvbench::Engine;

// Looks up the shared database for a benchmark. The first request for an engine builds and fills
// it, which happens before the caller's timed loop and so is not measured. On failure the
// benchmark is marked as skipped with the reason and null comes back, so a caller has to return
// before it touches the pointer.
kvbench::BenchDatabase *database(benchmark::State &state, Engine engine)
{
    QString why;
    kvbench::BenchDatabase *d = kvbench::benchDatabase(engine, &why);
    if (!d)
        state.SkipWithError(why.toUtf8().constData());
    return d;
}

// The layer, the raw readers and Qt's driver run this same text. The raw SQLite readers also
// compare it with the text of their kept statement, so an unchanged text means no new prepare.
constexpr const char *kSelectAll = "SELECT * FROM INQUIRY";

// ---- reading every row

void BM_Layer_RecordSetRead(benchmark::State &state, Engine engine)
{
    kvbench::BenchDatabase *d = database(state, engine);
    if (!d)
        return;
    for (auto _ : state) {
        // The query runs inside the loop, so the time covers executing it and building the record
        // set as well as walking it.
        auto rs = d->db->query(QString::fromLatin1(kSelectAll));
        if (!rs) {
            state.SkipWithError(rs.error().toUtf8().constData());
            return;
        }
        qint64 sum = 0;
        // Reads the first column alone, so that the walk itself dominates. The sum gives the
        // optimizer a result it cannot discard.
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
            sum += (*rs)->value(0).toLongLong();
        benchmark::DoNotOptimize(sum);
    }
    // Turns the time into rows per second: 10 iterations count as 200,000 rows. This holds as long
    // as the table keeps exactly kInquiryRows rows, which is why the insert benchmarks roll back.
    state.SetItemsProcessed(state.iterations() * kvbench::kInquiryRows);
}

// The same rows with every value of every row asked for: the record set
// makes each value when asked (a PostgreSQL result keeps the library's texts
// until then), so this is what a caller that reads everything pays.
void BM_Layer_RecordSetReadAll(benchmark::State &state, Engine engine)
{
    kvbench::BenchDatabase *d = database(state, engine);
    if (!d)
        return;
    for (auto _ : state) {
        auto rs = d->db->query(QString::fromLatin1(kSelectAll));
        if (!rs) {
            state.SkipWithError(rs.error().toUtf8().constData());
            return;
        }
        const int fields = (*rs)->fieldCount();
        qint64 valid = 0;
        // isValid() adds 0 or 1, so the total depends on each value having been asked for,
        // whatever its type.
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
            for (int i = 0; i < fields; ++i)
                valid += (*rs)->value(i).isValid();
        benchmark::DoNotOptimize(valid);
    }
    state.SetItemsProcessed(state.iterations() * kvbench::kInquiryRows);
}

// Runs the query through the raw reader of the chosen engine, which appends the values row after
// row to one flat list. The SQLite reader keeps its prepared statement between iterations, while
// the PostgreSQL one sends the text again each time.
void BM_Engine_Read(benchmark::State &state, Engine engine)
{
    kvbench::BenchDatabase *d = database(state, engine);
    if (!d)
        return;
    for (auto _ : state) {
        QList<QVariant> values; // a new list each time: the rows are handed on, as the layer's are
        const int rows = engine == Engine::SQLite ? kvbench::rawSqliteRead(d->rawSqlite, kSelectAll, values)
                                                  : kvbench::rawPgRead(d->rawPg, kSelectAll, values);
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kvbench::kInquiryRows);
}

// The same rows kept in plain typed cells (no QVariant, no QString): the pace of
// the engine's library itself.
void BM_Engine_ReadPlain(benchmark::State &state, Engine engine)
{
    kvbench::BenchDatabase *d = database(state, engine);
    if (!d)
        return;
    for (auto _ : state) {
        std::vector<kvbench::PlainCell> values; // a new vector each time, as above
        // Compared with BM_Engine_Read, the difference is the cost of the Qt types. For PostgreSQL
        // it also includes parsing integer and floating-point columns from their text.
        const int rows = engine == Engine::SQLite ? kvbench::plainSqliteRead(d->rawSqlite, kSelectAll, values)
                                                  : kvbench::plainPgRead(d->rawPg, kSelectAll, values);
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kvbench::kInquiryRows);
}

// Qt's own SQLite driver, for reference: what the layer used before.
void BM_QtSql_Read(benchmark::State &state)
{
    kvbench::BenchDatabase *d = database(state, Engine::SQLite);
    if (!d)
        return;
    for (auto _ : state) {
        QSqlQuery q(d->db->database());
        // Has to be set before exec(): it tells the driver that rows are visited once, in order,
        // so it need not cache them for moving back.
        q.setForwardOnly(true);
        q.exec(QString::fromLatin1(kSelectAll));
        // Taken once per query, because record() builds a whole QSqlRecord and would add its cost
        // to each row.
        const int count = q.record().count();
        QList<QVariant> values;
        while (q.next())
            for (int i = 0; i < count; ++i)
                values.append(q.value(i));
        benchmark::DoNotOptimize(values.size());
    }
    state.SetItemsProcessed(state.iterations() * kvbench::kInquiryRows);
}

// ---- one bound insert

const QString kInsert = QStringLiteral(
    "INSERT INTO INQUIRY (INQNO, CATEGORY, SDATE, FINISHED, NOTES) VALUES (:inqno, :category, :sdate, :finished, :notes)");
// One fixed moment for the inserts. The raw benchmarks format it as 2025-06-01 09:30:00.
const QDateTime kWhen(QDate(2025, 6, 1), QTime(9, 30));

// Inserts rows B-1, B-2 and so on through the layer, building the named parameters anew for each
// one. The library may enter this function several times with growing iteration counts; the
// rollback at the end lets each entry start again at B-1 with the table back at its filled rows,
// whose numbers start with "1-".
void BM_Layer_InsertBound(benchmark::State &state, Engine engine)
{
    kvbench::BenchDatabase *d = database(state, engine);
    if (!d)
        return;
    (void)d->db->beginTransaction();
    int i = 0;
    for (auto _ : state) {
        ++i;
        auto r = d->db->execute(kInsert, {{QStringLiteral(":inqno"), QStringLiteral("B-%1").arg(i)},
                                          {QStringLiteral(":category"), QStringLiteral("Hardware")},
                                          {QStringLiteral(":sdate"), kWhen},
                                          {QStringLiteral(":finished"), false},
                                          {QStringLiteral(":notes"), QStringLiteral("Inserted by the benchmark")}});
        if (!r) {
            // Leaves the loop with break rather than return, so that the rollback below still runs
            // and the shared connection is not left inside a transaction.
            state.SkipWithError(r.error().toUtf8().constData());
            break;
        }
    }
    (void)d->db->rollback();
    state.SetItemsProcessed(state.iterations());
}

// The same insert through the engine's library with a statement prepared once
// and reused (the values still made from the same Qt values each time).
void BM_Engine_InsertPrepared(benchmark::State &state, Engine engine)
{
    kvbench::BenchDatabase *d = database(state, engine);
    if (!d)
        return;
    // The same statement in each engine's own parameter syntax: ?1 for SQLite, $1 for PostgreSQL.
    // The numbers match the bind positions and the order of the values array below.
    const char *sqliteText =
        "INSERT INTO INQUIRY (INQNO, CATEGORY, SDATE, FINISHED, NOTES) VALUES (?1, ?2, ?3, ?4, ?5)";
    const char *pgText = "INSERT INTO INQUIRY (INQNO, CATEGORY, SDATE, FINISHED, NOTES) VALUES ($1, $2, $3, $4, $5)";
    int i = 0;
    if (engine == Engine::SQLite) {
        sqlite3 *db = d->rawSqlite;
        // IMMEDIATE takes the write lock here, so any wait for another writer falls before the
        // timed loop instead of inside the first insert. The layer's connection uses the same
        // file, so its own transaction must have ended by now.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v3(db, sqliteText, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        for (auto _ : state) {
            ++i;
            // The conversions from Qt values stay inside the loop, so their cost is counted here
            // as it is for the layer.
            const QByteArray inqno = QStringLiteral("B-%1").arg(i).toUtf8();
            const QByteArray category = QStringLiteral("Hardware").toUtf8();
            const QByteArray sdate = kWhen.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
            const QByteArray notes = QStringLiteral("Inserted by the benchmark").toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The lengths are in
            // bytes, without the terminating zero.
            sqlite3_bind_text(stmt, 1, inqno.constData(), int(inqno.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, category.constData(), int(category.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 3, sdate.constData(), int(sdate.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(stmt, 4, 0);
            sqlite3_bind_text(stmt, 5, notes.constData(), int(notes.size()), SQLITE_TRANSIENT);
            // An INSERT that returns no rows completes in a single step, so any code but
            // SQLITE_DONE is a failure. The message is read at once, before later calls on the
            // connection can replace it.
            if (sqlite3_step(stmt) != SQLITE_DONE) {
                state.SkipWithError(sqlite3_errmsg(db));
                break;
            }
            // A statement has to be reset before it can be bound and stepped again. Old bindings
            // survive the reset, but the next iteration overwrites all five.
            sqlite3_reset(stmt);
        }
        // Finalizing also ends a statement that the break above left without a reset, before the
        // transaction is rolled back.
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        PGconn *db = d->rawPg;
        PQclear(PQexec(db, "BEGIN"));
        // Null parameter types let the server infer them from the columns. The name belongs to the
        // session and not to the transaction, so a rollback alone would leave it taken for the
        // next entry into this function.
        PQclear(PQprepare(db, "bench_insert", pgText, 5, nullptr));
        for (auto _ : state) {
            ++i;
            const QByteArray inqno = QStringLiteral("B-%1").arg(i).toUtf8();
            const QByteArray category = QStringLiteral("Hardware").toUtf8();
            const QByteArray sdate = kWhen.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
            const QByteArray notes = QStringLiteral("Inserted by the benchmark").toUtf8();
            // Pointers into the byte arrays above, which must outlive the call. Values travel as
            // zero-terminated text, so "0" is read by the server as the type of FINISHED.
            const char *values[] = {inqno.constData(), category.constData(), sdate.constData(), "0", notes.constData()};
            PGresult *r = PQexecPrepared(db, "bench_insert", 5, values, nullptr, nullptr, 0);
            // The status has to be read before PQclear frees the result. The error text below
            // belongs to the connection, so it survives that.
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok) {
                state.SkipWithError(PQerrorMessage(db));
                break;
            }
        }
        PQclear(PQexec(db, "DEALLOCATE bench_insert"));
        PQclear(PQexec(db, "ROLLBACK"));
    }
    state.SetItemsProcessed(state.iterations());
}

// PostgreSQL only: PQexecParams, the one-round-trip call the layer makes.
void BM_Engine_InsertExecParams(benchmark::State &state)
{
    kvbench::BenchDatabase *d = database(state, Engine::PostgreSQL);
    if (!d)
        return;
    PGconn *db = d->rawPg;
    PQclear(PQexec(db, "BEGIN"));
    int i = 0;
    for (auto _ : state) {
        ++i;
        const QByteArray inqno = QStringLiteral("B-%1").arg(i).toUtf8();
        const QByteArray category = QStringLiteral("Hardware").toUtf8();
        const QByteArray sdate = kWhen.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
        const QByteArray notes = QStringLiteral("Inserted by the benchmark").toUtf8();
        const char *values[] = {inqno.constData(), category.constData(), sdate.constData(), "0", notes.constData()};
        // The statement text travels with its values, so the server parses and plans it for each
        // insert. That is the cost BM_Engine_InsertPrepared avoids.
        PGresult *r = PQexecParams(db,
                                   "INSERT INTO INQUIRY (INQNO, CATEGORY, SDATE, FINISHED, NOTES) "
                                   "VALUES ($1, $2, $3, $4, $5)",
                                   5, nullptr, values, nullptr, nullptr, 0);
        PQclear(r);
    }
    PQclear(PQexec(db, "ROLLBACK"));
    state.SetItemsProcessed(state.iterations());
}

// The second argument becomes the suffix of the benchmark's name, as in
// BM_Layer_RecordSetRead/sqlite, and the third is passed on as the engine. Reads are reported in
// milliseconds and the single inserts in microseconds.
BENCHMARK_CAPTURE(BM_Layer_RecordSetRead, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layer_RecordSetReadAll, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine_Read, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine_ReadPlain, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSql_Read)->Unit(benchmark::kMillisecond);
// Registered even when no server is configured; database() then reports these as skipped.
BENCHMARK_CAPTURE(BM_Layer_RecordSetRead, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layer_RecordSetReadAll, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine_Read, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine_ReadPlain, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Layer_InsertBound, sqlite, Engine::SQLite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Engine_InsertPrepared, sqlite, Engine::SQLite)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Layer_InsertBound, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Engine_InsertPrepared, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Engine_InsertExecParams)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
