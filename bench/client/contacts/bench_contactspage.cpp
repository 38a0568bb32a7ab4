// The Contacts page over 200,000 contacts (the demo help desk with that many
// more contacts; SQLite) with its columns Contact, Company, Phone, E-mail and
// City stored as the installation's layout:
//
//   QT_QPA_PLATFORM=offscreen bench_contactspage --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//
// The figures that matter:
//  - Contacts_OpenFilter: the page made (catalogue, stored layout), shown with
//    its first 100 rows, then the quick filter "Company contains Harbor"
//    entered and its first 100 rows shown, painted each time;
//  - Contacts_Filter: the filter alone on a page already open;
//  - Contacts_QueryOnly: the page's two reads without the window;
//  - Shell: the same two statements alone in the sqlite3 shell (goal: the
//    page within 2x). The shell's figure is the time of one pair: a script
//    with the pair repeated minus a script with it once, over the difference.
//
// With KV_TEST_PG="host=...;port=...;user=..." the same on PostgreSQL against
// psql. The databases are made once and kept: $TMPDIR/kv-bench-contacts-200000.sqlite
// and the PostgreSQL database kv_bench_contacts_200000.

#include <contacts/contactspage.h>
#include <contactswidgets/contactsform.h>

#include <newdb/demodata.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>
#include <db/sqldialect.h>
#include <ini/inifile.h>

#include <shellanchor.h>
#include <windowbench.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include <optional>
#include <tuple>

