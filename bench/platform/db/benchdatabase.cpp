/*
 * Builds a throwaway database for an engine on first request, fills it through the data layer, and
 * opens a second connection with the engine's own library to the same data. benchDatabase() finds
 * the engine's static Holder, createSchema() makes the table and calls fill(), and the raw
 * connection is opened after the rows are committed. The Holder keeps the outcome, a failure
 * included, so later calls do no work, and its destructor closes the connections at exit. The four
 * read functions run a query on a raw connection and append the values, row after row, to one flat
 * list. The two for SQLite keep their statements in unlocked statics, so calls must come from one
 * thread at a time.
 */
#include "benchdatabase.h"

#include <schema/catalog.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kvbench {

namespace {

// The defaults stand for whatever KV_TEST_PG does not mention.
struct PgServer {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString user = QStringLiteral("postgres");
};

// Returns false when the variable is unset or empty. Otherwise the given keys replace the
// defaults: "host=db1;port=5433" leaves the user as postgres. Keys ignore case and unknown ones
// are passed over.
bool pgServer(PgServer &server)
{
    const QString spec = qEnvironmentVariable("KV_TEST_PG");
    if (spec.isEmpty())
        return false;
    for (const QString &part : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        // Takes everything after the first equals sign, so "user=a=b" gives "a=b".
        const QString value = part.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("host"))
            server.host = value;
        else if (key == QLatin1String("port"))
            server.port = value.toInt();
        else if (key == QLatin1String("user"))
            server.user = value;
    }
    return true;
}

// Stores the reason if there is a place for it. The callers still have to return their own false
// or nullptr.
QString fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return text;
}

// 20,000 inquiries with the columns a help desk fills in.
bool fill(kv::db::Connection &db, QString *why)
{
    // One transaction around the rows makes them a single commit. Without it each insert would
    // commit by itself, and the setup would take far longer.
    if (!db.beginTransaction()) {
        fail(why, QStringLiteral("cannot begin"));
        return false;
    }
    const QString sql = QStringLiteral(
        "INSERT INTO INQUIRY (INQNO, CATEGORY, CATEGORY_ID, CONNAME, CONCOM, CONEMAIL, CONPHONE, CONCITY, DESCR, "
        "SDATE, LDATE, DDATE, FINISHED, BILLABLE, IMPORTANCE, PRIORITY_ID, PRODUCT, SOPER, NOPER, STATE, STATUS, NOTES) "
        "VALUES (:inqno, :category, :categoryId, :name, :company, :email, :phone, :city, :descr, :sdate, :ldate, "
        ":ddate, :finished, :billable, :importance, :priority, :product, :soper, :noper, :state, :status, :notes)");
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    static const char *categories[] = {"Hardware", "Software", "Network", "Printing", "Accounts"};
    static const char *cities[] = {"Leeds", "Bristol", "Glasgow", "Cardiff", "Belfast", "York"};
    for (int i = 0; i < kInquiryRows; ++i) {
        // Rows open 1,537 seconds apart, so the last one, i = 19,999, lies 30,738,463 seconds or
        // almost 356 days after the start.
        const QDateTime opened = start.addSecs(qint64(i) * 1537);
        // Every value follows from i alone, so both engines and repeated runs get the same rows.
        // For i = 7: number 1-000007, category "Network" with id 3, city Bristol, no DDATE because
        // 7 % 3 is not 0, not finished, billable, and the note text twice. The null DDATE in two
        // rows of three gives the readers nulls to handle, and the notes vary in length.
        const kv::db::Params params = {
            {QStringLiteral(":inqno"), QStringLiteral("1-%1").arg(i, 6, 10, QLatin1Char('0'))},
            {QStringLiteral(":category"), QString::fromLatin1(categories[i % 5])},
            {QStringLiteral(":categoryId"), i % 5 + 1},
            {QStringLiteral(":name"), QStringLiteral("Contact %1").arg(i % 977)},
            {QStringLiteral(":company"), QStringLiteral("Company %1 Ltd").arg(i % 131)},
            {QStringLiteral(":email"), QStringLiteral("contact%1@example.org").arg(i % 977)},
            {QStringLiteral(":phone"), QStringLiteral("0113 496 %1").arg(i % 10000, 4, 10, QLatin1Char('0'))},
            {QStringLiteral(":city"), QString::fromLatin1(cities[i % 6])},
            {QStringLiteral(":descr"), QStringLiteral("Cannot print from the accounts package, job %1").arg(i)},
            {QStringLiteral(":sdate"), opened},
            {QStringLiteral(":ldate"), opened.addSecs(3600)},
            {QStringLiteral(":ddate"), i % 3 ? QVariant() : QVariant(opened.addDays(2))},
            {QStringLiteral(":finished"), i % 4 == 0},
            {QStringLiteral(":billable"), i % 7 == 0},
            {QStringLiteral(":importance"), i % 3},
            {QStringLiteral(":priority"), i % 3 + 1},
            {QStringLiteral(":product"), QStringLiteral("Ledger %1").arg(i % 9)},
            {QStringLiteral(":soper"), QStringLiteral("OP%1").arg(i % 12)},
            {QStringLiteral(":noper"), QStringLiteral("OP%1").arg((i + 5) % 12)},
            {QStringLiteral(":state"), QStringLiteral("O")},
            {QStringLiteral(":status"), QStringLiteral("Waiting for the customer")},
            {QStringLiteral(":notes"), QStringLiteral("Called back; the driver was reinstalled and a test page printed. ")
                                           .repeated(1 + i % 3)},
        };
        if (auto r = db.execute(sql, params); !r) {
            fail(why, r.error());
            return false;
        }
    }
    // Other connections cannot see the rows until this succeeds, and the raw connection reads them
    // later.
    if (!db.commit()) {
        fail(why, QStringLiteral("cannot commit"));
        return false;
    }
    return true;
}

