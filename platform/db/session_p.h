#pragma once

// The engine sessions behind db::Connection: one over the sqlite3 library,
// one over libpq. They run statement texts that the connection has already
// put into the engine's dialect; their errors carry only the engine's own
// text (the connection adds the statement).

#include "connection.h"

#include <QHash>
#include <QMetaType>
#include <QStringList>

#include <memory>
#include <new>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace kv::db::detail {

// How a column's values are read: by the type the column was declared with,
// else by what each value is.
enum class ValueKind { Any, Boolean, Integer, BigInteger, Double, DateTime, Date, Time, Text, Bytes };

// The type of a NULL read from a column of this kind (a null QVariant keeps it).
QMetaType nullTypeOf(ValueKind kind);

// Puts what `make` returns into `into`. Rows are read into values that are
// mostly still unassigned (new cells, new fields): an invalid QVariant holds
// nothing to release, so the new value is made right in its place instead of
// being made, moved in and the moved husks freed, a few million times a list.
template <typename Make>
inline void putValue(QVariant &into, Make &&make)
{
    if (into.isValid())
        into = make();
    else
        new (&into) QVariant(make());
}

// Collects rows into a RecordSet (what query() returns).
class RecordSetSink : public RowSink {
public:
    void columns(const QList<RecordSet::Field> &fields, const std::function<QString(int)> &tableOf,
                 int expectedRows) override;
    void row(const RowValues &values) override;
    // The type of a NULL of each field: NULLs are then kept as invalid values
    // and made typed only when asked for.
    void setNullTypes(const std::vector<QMetaType> &types) { m_nullTypes = QList<QMetaType>(types.begin(), types.end()); }
    std::unique_ptr<RecordSet> take();

private:
    QList<RecordSet::Field> m_fields;
    QList<QMetaType> m_nullTypes;
    std::function<QString(int)> m_tableOf;
    QList<QVariant> m_values;
    int m_rows = 0;
};

// How a session runs a statement text. OneReading is for texts that come
// from outside the program: exactly one statement (several are refused by the
// engine itself, never split by us), and only one that returns rows and, on
// SQLite, writes nothing; the caller's read-only transaction does the rest.
enum class StatementMode { Any, OneReading };

// The value bound for each ":name" of a statement, in marker order; the error
// names the first parameter without a value.
Result<std::vector<const QVariant *>> matchParameters(const QStringList &names, const Params &params);

class SqliteSession {
public:
    static Result<std::unique_ptr<SqliteSession>> open(const QString &file, bool create, int busyTimeoutMs);
    ~SqliteSession();

    Result<int> execute(const QString &sql, const Params &params);
    Result<std::unique_ptr<RecordSet>> query(const QString &sql, const Params &params);
    Result<void> read(const QString &sql, const Params &params, RowSink &sink,
                      StatementMode mode = StatementMode::Any);
    qint64 lastInsertRowId() const;
    // Statements read in StatementMode::OneReading are interrupted after this
    // long (0: no limit).
    void setReadingTimeout(int milliseconds) { m_readingTimeoutMs = milliseconds; }

private:
    // A prepared statement kept for the next run of the same text. Shared
    // with the run that uses it, so that a statement run from inside another
    // one's rows (a sink that queries) neither resets the outer run nor loses
    // it when the cache starts again.
    struct Statement {
        ~Statement();
        sqlite3_stmt *handle = nullptr; // null: the text holds no statement
        QStringList names;              // parameter names, in marker order
        bool busy = false;              // a run is stepping through it
    };
    using StatementPtr = std::shared_ptr<Statement>;

    explicit SqliteSession(sqlite3 *db) : m_db(db) {}
    // The kept statement of the text, or a new one of its own when the kept
    // one is busy.
    Result<StatementPtr> prepared(const QString &sql);
    Result<StatementPtr> prepare(const QString &sql);
    Result<void> bind(const Statement &statement, const Params &params);
    QString lastError() const;

    static int progress(void *self);

    sqlite3 *m_db;
    QHash<QString, StatementPtr> m_cache;
    int m_readingTimeoutMs = 0;
    qint64 m_deadline = 0; // msecs since epoch; 0: none
};

// Names of tables by oid, looked up in the catalog once per connection.
// Shared with the record sets that may still ask after the session is gone
// (they then get no name).
struct PgTableNames {
    pg_conn *connection = nullptr;
    QHash<unsigned int, QString> names;
    QString name(unsigned int oid);
};

class PgSession {
public:
    static Result<std::unique_ptr<PgSession>> open(const DataLink &link);
    ~PgSession();

    Result<int> execute(const QString &sql, const Params &params);
    Result<std::unique_ptr<RecordSet>> query(const QString &sql, const Params &params);
    Result<void> read(const QString &sql, const Params &params, RowSink &sink,
                      StatementMode mode = StatementMode::Any);
    const QStringList &serverMessages() const { return m_messages; }

private:
    struct ResultDeleter {
        void operator()(pg_result *result) const;
    };
    using ResultPtr = std::unique_ptr<pg_result, ResultDeleter>;

    // A statement text as sent, and the name of its prepared statement on
    // the server once it has one.
    struct Statement {
        QByteArray text;   // with $1, $2, ... markers
        QStringList names; // parameter names, in marker order
        QByteArray name;   // empty until prepared
        int returnsRows = -1; // -1: not asked yet, else 0 or 1 (StatementMode::OneReading)
    };

    // What a result tells of its columns: named fields, how each is read,
    // the type of its NULL, and the table look-up for later questions.
    struct Columns {
        QList<RecordSet::Field> fields;
        std::vector<ValueKind> kinds;
        std::vector<QMetaType> nullTypes;
        std::function<QString(int)> tableOf;
    };

    explicit PgSession(pg_conn *connection);
    Columns describe(const pg_result *result);
    Statement &statement(const QString &sql);
    ResultPtr prepareAndExecute(Statement &statement, int count, const char *const *values, const int *lengths,
                                const int *formats);
    Result<ResultPtr> run(const QString &sql, const Params &params, StatementMode mode = StatementMode::Any);
    // Prepares the statement on the server (Parse refuses several statements)
    // and asks whether it returns rows; the error tells why it may not run.
    Result<void> prepareReading(Statement &statement);
    static void noticeReceiver(void *self, const pg_result *result);

    pg_conn *m_conn;
    std::shared_ptr<PgTableNames> m_tables;
    QHash<QString, Statement> m_statements;
    int m_statementSerial = 0;
    QStringList m_messages;
};

} // namespace kv::db::detail