namespace {

// Times opening and filtering a large contacts list at three depths: the whole window, the page
// object without a window, and the bare SQL in the database's own shell. A single Fixture opens or
// builds the databases and holds one Engine for SQLite and, if a server is configured, one for
// PostgreSQL. Engine::prepare() stores the column layout and runs the page once to capture the SQL
// that the shell benchmark replays. Each benchmark picks its Engine by its argument and returns
// early when there is none. main() hands the building and the release of the fixture to the window
// benchmark runner.
constexpr int kContacts = 200000;
// Of the nine firm names in fill() just "Harbor Clinic" contains this, so about one generated
// contact in nine matches, roughly 22,000 of 200,000. That is far more than the 100 rows prepare()
// insists on.
const QString kFilter = QStringLiteral("Harbor");

kv::db::DataLink sqliteLink(const QString &file)
{
    kv::db::DataLink link;
    link.providerName = QStringLiteral("SQLite");
    link.provider = kv::db::Provider::SQLite;
    link.dataSource = file;
    return link;
}

// Ends the program on an error, so that no benchmark runs on a database or page that was only
// partly set up.
void check(const kv::Result<void> &r)
{
    if (!r)
        qFatal("%s", qPrintable(r.error()));
}

// The demo help desk, then 200,000 contacts from a fixed seed in one transaction.
void fill(kv::db::Connection &c)
{
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("bench-secret");
    // The tables have to exist before the demo data and the generated contacts go in.
    check(kv::newdb::createSchema(c, options));
    kv::newdb::DemoDataOptions demo;
    demo.operatorPassword = QStringLiteral("bench-secret");
    if (auto filled = kv::newdb::fillDemoData(c, demo); !filled)
        qFatal("%s", qPrintable(filled.error()));
    const QStringList first = {QStringLiteral("Olga"), QStringLiteral("Clara"), QStringLiteral("Umar"), QStringLiteral("Anna"),
                               QStringLiteral("Paul"), QStringLiteral("Ben"),   QStringLiteral("Hugo"), QStringLiteral("Ines"),
                               QStringLiteral("Mira"), QStringLiteral("Rosa"),  QStringLiteral("Tara"), QStringLiteral("Jonas")};
    const QStringList last = {QStringLiteral("Jensen"), QStringLiteral("Meyer"), QStringLiteral("Hansen"), QStringLiteral("Petrov"),
                              QStringLiteral("Costa"),  QStringLiteral("Novak"), QStringLiteral("Lopez"),  QStringLiteral("Dietz"),
                              QStringLiteral("Fischer"), QStringLiteral("Engel"), QStringLiteral("Ito"),   QStringLiteral("Roth")};
    const QStringList firms = {QStringLiteral("Elm Street Books"), QStringLiteral("Cobalt Print"), QStringLiteral("Harbor Clinic"),
                               QStringLiteral("Fjord Travel"),     QStringLiteral("Birch Dental"), QStringLiteral("Delta Farms"),
                               QStringLiteral("Iris Architects"),  QStringLiteral("Maple Legal"),  QStringLiteral("Quarry Tools")};
    const QStringList cities = {QStringLiteral("Lakeside"), QStringLiteral("Springfield"), QStringLiteral("Northport"),
                                QStringLiteral("Riverton"), QStringLiteral("Hillview"),    QStringLiteral("Easton")};
    // Each field below takes the next number from this one generator, so SQLite and PostgreSQL
    // databases filled by the same program hold the same contacts. Adding, removing or moving a
    // draw changes the rows that follow it.
    QRandomGenerator random(20261218);
    kv::db::Transaction t(c);
    check(t.begin());
    for (int i = 0; i < kContacts; ++i) {
        const QString f = first.at(random.bounded(first.size())), l = last.at(random.bounded(last.size()));
        // Nine firms with a number from 0 to 499 give up to 4,500 company names, such as "Harbor
        // Clinic 42".
        const QString firm = firms.at(random.bounded(firms.size())) + QStringLiteral(" %1").arg(random.bounded(500));
        auto r = c.execute(QStringLiteral("INSERT INTO CONTACTS (FIRSTNAME, LASTNAME, CONTACT, COMPANY, PHONE, EMAIL, CITY, ADDR1) "
                                          "VALUES (:f, :l, :c, :co, :p, :e, :ci, :a)"),
                           {{QStringLiteral(":f"), f},
                            {QStringLiteral(":l"), l},
                            {QStringLiteral(":c"), f + QLatin1Char(' ') + l},
                            {QStringLiteral(":co"), firm},
                            {QStringLiteral(":p"), QStringLiteral("555-%1").arg(random.bounded(10000), 4, 10, QLatin1Char('0'))},
                            {QStringLiteral(":e"), QStringLiteral("%1.%2.%3@customer.example").arg(f.toLower(), l.toLower()).arg(i)},
                            {QStringLiteral(":ci"), cities.at(random.bounded(cities.size()))},
                            {QStringLiteral(":a"), QStringLiteral("%1 Main Street").arg(random.bounded(2000))}});
        if (!r)
            qFatal("%s", qPrintable(r.error()));
    }
    // Until this commit none of the generated contacts is visible to another connection. openPg()
    // relies on that when it counts rows to recognise an unfinished database.
    check(t.commit());
    // Gathers the statistics the query planner uses, once the rows are in. Both SQLite and
    // PostgreSQL know this statement.
    if (auto analysed = c.execute(QStringLiteral("ANALYZE")); !analysed)
        qFatal("%s", qPrintable(analysed.error()));
}

// Reads the server from KV_TEST_PG; unset or empty means no PostgreSQL at all. Keys may come in
// any order and letter case, unknown ones are ignored, and missing ones keep their defaults:
// "host=db;port=5433" yields db, 5433 and the user postgres.
std::optional<std::tuple<QString, int, QString>> pgServer()
{
    const QString given = qEnvironmentVariable("KV_TEST_PG");
    if (given.isEmpty())
        return std::nullopt;
    QString host = QStringLiteral("127.0.0.1"), user = QStringLiteral("postgres");
    int port = 5432;
    for (const QString &part : given.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        // Takes everything after the first equals sign, so a value may itself contain one.
        const QString value = part.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("host"))
            host = value;
        else if (key == QLatin1String("port"))
            port = value.toInt();
        else if (key == QLatin1String("user"))
            user = value;
    }
    return std::tuple{host, port, user};
}