// Runs just the part of the schema that INQUIRY needs, in the order the catalog gives it, and then
// fills the table. The first statement that fails ends the setup with its error.
bool createSchema(kv::db::Connection &db, Engine engine, QString *why)
{
    const auto statements = kv::schema::createStatements(engine == Engine::SQLite ? kv::schema::Engine::SQLite
                                                                                 : kv::schema::Engine::PostgreSQL);
    for (const QString &sql : statements) {
        // The space after INQUIRY keeps out longer names that merely begin with it, such as
        // INQUIRY_X. Extension statements pass as well. The comparison is case-sensitive.
        if (!sql.contains(QLatin1String("INQUIRY ")) && !sql.contains(QLatin1String("EXTENSION")))
            continue;
        // A view that mentions INQUIRY passes the test above, but it can also draw on tables that
        // are not created here.
        if (sql.startsWith(QLatin1String("CREATE VIEW")))
            continue;
        if (auto r = db.execute(sql); !r) {
            fail(why, r.error());
            return false;
        }
    }
    return fill(db, why);
}

// Owns what one engine's database needs until the program exits. Members are destroyed in reverse
// order, so dir, declared first, goes last and its folder is removed after the database object is
// gone.
struct Holder {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<BenchDatabase> database;
    std::shared_ptr<kv::db::Connection> admin;
    QString pgName;
    bool tried = false;
    QString why;

    ~Holder()
    {
        if (!database)
            return;
        // The read functions still hold prepared statements in their statics at this point.
        // sqlite3_close() would refuse with SQLITE_BUSY, while the v2 call accepts open statements
        // and defers the real close.
        if (database->rawSqlite)
            sqlite3_close_v2(database->rawSqlite);
        if (database->rawPg)
            PQfinish(database->rawPg);
        // PostgreSQL refuses to drop a database with open sessions, so both connections are let go
        // first, and FORCE ends any session that remains. The drop runs on the admin connection
        // because a session cannot drop the database it is connected to.
        database->db.reset();
        if (admin && !pgName.isEmpty())
            (void)admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName));
    }
};

// One holder per engine, made on the first call and destroyed at program exit. Making them opens
// nothing, so asking for SQLite does not contact a server.
Holder &holder(Engine engine)
{
    static Holder sqlite, pg;
    return engine == Engine::SQLite ? sqlite : pg;
}

} // namespace

