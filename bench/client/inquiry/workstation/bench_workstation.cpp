// What one workstation's actions cost a shared database: the client's own
// headless classes, wired as KvClient wires them (one connection for the data
// layer, the main data module, the settings and the built-in contact
// manager), over a demo help desk, open an inquiry, change its description
// and press OK, or create a new inquiry. Each action reports its time and the
// statements it sent. The comparison, in the same run and on the same rows:
// the engine's own client library (libpq / sqlite3) sending the least a
// program needs for the same screen and save - lock and read the row, read
// the header's three lists and the inquiry's four lists of records, write the
// change in a transaction.
//
//   KV_TEST_PG="host=127.0.0.1;port=<port>;user=postgres" build/bench/client/inquiry/workstation/bench_workstation
//     (Google Benchmark's options apply: --benchmark_repetitions=3 --benchmark_report_aggregates_only=true)
//
// Without KV_TEST_PG only SQLite runs. With --workstations=N (and KV_TEST_PG)
// it instead starts N processes of itself, each a workstation doing open,
// edit and OK on inquiries of its own for --seconds=S, and prints the actions
// per second of all of them together and the statements per action.

#include <rules/frameworkevents.h>
#include <window/inquirywindowseam.h>

// The same program builds against the build before this one's savings (for a
// before-and-after run of many workstations): without the look-up cache, the
// shared pick lists and the connection's statement counter.
#if __has_include(<rules/lookupcache.h>)
#define KV_BENCH_SAVINGS 1
#else
// Defined as 0 rather than left undefined, because setup() also uses it in an ordinary if.
#define KV_BENCH_SAVINGS 0
#endif

#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>
#include <picklist/picklistdata.h>
#include <standalone/orvstandalonecmlink.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <newdb/demodata.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <framework/framework.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <db/connection.h>
#include <db/datalink.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

using namespace kv;

namespace {

// setup() keeps one slot for SQLite and one for everything else, so a further engine needs a slot
// of its own there.
enum class Engine { SQLite, PostgreSQL };

// Statements the connection sent so far (0 where it does not count them).
quint64 sentSoFar(db::Connection &c)
{
#if KV_BENCH_SAVINGS
    return c.statementsSent();
#else
    (void)c;
    // Callers subtract two readings, so without a counter the reported statements come out as 0.
    return 0;
#endif
}

// std::exit destroys static objects, so a Desk already stored by setup() still drops its database.
// Exit code 1 is also how runWorkstations() learns that a worker failed.
[[noreturn]] void die(const QString &why)
{
    std::cerr << why.toStdString() << '\n';
    std::exit(1);
}

// Unwraps a result or ends the program with "what: error". The value is moved out, so results that
// cannot be copied work too.
template <typename T>
T take(Result<T> r, const char *what)
{
    if (!r)
        die(QStringLiteral("%1: %2").arg(QLatin1String(what), r.error()));
    return std::move(r).value();
}

// Fills the link from KV_TEST_PG. If the variable is unset or empty it returns false and leaves
// the link as it was.
bool pgServer(db::DataLink &link)
{
    const QString given = qEnvironmentVariable("KV_TEST_PG");
    if (given.isEmpty())
        return false;
    // Defaults first: a part that KV_TEST_PG leaves out keeps the value set here.
    link.providerName = QStringLiteral("PostgreSQL");
    link.provider = db::Provider::PostgreSQL;
    link.host = QStringLiteral("127.0.0.1");
    link.port = 5432;
    link.user = QStringLiteral("postgres");
    for (const QString &part : given.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Keys are trimmed and lowered, so " Port = 5433" sets the port to 5433. Other keys are
        // passed over without a message.
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        // Takes everything after the first '=', so a value may contain that sign itself.
        const QString value = part.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("host"))
            link.host = value;
        else if (key == QLatin1String("port"))
            link.port = value.toInt();
        else if (key == QLatin1String("user"))
            link.user = value;
    }
    return true;
}

