#include "connection.h"

#include "sqlscan_p.h"
#include "values.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTimeZone>

#include <dlfcn.h>

namespace kv::db {

namespace {

constexpr int kSqliteBusyTimeoutMs = 10000;
constexpr int kMaxStatementInMessage = 2000;

QString driverText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("kv_db_%1").arg(counter.fetchAndAddRelaxed(1));
}

const QVariant *findParam(const Params &params, const QString &name)
{
    for (const auto &[key, value] : params) {
        const QStringView k = key.startsWith(QLatin1Char(':')) ? QStringView(key).mid(1) : QStringView(key);
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return &value;
    }
    return nullptr;
}

// The value as it is handed to the driver.
QVariant bindable(const QVariant &v, Provider provider)
{
    if (!v.isValid() || v.isNull())
        return QVariant(QMetaType::fromType<QString>());
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QDateTime:
        // Both engines keep date-times as local wall-clock values without
        // time zone; the PostgreSQL driver would otherwise send them as UTC.
        return dateTimeToStorageText(v.toDateTime());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(v.toTime().msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
    case QMetaType::Char:
    case QMetaType::QChar:
        return v.toString();
    default:
        return v;
    }
    Q_UNUSED(provider);
}

// A value read from the driver, with NULL as a valid null QVariant on both drivers.
QVariant readValue(const QSqlQuery &q, int i, const QSqlField &field, Provider provider)
{
    if (q.isNull(i)) {
        const QMetaType type = field.metaType().isValid() ? field.metaType() : QMetaType::fromType<QString>();
        return QVariant(type);
    }
    QVariant v = q.value(i);
    if (provider == Provider::PostgreSQL && v.typeId() == QMetaType::QDateTime) {
        // Date-times are wall-clock values in the session's zone, which is the
        // workstation's (see configure()); a "timestamp with time zone" comes
        // with an offset. Either way the program sees plain local time.
        const QDateTime dt = v.toDateTime();
        v = QDateTime(dt.date(), dt.time());
    }
    return v;
}

// The table oid of a result column, straight from libpq: Qt's PostgreSQL
// driver does not report the table of a column. libpq is already loaded by the
// driver plugin; it is looked up at run time so that nothing links it directly.
unsigned int pgColumnTableOid(const QSqlQuery &q, int column)
{
    using PQftableFn = unsigned int (*)(const void *, int);
    static const PQftableFn pqftable = [] {
        void *lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
        return lib ? reinterpret_cast<PQftableFn>(dlsym(lib, "PQftable")) : nullptr;
    }();
    if (!pqftable || !q.result())
        return 0;
    const QVariant handle = q.result()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGresult*") != 0 && qstrcmp(handle.typeName(), "pg_result*") != 0))
        return 0;
    const void *result = *static_cast<void *const *>(handle.constData());
    return result ? pqftable(result, column) : 0;
}

} // namespace

QString Connection::pgTableName(unsigned int oid)
{
    if (oid == 0)
        return {};
    const auto found = m_pgTables.constFind(oid);
    if (found != m_pgTables.cend())
        return *found;
    QSqlQuery q(database());
    QString name;
    if (q.exec(QStringLiteral("SELECT relname FROM pg_class WHERE oid = %1").arg(oid)) && q.next())
        name = q.value(0).toString();
    m_pgTables.insert(oid, name);
    return name;
}

Connection::Connection(DataLink link, QString name) : m_link(std::move(link)), m_name(std::move(name)) {}

Connection::~Connection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            if (m_depth > 0) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("ROLLBACK"));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

Result<std::shared_ptr<Connection>> Connection::openUdl(const QString &udlPath)
{
    Result<DataLink> link = readDataLink(udlPath);
    if (!link)
        return Error{link.error()};
    return open(*link);
}