BenchDatabase *benchDatabase(Engine engine, QString *why)
{
    Holder &h = holder(engine);
    // A repeated call returns the first outcome: the finished database, or nullptr with the reason
    // kept from the failed attempt.
    if (h.tried) {
        if (why)
            *why = h.why;
        return h.database.get();
    }
    // Set before the work starts, so that a failed attempt counts too and is not repeated by each
    // benchmark.
    h.tried = true;
    // Stays local until the setup is complete. An early return therefore leaves h.database null,
    // and later calls cannot receive a half-built database.
    auto database = std::make_unique<BenchDatabase>();
    database->engine = engine;
    if (engine == Engine::SQLite) {
        // Belongs to the holder, since the folder and the file in it are deleted with this object.
        h.dir = std::make_unique<QTemporaryDir>();
        database->link.providerName = QStringLiteral("SQLite");
        database->link.provider = kv::db::Provider::SQLite;
        database->link.dataSource = h.dir->filePath(QStringLiteral("bench.db"));
        auto c = kv::db::Connection::open(database->link, kv::db::OpenMode::CreateIfMissing);
        if (!c) {
            fail(&h.why, c.error());
            return nullptr;
        }
        database->db = *c;
        if (!createSchema(*database->db, engine, &h.why))
            return nullptr;
        // Opened without SQLITE_OPEN_CREATE, as the layer has already made the file; a wrong path
        // cannot silently produce an empty database.
        sqlite3_open_v2(database->link.dataSource.toUtf8().constData(), &database->rawSqlite, SQLITE_OPEN_READWRITE,
                        nullptr);
        // Two connections share the file, so one that meets the other's lock waits up to 10,000 ms
        // before it gets SQLITE_BUSY.
        sqlite3_busy_timeout(database->rawSqlite, 10000);
    } else {
        PgServer server;
        if (!pgServer(server)) {
            fail(&h.why, QStringLiteral("KV_TEST_PG is not set: no PostgreSQL server"));
            if (why)
                *why = h.why;
            return nullptr;
        }
        kv::db::DataLink admin;
        admin.providerName = QStringLiteral("PostgreSQL");
        admin.provider = kv::db::Provider::PostgreSQL;
        admin.host = server.host;
        admin.port = server.port;
        admin.user = server.user;
        // CREATE DATABASE has to be issued from a session on a database that already exists.
        admin.database = QStringLiteral("postgres");
        auto a = kv::db::Connection::open(admin);
        if (!a) {
            fail(&h.why, a.error());
            return nullptr;
        }
        h.admin = *a;
        // The process id keeps simultaneous runs on one server apart: process 4321 uses
        // kv_bench_4321. An old database with the same name is dropped first. applicationPid() is
        // static and needs no application object.
        h.pgName = QStringLiteral("kv_bench_%1").arg(QCoreApplication::applicationPid());
        (void)h.admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(h.pgName));
        if (auto r = h.admin->execute(QStringLiteral("CREATE DATABASE %1").arg(h.pgName)); !r) {
            fail(&h.why, r.error());
            return nullptr;
        }
        // Same server and user as the admin link; just the database differs.
        database->link = admin;
        database->link.database = h.pgName;
        auto c = kv::db::Connection::open(database->link);
        if (!c) {
            fail(&h.why, c.error());
            return nullptr;
        }
        database->db = *c;
        if (!createSchema(*database->db, engine, &h.why))
            return nullptr;
        // The encoding is fixed to UTF-8 because rawPgRead() decodes the texts with fromUtf8().
        // The last arg() call fills %3 and %4 together, so a percent sign in the user name is not
        // taken for a placeholder.
        const QByteArray info = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4 client_encoding=UTF8")
                                    .arg(server.host)
                                    .arg(server.port)
                                    .arg(server.user, h.pgName)
                                    .toUtf8();
        database->rawPg = PQconnectdb(info.constData());
        // Dates arrive as text, so this keeps their form independent of the server's own setting.
        PQclear(PQexec(database->rawPg, "SET datestyle TO ISO"));
    }
    h.database = std::move(database);
    return h.database.get();
}

int rawSqliteRead(sqlite3 *db, const char *sql, QList<QVariant> &values)
{
    // Prepared once and kept, as a program using the library directly would.
    static sqlite3_stmt *stmt = nullptr;
    // The text the kept statement was compiled from. The connection is not compared, so calls
    // within one process must pass the same one.
    static QByteArray prepared;
    if (!stmt || prepared != sql) {
        // Does nothing on the first call, when stmt is still null.
        sqlite3_finalize(stmt);
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        prepared = sql;
    }
    const int count = sqlite3_column_count(stmt);
    int rows = 0;
    values.clear();
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < count; ++i) {
            // SQLite types belong to the value and not to the column, so the type is asked for in
            // each cell.
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: values.append(QVariant(qlonglong(sqlite3_column_int64(stmt, i)))); break;
            case SQLITE_FLOAT: values.append(QVariant(sqlite3_column_double(stmt, i))); break;
            // The library's pointer is good only until the next step, so the text is copied into a
            // QString here.
            case SQLITE_TEXT:
                values.append(QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                                         sqlite3_column_bytes(stmt, i))));
                break;
            case SQLITE_BLOB:
                values.append(QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                                                  sqlite3_column_bytes(stmt, i))));
                break;
            // A null still takes a place in the list, so row r, column i stays at r * count + i.
            default: values.append(QVariant()); break;
            }
        }
        ++rows;
    }
    // Rewinds the kept statement so that the next call starts from the first row again.
    sqlite3_reset(stmt);
    return rows;
}

