#pragma once

#include "datalink.h"
#include "recordset.h"
#include "sqldialect.h"

#include <core/result.h>

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>

namespace kv::db {

namespace detail {
class SqliteSession;
class PgSession;
} // namespace detail

// Bound values by name: {":name", value} (the colon is optional). An invalid
// QVariant (unassigned) or a null one binds NULL.
using Params = QList<std::pair<QString, QVariant>>;

// What open() does when an SQLite file does not exist yet.
enum class OpenMode { MustExist, CreateIfMissing };

// One open database, opened from a data link. Not thread-safe: use it on the
// thread that opened it. Shared through std::shared_ptr.
//
// It talks to the engines through their own client libraries: sqlite3, with
// every statement prepared once and kept per connection, and libpq, where a
// statement with parameters is one round trip (PQexecParams: parse, bind and
// execute in one message exchange).
//
// Statements: parameters are written ":name" in the text and always bound,
// never spliced; on PostgreSQL a text without parameters runs as it stands
// and may hold several statements (the program's own texts only: a text from
// outside goes through queryReadOnly, which runs exactly one). A ":word" inside a quoted literal, a quoted identifier, a [bracketed]
// name or a comment is not a parameter, nor is a "::" cast.
// On PostgreSQL [name] is rewritten to name (see SqlDialect::rewrite).
//
// Bound values: bool as 0/1; QDateTime as text 'yyyy-MM-dd hh:mm:ss[.zzz]'
// (SQLite) or as a timestamp without time zone in local time (PostgreSQL).
//
// Values read: by the column's declared type where the engine tells it
// (SQLite: a declared BOOLEAN reads as bool, DATETIME/TIMESTAMP as a local
// QDateTime; PostgreSQL: by the column's type, timestamps as local wall-clock
// QDateTime), otherwise by what the value is (integer, double, text, bytes).
//
// SQLite connections have foreign keys on, a 10 s busy timeout and WAL
// journalling so that several processes can share one file. The data link's
// property "Journal Mode" (WAL, DELETE, TRUNCATE, PERSIST) overrides WAL, for
// files that programs on several machines open over a network share.
class Connection {
public:
    static Result<std::shared_ptr<Connection>> open(const DataLink &link,
                                                    OpenMode mode = OpenMode::MustExist);
    static Result<std::shared_ptr<Connection>> openUdl(const QString &udlPath);
    ~Connection();

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    Provider provider() const { return m_link.provider; }
    const DataLink &dataLink() const { return m_link; }
    // The SQL dialect of this database, from the provider of its data link:
    // the one place a program learns which SQL mode to speak.
    SqlMode sqlMode() const { return sqlModeFor(m_link); }
    // A Qt Sql connection to the same database, opened on first use, for the
    // Qt classes that need one (QSqlQueryModel). It is a second session: it
    // does not see this connection's open transaction. Removed with this object.
    QSqlDatabase database() const;
    // The name of that Qt Sql connection.
    QString connectionName() const { return m_name; }
    // Notices and log lines the PostgreSQL server sent on this connection
    // (the last thousand); empty on SQLite.
    QStringList serverMessages() const;
    // How many statements this connection has sent to the engine (each
    // execute, query, read, scalar, insert, and each BEGIN, COMMIT or
    // ROLLBACK counts one): what a test or benchmark of a user's action
    // measures its cost by on either engine.
    quint64 statementsSent() const { return m_statementsSent; }
    // While on, the texts of the statements sent are kept (the last thousand)
    // for a test that names what an action sent.
    void setStatementLog(bool on);
    QStringList statementLog() const { return m_statementLog; }