Result<std::shared_ptr<Connection>> Connection::open(const DataLink &link, OpenMode mode)
{
    const QString name = uniqueConnectionName();
    std::shared_ptr<Connection> c(new Connection(link, name));
    switch (link.provider) {
    case Provider::SQLite: {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            return makeError(QStringLiteral("The SQLite database driver (QSQLITE) is not installed."));
        if (link.dataSource.isEmpty())
            return makeError(QStringLiteral("No SQLite database file is named."));
        if (mode == OpenMode::MustExist && !QFileInfo::exists(link.dataSource))
            return makeError(QStringLiteral("The SQLite database file %1 does not exist.").arg(link.dataSource));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(link.dataSource);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyTimeoutMs));
        if (!db.open())
            return makeError(QStringLiteral("Unable to open the SQLite database %1: %2")
                                 .arg(link.dataSource, driverText(db.lastError())));
        break;
    }
    case Provider::PostgreSQL: {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            return makeError(QStringLiteral("The PostgreSQL database driver (QPSQL) is not installed."));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(link.host);
        if (link.port > 0)
            db.setPort(link.port);
        db.setDatabaseName(link.database);
        db.setUserName(link.user);
        db.setPassword(link.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        if (!db.open())
            return makeError(QStringLiteral("Unable to connect to the PostgreSQL database %1 on %2:%3 as %4: %5")
                                 .arg(link.database, link.host,
                                      link.port > 0 ? QString::number(link.port) : QStringLiteral("5432"),
                                      link.user, driverText(db.lastError())));
        break;
    }
    case Provider::Jet:
    case Provider::SqlServer:
        return makeError(QStringLiteral("The provider %1 is not available on this platform; use SQLite or PostgreSQL.")
                             .arg(link.providerName));
    }
    if (Result<void> configured = c->configure(); !configured) {
        const QString where = link.provider == Provider::SQLite ? link.dataSource : link.database;
        return makeError(QStringLiteral("Unable to use the %1 database %2: %3")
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
        for (auto it = m_link.properties.cbegin(); it != m_link.properties.cend(); ++it)
            if (it.key().compare(QLatin1String("Journal Mode"), Qt::CaseInsensitive) == 0)
                journal = it.value().trimmed().toUpper();
        static const QStringList modes = {QStringLiteral("WAL"), QStringLiteral("DELETE"), QStringLiteral("TRUNCATE"),
                                          QStringLiteral("PERSIST")};
        if (!modes.contains(journal))
            return makeError(QStringLiteral("the journal mode \"%1\" is not one of %2")
                                 .arg(journal, modes.join(QStringLiteral(", "))));
        statements << QStringLiteral("PRAGMA foreign_keys = ON") << QStringLiteral("PRAGMA journal_mode = ") + journal;
        if (journal == QLatin1String("WAL"))
            statements << QStringLiteral("PRAGMA synchronous = NORMAL");
    } else {
        statements << QStringLiteral("SET datestyle TO ISO");
        // The session clock is the workstation's, so that LOCALTIMESTAMP and
        // stored wall-clock times agree with the program's local time.
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        if (!zone.isEmpty() && detail::isPlainIdentifier(QString::fromLatin1(zone).remove(QLatin1Char('/')).remove(QLatin1Char('-')).remove(QLatin1Char('+'))))
            statements << QStringLiteral("SET TIME ZONE '%1'").arg(QString::fromLatin1(zone));
    }
    for (const QString &sql : statements) {
        QSqlQuery q(database());
        if (!q.exec(sql)) {
            // An unknown zone name is not fatal: the server's zone stays.
            if (sql.startsWith(QLatin1String("SET TIME ZONE")))
                continue;
            return makeError(failure(sql, driverText(q.lastError())));
        }
    }
    return {};
}

QString Connection::prepareText(const QString &sql) const
{
    return m_link.provider == Provider::PostgreSQL ? detail::unbracketNames(sql) : sql;
}

QString Connection::failure(const QString &sql, const QString &driverText) const
{
    QString statement = sql.simplified();
    if (statement.size() > kMaxStatementInMessage)
        statement = statement.left(kMaxStatementInMessage) + QStringLiteral("...");
    return QStringLiteral("The SQL statement \"%1\" failed: %2").arg(statement, driverText);
}