// The database name is separate from the server because openPg() first needs the administrative
// database and then the benchmark's own. KV_TEST_PG has no key for a password, and none is set
// here.
kv::db::DataLink pgLink(const std::tuple<QString, int, QString> &server, const QString &database)
{
    kv::db::DataLink link;
    link.providerName = QStringLiteral("PostgreSQL");
    link.provider = kv::db::Provider::PostgreSQL;
    link.host = std::get<0>(server);
    link.port = std::get<1>(server);
    link.user = std::get<2>(server);
    link.database = database;
    return link;
}

// One database with its server folder (the stored layout), its shell and the
// page's two statements.
struct Engine {
    // A temporary folder, so prepare() writes the layout anew in every run, unlike the databases,
    // which are kept.
    QTemporaryDir server;
    std::shared_ptr<kv::db::Connection> connection;
    QStringList shell;
    // Both stay empty until prepare() has run.
    QString openSql, filterSql; // the page's statements, with the value as a literal

    // Pages made from this share the Engine's one connection and read the layout from its server
    // folder, so the Engine has to outlive them. All four rights are granted.
    kv::client::ContactsPageServices services()
    {
        kv::client::ContactsPageServices s;
        s.connection = connection;
        s.serverFolder = server.path();
        s.rights = {true, true, true, true};
        return s;
    }

    // Needs the connection to be set. The layout is written first, because the page created
    // afterwards is to use it; then the page loads once without and once with the filter, and its
    // SQL is taken after each load.
    void prepare()
    {
        kv::ini::IniFile ini(server.filePath(QStringLiteral("SAPROMPTS.INI")));
        check(ini.change([](kv::ini::IniDocument &d) {
            const QString grid = QStringLiteral("Contacts_Grid_columns");
            const QStringList columns = {QStringLiteral("CONTACT|150|0"), QStringLiteral("COMPANY|150|1"), QStringLiteral("PHONE|110|2"),
                                         QStringLiteral("EMAIL|210|3"), QStringLiteral("CITY|100|4")};
            // The count and the entries have to agree: five columns are stored as ColumnCount=5
            // with Column0 to Column4.
            d.setValue(grid, QStringLiteral("ColumnCount"), QString::number(columns.size()));
            for (int i = 0; i < columns.size(); ++i)
                d.setValue(grid, QStringLiteral("Column%1").arg(i), columns.at(i));
            // The field to filter on is stored here, since the benchmarks supply only the value.
            d.setValue(QStringLiteral("Contacts_Grid_filter"), QStringLiteral("Field"), QStringLiteral("COMPANY"));
            return true;
        }));
        kv::client::ContactsPage page(services());
        check(page.create());
        check(page.LoadContacts());
        // Taken before the next load, which replaces the page's last statement with the filtered
        // one.
        openSql = page.lastStatement();
        page.setQuickFilterValue(kFilter);
        check(page.LoadContacts());
        // Exactly 100 rows, one full page, must come back; fewer would mean that the filter or the
        // data is not what the benchmarks expect.
        if (page.model()->rowCount() != 100)
            qFatal("the filter shows %d rows, not 100", page.model()->rowCount());
        filterSql = page.lastStatement();
        // The shell has no bound value to put in for the parameter, so it is replaced by the
        // quoted pattern '%Harbor%'.
        filterSql.replace(QStringLiteral(":QuickFilter"),
                          kv::db::SqlDialect::quoteString(QLatin1Char('%') + kFilter + QLatin1Char('%')));
        fprintf(stderr, "%s: %d contacts\nopen: %s\nfilter: %s\n", qPrintable(connection->dataLink().providerName),
                connection->scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACTS"))->toInt(), qPrintable(openSql), qPrintable(filterSql));
    }
};

struct Fixture {
    QString file;
    Engine sqlite;
    // Stays null when KV_TEST_PG is not set; engine() then skips the PostgreSQL variants.
    std::unique_ptr<Engine> pg;

