// The E-mail page listing an Inbox of 50,000 received messages: our page
// (TfrmEmailInboxQueue: the view through the database layer into the list
// grid with its image columns, sorted by the received date, in its window)
// against Qt's own QSqlQueryModel + QTableView on the same view, every row
// fetched. Each step ends with the window repainted, so the figures are the
// time the user waits.
//
//   bench_emailpage --benchmark_counters_tabular=true
//
// The figures that matter (ours may take at most 1.5 times Qt's):
// Page_OpenInbox against Qt_OpenInbox (the page made and listed), and
// Page_RefreshInbox against Qt_RefreshInbox (the same window listing again).

#include <newdb/newdatabase.h>
#include <queuewidgets/frmemailinboxqueue.h>

#include <grid/cellrenderregistry.h>
#include <grid/viewcellrender.h>

#include <db/connection.h>
#include <db/datalink.h>

#include <windowbench.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// Fills a temporary SQLite file with generated inbox rows and then times two windows that list
// them: the application's own page and a plain Qt table. Both sides work from the one Fixture, but
// each through its own connection to the file. The open benchmarks make and destroy their window
// inside the timed loop, while the refresh benchmarks make it once beforehand and time only the
// repeated listing.
constexpr int kRows = 50'000;

// dir is declared first and so destroyed last: the folder outlives the two members that work on
// the file inside it.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<kv::db::Connection> connection;
    QSqlDatabase qt;

    Fixture()
    {
        kv::db::DataLink link;
        link.providerName = QStringLiteral("SQLite");
        link.provider = kv::db::Provider::SQLite;
        link.dataSource = dir.filePath(QStringLiteral("bench.db"));
        auto c = kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        if (!c)
            qFatal("%s", qPrintable(c.error()));
        connection = *c;
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("bench-Password-1");
        if (auto r = kv::newdb::createSchema(*connection, options); !r)
            qFatal("%s", qPrintable(r.error()));
        // The fixed seed gives the same rows in every run, which keeps figures comparable. The
        // draws share one sequence, so adding or moving one changes all the values after it.
        QRandomGenerator rng(7);
        static const char *subjects[] = {"Printer offline", "Cannot log in", "Invoice question", "Licence renewal",
                                         "Mail not arriving", "Slow network", "New laptop", "Backup failed"};
        // One transaction spans all the inserts; without it SQLite would commit each of the 50,000
        // rows separately.
        kv::db::Transaction transaction(*connection);
        if (!transaction.begin())
            qFatal("begin failed");
        const QString insert = QStringLiteral(
            "INSERT INTO EMAILINBOX (EMAILINBOX_ID, EMAILMESSAGE, FLAG, ATTACHMENTS, EMAILFROM, EMAILTO, DATERECEIVED, "
            "PROCESSED, SUBJECT, ConID, CONCOM, CONNAME, USERLOCKED) VALUES (:id, :file, :flag, :att, :from, :to, :received, 0, "
            ":subject, :con, :com, :name, :locked)");
        // Received dates fall at random within the 90 days after this moment, independent of the
        // id, so insertion order is not date order and sorting by date has real work to do.
        const QDateTime base(QDate(2026, 1, 1), QTime(8, 0));
        for (int i = 1; i <= kRows; ++i) {
            const int n = int(rng.bounded(5000));
            // The flag packs two draws, 0 or 1 in bit 0 and 0 to 7 from bit 8 up: 1 and 5 give 1 |
            // 1280 = 1281. About one row in four has attachments and one in fifty is locked.
            auto r = connection->execute(
                insert, {{QStringLiteral(":id"), i},
                         {QStringLiteral(":file"), QStringLiteral("2026010108%1001.kve").arg(i, 7, 10, QLatin1Char('0'))},
                         {QStringLiteral(":flag"), int(rng.bounded(2)) | (int(rng.bounded(8)) << 8)},
                         {QStringLiteral(":att"), rng.bounded(4) == 0},
                         {QStringLiteral(":from"), QStringLiteral("customer%1@example.org").arg(n)},
                         {QStringLiteral(":to"), QStringLiteral("support@helpdesk.example")},
                         {QStringLiteral(":received"), base.addSecs(qint64(rng.bounded(90 * 86400)))},
                         {QStringLiteral(":subject"), QLatin1String(subjects[rng.bounded(8)])},
                         {QStringLiteral(":con"), QString::number(n)},
                         {QStringLiteral(":com"), QStringLiteral("Company %1").arg(n % 400)},
                         {QStringLiteral(":name"), QStringLiteral("Customer %1").arg(n)},
                         {QStringLiteral(":locked"), rng.bounded(50) == 0 ? 1 : 0}});
            if (!r)
                qFatal("%s", qPrintable(r.error()));
        }
        if (!transaction.commit())
            qFatal("commit failed");
        // Opened after the commit, so this second connection sees all the rows. Its own name keeps
        // it apart from Qt's default connection.
        qt = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-qt"));
        qt.setDatabaseName(link.dataSource);
        if (!qt.open())
            qFatal("Qt cannot open the bench file");
        // These calls take no object: the registration holds for the whole process and is done
        // before a benchmark makes its page.
        kv::grid::ClearCellRenderRegistry();
        kv::grid::RegisterStandardCellRenders();
    }

    kv::mail::EmailQueueContext context() const
    {
        kv::mail::EmailQueueContext c;
        c.connection = connection;
        const QString root = dir.path() + QLatin1Char('/');
        // Filled by position, so the order of the four paths matters.
        c.folders = {root + QStringLiteral("In/"), root + QStringLiteral("Out/"), root + QStringLiteral("Sent/"),
                     root + QStringLiteral("Deleted/")};
        c.supervisor = true;
        return c;
    }
};

