// Table-module Select of 20,000 INQUIRY rows into record objects, against the
// engine's own client library reading the same rows and keeping the values, in
// one run.
//   bench_data_framework
//   KV_TEST_PG="host=127.0.0.1;port=5432;user=postgres" bench_data_framework
#include <benchdatabase.h>

#include <tables/kelvarodm.h>

#include <benchmark/benchmark.h>

namespace {

using kvbench::Engine;

kvbench::BenchDatabase *database(benchmark::State &state, Engine engine)
{
    QString why;
    kvbench::BenchDatabase *d = kvbench::benchDatabase(engine, &why);
    if (!d)
        state.SkipWithError(why.toUtf8().constData());
    return d;
}

void BM_TableModule_Select(benchmark::State &state, Engine engine)
{
    kvbench::BenchDatabase *d = database(state, engine);
    if (!d)
        return;
    auto module = kv::data::TINQUIRYDM::Create(d->db);
    for (auto _ : state) {
        const kv::data::IInterfaceList rows = module->Select(QString(), QString(), 0, false, QStringLiteral("*"));
        if (rows.size() != size_t(kvbench::kInquiryRows)) {
            state.SkipWithError("wrong number of rows");
            return;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kvbench::kInquiryRows);
}

// A fifth of the rows, chosen by a bound value.
void BM_TableModule_SelectWithParams(benchmark::State &state, Engine engine)
{
    kvbench::BenchDatabase *d = database(state, engine);
    if (!d)
        return;
    auto module = kv::data::TINQUIRYDM::Create(d->db);
    for (auto _ : state) {
        const kv::data::IInterfaceList rows =
            module->SelectWithParams(QStringLiteral("CATEGORY = :c"), {{QStringLiteral(":c"), QStringLiteral("Network")}});
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * kvbench::kInquiryRows / 5);
}

void BM_Engine_Read(benchmark::State &state, Engine engine)
{
    kvbench::BenchDatabase *d = database(state, engine);
    if (!d)
        return;
    for (auto _ : state) {
        QList<QVariant> values; // a new list each time: the rows are handed on, as the layer's are
        const int rows = engine == Engine::SQLite ? kvbench::rawSqliteRead(d->rawSqlite, "SELECT * FROM INQUIRY", values)
                                                  : kvbench::rawPgRead(d->rawPg, "SELECT * FROM INQUIRY", values);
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
        const int rows = engine == Engine::SQLite ? kvbench::plainSqliteRead(d->rawSqlite, "SELECT * FROM INQUIRY", values)
                                                  : kvbench::plainPgRead(d->rawPg, "SELECT * FROM INQUIRY", values);
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kvbench::kInquiryRows);
}

BENCHMARK_CAPTURE(BM_TableModule_Select, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine_Read, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine_ReadPlain, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableModule_SelectWithParams, sqlite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableModule_Select, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine_Read, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Engine_ReadPlain, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TableModule_SelectWithParams, postgresql, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