// The demo help desk, made once per engine (and dropped at exit).
struct Desk {
    Engine engine;
    db::DataLink link;
    // Holds the SQLite file; QTemporaryDir removes the folder together with the Desk.
    QTemporaryDir dir;
    // Set only by the process that creates the PostgreSQL database. A worker leaves it empty, so
    // its destructor does not drop the database the others still use.
    QString pgName;
    // Connected to the "postgres" database, because PostgreSQL cannot drop the database a session
    // is connected to.
    std::shared_ptr<db::Connection> admin;
    ~Desk()
    {
        // FORCE ends sessions that are still open on the database; without it they would make the
        // DROP fail.
        if (admin && !pgName.isEmpty())
            (void)admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
    }
};

// Makes and fills a database, or with existingPgName only returns a link to one that is there.
// Null means that PostgreSQL was asked for and KV_TEST_PG is not set.
std::unique_ptr<Desk> makeDesk(Engine engine, const QString &existingPgName = QString(), int scale = 2)
{
    auto desk = std::make_unique<Desk>();
    desk->engine = engine;
    schema::installCanonicalNames();
    newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("bench-secret-1");
    std::shared_ptr<db::Connection> c;
    if (engine == Engine::SQLite) {
        desk->link.providerName = QStringLiteral("SQLite");
        desk->link.provider = db::Provider::SQLite;
        desk->link.dataSource = desk->dir.filePath(QStringLiteral("desk.db"));
        c = take(db::Connection::open(desk->link, db::OpenMode::CreateIfMissing), "open");
    } else {
        if (!pgServer(desk->link))
            return nullptr;
        if (!existingPgName.isEmpty()) {
            desk->link.database = existingPgName;
            return desk; // a worker: the parent made the database
        }
        // CREATE DATABASE has to be sent from a session on some existing database, so a copy of
        // the link goes to "postgres" first.
        db::DataLink admin = desk->link;
        admin.database = QStringLiteral("postgres");
        desk->admin = take(db::Connection::open(admin), "open postgres");
        // The process id keeps two runs at the same time apart: process 4711 uses
        // kv_bench_ws_4711. The DROP that follows clears a leftover of that name.
        desk->pgName = QStringLiteral("kv_bench_ws_%1").arg(QCoreApplication::applicationPid());
        (void)desk->admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(desk->pgName));
        take(desk->admin->execute(QStringLiteral("CREATE DATABASE %1").arg(desk->pgName)), "create database");
        // From here on the link names the new database; workstations, the anchor and the worker
        // processes all connect by it.
        desk->link.database = desk->pgName;
        c = take(db::Connection::open(desk->link), "open bench database");
    }
    if (auto made = newdb::createSchema(*c, options); !made)
        die(made.error());
    newdb::DemoDataOptions demo;
    demo.operatorPassword = QStringLiteral("bench-secret-1");
    // The size of the demo data; runWorkstations() raises it with the number of processes, so that
    // the open inquiries go round.
    demo.scale = scale;
    if (auto filled = newdb::fillDemoData(*c, demo); !filled)
        die(filled.error());
    return desk;
}

// One workstation: the client's classes over one connection.
struct Workstation {
    // Members are destroyed from the last to the first. The folder outlives the registry and the
    // settings that were given paths in it, and mainData and links outlive the rules, which were
    // handed plain pointers to them.
    QTemporaryDir folder;
    std::shared_ptr<db::Connection> connection;
    std::unique_ptr<registry::IniRegistry> registry;
    prompt::ScriptedPrompter prompter;
    std::unique_ptr<maindata::TMainData> mainData;
    std::unique_ptr<cmlinks::TCMLinks> links;
    std::shared_ptr<picklist::PickListStore> pickLists;
    std::unique_ptr<inquiry::TdmFrameworkEvents> rules;
    // What the user does in the window. Each action sets it before OpenInquiry(), and the window
    // calls it through this, so a Workstation must stay at its address once built.
    std::function<int(inquiry::TInquiryRecordModel &)> show;
    int categoryId = 0, productId = 0, priorityId = 0;
    QStringList contacts;
    // Counts both kinds of action: it numbers the descriptions and picks the contact for a new
    // inquiry.
    int actions = 0;