Result<void> Connection::run(QSqlQuery &q, const QString &sql, const Params &params, bool forwardOnly)
{
    q.setForwardOnly(forwardOnly);
    const QString text = prepareText(sql);
    const detail::PositionalSql positional = detail::toPositional(text);
    if (positional.names.isEmpty()) {
        if (!q.exec(text))
            return makeError(failure(sql, driverText(q.lastError())));
        return {};
    }
    QVariantList values;
    for (const QString &name : positional.names) {
        const QVariant *value = findParam(params, name);
        if (!value)
            return makeError(failure(sql, QStringLiteral("the parameter :%1 has no value").arg(name)));
        values << bindable(*value, m_link.provider);
    }
    if (!q.prepare(positional.text))
        return makeError(failure(sql, driverText(q.lastError())));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return makeError(failure(sql, driverText(q.lastError())));
    return {};
}

Result<int> Connection::execute(const QString &sql, const Params &params)
{
    QSqlQuery q(database());
    if (Result<void> r = run(q, sql, params, true); !r)
        return Error{r.error()};
    return q.numRowsAffected();
}

Result<std::unique_ptr<RecordSet>> Connection::query(const QString &sql, const Params &params)
{
    QSqlQuery q(database());
    if (Result<void> r = run(q, sql, params, true); !r)
        return Error{r.error()};
    const QSqlRecord rec = q.record();
    const int count = rec.count();
    QList<QSqlField> sqlFields;
    QList<unsigned int> pgTableOids; // read before fetching: the driver may stream rows
    for (int i = 0; i < count; ++i) {
        sqlFields << rec.field(i);
        if (m_link.provider == Provider::PostgreSQL)
            pgTableOids << pgColumnTableOid(q, i);
    }
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row << readValue(q, i, sqlFields.at(i), m_link.provider);
        rows << std::move(row);
    }
    if (q.lastError().isValid())
        return makeError(failure(sql, driverText(q.lastError())));
    q.finish();

    QList<RecordSet::Field> fields;
    fields.reserve(count);
    for (int i = 0; i < count; ++i) {
        RecordSet::Field field;
        field.column = canonicalName(sqlFields.at(i).name());
        field.name = field.column;
        fields << field;
    }
    // Columns whose name occurs more than once are reported as TABLE.COLUMN;
    // when that still does not tell them apart, the later ones get a suffix.
    auto occurrences = [&](const QString &column) {
        int n = 0;
        for (const RecordSet::Field &f : fields)
            n += f.column.compare(column, Qt::CaseInsensitive) == 0 ? 1 : 0;
        return n;
    };
    for (int i = 0; i < count; ++i) {
        QString table = sqlFields.at(i).tableName();
        if (table.isEmpty() && i < pgTableOids.size())
            table = pgTableName(pgTableOids.at(i));
        fields[i].table = table.isEmpty() ? QString() : canonicalName(table);
    }
    for (RecordSet::Field &f : fields)
        if (!f.table.isEmpty() && occurrences(f.column) > 1)
            f.name = f.table + QLatin1Char('.') + f.column;
    for (int i = 0; i < count; ++i) {
        int seen = 0;
        for (int j = 0; j < i; ++j)
            seen += fields[j].name.compare(fields[i].name, Qt::CaseInsensitive) == 0 ? 1 : 0;
        if (seen > 0)
            fields[i].name += QStringLiteral("_%1").arg(seen + 1);
    }
    return std::make_unique<RecordSet>(std::move(fields), std::move(rows));
}

Result<QVariant> Connection::scalar(const QString &sql, const Params &params)
{
    Result<std::unique_ptr<RecordSet>> rs = query(sql, params);
    if (!rs)
        return Error{rs.error()};
    if ((*rs)->eof() || (*rs)->fieldCount() == 0)
        return QVariant();
    return (*rs)->value(0);
}