// Built on the first call and not at program start, because QSqlDatabase needs the application
// object to load its driver.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

using kvbench::settle;

const QString kInboxSql = QStringLiteral("SELECT * FROM VIEWEMAILINBOX");

void BM_Qt_OpenInbox(benchmark::State &state)
{
    for (auto _ : state) {
        kvbench::QtTable qt(QSize(1100, 600));
        qt.load(kInboxSql, fixture().qt);
        // QSqlQueryModel fetches SQLite rows in batches, so a short count would mean that only
        // part of the inbox was timed.
        if (qt.model.rowCount() != kRows)
            state.SkipWithError("Qt listed the wrong number of rows");
    }
}

void BM_Page_OpenInbox(benchmark::State &state)
{
    for (auto _ : state) {
        kv::mail::TfrmEmailInboxQueue page(fixture().context(), nullptr);
        page.resize(1100, 600);
        page.show();
        settle(page);
        if (page.controller().rowCount() != kRows)
            state.SkipWithError("the page listed the wrong number of rows");
    }
}

void BM_Qt_RefreshInbox(benchmark::State &state)
{
    // The first load stays outside the loop, so only reloads into an existing window are timed.
    kvbench::QtTable qt(QSize(1100, 600));
    qt.load(kInboxSql, fixture().qt);
    for (auto _ : state)
        qt.load(kInboxSql, fixture().qt);
}

void BM_Page_RefreshInbox(benchmark::State &state)
{
    kv::mail::TfrmEmailInboxQueue page(fixture().context(), nullptr);
    page.resize(1100, 600);
    page.show();
    // Finishes the opening listing before timing starts; otherwise the first refresh would be
    // charged for it.
    settle(page);
    for (auto _ : state) {
        page.actRefreshExecute();
        settle(page);
    }
}

} // namespace

// The fixed count stops the library from choosing its own number of iterations, as each one is a
// complete listing.
BENCHMARK(BM_Qt_OpenInbox)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Page_OpenInbox)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Qt_RefreshInbox)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Page_RefreshInbox)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    // The callback builds the fixture. Left to BM_Qt_OpenInbox, which calls fixture() inside its
    // loop, the inserts would count as part of its first iteration.
    return kvbench::runWindowBenchmarks(argc, argv, [] { fixture(); });
}