int rawPgRead(pg_conn *db, const char *sql, QList<QVariant> &values)
{
    PGresult *result = PQexec(db, sql);
    // PQexec has already brought the complete result into memory. A result that carries an error
    // has no rows and no fields, which leaves the list empty and returns 0.
    const int rows = PQntuples(result);
    const int count = PQnfields(result);
    values.clear();
    values.reserve(qsizetype(rows) * count);
    // Nulls need their own test, because PQgetvalue returns an empty string for them. Numbers stay
    // text here, as this protocol form delivers them.
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < count; ++i)
            values.append(PQgetisnull(result, r, i)
                              ? QVariant()
                              : QVariant(QString::fromUtf8(PQgetvalue(result, r, i), PQgetlength(result, r, i))));
    PQclear(result);
    return rows;
}

// Works like rawSqliteRead() but with its own kept statement, so the two do not displace each
// other's. Text and blobs both become std::string and can no longer be told apart afterwards.
int plainSqliteRead(sqlite3 *db, const char *sql, std::vector<PlainCell> &values)
{
    static sqlite3_stmt *stmt = nullptr;
    static QByteArray prepared;
    if (!stmt || prepared != sql) {
        sqlite3_finalize(stmt);
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        prepared = sql;
    }
    const int count = sqlite3_column_count(stmt);
    int rows = 0;
    values.clear();
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < count; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: values.emplace_back(qint64(sqlite3_column_int64(stmt, i))); break;
            case SQLITE_FLOAT: values.emplace_back(sqlite3_column_double(stmt, i)); break;
            case SQLITE_TEXT:
                values.emplace_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                                std::size_t(sqlite3_column_bytes(stmt, i))));
                break;
            case SQLITE_BLOB:
                values.emplace_back(std::string(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                                                std::size_t(sqlite3_column_bytes(stmt, i))));
                break;
            default: values.emplace_back(std::monostate()); break;
            }
        }
        ++rows;
    }
    sqlite3_reset(stmt);
    return rows;
}

int plainPgRead(pg_conn *db, const char *sql, std::vector<PlainCell> &values)
{
    PGresult *result = PQexec(db, sql);
    const int rows = PQntuples(result);
    const int count = PQnfields(result);
    enum class As { Int, Float, Text };
    // The conversion is chosen once per column, so the cell loop does not look up the type again.
    // Columns not recognized below, such as NUMERIC or BOOLEAN, stay text.
    std::vector<As> kinds(std::size_t(count), As::Text);
    for (int i = 0; i < count; ++i) {
        switch (PQftype(result, i)) {
        case 20: case 21: case 23: kinds[std::size_t(i)] = As::Int; break;    // int8, int2, int4
        case 700: case 701: kinds[std::size_t(i)] = As::Float; break;         // float4, float8
        default: break;
        }
    }
    values.clear();
    values.reserve(std::size_t(rows) * std::size_t(count));
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < count; ++i) {
            // Tested before parsing: the empty text of a null would otherwise be converted to 0
            // and look like a real number.
            if (PQgetisnull(result, r, i)) {
                values.emplace_back(std::monostate());
                continue;
            }
            const char *text = PQgetvalue(result, r, i);
            switch (kinds[std::size_t(i)]) {
            case As::Int: values.emplace_back(qint64(std::strtoll(text, nullptr, 10))); break;
            case As::Float: values.emplace_back(std::strtod(text, nullptr)); break;
            case As::Text: values.emplace_back(std::string(text, std::size_t(PQgetlength(result, r, i)))); break;
            }
        }
    }
    // Frees the texts that PQgetvalue pointed into, so it must come after the last cell has been
    // copied.
    PQclear(result);
    return rows;
}

} // namespace kvbench
