// The knowledge base in the client, against well-known programs on the same
// input in the same run:
//  - the finder over 5,000 active tips with 20 keywords each (a two-term
//    search that finds about a thousand keyword rows), against the same
//    statement in the sqlite3 shell on the same file;
//  - opening a tip whose body is 1 MB of RTF in the viewer (the row read, the
//    window made, the body and its keywords shown), against loading the same
//    RTF into a QTextEdit through our reader alone.
//
//   QT_QPA_PLATFORM=offscreen build/bench/client/hottips/bench_hottips [--benchmark_repetitions=5]
//
// The shell's figure is the time of one statement: a script with the SELECT
// repeated 50 times minus a script with it once, over 49.
#include <client/hottips/findterms.h>
#include <client/hottips/hottipfinder.h>
#include <hottipswidgets/viewhottipdlg.h>

#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>
#include <db/datalink.h>
#include <richtext/rtfreader.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

namespace {

// Compares the knowledge base's search and tip viewer with simpler ways of doing the same work.
// The first call of fixture() creates a temporary SQLite database with many small tips, their
// keywords and one very large tip, and the four benchmarks share it. The finder and the sqlite3
// shell run the same search on that file; the viewer loads the large tip from the database, while
// the plain text editor parses the same RTF from memory.
constexpr int tipCount = 5000;
constexpr int keywordsPerTip = 20;
// The 5,000 tips carry 100,000 keyword rows in total, so each of the 2,000 words occurs on exactly
// 50 tips.
constexpr int vocabulary = 2000;
// Stored keywords have four digits, so "kw001" covers the ten words KW0010 to KW0019. At 50 rows
// each that makes 500 rows per term and 1,000 for both.
const QString searchText = QStringLiteral("kw001 kw002");

// Ends the program when the setup fails, so nothing is measured on an incomplete database.
void fail(const QString &text)
{
    std::cerr << text.toStdString() << '\n';
    std::exit(1);
}

// Repeats a numbered paragraph with bold, italic, underlined and coloured text and a second font
// until 1,048,576 bytes are reached. The result is slightly larger, since the last paragraph is
// kept whole and the closing brace of the document follows.
QByteArray bigRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
                     "{\\colortbl;\\red0\\green0\\blue255;\\red128\\green0\\blue0;}\\f0\\fs20 ";
    int i = 0;
    while (rtf.size() < 1024 * 1024) {
        rtf += "{\\b Step " + QByteArray::number(++i) + ":} Open the {\\i printer settings} and choose "
               "{\\cf1 the network port} before you {\\ul print the test page}; then check the {\\f1 spooler} "
               "log for errors and {\\cf2\\b restart} the service.\\par\n";
    }
    return rtf + "}";
}

struct Fixture {
    QTemporaryDir dir;
    QString file;
    std::shared_ptr<kv::db::Connection> connection;
    // Row id of the large tip, which the viewer benchmark passes to LoadHotTip().
    qint64 bigTip = 0;
    QByteArray big;
};

// Built on the first call, which each benchmark makes before its loop, so the setup does not enter
// a timing.
Fixture &fixture()
{
    static Fixture *f = [] {
        auto *fx = new Fixture;
        fx->file = fx->dir.filePath(QStringLiteral("tips.db"));
        kv::db::DataLink link;
        link.providerName = QStringLiteral("SQLite");
        link.provider = kv::db::Provider::SQLite;
        link.dataSource = fx->file;
        auto c = kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        if (!c)
            fail(c.error());
        fx->connection = *c;
        kv::schema::installCanonicalNames();
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("bench-secret");
        if (auto made = kv::newdb::createSchema(*fx->connection, options); !made)
            fail(made.error());
        (void)fx->connection->beginTransaction();
        // The tips and their keywords go into one transaction, which spares SQLite a separate
        // commit for each of more than 100,000 rows.
        for (int i = 1; i <= tipCount; ++i) {
            auto id = fx->connection->insert(
                QStringLiteral("HOTTIPS"), QStringLiteral("HOTTIPS_ID"),
                {{QStringLiteral("TIPID"), QStringLiteral("TIP%1").arg(i, 7, 10, QLatin1Char('0'))},
                 {QStringLiteral("TIPDESC"), QStringLiteral("Tip number %1").arg(i)},
                 {QStringLiteral("TIPMEMO"), QStringLiteral("{\\rtf1\\ansi\\f0\\fs20 Step by step for tip %1.\\par}").arg(i)},
                 {QStringLiteral("TIPATTACH"), QStringLiteral("Guide|https://example.test/%1\r\n").arg(i)},
                 {QStringLiteral("TIPSTATUS"), QStringLiteral("Active")},
                 {QStringLiteral("TIP_EMAIL"), true},
                 {QStringLiteral("TIP_PRINT"), true},
                 {QStringLiteral("TIPDATE"), QDateTime(QDate(2025, 1, 1).addDays(i % 365), QTime(9, 0))}});
            if (!id)
                fail(id.error());
            for (int k = 0; k < keywordsPerTip; ++k) {
                // Since 7 and 2,000 share no factor, the words are spread evenly and none repeats
                // within a tip. Tip 1 gets 0, 7, 14 up to 133, and tip 2 starts at 140; after 100
                // tips the pattern begins again, so tip 101 has the words of tip 1.
                const int word = ((i - 1) * keywordsPerTip + k) * 7 % vocabulary;
                if (auto r = fx->connection->execute(QStringLiteral("INSERT INTO HTKEYS (HOTTIPS_ID, KEYWORD) VALUES (:t, :k)"),
                                                     {{QStringLiteral(":t"), *id},
                                                      {QStringLiteral(":k"), QStringLiteral("KW%1").arg(word, 4, 10, QLatin1Char('0'))}});
                    !r)
                    fail(r.error());
            }
        }
        // Kept as bytes besides being stored in the row, so that the editor benchmark reads the
        // same RTF as the viewer.
        fx->big = bigRtf();
        auto big = fx->connection->insert(QStringLiteral("HOTTIPS"), QStringLiteral("HOTTIPS_ID"),
                                          {{QStringLiteral("TIPID"), QStringLiteral("BIG")},
                                           {QStringLiteral("TIPDESC"), QStringLiteral("A long tip")},
                                           {QStringLiteral("TIPMEMO"), QString::fromLatin1(fx->big)},
                                           {QStringLiteral("TIPSTATUS"), QStringLiteral("Active")}});
        if (!big)
            fail(big.error());
        fx->bigTip = *big;
        (void)fx->connection->execute(QStringLiteral("INSERT INTO HTKEYS (HOTTIPS_ID, KEYWORD) VALUES (:t, 'LONG')"),
                                      {{QStringLiteral(":t"), fx->bigTip}});
        (void)fx->connection->commit();
        (void)fx->connection->execute(QStringLiteral("ANALYZE"));
        return fx;
    }();
    return *f;
}