    explicit Workstation(const db::DataLink &link, const QString &operId = QStringLiteral("ADMIN"))
    {
        connection = take(db::Connection::open(link), "open workstation");
        // The registries belong to the whole process: LoadObject() takes no connection. The
        // Workstation built last therefore takes them over, and the benchmarks register their own
        // connection again before they measure.
        data::ClearRegistries();
        data::RegisterKelvaroTypes(connection);
        registry = std::make_unique<registry::IniRegistry>(folder.filePath(QStringLiteral("registry.ini")));
        maindata::MainDataOptions options;
        options.localDataFolder = folder.filePath(QStringLiteral("local")) + QLatin1Char('/');
        mainData = std::make_unique<maindata::TMainData>(connection, options);
        mainData->Settings().ForceServerPath(folder.path());
        auto users = data::TUSERSDM::Create(connection)->SelectWithParams(QStringLiteral("OPERID = :o"), {{QStringLiteral(":o"), operId}});
        if (users.empty())
            die(QStringLiteral("no operator %1").arg(operId));
        mainData->SetCurrentUser(data::As<data::IUSERS>(users.front()));
        cmlinks::CMLinksServices ls;
        ls.settings = &mainData->Settings();
        ls.registry = registry.get();
        // The lambda holds its own reference to the connection and does not depend on this.
        auto c = connection;
        ls.createStandAlone = [c] { return std::make_shared<cmlinks::TOrvStandAloneCMLink>(c); };
        ls.prompter = &prompter;
        links = std::make_unique<cmlinks::TCMLinks>(ls);
        links->Initialize();
        links->Login(operId, QString());
        inquiry::FrameworkEventsServices fs;
        fs.mainData = mainData.get();
        fs.links = links.get();
        fs.prompter = &prompter;
#if KV_BENCH_SAVINGS
        // As the client wires them: look-ups and pick lists kept for a minute.
        fs.lookups = std::make_shared<inquiry::LookupCache>(60);
        // One store for the whole workstation, handed to each window, so a list read for one
        // window can serve the next within the minute.
        pickLists = std::make_shared<picklist::PickListStore>(connection);
        pickLists->setReadCache(60);
#endif
        // Called for each window that opens. It reads rules only then, because the rules object is
        // built from fs and does not exist yet while this lambda is made.
        fs.inquiryWindow = [this] {
            inquiry::InquiryRecordServices s;
            s.mainData = mainData.get();
            s.links = links.get();
            s.prompter = &prompter;
            s.rules = rules.get();
#if KV_BENCH_SAVINGS
            s.pickLists = pickLists;
#endif
            return std::make_unique<inquiry::ModelInquiryWindow>(s, [this](inquiry::TInquiryRecordModel &w) { return show(w); });
        };
        rules = std::make_unique<inquiry::TdmFrameworkEvents>(fs);
        auto first = [this](const QString &sql) { return take(connection->scalar(sql), "look-up").toInt(); };
        // Taken from PROD and not from CATEGORY, so the category has at least one product for the
        // next look-up to find.
        categoryId = first(QStringLiteral("SELECT MIN(CATEGORY_ID) FROM PROD"));
        productId = take(connection->scalar(QStringLiteral("SELECT MIN(PROD_ID) FROM PROD WHERE CATEGORY_ID = :c"),
                                            {{QStringLiteral(":c"), categoryId}}),
                         "product")
                        .toInt();
        priorityId = first(QStringLiteral("SELECT MIN(PRIORITY_ID) FROM PRIORITY"));
        // newInquiry() divides by the number of contacts, so at least one row is needed here.
        auto rows = take(connection->query(QStringLiteral("SELECT CONTACTS_ID FROM CONTACTS ORDER BY CONTACTS_ID")), "contacts");
        for (; !rows->eof(); rows->next())
            contacts << rows->value(0).toString();
    }

    // Open inquiries nobody holds, `share` of `shares` of them.
    QList<int> openInquiries(int share = 0, int shares = 1) const
    {
        auto rows = take(connection->query(QStringLiteral("SELECT INQUIRY_ID FROM INQUIRY WHERE FINISHED = 0 AND USERLOCKED IS NULL "
                                                          "AND CONID IS NOT NULL ORDER BY INQUIRY_ID")),
                         "inquiries");
        QList<int> ids;
        int n = 0;
        // n counts the rows read, not the rows taken. Share 1 of 3 takes rows 1, 4, 7 and so on;
        // the default, share 0 of 1, takes them all.
        for (; !rows->eof(); rows->next(), ++n)
            if (n % shares == share)
                ids << rows->value(0).toInt();
        return ids;
    }

