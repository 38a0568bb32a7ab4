// Loading, sorting and grouping 100,000 rows of one SQLite table: our list
// grid (query through the database layer -> tGridSupport::LoadQuery -> TGridView; header
// click; Group By through the header menu) against Qt's own QSqlQueryModel + QTableView on the
// same table (every row fetched; sorted through a QSortFilterProxyModel, Qt's
// own way to sort that model in the window). Each step ends with the window
// repainted, so the figures are the time the window is blocked.
//
//   bench_grid --benchmark_counters_tabular=true
//
// The figures that matter (ours may take at most 1.5 times Qt's): Grid_Load
// against Qt_Load, Grid_SortOnly against Qt_SortOnly, and the whole of
// Grid_LoadSortGroup against Qt_LoadSort (Qt has no grouping of its own).

#include <db/connection.h>
#include <grid/gridsupport.h>
#include <gridwidgets/gridview.h>

#include <windowbench.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>

namespace {

constexpr int kRows = 100'000;

const char *kLayout = "BENCH_ID=Id;50;String;1;0\r\n"
                      "CATNAME=Category;100;String;1;1\r\n"
                      "NAME=Name;140;String;1;2\r\n"
                      "AMOUNT=Amount;70;String;1;3\r\n"
                      "CREATED=Created;120;String;1;4\r\n"
                      "STATUS=Status;50;String;1;5\r\n"
                      "FLAG=Flag;30;imagebool[-1,0];1;6\r\n"
                      "NOTES=Notes;200;String;1;7\r\n";

struct Fixture {
    QTemporaryDir dir;
    QString file;
    std::shared_ptr<kv::db::Connection> connection;
    // Qt's own connection to the same file, for Qt's model and the raw read.
    QSqlDatabase qt;