void BM_FinderSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    kv::hottips::HotTipContext context;
    context.connection = f.connection;
    // Declared before the finder, because the context holds its address; it is therefore destroyed
    // after the finder.
    kv::hottips::TaggedHotTips tagged;
    context.tagged = &tagged;
    kv::hottips::HotTipFinder finder(context);
    for (auto _ : state) {
        if (auto r = finder.search(searchText); !r) {
            state.SkipWithError(r.error().toStdString().c_str());
            return;
        }
        // Uses the result, so that the compiler cannot drop work whose outcome is never read.
        benchmark::DoNotOptimize(finder.rowCount());
    }
    // Reports the number of rows from the last search, which shows that the search did find
    // something.
    state.counters["tips"] = finder.rowCount();
}
BENCHMARK(BM_FinderSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The statement the finder runs, with its bound values written as literals.
QString shellStatement()
{
    const kv::hottips::FindQuery q = kv::hottips::buildFindQuery(kv::hottips::BuildSearchTerms(searchText));
    QString sql = q.sql;
    // Goes from the last parameter to the first. With numbered names, replacing :p1 first would
    // also hit the start of :p10 and spoil it.
    for (auto it = q.params.crbegin(); it != q.params.crend(); ++it)
        sql.replace(it->first, QLatin1Char('\'') + it->second.toString() + QLatin1Char('\''));
    // Puts the statement on a single line, so that each repetition takes one line of the script.
    sql.replace(QLatin1String("\r\n"), QLatin1String(" "));
    return sql + QLatin1Char(';');
}

// Returns the wall time of one whole shell process, including its start and the opening of the
// database. The caller removes that share by subtracting a second run.
double shellSeconds(const QString &sqlite3, const QString &db, int repeat)
{
    // Discards the rows, so that passing them back through the pipe is not measured.
    QString script = QStringLiteral(".output /dev/null\n");
    const QString statement = shellStatement();
    for (int i = 0; i < repeat; ++i)
        script += statement + QLatin1Char('\n');
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(sqlite3, {db});
    p.write(script.toUtf8());
    // The end of input is what makes the shell exit; without it the unlimited wait below would not
    // return.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

void BM_Sqlite3ShellSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3.isEmpty()) {
        state.SkipWithError("sqlite3 is not installed");
        return;
    }
    constexpr int repeat = 50;
    for (auto _ : state) {
        const double many = shellSeconds(sqlite3, f.file, repeat);
        const double one = shellSeconds(sqlite3, f.file, 1);
        // If 50 statements take 0.55 s and one takes 0.06 s, the result is 0.49 / 49 = 0.01 s per
        // statement. Fluctuation between the two runs could make the difference negative, so it is
        // held at zero.
        state.SetIterationTime(std::max(0.0, many - one) / (repeat - 1));
    }
}
BENCHMARK(BM_Sqlite3ShellSearch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_ViewerOpensBigTip(benchmark::State &state)
{
    Fixture &f = fixture();
    kv::hottips::HotTipContext context;
    context.connection = f.connection;
    for (auto _ : state) {
        // A new viewer for each iteration, so the figure covers creating and destroying the dialog
        // as well as loading the tip.
        kv::hottips::TViewHotTipDlg viewer(context);
        if (!viewer.LoadHotTip(f.bigTip)) {
            state.SkipWithError("the tip did not load");
            return;
        }
        benchmark::DoNotOptimize(viewer.edTipBody->document()->blockCount());
    }
}
BENCHMARK(BM_ViewerOpensBigTip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QTextEditReadsBigRtf(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QTextEdit edit;
        // Starts from the bytes in memory and a new, empty editor, so neither the database read
        // nor the keywords take part.
        kv::richtext::readRtfOrPlainText(f.big, *edit.document());
        benchmark::DoNotOptimize(edit.document()->blockCount());
    }
}
BENCHMARK(BM_QTextEditReadsBigRtf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The viewer and the editor are widgets, which Qt allows only once a QApplication exists.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