    Fixture()
    {
        kv::schema::installCanonicalNames();
        file = QDir::temp().filePath(QStringLiteral("kv-bench-contacts-%1.sqlite").arg(kContacts));
        // The file's existence is the only test. A change to fill() or to the schema does not
        // reach a database that is already there, because the name varies with the number of
        // contacts alone.
        if (!QFile::exists(file)) {
            // Made under another name and renamed, so a cut-short run leaves no half database.
            const QString temp = file + QStringLiteral(".part");
            QFile::remove(temp);
            {
                // Lives in its own block, so the connection is released before the side files are
                // removed and the database is renamed.
                auto c = kv::db::Connection::open(sqliteLink(temp), kv::db::OpenMode::CreateIfMissing);
                if (!c)
                    qFatal("%s", qPrintable(c.error()));
                fill(**c);
            }
            // SQLite names these side files after the database, so they would not follow the
            // rename. Closing the last connection normally moves the content of the write-ahead
            // log into the main file, which is why they are removed only now.
            QFile::remove(temp + QStringLiteral("-wal"));
            QFile::remove(temp + QStringLiteral("-shm"));
            if (!QFile::rename(temp, file))
                qFatal("cannot rename %s", qPrintable(temp));
        }
        auto c = kv::db::Connection::open(sqliteLink(file));
        if (!c)
            qFatal("%s", qPrintable(c.error()));
        sqlite.connection = *c;
        // The shell opens the same file as the connection, so both query identical data.
        sqlite.shell = kvbench::sqlite3Shell(file);
        sqlite.prepare();
        if (auto server = pgServer())
            openPg(*server);
    }

