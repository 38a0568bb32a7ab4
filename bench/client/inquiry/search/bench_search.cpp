// The search window's search over 100,000 inquiries (with the known issues
// and hot tips of a help desk) against the same LIKE statements run by the
// sqlite3 shell on the same file, in the same run. Also the time until the
// first hits are listed.
//
//   build/bench/client/inquiry/search/bench_client_search [--benchmark_repetitions=5]
//
// The shell's figure is the time of one run of the statements: a script with
// them repeated 10 times minus a script with them once, over 9.

#include <dialogs/searchmodel.h>

#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>
#include <db/datalink.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <shellanchor.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

namespace {

// Fits the six digits of the inquiry numbers: the rows run from 1-000001 to 1-100000.
constexpr int inquiryCount = 100000;
// shellScript() spells this text out in its own LIKE pattern, so a change here must be made there
// too.
const QString searchText = QStringLiteral("toner");

// The path and the connection lead to the same database: the search model reads through the
// connection, the shell opens the path itself.
struct Fixture {
    QTemporaryDir dir;
    QString file;
    std::shared_ptr<kv::db::Connection> connection;
};

// Ends the process at the first failed insert, so no figure is taken over fewer rows than planned.
void check(const kv::Result<int> &r)
{
    if (!r) {
        std::cerr << r.error().toStdString() << '\n';
        std::exit(1);
    }
}

// Builds the database on the first call and hands out the same one afterwards. Callers fetch it
// before their timed loop, so the fill is not part of a figure.
Fixture &fixture()
{
    static Fixture *f = [] {
        auto *fx = new Fixture;
        fx->file = fx->dir.filePath(QStringLiteral("search.db"));
        kv::db::DataLink link;
        link.providerName = QStringLiteral("SQLite");
        link.provider = kv::db::Provider::SQLite;
        link.dataSource = fx->file;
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
        // Only the fifth text holds the search word. SQLite's LIKE ignores the case of ASCII
        // letters, so "Toner" matches '%toner%', and about one inquiry in eight matches in a given
        // column.
        static const char *problems[] = {"The printer jams on every second page", "E-mail import stops at a large message",
                                         "Cannot log in after the password change", "The scanner stops after ten sheets",
                                         "Toner warning although the cartridge is new", "Screen flickers when docked",
                                         "Backup job fails at night", "The invoice layout prints two pages"};
        // The fixed seed gives the same rows in every run, which keeps the figures of two runs
        // comparable.
        QRandomGenerator random(20261218);
        const QDateTime base(QDate(2026, 12, 1), QTime(9, 0));
        (void)fx->connection->beginTransaction();
        // The 100,000 inquiries and the 600 rows after them share one transaction; otherwise each
        // insert would be a commit of its own.
        for (int i = 0; i < inquiryCount; ++i) {
            // Two separate draws: the problem fills DESCR and ORIGPROB, the note fills NOTES. A
            // row can match in either, both or neither, so about 15 in 64 match somewhere.
            const char *problem = problems[random.bounded(int(std::size(problems)))];
            const char *note = problems[random.bounded(int(std::size(problems)))];
            // DESCR keeps 30 characters, enough for "Toner" at the start. The dates reach back up
            // to 499,999 minutes, about 347 days, and may repeat; about one inquiry in three is
            // open.
            check(fx->connection->execute(
                QStringLiteral("INSERT INTO INQUIRY (INQNO, DESCR, ORIGPROB, NOTES, LDATE, FINISHED) VALUES (:n, :d, :o, :t, :l, :f)"),
                {{QStringLiteral(":n"), QStringLiteral("1-%1").arg(i + 1, 6, 10, QLatin1Char('0'))},
                 {QStringLiteral(":d"), QString::fromLatin1(problem).left(30)},
                 {QStringLiteral(":o"), QStringLiteral("%1. The customer describes it in detail, case %2.").arg(QLatin1String(problem)).arg(i)},
                 {QStringLiteral(":t"), QStringLiteral("Asked for the log file: %1.").arg(QLatin1String(note))},
                 {QStringLiteral(":l"), base.addSecs(-60LL * random.bounded(500000))},
                 {QStringLiteral(":f"), random.bounded(3) == 0 ? 0 : 1}}));
        }
        // Here the texts go round in order instead of by chance: rows 4, 12, 20 and so on to 292
        // get the toner text, which makes 37 known issues that match.
        for (int i = 0; i < 300; ++i) {
            check(fx->connection->execute(QStringLiteral("INSERT INTO BUGS (BUGNAME, DESCR, ISSUENOTE) VALUES (:n, :d, :i)"),
                                          {{QStringLiteral(":n"), QStringLiteral("KI-%1").arg(i + 1)},
                                           {QStringLiteral(":d"), QLatin1String(problems[i % std::size(problems)])},
                                           {QStringLiteral(":i"), QStringLiteral("Seen on site %1").arg(i)}}));
            // TIPDESC is shifted by three, so its toner rows are 1, 9, 17 and so on, all Active.
            // The toner rows of TIPMEMO are 4, 12, 20 and so on, all Pending, and the status
            // condition drops them.
            check(fx->connection->execute(
                QStringLiteral("INSERT INTO HOTTIPS (TIPID, TIPDESC, TIPMEMO, TIPSTATUS) VALUES (:n, :d, :m, :s)"),
                {{QStringLiteral(":n"), QString::number(i + 1)},
                 {QStringLiteral(":d"), QLatin1String(problems[(i + 3) % std::size(problems)])},
                 {QStringLiteral(":m"), QStringLiteral("Step by step: %1").arg(QLatin1String(problems[i % std::size(problems)]))},
                 {QStringLiteral(":s"), i % 4 == 0 ? QStringLiteral("Pending") : QStringLiteral("Active")}}));
        }
        (void)fx->connection->commit();
        (void)fx->connection->execute(QStringLiteral("ANALYZE"));
        return fx;
    }();
    return *f;
}

// The statements the search runs, with the text as the shell must write it.
QString shellScript()
{
    // The text holds no '!', so ESCAPE changes no match. The leading % rules out an index range,
    // so the pattern has to be tested row by row.
    const QString like = QStringLiteral(" LIKE '%toner%' ESCAPE '!'");
    QString script;
    // One statement for each column, ten in all with the two loops below. A row that matches in
    // two columns is therefore read and printed twice.
    for (const char *c : {"ORIGPROB", "NOTES", "DESCR"})
        script += QStringLiteral("SELECT INQUIRY_ID, INQNO, FINISHED, LDATE FROM INQUIRY WHERE %1%2 ORDER BY LDATE DESC, INQUIRY_ID DESC;\n")
                      .arg(QLatin1String(c), like);
    for (const char *c : {"ISSUENOTE", "TECHNOTES", "RESOLUTION", "DESCR"})
        script += QStringLiteral("SELECT BUGS_ID, BUGNAME FROM BUGS WHERE %1%2 ORDER BY BUGS_ID;\n").arg(QLatin1String(c), like);
    for (const char *c : {"TIPID", "TIPDESC", "TIPMEMO"})
        script += QStringLiteral("SELECT HOTTIPS_ID, TIPID FROM HOTTIPS WHERE %1%2 AND TIPSTATUS <> 'Pending' ORDER BY HOTTIPS_ID;\n")
                      .arg(QLatin1String(c), like);
    return script;
}

// The model is made once, outside the timed loop; each iteration starts the search afresh and
// drives it to its end.
void BM_SearchWindowSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    kv::inquiry::SearchModel model(f.connection, kv::FormatSettings::us());
    for (auto _ : state) {
        model.start(searchText);
        model.runToEnd();
        benchmark::DoNotOptimize(model.rowCount());
    }
    // The count left by the last iteration; the rows do not change between iterations.
    state.counters["hits"] = model.rowCount();
}
BENCHMARK(BM_SearchWindowSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

// Until the first hits are in the list (the window shows them then).
void BM_SearchWindowFirstHits(benchmark::State &state)
{
    Fixture &f = fixture();
    kv::inquiry::SearchModel model(f.connection, kv::FormatSettings::us());
    for (auto _ : state) {
        model.start(searchText);
        // Ends at the first row, or when step() returns false, so a search without hits cannot
        // loop forever.
        while (model.rowCount() == 0 && model.step()) {
        }
        model.stop();
    }
}
BENCHMARK(BM_SearchWindowFirstHits)->Unit(benchmark::kMillisecond)->UseRealTime();

// Asks fixture() for the file, so the database is also built when this benchmark is the only one
// chosen.
void BM_Sqlite3ShellSameStatements(benchmark::State &state)
{
    kvbench::timeShellScript(state, kvbench::sqlite3Shell(fixture().file), shellScript(), 10);
}
// With manual time the benchmark reports the seconds handed to it instead of timing the loop
// itself, and the count is fixed at three iterations.
BENCHMARK(BM_Sqlite3ShellSameStatements)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

// The database is made when the first chosen benchmark runs, so --benchmark_list_tests returns
// without building it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