    // Loads the inquiry, sets what the user will do, then lets the rules open the window, which
    // runs that script. A run that does not save ends the program, so a failed save is not counted
    // as a fast one.
    void openEditOk(int id)
    {
        // The cast gives null for no object as well as for one of another type; both end the
        // program.
        auto inq = std::dynamic_pointer_cast<data::IINQUIRY>(data::LoadObject(QStringLiteral("Inquiry"), id));
        if (!inq)
            die(QStringLiteral("inquiry %1 is gone").arg(id));
        // The growing number gives an inquiry that comes round again a new description, so OK has
        // a change to write.
        const QString text = QStringLiteral("Checked %1").arg(++actions);
        show = [this, text](inquiry::TInquiryRecordModel &w) {
            // Demo rows may lack what the save needs: the window's own look-ups fill it.
            if (w.Header().categoryId < 0)
                w.SelectCategory(categoryId);
            if (w.Header().productId < 0)
                w.Header().productId = productId;
            if (w.Header().priorityId < 0)
                w.SelectPriority(priorityId);
            w.Header().description = text;
            return w.Ok();
        };
        // Only 1 counts as saved. The message adds the prompter's texts, which may tell why the
        // save was refused.
        if (rules->OpenInquiry(inq, {}, false) != 1)
            die(QStringLiteral("open, edit and OK of inquiry %1 did not save: %2").arg(id).arg(prompter.texts().join(QLatin1Char('|'))));
    }

    void newInquiry()
    {
        // Goes round the contacts: with 10 of them, action 12 takes the one at index 2.
        const QString contact = contacts.at(actions++ % contacts.size());
        show = [this](inquiry::TInquiryRecordModel &w) {
            w.SelectCategory(categoryId);
            w.Header().productId = productId;
            w.SelectPriority(priorityId);
            w.Header().description = QStringLiteral("Will not print");
            return w.Ok();
        };
        // The null test comes first, so OpenInquiry() is not reached without an inquiry. The last
        // argument is true here and false for an inquiry that already exists.
        auto inq = rules->NewInquiry(contact, QString());
        if (!inq || rules->OpenInquiry(inq, {}, true) != 1)
            die(QStringLiteral("new inquiry did not save: %1").arg(prompter.texts().join(QLatin1Char('|'))));
    }
};

struct Setup {
    // Declared before the station so that it is destroyed after it: the workstation closes its
    // connection before the file or the database goes.
    std::unique_ptr<Desk> desk;
    std::unique_ptr<Workstation> station;
    QList<int> ids;
    // Shared by the client's benchmark and the anchor, so both walk the same list of inquiries,
    // each going on where the other stopped.
    int next = 0;
};

// Makes the desk and its workstation on the first call for an engine. The benchmark library calls
// a benchmark function several times to find its iteration count, and all those calls work on the
// same rows.
Setup *setup(Engine engine)
{
    static std::unique_ptr<Setup> made[2];
    // Kept apart from made, so that a missing server is remembered as well and not looked for
    // again.
    static bool tried[2] = {false, false};
    const int i = engine == Engine::SQLite ? 0 : 1;
    if (!tried[i]) {
        tried[i] = true;
        auto s = std::make_unique<Setup>();
        s->desk = makeDesk(engine);
        if (s->desk) {
            s->station = std::make_unique<Workstation>(s->desk->link);
            s->ids = s->station->openInquiries();
            if (s->ids.isEmpty())
                die(QStringLiteral("the demo desk has no open inquiry"));
            s->station->openEditOk(s->ids.at(0)); // warm: settings, lists, table columns
            // The variable is looked at only while the desk is first made, so the statements are
            // printed once for each engine and outside any timing.
            if (KV_BENCH_SAVINGS && qEnvironmentVariableIsSet("KV_BENCH_SHOW_STATEMENTS")) {
#if KV_BENCH_SAVINGS
                // What one warm open, edit and OK and one new inquiry send.
                s->station->connection->setStatementLog(true);
                // The second inquiry, or the first again if there is just one, since 1 % 1 is 0.
                s->station->openEditOk(s->ids.at(1 % s->ids.size()));
                std::cerr << "open, edit and OK:\n  " << s->station->connection->statementLog().join(QStringLiteral("\n  ")).toStdString() << '\n';
                // This first new inquiry fills the look-ups; the log is printed only after the
                // second one.
                s->station->newInquiry();
                s->station->connection->setStatementLog(true);
                s->station->newInquiry();
                std::cerr << "new inquiry:\n  " << s->station->connection->statementLog().join(QStringLiteral("\n  ")).toStdString() << '\n';
                s->station->connection->setStatementLog(false);
#endif
            }
            made[i] = std::move(s);
        }
    }
    return made[i].get();
}