    // Kept between runs; one without all its contacts (a run cut short) is made again.
    void openPg(const std::tuple<QString, int, QString> &server)
    {
        const QString name = QStringLiteral("kv_bench_contacts_%1").arg(kContacts);
        // PostgreSQL cannot drop or create the database a session is connected to, so this is done
        // from the administrative database.
        auto admin = kv::db::Connection::open(pgLink(server, QStringLiteral("postgres")));
        if (!admin)
            qFatal("%s", qPrintable(admin.error()));
        bool ready = false;
        if ((*admin)->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = :n"), {{QStringLiteral(":n"), name}})->toInt() > 0) {
            // The connection ends with this if statement. That matters for the DROP below, which
            // PostgreSQL refuses while another session is using the database.
            if (auto c = kv::db::Connection::open(pgLink(server, name))) {
                auto n = (*c)->scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACTS"));
                // Compared with "at least", since the demo contacts come on top of the 200,000. A
                // failed count, for instance because the table is missing, leaves ready false and
                // the database is rebuilt.
                ready = n && n->toInt() >= kContacts;
            }
        }
        if (!ready) {
            (void)(*admin)->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
            // A database name cannot be a bound value, so it is put into the text. It consists of
            // lower-case letters, digits and underscores and therefore needs no quotes.
            if (auto made = (*admin)->execute(QStringLiteral("CREATE DATABASE %1").arg(name)); !made)
                qFatal("%s", qPrintable(made.error()));
            auto c = kv::db::Connection::open(pgLink(server, name));
            if (!c)
                qFatal("%s", qPrintable(c.error()));
            fill(**c);
        }
        auto c = kv::db::Connection::open(pgLink(server, name));
        if (!c)
            qFatal("%s", qPrintable(c.error()));
        pg = std::make_unique<Engine>();
        pg->connection = *c;
        // -X ignores the user's psqlrc, -q drops the informational messages and -o sends the rows
        // to /dev/null, so neither personal settings nor printing to a terminal affects the time.
        pg->shell = {QStandardPaths::findExecutable(QStringLiteral("psql")), QStringLiteral("-X"), QStringLiteral("-q"),
                     QStringLiteral("-h"), std::get<0>(server), QStringLiteral("-p"), QString::number(std::get<1>(server)),
                     QStringLiteral("-U"), std::get<2>(server), QStringLiteral("-d"), name, QStringLiteral("-o"), QStringLiteral("/dev/null")};
        pg->prepare();
    }
};

// Held by pointer rather than as a static object, so that main() can have it destroyed at a chosen
// point instead of during static destruction.
std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Argument 0: SQLite, 1: PostgreSQL (skipped without KV_TEST_PG).
Engine *engine(benchmark::State &state)
{
    if (state.range(0) == 0)
        return &fixture().sqlite;
    // The benchmark is marked as skipped and null is returned; every caller has to check for null
    // before using the Engine.
    if (!fixture().pg)
        state.SkipWithError("KV_TEST_PG is not set: no PostgreSQL server");
    return fixture().pg.get();
}

using kvbench::settle;

// Does what a user does with the filter box: the text is entered and the list is loaded
// explicitly, here under the same name in both window benchmarks.
void filterOn(kv::client::TfrmMainContacts &page)
{
    page.valueBox()->setText(kFilter);
    page.loadContacts();
}

void BM_Contacts_OpenFilter(benchmark::State &state)
{
    Engine *e = engine(state);
    if (!e)
        return;
    for (auto _ : state) {
        // Made inside the loop, so the construction and destruction of the window are both part of
        // the figure.
        kv::client::TfrmMainContacts page(e->services(), {});
        page.resize(1000, 600);
        page.show();
        page.activatePage();
        settle(page);
        filterOn(page);
        settle(page);
        if (page.grid()->model()->rowCount() != 100)
            state.SkipWithError("the filter did not show 100 rows");
    }
}

void BM_Contacts_Filter(benchmark::State &state)
{
    Engine *e = engine(state);
    if (!e)
        return;
    // One window serves all iterations; creating it and loading the unfiltered list happen before
    // the timed loop.
    kv::client::TfrmMainContacts page(e->services(), {});
    page.resize(1000, 600);
    page.show();
    page.activatePage();
    settle(page);
    for (auto _ : state) {
        filterOn(page);
        settle(page);
        // Emptying the box is still timed, but the reload that follows is not. It brings the full
        // list back, so that the next iteration again goes from unfiltered to filtered.
        page.valueBox()->clear();
        state.PauseTiming();
        page.loadContacts();
        settle(page);
        state.ResumeTiming();
    }
}

void BM_Contacts_QueryOnly(benchmark::State &state)
{
    Engine *e = engine(state);
    if (!e)
        return;
    kv::client::ContactsPage page(e->services());
    // Done once before the loop, which leaves just the two loads in each iteration.
    check(page.create());
    for (auto _ : state) {
        // An empty value removes the filter left by the previous iteration, so the first load is
        // the opening read and the second the filtered one.
        page.setQuickFilterValue(QString());
        check(page.LoadContacts());
        page.setQuickFilterValue(kFilter);
        check(page.LoadContacts());
    }
}

// The anchor: the open and the filter statement alone in the engine's own shell (sqlite3, psql).
void BM_Shell(benchmark::State &state)
{
    Engine *e = engine(state);
    if (!e)
        return;
    // The captured statements carry no terminator of their own, so each gets a semicolon and a
    // line break to make a two-statement script.
    kvbench::timeShellScript(state, e->shell, e->openSql + QStringLiteral(";\n") + e->filterSql + QStringLiteral(";\n"), 21);
}

// Each benchmark is registered twice and reported as pg:0 for SQLite and pg:1 for PostgreSQL.
BENCHMARK(BM_Contacts_OpenFilter)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Contacts_Filter)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Contacts_QueryOnly)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
// Manual time, because the figure is a difference between script runs and not the duration of the
// loop body.
BENCHMARK(BM_Shell)->ArgName("pg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // The first callback builds the fixture and the second destroys it, closing the connections
    // and removing the temporary server folders.
    return kvbench::runWindowBenchmarks(argc, argv, [] { fixture(); }, [] { g_fixture.reset(); });
}