    // Runs a statement without result set; returns the rows affected (-1 when
    // the driver does not tell).
    Result<int> execute(const QString &sql, const Params &params = {});
    // Runs a statement and fetches all of its rows.
    Result<std::unique_ptr<RecordSet>> query(const QString &sql, const Params &params = {});
    // Runs a statement and hands its rows to `sink` as they are read, values
    // made straight from the engine's buffers (no RecordSet in between).
    Result<void> read(const QString &sql, const Params &params, RowSink &sink);
    // The first column of the first row (invalid QVariant when there is no row).
    Result<QVariant> scalar(const QString &sql, const Params &params = {});
    // Inserts one row (values bound; NULL/unassigned values are left out so
    // the column defaults apply) and returns the identity value the database
    // assigned to keyColumn. Table and column names must be plain identifiers.
    Result<qint64> insert(const QString &table, const QString &keyColumn, const Params &columnValues);
    // The same insert for a caller that needs no identity value back: no
    // value is returned (on SQLite a returned value costs the statement a
    // table of its own).
    Result<void> insertRow(const QString &table, const Params &columnValues);
    // The identity value of the last insert on this connection.
    Result<qint64> lastInsertId();

    // Transactions nest: an inner begin makes a savepoint.
    Result<void> beginTransaction();
    Result<void> commit();
    Result<void> rollback();
    int transactionDepth() const { return m_depth; }

    // Statements whose text comes from outside the program (a report
    // layout's datasets, which arrive in imported archives) run inside a
    // read-only scope, whatever a guard in front of them let through:
    //  - a transaction (or a savepoint inside the caller's) that only reads
    //    and is always rolled back: PostgreSQL "SET LOCAL
    //    transaction_read_only", SQLite "PRAGMA query_only";
    //  - each statement stopped after `statementTimeoutMs` (PostgreSQL
    //    "SET LOCAL statement_timeout", SQLite a progress handler);
    //  - queryReadOnly() runs exactly one statement that returns rows: on
    //    PostgreSQL it is parsed and described on its own (Parse refuses a
    //    text of several statements; COMMIT or SET returns no rows and is
    //    never executed), on SQLite a text left after the first statement,
    //    a statement without result columns and one that writes are refused.
    // Scopes do not nest. See ReadOnlyScope.
    Result<void> beginReadOnly(int statementTimeoutMs);
    Result<void> endReadOnly();
    bool inReadOnly() const { return m_readOnlyDepth > 0; }
    Result<std::unique_ptr<RecordSet>> queryReadOnly(const QString &sql, const Params &params = {});

private:
    // "INSERT INTO table (columns) VALUES (markers)" for the non-NULL values;
    // the names are checked, keyColumn's too when it is given.
    Result<QString> insertStatement(const QString &table, const QString &keyColumn, const Params &columnValues,
                                    Params *values) const;
    Connection(DataLink link, QString name);
    Result<void> configure();
    QString failure(const QString &sql, const QString &driverText) const;
    void closeQtConnection();

    DataLink m_link;
    QString m_name;
    int m_depth = 0;
    int m_readOnlyDepth = 0;        // m_depth of the read-only scope; 0: none
    QString m_queryOnlyBefore;      // SQLite: query_only before the scope
    qint64 m_lastInsertId = -1;
    std::unique_ptr<detail::SqliteSession> m_sqlite;
    std::unique_ptr<detail::PgSession> m_pg;
    mutable bool m_qtOpened = false;
    quint64 m_statementsSent = 0;
    bool m_logStatements = false;
    QStringList m_statementLog;
    void sent(const QString &sql);
};

// Rolls back unless commit() was called. begin() starts the transaction (or
// a savepoint inside an open one).
class Transaction {
public:
    explicit Transaction(Connection &c) : m_connection(c) {}
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    Result<void> begin();
    Result<void> commit();
    Result<void> rollback();
    bool active() const { return m_active; }

private:
    Connection &m_connection;
    bool m_active = false;
};

// Begins a read-only scope (Connection::beginReadOnly) and ends it, rolled
// back, when it goes.
class ReadOnlyScope {
public:
    explicit ReadOnlyScope(Connection &c) : m_connection(c) {}
    ~ReadOnlyScope();
    ReadOnlyScope(const ReadOnlyScope &) = delete;
    ReadOnlyScope &operator=(const ReadOnlyScope &) = delete;

    Result<void> begin(int statementTimeoutMs);
    Result<void> end();

private:
    Connection &m_connection;
    bool m_active = false;
};

} // namespace kv::db