// kAvgIterations divides the total by the iterations: 600 statements over 50 iterations show as
// 12.
void reportStatements(benchmark::State &state, quint64 statements)
{
    state.counters["statements"] = benchmark::Counter(double(statements), benchmark::Counter::kAvgIterations);
}

void BM_OpenEditOk(benchmark::State &state, Engine engine)
{
    Setup *s = setup(engine);
    if (!s) {
        state.SkipWithError("KV_TEST_PG is not set: no PostgreSQL server");
        return;
    }
    // The other engine's workstation may have registered its connection since; without this,
    // LoadObject() could read from the wrong database.
    data::ClearRegistries();
    data::RegisterKelvaroTypes(s->station->connection);
    // Read after setup(), so the statements of the fill and the warm-up stay out of the
    // difference.
    const quint64 before = sentSoFar(*s->station->connection);
    for (auto _ : state)
        s->station->openEditOk(s->ids.at(s->next++ % s->ids.size()));
    reportStatements(state, sentSoFar(*s->station->connection) - before);
}

void BM_NewInquiry(benchmark::State &state, Engine engine)
{
    Setup *s = setup(engine);
    if (!s) {
        state.SkipWithError("KV_TEST_PG is not set: no PostgreSQL server");
        return;
    }
    data::ClearRegistries();
    data::RegisterKelvaroTypes(s->station->connection);
    s->station->newInquiry(); // warm: the new-inquiry look-ups
    // Read after the warm-up inquiry, which would otherwise raise the average.
    const quint64 before = sentSoFar(*s->station->connection);
    for (auto _ : state)
        s->station->newInquiry();
    reportStatements(state, sentSoFar(*s->station->connection) - before);
}

// ------------------------------------------------------------ the comparison

// The least the same screen and save take, through the engine's own library.
const char *const anchorStatements[] = {
    "UPDATE INQUIRY SET USERLOCKED = 1, OPENID = 'ADMIN' WHERE INQUIRY_ID = $1 AND (USERLOCKED IS NULL OR USERLOCKED = 0 OR USERLOCKED = 1) RETURNING *",
    "SELECT CATEGORY_ID, CATNAME FROM CATEGORY ORDER BY CATNAME",
    "SELECT PRIORITY_ID, ESCDESC FROM PRIORITY ORDER BY IMPORTANCE",
    "SELECT PROD_ID, PRODDESC FROM PROD WHERE CATEGORY_ID = (SELECT CATEGORY_ID FROM INQUIRY WHERE INQUIRY_ID = $1) ORDER BY PRODDESC",
    "SELECT * FROM LINKS WHERE INQUIRY_ID = $1 ORDER BY LINKDATE",
    "SELECT * FROM TIMELOG WHERE INQUIRY_ID = $1 ORDER BY SDATE",
    "SELECT * FROM TASKS WHERE INQUIRY_ID = $1",
    "SELECT * FROM INQDATA WHERE INQUIRY_ID = $1",
    "BEGIN",
    "UPDATE INQUIRY SET DESCR = 'Checked', LOPER = 'ADMIN', LDATE = CURRENT_TIMESTAMP, USERLOCKED = NULL, OPENID = NULL WHERE INQUIRY_ID = $1",
    "COMMIT",
};

