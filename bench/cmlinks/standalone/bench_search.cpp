// "Begins With" over 200,000 contacts: the built-in contact manager's
// SearchContacts against the same indexed SELECT run by the sqlite3 shell on
// the same file, in the same run.
//
//   build/bench/cmlinks/standalone/bench_cmlinks_search [--benchmark_repetitions=5]
//
// The shell's figure is the time of one statement: a script with the SELECT
// repeated 200 times minus a script with it once, over 199.

#include <standalone/orvstandalonecmlink.h>

#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>
#include <db/datalink.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <shellanchor.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

namespace {

constexpr int contactCount = 200000;
// Four of the 24 surnames in the fixture begin with it (Martin, Marsh, Marlow, Marks), so about a
// sixth of the contacts, some 33,000, match. That is far more than the 100 a search returns, so
// the limit is always reached.
const QString prefix = QStringLiteral("Mar");
// Spells out the prefix as 'Mar%', so it must change together with `prefix`. The closing semicolon
// ends the statement for the shell; BM_QueryPlan cuts it off again.
const QString shellQuery = QStringLiteral(
    "SELECT CONTACTS_ID, CONTACT, COMPANY, CITY, PHONE, EMAIL FROM CONTACTS WHERE CONTACT LIKE 'Mar%' "
    "ORDER BY CONTACT LIMIT 100;");

// The connection and the link work on the same database file that the shell opens by its path.
struct Fixture {
    QTemporaryDir dir;
    QString file;
    std::shared_ptr<kv::db::Connection> connection;
    std::shared_ptr<kv::cmlinks::TOrvStandAloneCMLink> link;
};

Fixture &fixture()
{
    // Built on the first call and kept for the whole process, so the benchmarks share one set of
    // contacts however often the library calls them. Each benchmark calls this before its timing
    // loop, which keeps the filling out of the figures.
    static Fixture *f = [] {
        auto *fx = new Fixture;
        fx->file = fx->dir.filePath(QStringLiteral("contacts.db"));
        kv::db::DataLink link;
        link.providerName = QStringLiteral("SQLite");
        link.provider = kv::db::Provider::SQLite;
        link.dataSource = fx->file;
        // The temporary folder is new and the file does not exist yet, hence CreateIfMissing.
        auto c = kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        if (!c) {
            std::cerr << c.error().toStdString() << '\n';
            std::exit(1);
        }
        fx->connection = *c;
        kv::schema::installCanonicalNames();
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("bench-secret");
        if (auto made = kv::newdb::createSchema(*fx->connection, options); !made) {
            std::cerr << made.error().toStdString() << '\n';
            std::exit(1);
        }
        static const char *surnames[] = {"Smith", "Jones", "Martin", "Marsh", "Taylor", "Brown", "Wilson", "Evans",
                                          "Thomas", "Marlow", "Walker", "White", "Hughes", "Green", "Hall", "Wood",
                                          "Harris", "Lewis", "Clarke", "Morgan", "Baker", "Turner", "Marks", "Price"};
        // A fixed seed gives the same names in every run, so that runs can be compared.
        QRandomGenerator random(20261217);
        (void)fx->connection->beginTransaction();
        // All rows go into one transaction; otherwise SQLite would commit after each INSERT, which
        // is far slower.
        for (int i = 0; i < contactCount; ++i) {
            const QString surname = QLatin1String(surnames[random.bounded(int(std::size(surnames)))]);
            // The number is padded to six digits, so 4217 after Marsh gives "Marsh, 004217". Names
            // may repeat; phone and e-mail are built from i and do not.
            const QString name = QStringLiteral("%1, %2").arg(surname).arg(random.bounded(1000000), 6, 10, QLatin1Char('0'));
            auto r = fx->connection->execute(
                QStringLiteral("INSERT INTO CONTACTS (CONTACT, COMPANY, CITY, PHONE, EMAIL) VALUES (:n, :c, :t, :p, :e)"),
                {{QStringLiteral(":n"), name},
                 {QStringLiteral(":c"), QStringLiteral("Company %1").arg(i % 5000)},
                 {QStringLiteral(":t"), QStringLiteral("City %1").arg(i % 300)},
                 {QStringLiteral(":p"), QStringLiteral("555-%1").arg(i, 7, 10, QLatin1Char('0'))},
                 {QStringLiteral(":e"), QStringLiteral("c%1@example.com").arg(i)}});
            if (!r) {
                std::cerr << r.error().toStdString() << '\n';
                std::exit(1);
            }
        }
        (void)fx->connection->commit();
        (void)fx->connection->execute(QStringLiteral("ANALYZE"));
        fx->link = std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(fx->connection);
        // One NAME=COLUMN pair per line. The six columns are those of the shell's SELECT, and the
        // count checked in BM_StandAloneBeginsWith relies on there being six.
        const QString config = QStringLiteral("MAP_ContactId=CONTACTS_ID\r\nMAP_ConName=CONTACT\r\nMAP_ConCompany=COMPANY\r\n"
                                              "MAP_conCity=CITY\r\nMAP_conPhone=PHONE\r\nMAP_conEmail=EMAIL");
        (void)fx->link->SetModuleConfiguration(config);
        return fx;
    }();
    return *f;
}

void BM_StandAloneBeginsWith(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        auto found = f.link->SearchContacts(0, 0, prefix);
        // Count() takes in every field of every contact: 100 contacts of 6 fields make 600.
        if (!found || (*found)->Count() != 100 * 6) {
            state.SkipWithError("the search did not return 100 contacts");
            return;
        }
        benchmark::DoNotOptimize(found);
    }
}
// Wall-clock time, so that waiting on the file counts too.
BENCHMARK(BM_StandAloneBeginsWith)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The platform's database layer alone on the statement the link runs.
void BM_DatabaseLayerBeginsWith(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        auto rs = f.connection->query(QStringLiteral("SELECT CONTACTS_ID, CONTACT, COMPANY, CITY, PHONE, EMAIL FROM CONTACTS "
                                                     "WHERE CONTACT LIKE :Value ORDER BY CONTACT LIMIT 100"),
                                      {{QStringLiteral(":Value"), prefix + QLatin1Char('%')}});
        benchmark::DoNotOptimize(rs);
    }
}
BENCHMARK(BM_DatabaseLayerBeginsWith)->Unit(benchmark::kMicrosecond)->UseRealTime();


void BM_Sqlite3ShellBeginsWith(benchmark::State &state)
{
    // The newline puts each repeat on its own line. Subtracting the single run cancels the shell's
    // start: with 5 ms to start and 0.1 ms a statement, (25 - 5.1) / 199 gives 0.1 ms.
    kvbench::timeShellScript(state, kvbench::sqlite3Shell(fixture().file), shellQuery + QLatin1Char('\n'), 200);
}
// Manual time, because the figure is computed from two script runs and is not the length of an
// iteration.
BENCHMARK(BM_Sqlite3ShellBeginsWith)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(5);

// The plan of the shell's query, printed once so a run shows the index is used.
void BM_QueryPlan(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        auto plan = f.connection->query(QStringLiteral("EXPLAIN QUERY PLAN ") + shellQuery.chopped(1));
        if (plan) {
            // The last column of SQLite's plan holds the readable text. Each SetLabel replaces the
            // one before, so a plan of several rows shows its last.
            for ((*plan)->first(); !(*plan)->eof(); (*plan)->next())
                state.SetLabel((*plan)->value((*plan)->fieldCount() - 1).toString().toStdString());
        }
    }
}
BENCHMARK(BM_QueryPlan)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
