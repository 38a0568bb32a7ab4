/*
 * Runs SQL on one SQLite or PostgreSQL database through the native session that open() creates;
 * database() adds a separate Qt connection on demand. Callers' statements are counted by sent(),
 * go to whichever of m_sqlite and m_pg is set, and come back from a driver error with their text
 * added by failure(). m_depth counts nested transactions: the first level is a real BEGIN, deeper
 * ones are savepoints numbered by depth. A read-only scope takes a level of the same stack and
 * remembers its depth. Transaction and ReadOnlyScope undo in their destructors what was begun but
 * not ended.
 */
#include "connection.h"

#include "session_p.h"
#include "sqlscan_p.h"
#include "values.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

namespace kv::db {

namespace {

// The native session and the Qt connection both get this limit.
constexpr int kSqliteBusyTimeoutMs = 10000;
constexpr int kMaxStatementInMessage = 2000;

QString uniqueConnectionName()
{
    // Qt keeps its connections in a registry by name, and adding a name twice replaces the first
    // connection, so every Connection needs its own. The counter is atomic for callers on several
    // threads; relaxed order is enough, as only uniqueness matters.
    static QAtomicInt counter;
    return QStringLiteral("kv_db_%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

Connection::Connection(DataLink link, QString name) : m_link(std::move(link)), m_name(std::move(name)) {}

Connection::~Connection()
{
    // A plain ROLLBACK ends the outermost transaction and all savepoints inside it, whatever the
    // depth. A Connection that open() gave up on has depth 0 and sends nothing here.
    if (m_depth > 0)
        (void)execute(QStringLiteral("ROLLBACK"));
    closeQtConnection();
}

void Connection::closeQtConnection()
{
    if (!m_qtOpened)
        return;
    {
        // The inner block destroys this handle before removeDatabase(), which would otherwise warn
        // that the connection is still in use. The false keeps Qt from opening a closed connection
        // just to close it.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_qtOpened = false;
}

QSqlDatabase Connection::database() const
{
    if (m_qtOpened)
        return QSqlDatabase::database(m_name, false);
    // Set before the attempt, so a failed open is not repeated: later calls return the same closed
    // handle, and the caller has to check isOpen(). This connection stands outside the
    // transactions counted in m_depth.
    m_qtOpened = true;
    QSqlDatabase db;
    if (m_link.provider == Provider::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_link.dataSource);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyTimeoutMs));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(m_link.host);
        // Without a positive port the driver keeps its own default.
        if (m_link.port > 0)
            db.setPort(m_link.port);
        db.setDatabaseName(m_link.database);
        db.setUserName(m_link.user);
        db.setPassword(m_link.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    if (db.open() && m_link.provider == Provider::PostgreSQL) {
        // configure() sets the date style only on the native session, so this connection needs it
        // as well.
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET datestyle TO ISO"));
    }
    return db;
}

QStringList Connection::serverMessages() const
{
    return m_pg ? m_pg->serverMessages() : QStringList();
}

void Connection::setStatementLog(bool on)
{
    // Switching the log on or off empties it; the count of statements sent goes on.
    m_logStatements = on;
    m_statementLog.clear();
}

void Connection::sent(const QString &sql)
{
    ++m_statementsSent;
    if (!m_logStatements)
        return;
    // Keeps the latest 1000 statements by dropping the oldest. Parameter values are not logged,
    // and runs of white space are collapsed.
    if (m_statementLog.size() >= 1000)
        m_statementLog.removeFirst();
    m_statementLog.append(sql.simplified());
}

Result<std::shared_ptr<Connection>> Connection::openUdl(const QString &udlPath)
{
    Result<DataLink> link = readDataLink(udlPath);
    if (!link)
        return link.failure();
    return open(*link);
}

Result<std::shared_ptr<Connection>> Connection::open(const DataLink &link, OpenMode mode)
{
    settleLocalTimeZone();
    std::shared_ptr<Connection> c(new Connection(link, uniqueConnectionName()));
    switch (link.provider) {
    case Provider::SQLite: {
        if (link.dataSource.isEmpty())
            return makeError(QStringLiteral("No SQLite database file is named."));
        // Tested before the session opens, so that a missing file gets a message of its own.
        if (mode == OpenMode::MustExist && !QFileInfo::exists(link.dataSource))
            return makeError(QStringLiteral("The SQLite database file %1 does not exist.").arg(link.dataSource));
        auto session = detail::SqliteSession::open(link.dataSource, mode == OpenMode::CreateIfMissing, kSqliteBusyTimeoutMs);
        if (!session)
            return session.failure()
                .reworded(QStringLiteral("Unable to open the SQLite database %1: %2").arg(link.dataSource, session.error()));
        c->m_sqlite = std::move(*session);
        break;
    }
    case Provider::PostgreSQL: {
        auto session = detail::PgSession::open(link);
        // The message shows 5432, PostgreSQL's standard port, when the link names none. reworded()
        // keeps the error kind for callers that branch on it.
        if (!session)
            return session.failure()
                .reworded(QStringLiteral("Unable to connect to the PostgreSQL database %1 on %2:%3 as %4: %5")
                                 .arg(link.database, link.host,
                                      link.port > 0 ? QString::number(link.port) : QStringLiteral("5432"),
                                      link.user, session.error()));
        c->m_pg = std::move(*session);
        break;
    }
    case Provider::Jet:
    case Provider::SqlServer:
        return makeError(QStringLiteral("The provider %1 is not available on this platform; use SQLite or PostgreSQL.")
                             .arg(link.providerName));
    }
    // A provider that gets this far has its session set, which configure() relies on. If it fails,
    // the only reference to the connection goes away with c, so no caller receives a
    // half-configured one.
    if (Result<void> configured = c->configure(); !configured) {
        const QString where = link.provider == Provider::SQLite ? link.dataSource : link.database;
        return configured.failure().reworded(QStringLiteral("Unable to use the %1 database %2: %3")
                             .arg(providerDisplayName(link.provider), where, configured.error()));
    }
    return c;
}

Result<void> Connection::configure()
{
    QStringList statements;
    if (m_link.provider == Provider::SQLite) {
        // WAL lets readers and one writer work at once, but needs shared
        // memory between the processes: a file that programs on several
        // machines open over a network share needs "Journal Mode=DELETE".
        QString journal = QStringLiteral("WAL");
        // The key is matched without regard to case and the value is trimmed and put in upper
        // case, so " delete " counts as DELETE. If several keys match, the last one in the map's
        // order wins.
        for (auto it = m_link.properties.cbegin(); it != m_link.properties.cend(); ++it)
            if (it.key().compare(QLatin1String("Journal Mode"), Qt::CaseInsensitive) == 0)
                journal = it.value().trimmed().toUpper();
        static const QStringList modes = {QStringLiteral("WAL"), QStringLiteral("DELETE"), QStringLiteral("TRUNCATE"),
                                          QStringLiteral("PERSIST")};
        if (!modes.contains(journal))
            return makeError(QStringLiteral("the journal mode \"%1\" is not one of %2")
                                 .arg(journal, modes.join(QStringLiteral(", "))));
        // SQLite sets foreign key checks per connection and ignores the change inside a
        // transaction, so this runs before any is begun.
        statements << QStringLiteral("PRAGMA foreign_keys = ON") << QStringLiteral("PRAGMA journal_mode = ") + journal;
        // In WAL mode NORMAL keeps the file consistent but may lose the latest commits on a power
        // failure; the other modes keep SQLite's default.
        if (journal == QLatin1String("WAL"))
            statements << QStringLiteral("PRAGMA synchronous = NORMAL");
    } else {
        statements << QStringLiteral("SET datestyle TO ISO");
        // The session clock is the workstation's, so that LOCALTIMESTAMP and
        // stored wall-clock times agree with the program's local time.
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        // The zone name is put between quotes as text, so it must pass as a plain identifier once
        // "/", "-" and "+" are taken out: Europe/Berlin is tested as EuropeBerlin. A name that
        // does not pass leaves the server's zone in place.
        if (!zone.isEmpty() && detail::isPlainIdentifier(QString::fromLatin1(zone).remove(QLatin1Char('/')).remove(QLatin1Char('-')).remove(QLatin1Char('+'))))
            statements << QStringLiteral("SET TIME ZONE '%1'").arg(QString::fromLatin1(zone));
    }
    for (const QString &sql : statements) {
        // Goes straight to the session, so these set-up statements are neither counted nor logged
        // by sent().
        Result<int> done = m_sqlite ? m_sqlite->execute(sql, {}) : m_pg->execute(sql, {});
        if (!done) {
            // An unknown zone name is not fatal: the server's zone stays.
            if (sql.startsWith(QLatin1String("SET TIME ZONE")))
                continue;
            return done.failure().reworded(failure(sql, done.error()));
        }
    }
    return {};
}

QString Connection::failure(const QString &sql, const QString &driverText) const
{
    QString statement = sql.simplified();
    if (statement.size() > kMaxStatementInMessage)
        statement = statement.left(kMaxStatementInMessage) + QStringLiteral("...");
    // Both texts go into one arg() call, so a "%2" inside the SQL is not taken for a placeholder.
    return QStringLiteral("The SQL statement \"%1\" failed: %2").arg(statement, driverText);
}

Result<int> Connection::execute(const QString &sql, const Params &params)
{
    sent(sql);
    // SQLite accepts names in square brackets itself, so only PostgreSQL gets the rewritten text.
    // The log and the error message show the caller's own statement.
    Result<int> done = m_sqlite ? m_sqlite->execute(sql, params) : m_pg->execute(detail::unbracketNames(sql), params);
    if (!done)
        return done.failure().reworded(failure(sql, done.error()));
    return done;
}

Result<void> Connection::read(const QString &sql, const Params &params, RowSink &sink)
{
    sent(sql);
    Result<void> done = m_sqlite ? m_sqlite->read(sql, params, sink) : m_pg->read(detail::unbracketNames(sql), params, sink);
    if (!done)
        return done.failure().reworded(failure(sql, done.error()));
    return done;
}

Result<std::unique_ptr<RecordSet>> Connection::query(const QString &sql, const Params &params)
{
    sent(sql);
    Result<std::unique_ptr<RecordSet>> rs = m_sqlite ? m_sqlite->query(sql, params)
                                                     : m_pg->query(detail::unbracketNames(sql), params);
    if (!rs)
        return rs.failure().reworded(failure(sql, rs.error()));
    return rs;
}

Result<QVariant> Connection::scalar(const QString &sql, const Params &params)
{
    Result<std::unique_ptr<RecordSet>> rs = query(sql, params);
    if (!rs)
        return rs.failure();
    // A result without rows is no failure: the caller gets an ok Result holding an invalid
    // QVariant.
    if ((*rs)->eof() || (*rs)->fieldCount() == 0)
        return QVariant();
    return (*rs)->value(0);
}

Result<QString> Connection::insertStatement(const QString &table, const QString &keyColumn, const Params &columnValues,
                                            Params *values) const
{
    // Names become part of the SQL text and are therefore checked, while values travel as bound
    // parameters.
    if (!detail::isPlainIdentifier(table))
        return makeError(QStringLiteral("Cannot insert into \"%1\": not a table name.").arg(table));
    if (!keyColumn.isEmpty() && !detail::isPlainIdentifier(keyColumn))
        return makeError(QStringLiteral("Cannot insert into %1: \"%2\" is not a column name.").arg(table, keyColumn));
    QStringList columns, markers;
    for (const auto &[column, value] : columnValues) {
        const QString name = column.startsWith(QLatin1Char(':')) ? column.mid(1) : column;
        if (!detail::isPlainIdentifier(name))
            return makeError(QStringLiteral("Cannot insert into %1: \"%2\" is not a column name.").arg(table, name));
        // Leaving the column out lets the table's default apply. Name = "A" with a null Note gives
        // "(Name) VALUES (:v0)". The name check comes first, so a bad column name fails even when
        // its value is null.
        if (isNullOrUnassigned(value))
            continue;
        const QString marker = QStringLiteral("v%1").arg(values->size());
        columns << name;
        markers << QLatin1Char(':') + marker;
        values->append({marker, value});
    }
    QString sql = QStringLiteral("INSERT INTO ") + table;
    // Reached when no column was given or all values were null; neither database accepts an empty
    // column list.
    if (columns.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (%1) VALUES (%2)").arg(columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    return sql;
}

Result<void> Connection::insertRow(const QString &table, const Params &columnValues)
{
    Params values;
    Result<QString> sql = insertStatement(table, QString(), columnValues, &values);
    if (!sql)
        return sql.failure();
    if (Result<int> done = execute(*sql, values); !done)
        return done.failure();
    return {};
}

Result<qint64> Connection::insert(const QString &table, const QString &keyColumn, const Params &columnValues)
{
    Params values;
    Result<QString> statement = insertStatement(table, keyColumn, columnValues, &values);
    if (!statement)
        return statement.failure();
    QString sql = *statement;
    // Without a key column the id has to be asked for after the insert, from the session's own
    // record of it.
    if (keyColumn.isEmpty()) {
        Result<int> done = execute(sql, values);
        if (!done)
            return done.failure();
        return lastInsertId();
    }
    // RETURNING takes the key from the new row itself, while lastval() reports whichever sequence
    // the session used last.
    sql += QStringLiteral(" RETURNING ") + keyColumn;
    Result<QVariant> key = scalar(sql, values);
    if (!key)
        return key.failure();
    bool ok = false;
    // ok starts as false and a null key never sets it, so null and non-numeric keys end in the
    // same error below.
    const qint64 id = isNullOrUnassigned(*key) ? 0 : key->toLongLong(&ok);
    if (!ok)
        return makeError(failure(sql, QStringLiteral("no identity value came back")));
    m_lastInsertId = id;
    return id;
}

Result<qint64> Connection::lastInsertId()
{
    if (m_sqlite) {
        m_lastInsertId = m_sqlite->lastInsertRowId();
        return m_lastInsertId;
    }
    // PostgreSQL raises an error here if the session has not used a sequence yet, and that error
    // is handed on.
    Result<QVariant> id = scalar(QStringLiteral("SELECT lastval()"));
    if (!id)
        return id.failure();
    m_lastInsertId = id->toLongLong();
    return m_lastInsertId;
}

Result<void> Connection::beginTransaction()
{
    // BEGIN IMMEDIATE takes SQLite's write lock at once, so waiting for another writer happens
    // here and not at a later write. At depth 1 the statement is SAVEPOINT kv_sp1, and the depth
    // then becomes 2.
    const QString sql = m_depth == 0
                            ? (m_link.provider == Provider::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                                                   : QStringLiteral("BEGIN"))
                            : QStringLiteral("SAVEPOINT kv_sp%1").arg(m_depth);
    if (Result<int> r = execute(sql); !r)
        return r.failure();
    // Raised only after success, so a failed begin leaves nothing to commit or roll back.
    ++m_depth;
    return {};
}

Result<void> Connection::commit()
{
    if (m_depth <= 0)
        return makeError(QStringLiteral("Commit without an open transaction."));
    if (m_depth > 1) {
        // The savepoint was named before the depth went up, hence the minus one: at depth 2 it is
        // kv_sp1.
        const QString sp = QStringLiteral("kv_sp%1").arg(m_depth - 1);
        --m_depth;
        if (Result<int> r = execute(QStringLiteral("RELEASE SAVEPOINT ") + sp); !r) {
            // The inner work is undone; the outer transaction goes on.
            (void)execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp);
            return r.failure();
        }
        return {};
    }
    // Only the outermost level writes for good; work released from a savepoint is still lost if
    // this level rolls back.
    Result<int> r = execute(QStringLiteral("COMMIT"));
    if (!r) {
        // A failed commit must not leave a half-open transaction behind.
        (void)execute(QStringLiteral("ROLLBACK"));
        m_depth = 0;
        return r.failure();
    }
    m_depth = 0;
    return {};
}

Result<void> Connection::rollback()
{
    if (m_depth <= 0)
        return makeError(QStringLiteral("Rollback without an open transaction."));
    if (m_depth > 1) {
        const QString sp = QStringLiteral("kv_sp%1").arg(m_depth - 1);
        --m_depth;
        // ROLLBACK TO undoes the work but keeps the savepoint itself, so it is released
        // afterwards.
        if (Result<int> r = execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp); !r)
            return r.failure();
        if (Result<int> r = execute(QStringLiteral("RELEASE SAVEPOINT ") + sp); !r)
            return r.failure();
        return {};
    }
    // Cleared before the statement runs, so even a failed ROLLBACK leaves the object at depth 0
    // and the destructor does not try again.
    m_depth = 0;
    if (Result<int> r = execute(QStringLiteral("ROLLBACK")); !r)
        return r.failure();
    return {};
}

Result<void> Connection::beginReadOnly(int statementTimeoutMs)
{
    // m_readOnlyDepth is 0 when no scope is open, and scopes do not nest.
    if (m_readOnlyDepth > 0)
        return makeError(QStringLiteral("A read-only scope is already open."));
    // A negative timeout becomes 0, which PostgreSQL's statement_timeout takes as no limit.
    const int timeout = qMax(0, statementTimeoutMs);
    if (m_sqlite) {
        // A deferred transaction: a report must not hold the write lock.
        Result<QVariant> before = scalar(QStringLiteral("PRAGMA query_only"));
        if (!before)
            return Error{before.error()};
        // Uses the same names and depth count as beginTransaction(), so that rollback() can end
        // this level.
        const QString sql = m_depth == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT kv_sp%1").arg(m_depth);
        if (Result<int> r = execute(sql); !r)
            return Error{r.error()};
        ++m_depth;
        if (Result<int> r = execute(QStringLiteral("PRAGMA query_only = 1")); !r) {
            (void)rollback();
            return Error{r.error()};
        }
        m_queryOnlyBefore = before->toString();
        m_sqlite->setReadingTimeout(timeout);
    } else {
        // SET LOCAL ends with the transaction, and rolling back to an earlier savepoint undoes it
        // too, so endReadOnly() has no PostgreSQL setting to restore.
        if (Result<void> begun = beginTransaction(); !begun)
            return begun;
        // standard_conforming_strings on: the server reads '...' as the
        // guard in front of it does, a backslash being an ordinary character.
        for (const QString &sql : {QStringLiteral("SET LOCAL transaction_read_only = on"),
                                   QStringLiteral("SET LOCAL statement_timeout = %1").arg(timeout),
                                   QStringLiteral("SET LOCAL standard_conforming_strings = on")}) {
            if (Result<int> r = execute(sql); !r) {
                (void)rollback();
                return Error{r.error()};
            }
        }
    }
    // Taken after the depth went up: opened inside one transaction the scope is at depth 2, and
    // queryReadOnly() runs only while m_depth is exactly 2.
    m_readOnlyDepth = m_depth;
    return {};
}

Result<void> Connection::endReadOnly()
{
    if (m_readOnlyDepth == 0)
        return makeError(QStringLiteral("No read-only scope is open."));
    // Cleared first, so a failed rollback does not block the next scope. rollback() ends the
    // innermost level, so a transaction begun inside the scope must be finished before this call.
    m_readOnlyDepth = 0;
    Result<void> rolledBack = rollback();
    if (m_sqlite) {
        m_sqlite->setReadingTimeout(0);
        const QString before = m_queryOnlyBefore == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        // The setting is put back even if the rollback failed, but its own error is reported only
        // when the rollback succeeded.
        if (Result<int> r = execute(QStringLiteral("PRAGMA query_only = ") + before); !r && rolledBack)
            return Error{r.error()};
    }
    return rolledBack;
}

Result<std::unique_ptr<RecordSet>> Connection::queryReadOnly(const QString &sql, const Params &params)
{
    // An open transaction nested in the scope also makes the depths differ, and the query is
    // refused.
    if (m_readOnlyDepth == 0 || m_depth != m_readOnlyDepth)
        return makeError(failure(sql, QStringLiteral("it may run only inside a read-only scope")));
    sent(sql);
    detail::RecordSetSink sink;
    Result<void> done = m_sqlite ? m_sqlite->read(sql, params, sink, detail::StatementMode::OneReading)
                                 : m_pg->read(detail::unbracketNames(sql), params, sink, detail::StatementMode::OneReading);
    if (!done)
        return done.failure().reworded(failure(sql, done.error()));
    // Reached only after the whole read succeeded, so a failed read hands no partial record set to
    // the caller.
    return sink.take();
}

ReadOnlyScope::~ReadOnlyScope()
{
    if (m_active)
        (void)m_connection.endReadOnly();
}

Result<void> ReadOnlyScope::begin(int statementTimeoutMs)
{
    if (m_active)
        return makeError(QStringLiteral("The read-only scope was already begun."));
    Result<void> r = m_connection.beginReadOnly(statementTimeoutMs);
    // A failed begin leaves the scope inactive, so the destructor does not end one that belongs to
    // someone else.
    m_active = r.ok();
    return r;
}

Result<void> ReadOnlyScope::end()
{
    if (!m_active)
        return makeError(QStringLiteral("End of a read-only scope that was not begun."));
    // Cleared before the call, so the destructor does not end the scope a second time even if this
    // attempt fails.
    m_active = false;
    return m_connection.endReadOnly();
}

Transaction::~Transaction()
{
    // Leaving a block early, by a return or an exception, undoes the work. The result is dropped,
    // as a destructor has no caller to report to.
    if (m_active)
        (void)m_connection.rollback();
}

Result<void> Transaction::begin()
{
    if (m_active)
        return makeError(QStringLiteral("The transaction was already begun."));
    // The connection tracks depth and not which object owns a level, so nested transactions must
    // be ended innermost first.
    Result<void> r = m_connection.beginTransaction();
    m_active = r.ok();
    return r;
}

Result<void> Transaction::commit()
{
    if (!m_active)
        return makeError(QStringLiteral("Commit of a transaction that was not begun."));
    // Connection::commit() has already undone this level when it fails. Staying active would make
    // the destructor roll back once more and hit the enclosing transaction.
    m_active = false;
    return m_connection.commit();
}

Result<void> Transaction::rollback()
{
    if (!m_active)
        return makeError(QStringLiteral("Rollback of a transaction that was not begun."));
    m_active = false;
    return m_connection.rollback();
}

} // namespace kv::db
