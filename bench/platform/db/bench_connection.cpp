// Cost of the database layer over plain Qt Sql on the same SQLite file:
// reading 10,000 rows into a record set, and bound single-row inserts.
//   bench_platform_db --benchmark_filter=.
#include <db/connection.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

struct Fixture {
    QTemporaryDir dir;
    kv::db::DataLink link;
    std::shared_ptr<kv::db::Connection> db;

    Fixture()
    {
        link.providerName = QStringLiteral("SQLite");
        link.dataSource = dir.filePath(QStringLiteral("bench.db"));
        db = *kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        (void)db->execute(QStringLiteral("CREATE TABLE T (ID integer PRIMARY KEY AUTOINCREMENT, NAME varchar(50), "
                                         "N integer, WHEN_ datetime)"));
        (void)db->beginTransaction();
        for (int i = 0; i < kRows; ++i)
            (void)db->execute(QStringLiteral("INSERT INTO T (NAME, N, WHEN_) VALUES (:n, :i, :w)"),
                              {{QStringLiteral(":n"), QStringLiteral("name %1").arg(i)},
                               {QStringLiteral(":i"), i},
                               {QStringLiteral(":w"), QDateTime(QDate(2024, 1, 1), QTime(12, 0)).addSecs(i)}});
        (void)db->commit();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_Layer_Select(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        auto rs = f.db->query(QStringLiteral("SELECT * FROM T"));
        qint64 sum = 0;
        for ((*rs)->first(); !(*rs)->eof(); (*rs)->next())
            sum += (*rs)->value(2).toLongLong();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Layer_Select)->Unit(benchmark::kMillisecond);

void BM_QtSql_Select(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QSqlQuery q(f.db->database());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM T"));
        QList<QVariantList> rows;
        qint64 sum = 0;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < 4; ++i)
                row << q.value(i);
            sum += row.at(2).toLongLong();
            rows << row;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_QtSql_Select)->Unit(benchmark::kMillisecond);

void BM_Layer_InsertBound(benchmark::State &state)
{
    Fixture &f = fixture();
    (void)f.db->beginTransaction();
    int i = 0;
    for (auto _ : state)
        (void)f.db->execute(QStringLiteral("INSERT INTO T (NAME, N) VALUES (:n, :i)"),
                            {{QStringLiteral(":n"), QStringLiteral("x")}, {QStringLiteral(":i"), ++i}});
    (void)f.db->rollback();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Layer_InsertBound);

void BM_QtSql_InsertBound(benchmark::State &state)
{
    Fixture &f = fixture();
    (void)f.db->beginTransaction();
    int i = 0;
    for (auto _ : state) {
        QSqlQuery q(f.db->database());
        q.prepare(QStringLiteral("INSERT INTO T (NAME, N) VALUES (?, ?)"));
        q.addBindValue(QStringLiteral("x"));
        q.addBindValue(++i);
        q.exec();
    }
    (void)f.db->rollback();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QtSql_InsertBound);

} // namespace

BENCHMARK_MAIN();