// Runs the eleven statements for one inquiry per iteration on a connection of its own. The last
// UPDATE clears USERLOCKED and OPENID again, so the next visit, by the anchor or by the client's
// classes, finds the row free.
void BM_Anchor_OpenEditOk(benchmark::State &state, Engine engine)
{
    Setup *s = setup(engine);
    if (!s) {
        state.SkipWithError("KV_TEST_PG is not set: no PostgreSQL server");
        return;
    }
    int statements = 0;
    if (engine == Engine::PostgreSQL) {
        // libpq splits this string at spaces, so the host and the user must not contain any.
        const QByteArray info = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                    .arg(s->desk->link.host)
                                    .arg(s->desk->link.port)
                                    .arg(s->desk->link.user, s->desk->link.database)
                                    .toUtf8();
        // Connected once before the loop; the client's workstation does not connect anew for each
        // action either.
        PGconn *pg = PQconnectdb(info.constData());
        if (PQstatus(pg) != CONNECTION_OK)
            die(QString::fromUtf8(PQerrorMessage(pg)));
        for (auto _ : state) {
            const QByteArray id = QByteArray::number(s->ids.at(s->next++ % s->ids.size()));
            const char *values[] = {id.constData()};
            for (const char *sql : anchorStatements) {
                // A statement without $1 goes through PQexec, because the server refuses a
                // parameter that the statement does not use.
                const bool bound = QByteArray(sql).contains("$1");
                PGresult *r = bound ? PQexecParams(pg, sql, 1, nullptr, values, nullptr, nullptr, 0) : PQexec(pg, sql);
                // Statements that return rows, the UPDATE with RETURNING among them, end in
                // TUPLES_OK; BEGIN, COMMIT and the plain UPDATE end in COMMAND_OK.
                if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
                    die(QString::fromUtf8(PQresultErrorMessage(r)));
                // Every value is read, as a program showing them would.
                for (int row = 0; row < PQntuples(r); ++row)
                    for (int col = 0; col < PQnfields(r); ++col)
                        benchmark::DoNotOptimize(PQgetvalue(r, row, col));
                PQclear(r);
                ++statements;
            }
        }
        PQfinish(pg);
    } else {
        sqlite3 *lite = nullptr;
        sqlite3_open_v2(s->desk->link.dataSource.toUtf8().constData(), &lite, SQLITE_OPEN_READWRITE, nullptr);
        // The workstation has the same file open, so a lock is waited for up to 10 seconds instead
        // of failing at once.
        sqlite3_busy_timeout(lite, 10000);
        std::vector<sqlite3_stmt *> prepared;
        for (const char *sql : anchorStatements) {
            QByteArray text(sql);
            // SQLite's CURRENT_TIMESTAMP is in UTC; the replacement writes local time.
            text.replace("$1", "?1").replace("CURRENT_TIMESTAMP", "datetime('now', 'localtime')");
            // IMMEDIATE takes the write lock at BEGIN, so any waiting happens there and not at the
            // UPDATE.
            if (text == "BEGIN")
                text = "BEGIN IMMEDIATE";
            sqlite3_stmt *st = nullptr;
            // Prepared once, outside the timing, and used again in every iteration. On PostgreSQL
            // the anchor sends the text each time.
            if (sqlite3_prepare_v3(lite, text.constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
                die(QString::fromUtf8(sqlite3_errmsg(lite)));
            prepared.push_back(st);
        }
        for (auto _ : state) {
            const int id = s->ids.at(s->next++ % s->ids.size());
            for (sqlite3_stmt *st : prepared) {
                // Binding to a statement without parameters would be an error. Bindings survive a
                // reset, so each round puts its own id over the last one.
                if (sqlite3_bind_parameter_count(st) > 0)
                    sqlite3_bind_int(st, 1, id);
                int rc;
                while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                    for (int col = 0; col < sqlite3_column_count(st); ++col)
                        benchmark::DoNotOptimize(sqlite3_column_text(st, col));
                if (rc != SQLITE_DONE)
                    die(QString::fromUtf8(sqlite3_errmsg(lite)));
                // Takes the statement back to its start, ready for the next round.
                sqlite3_reset(st);
                ++statements;
            }
        }
        // Before the close, because sqlite3_close() refuses while prepared statements remain.
        for (sqlite3_stmt *st : prepared)
            sqlite3_finalize(st);
        sqlite3_close(lite);
    }
    state.counters["statements"] = benchmark::Counter(double(statements), benchmark::Counter::kAvgIterations);
}

// ------------------------------------------------------------ many workstations

QString argValue(int argc, char **argv, const char *name)
{
    // The '=' belongs to the prefix, so "--worker=" does not match "--workers=4". An option that
    // is absent and one with an empty value both come back empty.
    const QByteArray prefix = QByteArray("--") + name + '=';
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith(prefix))
            return QString::fromLocal8Bit(argv[i] + prefix.size());
    return QString();
}

// A worker: open, edit and OK on its share of the inquiries until the time is
// up; prints "<actions> <statements>".
int runWorker(const QString &database, int share, int shares, double seconds)
{
    // The name must not be empty: makeDesk() would then create and fill a database for this worker
    // alone.
    auto desk = makeDesk(Engine::PostgreSQL, database);
    if (!desk)
        die(QStringLiteral("KV_TEST_PG is not set"));
    Workstation station(desk->link);
    const QList<int> ids = station.openInquiries(share, shares);
    if (ids.isEmpty())
        die(QStringLiteral("no inquiry for worker %1").arg(share));
    station.openEditOk(ids.at(0)); // warm
    const quint64 before = sentSoFar(*station.connection);
    QElapsedTimer timer;
    timer.start();
    int done = 0;
    // The time is checked before each action, so the last one may run past the end; it is finished
    // and counted.
    while (timer.elapsed() < qint64(seconds * 1000)) {
        station.openEditOk(ids.at(done % ids.size()));
        ++done;
    }
    // The parent splits this line at the space and expects exactly two parts, so a worker may
    // write nothing else to standard output.
    std::cout << done << ' ' << (sentSoFar(*station.connection) - before) << '\n';
    return 0;
}

int runWorkstations(const char *self, int count, double seconds)
{
    // Enough open inquiries that every workstation has some of its own.
    auto desk = makeDesk(Engine::PostgreSQL, QString(), std::max(2, count / 2));
    if (!desk)
        die(QStringLiteral("--workstations needs KV_TEST_PG"));
    // All processes are started before the first wait, so that they load the server together.
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<QProcess>();
        // Messages from die() in a worker go straight to the terminal, while standard output is
        // kept for its two numbers.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QString::fromLocal8Bit(self), {QStringLiteral("--worker=%1").arg(i), QStringLiteral("--workers=%1").arg(count),
                                                QStringLiteral("--database=%1").arg(desk->link.database),
                                                QStringLiteral("--seconds=%1").arg(seconds)});
        workers.push_back(std::move(p));
    }
    qint64 actions = 0, statements = 0;
    for (auto &p : workers) {
        // Ten minutes on top of the measured time leave room for connecting and warming up: 20
        // seconds give a limit of 620,000 ms.
        p->waitForFinished(int(seconds * 1000) + 600000);
        const QList<QByteArray> parts = p->readAllStandardOutput().trimmed().split(' ');
        if (p->exitCode() != 0 || parts.size() != 2)
            die(QStringLiteral("a workstation failed"));
        actions += parts.at(0).toLongLong();
        statements += parts.at(1).toLongLong();
    }
    // The rate uses the time asked for: 4,000 actions in 20 seconds are 200 per second. With no
    // actions the average is given as 0.
    std::cout << count << " workstations, " << seconds << " s: " << actions << " open+edit+OK, "
              << double(actions) / seconds << " per second, " << (actions ? double(statements) / double(actions) : 0.0)
              << " statements each\n";
    return 0;
}

} // namespace

// The client and its anchor follow each other for each engine, and the new inquiries come last,
// after the runs on existing rows.
BENCHMARK_CAPTURE(BM_OpenEditOk, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Anchor_OpenEditOk, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NewInquiry, SQLite, Engine::SQLite)->Unit(benchmark::kMillisecond);
// Without KV_TEST_PG this and the next two are still listed, each with the message that there is
// no server.
BENCHMARK_CAPTURE(BM_OpenEditOk, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Anchor_OpenEditOk, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NewInquiry, PostgreSQL, Engine::PostgreSQL)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argValue(argc, argv, "seconds").isEmpty() ? 20.0 : argValue(argc, argv, "seconds").toDouble();
    // Tested first: a worker is this same program started by runWorkstations(), and it must end
    // here instead of running benchmarks.
    if (const QString worker = argValue(argc, argv, "worker"); !worker.isEmpty())
        return runWorker(argValue(argc, argv, "database"), worker.toInt(), argValue(argc, argv, "workers").toInt(), seconds);
    if (const QString count = argValue(argc, argv, "workstations"); !count.isEmpty())
        return runWorkstations(argv[0], count.toInt(), seconds);
    // Reached only without the two options above, so the benchmark library does not see them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