    Fixture()
    {
        file = dir.filePath(QStringLiteral("bench.db"));
        kv::db::DataLink link;
        link.providerName = QStringLiteral("SQLite");
        link.provider = kv::db::Provider::SQLite;
        link.dataSource = file;
        auto c = kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        if (!c)
            qFatal("%s", qPrintable(c.error()));
        connection = *c;
        exec(QStringLiteral("CREATE TABLE BENCH (BENCH_ID INTEGER PRIMARY KEY, CATNAME TEXT COLLATE NOCASE, "
                            "NAME TEXT COLLATE NOCASE, AMOUNT REAL, CREATED TEXT, STATUS INTEGER, FLAG INTEGER, NOTES TEXT)"));
        QRandomGenerator rng(42);
        static const char *words[] = {"printer", "Laptop", "mail", "Network", "office", "Server", "phone",
                                      "Backup", "licence", "Screen", "keyboard", "VPN"};
        kv::db::Transaction transaction(*connection);
        if (!transaction.begin())
            qFatal("begin failed");
        const QString insert = QStringLiteral("INSERT INTO BENCH VALUES (:id, :cat, :name, :amount, :created, :status, "
                                              ":flag, :notes)");
        for (int i = 1; i <= kRows; ++i) {
            const QString category = QStringLiteral("Category %1").arg(rng.bounded(20));
            const QString name = QStringLiteral("%1 %2 %3")
                                     .arg(QLatin1String(words[rng.bounded(12)]), QLatin1String(words[rng.bounded(12)]))
                                     .arg(rng.bounded(100000));
            const double amount = rng.bounded(100000) / 100.0;
            const QString created = QDateTime(QDate(2020, 1, 1).addDays(rng.bounded(2000)),
                                              QTime(rng.bounded(24), rng.bounded(60)))
                                        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            const int status = rng.bounded(5);
            const int flag = rng.bounded(2);
            const QString notes = QStringLiteral("Customer called about item %1").arg(rng.bounded(1000));
            exec(insert, {{QStringLiteral(":id"), i}, {QStringLiteral(":cat"), category}, {QStringLiteral(":name"), name},
                          {QStringLiteral(":amount"), amount}, {QStringLiteral(":created"), created},
                          {QStringLiteral(":status"), status}, {QStringLiteral(":flag"), flag},
                          {QStringLiteral(":notes"), notes}});
        }
        if (!transaction.commit())
            qFatal("commit failed");
        qt = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-qt"));
        qt.setDatabaseName(file);
        if (!qt.open())
            qFatal("Qt cannot open the bench file");
    }
    void exec(const QString &sql, const kv::db::Params &params = {})
    {
        auto r = connection->execute(sql, params);
        if (!r)
            qFatal("%s", qPrintable(r.error()));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

using kvbench::settle;

// ---- Qt: QSqlQueryModel + QTableView

const QString kBenchSql = QStringLiteral("SELECT * FROM BENCH");

void BM_Qt_Load(benchmark::State &state)
{
    for (auto _ : state) {
        kvbench::QtTable qt(QSize(900, 600));
        qt.load(kBenchSql, fixture().qt);
        benchmark::DoNotOptimize(qt.model.rowCount());
    }
}

void BM_Qt_LoadSort(benchmark::State &state)
{
    for (auto _ : state) {
        kvbench::QtTable qt(QSize(900, 600));
        QSortFilterProxyModel proxy;
        kvbench::fetchAll(qt.model, kBenchSql, fixture().qt);
        proxy.setSourceModel(&qt.model);
        qt.show(&proxy);
        proxy.sort(2, Qt::AscendingOrder); // NAME
        settle(qt.view);
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}

// ---- our grid

// The query runs through the database layer's connection; its record set
// goes into cells.
void gridLoad(kv::grid::tGridSupport &grid)
{
    const auto loaded = grid.LoadQuery(fixture().connection, QStringLiteral("SELECT * FROM BENCH"), {},
                                       QStringLiteral("BENCH_ID"));
    if (!loaded)
        qFatal("%s", qPrintable(loaded.error()));
}

// Through the database layer's record set (every row held first).
void gridLoadRecordSet(kv::grid::tGridSupport &grid)
{
    auto rs = fixture().connection->query(QStringLiteral("SELECT * FROM BENCH"));
    if (!rs)
        qFatal("%s", qPrintable(rs.error()));
    grid.LoadData(**rs, QStringLiteral("BENCH_ID"));
}

void BM_Grid_LoadFromRecordSet(benchmark::State &state)
{
    for (auto _ : state) {
        kv::grid::tGridSupport grid(QString::fromLatin1(kLayout), QString());
        kv::gridwidgets::TGridView view(&grid);
        view.resize(900, 600);
        view.show();
        gridLoadRecordSet(grid);
        settle(view);
        benchmark::DoNotOptimize(grid.RecordCount());
    }
}

// The database layer's read alone (part of every grid load).
void BM_Grid_QueryOnly(benchmark::State &state)
{
    for (auto _ : state) {
        auto rs = fixture().connection->query(QStringLiteral("SELECT * FROM BENCH"));
        benchmark::DoNotOptimize(rs->get()->rowCount());
    }
}

// A forward-only read of every value, nothing kept (the floor of any load).
void BM_RawForwardOnly(benchmark::State &state)
{
    for (auto _ : state) {
        QSqlQuery q(fixture().qt);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM BENCH"));
        qint64 n = 0;
        while (q.next())
            for (int i = 0; i < 8; ++i)
                n += q.value(i).isValid();
        benchmark::DoNotOptimize(n);
    }
}

// Cells made from a read already in hand.
void BM_Grid_CellsOnly(benchmark::State &state)
{
    auto rs = fixture().connection->query(QStringLiteral("SELECT * FROM BENCH"));
    kv::grid::tGridSupport grid(QString::fromLatin1(kLayout), QString());
    for (auto _ : state) {
        grid.LoadData(**rs, QStringLiteral("BENCH_ID"));
        benchmark::DoNotOptimize(grid.RecordCount());
    }
}

void BM_Grid_Load(benchmark::State &state)
{
    for (auto _ : state) {
        kv::grid::tGridSupport grid(QString::fromLatin1(kLayout), QString());
        kv::gridwidgets::TGridView view(&grid);
        view.resize(900, 600);
        view.show();
        gridLoad(grid);
        settle(view);
        benchmark::DoNotOptimize(grid.RecordCount());
    }
}

void BM_Grid_LoadSort(benchmark::State &state)
{
    for (auto _ : state) {
        kv::grid::tGridSupport grid(QString::fromLatin1(kLayout), QString());
        kv::gridwidgets::TGridView view(&grid);
        view.resize(900, 600);
        view.show();
        gridLoad(grid);
        settle(view);
        grid.HeaderClick(2); // NAME
        settle(view);
        benchmark::DoNotOptimize(grid.RecordCount());
    }
}

void BM_Grid_LoadSortGroup(benchmark::State &state)
{
    for (auto _ : state) {
        kv::grid::tGridSupport grid(QString::fromLatin1(kLayout), QString());
        kv::gridwidgets::TGridView view(&grid);
        view.resize(900, 600);
        view.show();
        grid.EnableGroupMenuQuery(QStringLiteral("BENCH_ID"));
        gridLoad(grid);
        settle(view);
        grid.HeaderClick(2);
        settle(view);
        view.headerMenu(1);
        view.menuAction(QStringLiteral("mnuGroupBy"))->trigger(); // reloads grouped by CATNAME, sorted
        settle(view);
        benchmark::DoNotOptimize(grid.model()->groupCount());
    }
}

// Sorting and grouping alone, on a grid loaded once (the window's cost of a
// header click and of Group By, reload included).
void BM_Grid_SortOnly(benchmark::State &state)
{
    kv::grid::tGridSupport grid(QString::fromLatin1(kLayout), QString());
    kv::gridwidgets::TGridView view(&grid);
    view.resize(900, 600);
    view.show();
    gridLoad(grid);
    settle(view);
    for (auto _ : state) {
        grid.HeaderClick(2);
        settle(view);
    }
}

void BM_Qt_SortOnly(benchmark::State &state)
{
    kvbench::QtTable qt(QSize(900, 600));
    QSortFilterProxyModel proxy;
    kvbench::fetchAll(qt.model, kBenchSql, fixture().qt);
    proxy.setSourceModel(&qt.model);
    qt.show(&proxy);
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        proxy.sort(2, order);
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        settle(qt.view);
    }
}

} // namespace

BENCHMARK(BM_Qt_Load)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawForwardOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Grid_QueryOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Grid_CellsOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Grid_Load)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Grid_LoadFromRecordSet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Qt_SortOnly)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_Grid_SortOnly)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_Qt_LoadSort)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Grid_LoadSort)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Grid_LoadSortGroup)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return kvbench::runWindowBenchmarks(argc, argv, [] { fixture(); });
}