Result<qint64> Connection::insert(const QString &table, const QString &keyColumn, const Params &columnValues)
{
    if (!detail::isPlainIdentifier(table))
        return makeError(QStringLiteral("Cannot insert into \"%1\": not a table name.").arg(table));
    if (!keyColumn.isEmpty() && !detail::isPlainIdentifier(keyColumn))
        return makeError(QStringLiteral("Cannot insert into %1: \"%2\" is not a column name.").arg(table, keyColumn));
    QStringList columns, markers;
    Params values;
    for (const auto &[column, value] : columnValues) {
        const QString name = column.startsWith(QLatin1Char(':')) ? column.mid(1) : column;
        if (!detail::isPlainIdentifier(name))
            return makeError(QStringLiteral("Cannot insert into %1: \"%2\" is not a column name.").arg(table, name));
        if (isNullOrUnassigned(value))
            continue;
        const QString marker = QStringLiteral("v%1").arg(values.size());
        columns << name;
        markers << QLatin1Char(':') + marker;
        values.append({marker, value});
    }
    QString sql = QStringLiteral("INSERT INTO ") + table;
    if (columns.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (%1) VALUES (%2)").arg(columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    if (keyColumn.isEmpty()) {
        Result<int> done = execute(sql, values);
        if (!done)
            return Error{done.error()};
        return lastInsertId();
    }
    sql += QStringLiteral(" RETURNING ") + keyColumn;
    Result<QVariant> key = scalar(sql, values);
    if (!key)
        return Error{key.error()};
    bool ok = false;
    const qint64 id = isNullOrUnassigned(*key) ? 0 : key->toLongLong(&ok);
    if (!ok)
        return makeError(failure(sql, QStringLiteral("no identity value came back")));
    m_lastInsertId = id;
    return id;
}

Result<qint64> Connection::lastInsertId()
{
    const QString sql = m_link.provider == Provider::SQLite ? QStringLiteral("SELECT last_insert_rowid()")
                                                            : QStringLiteral("SELECT lastval()");
    Result<QVariant> id = scalar(sql);
    if (!id)
        return Error{id.error()};
    m_lastInsertId = id->toLongLong();
    return m_lastInsertId;
}

Result<void> Connection::beginTransaction()
{
    const QString sql = m_depth == 0
                            ? (m_link.provider == Provider::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                                                   : QStringLiteral("BEGIN"))
                            : QStringLiteral("SAVEPOINT kv_sp%1").arg(m_depth);
    if (Result<int> r = execute(sql); !r)
        return Error{r.error()};
    ++m_depth;
    return {};
}

Result<void> Connection::commit()
{
    if (m_depth <= 0)
        return makeError(QStringLiteral("Commit without an open transaction."));
    if (m_depth > 1) {
        const QString sp = QStringLiteral("kv_sp%1").arg(m_depth - 1);
        --m_depth;
        if (Result<int> r = execute(QStringLiteral("RELEASE SAVEPOINT ") + sp); !r) {
            // The inner work is undone; the outer transaction goes on.
            QSqlQuery q(database());
            q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp);
            return Error{r.error()};
        }
        return {};
    }
    Result<int> r = execute(QStringLiteral("COMMIT"));
    if (!r) {
        // A failed commit must not leave a half-open transaction behind.
        QSqlQuery q(database());
        q.exec(QStringLiteral("ROLLBACK"));
        m_depth = 0;
        return Error{r.error()};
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
        if (Result<int> r = execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sp); !r)
            return Error{r.error()};
        if (Result<int> r = execute(QStringLiteral("RELEASE SAVEPOINT ") + sp); !r)
            return Error{r.error()};
        return {};
    }
    m_depth = 0;
    if (Result<int> r = execute(QStringLiteral("ROLLBACK")); !r)
        return Error{r.error()};
    return {};
}

Transaction::~Transaction()
{
    if (m_active)
        (void)m_connection.rollback();
}

Result<void> Transaction::begin()
{
    if (m_active)
        return makeError(QStringLiteral("The transaction was already begun."));
    Result<void> r = m_connection.beginTransaction();
    m_active = r.ok();
    return r;
}

Result<void> Transaction::commit()
{
    if (!m_active)
        return makeError(QStringLiteral("Commit of a transaction that was not begun."));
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
