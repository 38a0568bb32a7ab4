/*
 * Runs SQL text against one SQLite connection and turns its rows into Qt values. A text with named
 * parameters is rewritten to positional markers, prepared, cached under its original form, bound,
 * stepped and reset. Rows reach a sink through a view of the statement's current row, so a cell is
 * converted when the sink asks for it; query is read with a sink that gathers a record set. A
 * cell's value depends on its storage class and on the kind derived from the column's declared
 * type. The deadline set by read is watched by the progress callback, which stops a statement that
 * passes it.
 */
#include "session_p.h"

#include "sqlscan_p.h"
#include "values.h"

#include <QDateTime>

#include <sqlite3.h>

namespace kv::db::detail {

namespace {

// Prepared statements kept per connection; past this many the cache starts
// again (a program runs a few dozen distinct texts over and over).
constexpr qsizetype kStatementCacheSize = 200;

// Judges what SQLite left unread after the first statement. For "SELECT 1; -- done" the rest is "
// -- done" and the answer is true; for "SELECT 1; SELECT 2" the scan stops at the S of the second
// SELECT and answers false. A block comment left open runs to the end of the text, so nothing can
// follow it.
bool onlySpaceOrComments(const char *p)
{
    while (*p) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char *end = std::strstr(p + 2, "*/");
            if (!end)
                return true;
            p = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

// The reading of a column from the type it was declared with (views report
// the declared type of the table column they show).
ValueKind kindOfDeclaredType(const char *declared)
{
    if (!declared || !*declared)
        return ValueKind::Any;
    const QByteArray type = QByteArray(declared).toUpper();
    // The first match wins, and the upper-cased copy makes case irrelevant: bigint(20) gives
    // Integer, Decimal(10,2) gives Double, varchar(40) falls through to Text. DATE has to match
    // exactly, while DATETIME and TIMESTAMP may carry a suffix.
    if (type.contains("BOOL"))
        return ValueKind::Boolean;
    if (type.startsWith("DATETIME") || type.startsWith("TIMESTAMP") || type == "DATE")
        return ValueKind::DateTime;
    if (type.contains("INT"))
        return ValueKind::Integer;
    if (type.contains("REAL") || type.contains("FLOA") || type.contains("DOUB") || type.startsWith("NUMERIC")
        || type.startsWith("DECIMAL"))
        return ValueKind::Double;
    if (type.contains("BLOB"))
        return ValueKind::Bytes;
    return ValueKind::Text;
}

// The value of column i, whose storage class is `type`.
QVariant readColumn(sqlite3_stmt *stmt, int i, int type, ValueKind kind, QMetaType nullType)
{
    // The storage class picks the branch and the declared kind only refines it, since SQLite lets
    // a cell hold another class than its column declares: a word stored in an INTEGER column comes
    // back as a string.
    switch (type) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(stmt, i);
        if (kind == ValueKind::Boolean)
            return QVariant(v != 0);
        return QVariant(qlonglong(v));
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(stmt, i);
        if (kind == ValueKind::Boolean)
            return QVariant(v != 0);
        return QVariant(v);
    }
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
        // Asked for after the text pointer, so that it measures the UTF-8 form sqlite3_column_text
        // has settled.
        const int size = sqlite3_column_bytes(stmt, i);
        if (kind == ValueKind::DateTime) {
            // Stored date-times are local wall-clock text; text that is not a
            // date stays text rather than becoming an invalid date.
            const QDateTime dt = parseDateTimeText(text, size);
            if (dt.isValid())
                return QVariant(dt);
        }
        return QVariant(QString::fromUtf8(text, size));
    }
    case SQLITE_BLOB: {
        const void *blob = sqlite3_column_blob(stmt, i);
        return QVariant(QByteArray(static_cast<const char *>(blob), sqlite3_column_bytes(stmt, i)));
    }
    default:
        return QVariant(nullType);
    }
}

// Picks the storage class from the variant's type and returns SQLite's result code, which bind
// checks; index counts from 1. Several buffers below end with their case, which is why text and
// blobs are bound with SQLITE_TRANSIENT: SQLite then takes its own copy.
int bindValue(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (isNullOrUnassigned(v))
        return sqlite3_bind_null(stmt, index);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        // This is the form parseDateTimeText reads, so in a column declared DATETIME the value
        // comes back as a QDateTime.
        const QByteArray text = dateTimeToStorageText(v.toDateTime()).toLatin1();
        return sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    case QMetaType::QDate: {
        const QByteArray text = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        return sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        const QByteArray text = t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss")).toLatin1();
        return sqlite3_bind_text64(stmt, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    }
    case QMetaType::QString: {
        // UTF-16 as it stands: the engine converts it once, into its own buffer.
        const QString &text = *static_cast<const QString *>(v.constData());
        return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }
    default: {
        const QString text = v.toString();
        return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

// Marks a statement busy for one run and resets it when the run is over,
// however it ends: a statement left running would hold the database's read
// snapshot open.
template <typename Ptr>
class RunGuard {
public:
    // While busy is set, prepared compiles a separate statement for the same text. The guard keeps
    // its own shared pointer, so the statement outlives a cache clear that happens during the run.
    explicit RunGuard(Ptr statement) : m_statement(std::move(statement)) { m_statement->busy = true; }
    ~RunGuard()
    {
        if (m_statement->handle) {
            sqlite3_reset(m_statement->handle);
            // A reset leaves the bound values in place; clearing them frees copies of large texts
            // and blobs that would otherwise stay in the cache.
            sqlite3_clear_bindings(m_statement->handle);
        }
        m_statement->busy = false;
    }
    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

private:
    Ptr m_statement;
};

} // namespace

// Gives one value per marker in the order of names, so a name used twice yields the same pointer
// twice. The pointers lead into params, which must outlive the result. Surplus entries in params
// are ignored; a name without an entry is an error.
Result<std::vector<const QVariant *>> matchParameters(const QStringList &names, const Params &params)
{
    std::vector<const QVariant *> values;
    values.reserve(size_t(names.size()));
    for (const QString &name : names) {
        const QVariant *found = nullptr;
        for (const auto &[key, value] : params) {
            // Keys may come with or without the colon, so ":Id" and "id" both match the name id;
            // the first match wins.
            const QStringView k = key.startsWith(QLatin1Char(':')) ? QStringView(key).mid(1) : QStringView(key);
            if (k.compare(name, Qt::CaseInsensitive) == 0) {
                found = &value;
                break;
            }
        }
        if (!found)
            return makeError(QStringLiteral("the parameter :%1 has no value").arg(name));
        values.push_back(found);
    }
    return values;
}

// Without create, a missing file is an error rather than a new empty database. SQLITE_OPEN_NOMUTEX
// leaves out the connection's own locking, so two threads must not use one session at the same
// time.
Result<std::unique_ptr<SqliteSession>> SqliteSession::open(const QString &file, bool create, int busyTimeoutMs)
{
    sqlite3 *db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // db is null when SQLite could not allocate the connection, hence the fallback. Otherwise
        // even a failed open leaves a handle to close, and its message is copied first because
        // closing frees it.
        const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return makeError(text);
    }
    // Result codes now carry detail above the low eight bits, so read masks with 0xff before
    // comparing with SQLITE_INTERRUPT.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    std::unique_ptr<SqliteSession> session(new SqliteSession(db));
    // Every thousand virtual machine steps: has a reading statement run out of time?
    sqlite3_progress_handler(db, 1000, &SqliteSession::progress, session.get());
    return session;
}

// A result other than 0 makes SQLite abandon the running step with SQLITE_INTERRUPT. A deadline of
// 0 means no limit.
int SqliteSession::progress(void *self)
{
    const auto *session = static_cast<const SqliteSession *>(self);
    return session->m_deadline != 0 && QDateTime::currentMSecsSinceEpoch() > session->m_deadline ? 1 : 0;
}

SqliteSession::Statement::~Statement() { sqlite3_finalize(handle); }

SqliteSession::~SqliteSession()
{
    // Finalizes the statements nobody else holds. sqlite3_close_v2 tolerates any that remain and
    // frees the connection once the last one is finalized.
    m_cache.clear();
    sqlite3_close_v2(m_db);
}

QString SqliteSession::lastError() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

qint64 SqliteSession::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }

// Looks statements up by the original text, parameter names included. One in the middle of a run
// cannot be shared, since a reset or new bindings would disturb its reader; the caller then gets a
// fresh statement that is not cached and is finalized with its last holder.
Result<SqliteSession::StatementPtr> SqliteSession::prepared(const QString &sql)
{
    const auto found = m_cache.constFind(sql);
    if (found != m_cache.cend())
        return found.value()->busy ? prepare(sql) : found.value();
    if (m_cache.size() >= kStatementCacheSize)
        m_cache.clear(); // a statement still running stays alive with its run
    Result<StatementPtr> statement = prepare(sql);
    if (statement)
        m_cache.insert(sql, *statement);
    return statement;
}

// tail points into text, so text has to live until the check is done. A text of only space or
// comments succeeds with a null handle, which execute and read test for. On an error the shared
// pointer finalizes whatever handle was made.
Result<SqliteSession::StatementPtr> SqliteSession::prepare(const QString &sql)
{
    PositionalSql positional = toPositional(sql);
    const QByteArray text = positional.text.toUtf8();
    auto statement = std::make_shared<Statement>();
    statement->names = std::move(positional.names);
    const char *tail = nullptr;
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()) + 1, SQLITE_PREPARE_PERSISTENT,
                           &statement->handle, &tail)
        != SQLITE_OK)
        return makeError(lastError());
    if (tail && !onlySpaceOrComments(tail))
        return makeError(QStringLiteral("Unable to execute multiple statements at a time"));
    return statement;
}

// Marker i + 1 belongs to names[i]: in "a = :x AND b = :y" the value of y is bound at index 2.
// When the text has no names, params is not looked at.
Result<void> SqliteSession::bind(const Statement &statement, const Params &params)
{
    if (statement.names.isEmpty())
        return {};
    Result<std::vector<const QVariant *>> values = matchParameters(statement.names, params);
    if (!values)
        return values.failure();
    for (size_t i = 0; i < values->size(); ++i)
        if (bindValue(statement.handle, int(i) + 1, *(*values)[i]) != SQLITE_OK)
            return makeError(lastError());
    return {};
}

Result<int> SqliteSession::execute(const QString &sql, const Params &params)
{
    Result<StatementPtr> statement = prepared(sql);
    if (!statement)
        return statement.failure();
    sqlite3_stmt *stmt = (*statement)->handle;
    if (!stmt)
        return 0;
    RunGuard run(*statement);
    if (Result<void> bound = bind(**statement, params); !bound)
        return bound.failure();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        return makeError(lastError());
    // sqlite3_changes keeps the count of an earlier write, so a SELECT after an UPDATE of 5 rows
    // would also report 5; read-only statements answer 0 instead.
    return sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes(m_db);
}

namespace {

// A view of the row the statement stands on, not a copy: it shows the next row after each step. It
// borrows the statement and both vectors, which must outlive it. Column indexes are checked
// against the number of kinds.
class SqliteRow : public RowValues {
public:
    SqliteRow(sqlite3_stmt *stmt, const std::vector<ValueKind> &kinds, const std::vector<QMetaType> &nullTypes)
        : m_stmt(stmt), m_kinds(kinds), m_nullTypes(nullTypes)
    {
    }
    QVariant value(int i) const override
    {
        if (i < 0 || size_t(i) >= m_kinds.size())
            return {};
        return readColumn(m_stmt, i, sqlite3_column_type(m_stmt, i), m_kinds[size_t(i)], m_nullTypes[size_t(i)]);
    }
    bool isNull(int i) const override
    {
        return i >= 0 && size_t(i) < m_kinds.size() && sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
    }
    // False means NULL and leaves `into` untouched. An index out of range counts as not NULL and
    // stores an invalid variant.
    bool valueUnlessNull(int i, QVariant &into) const override
    {
        if (i < 0 || size_t(i) >= m_kinds.size()) {
            into = QVariant();
            return true;
        }
        const int type = sqlite3_column_type(m_stmt, i);
        if (type == SQLITE_NULL)
            return false;
        putValue(into, [&] { return readColumn(m_stmt, i, type, m_kinds[size_t(i)], m_nullTypes[size_t(i)]); });
        return true;
    }
    // Hands out numbers and text without building a QVariant. The text pointer belongs to SQLite
    // and does not survive the next step or reset, so it has to be used or copied while the row is
    // current. Blobs, NULLs, numbers in Boolean columns and text in DateTime columns leave the
    // default RawValue.
    RawValue raw(int i) const override
    {
        RawValue out;
        if (i < 0 || size_t(i) >= m_kinds.size())
            return out;
        // Only where readColumn would hand the stored value over as it is.
        const ValueKind kind = m_kinds[size_t(i)];
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            if (kind != ValueKind::Boolean) {
                out.kind = RawValue::Kind::Integer;
                out.integer = sqlite3_column_int64(m_stmt, i);
            }
            break;
        case SQLITE_FLOAT:
            if (kind != ValueKind::Boolean) {
                out.kind = RawValue::Kind::Double;
                out.real = sqlite3_column_double(m_stmt, i);
            }
            break;
        case SQLITE_TEXT:
            if (kind != ValueKind::DateTime) {
                out.kind = RawValue::Kind::Text;
                out.text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
                out.size = sqlite3_column_bytes(m_stmt, i);
            }
            break;
        default:
            break;
        }
        return out;
    }
    bool dateTimeParts(int i, DateTimeParts &out) const override
    {
        // Text of any column reads as a date-time the same way.
        if (i < 0 || size_t(i) >= m_kinds.size() || sqlite3_column_type(m_stmt, i) != SQLITE_TEXT)
            return false;
        return parseDateTimeParts(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)),
                                  sqlite3_column_bytes(m_stmt, i), out);
    }

private:
    sqlite3_stmt *m_stmt;
    const std::vector<ValueKind> &m_kinds;
    const std::vector<QMetaType> &m_nullTypes;
};

} // namespace

Result<std::unique_ptr<RecordSet>> SqliteSession::query(const QString &sql, const Params &params)
{
    RecordSetSink sink;
    if (Result<void> done = read(sql, params, sink); !done)
        return done.failure();
    return sink.take();
}

// Once the first step succeeds, the sink gets its columns before any row, even if no row follows.
// An error can still come after some rows were delivered, so they are complete only when read
// succeeds; query drops them otherwise.
Result<void> SqliteSession::read(const QString &sql, const Params &params, RowSink &sink, StatementMode mode)
{
    Result<StatementPtr> statement = prepared(sql);
    if (!statement)
        return statement.failure();
    sqlite3_stmt *stmt = (*statement)->handle;
    if (!stmt) {
        if (mode == StatementMode::OneReading)
            return makeError(QStringLiteral("the text holds no statement"));
        sink.columns({}, {}, 0);
        return {};
    }
    // A reading statement returns rows and changes nothing: COMMIT, PRAGMA
    // settings and writes are refused before they run (the connection's
    // query_only setting refuses writes a second time).
    if (mode == StatementMode::OneReading && (sqlite3_column_count(stmt) == 0 || !sqlite3_stmt_readonly(stmt)))
        return makeError(QStringLiteral("only a statement that reads rows may run here"));
    // Clears the deadline on each way out; left behind, it would stop later statements on this
    // connection.
    struct Deadline {
        qint64 &at;
        ~Deadline() { at = 0; }
    } deadline{m_deadline};
    // With a limit of 5000 ms and the clock at 1000, the deadline is 6000, and the first progress
    // check past that stops the statement.
    if (mode == StatementMode::OneReading && m_readingTimeoutMs > 0)
        m_deadline = QDateTime::currentMSecsSinceEpoch() + m_readingTimeoutMs;
    RunGuard run(*statement);
    if (Result<void> bound = bind(**statement, params); !bound)
        return bound.failure();

    // The first step comes before the columns are read: a statement kept
    // from before a schema change is prepared again by that step.
    const auto timedOut = [&](int code) { return (code & 0xff) == SQLITE_INTERRUPT && m_deadline != 0; };
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return makeError(timedOut(rc) ? QStringLiteral("the statement ran longer than %1 ms and was stopped").arg(m_readingTimeoutMs)
                                      : lastError());
    const int count = sqlite3_column_count(stmt);
    QStringList columns, tables;
    std::vector<ValueKind> kinds;
    std::vector<QMetaType> nullTypes;
    columns.reserve(count);
    tables.reserve(count);
    kinds.reserve(size_t(count));
    nullTypes.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        columns << QString::fromUtf8(sqlite3_column_name(stmt, i));
        tables << QString::fromUtf8(sqlite3_column_table_name(stmt, i));
        kinds.push_back(kindOfDeclaredType(sqlite3_column_decltype(stmt, i)));
        nullTypes.push_back(nullTypeOf(kinds.back()));
    }
    // Has to come before the first row: RecordSetSink::row compares the number of null types with
    // the number of fields to choose how it stores a NULL.
    if (auto *records = dynamic_cast<RecordSetSink *>(&sink))
        records->setNullTypes(nullTypes);
    sink.columns(RecordSet::namedFields(columns, tables), {}, -1);
    const SqliteRow row(stmt, kinds, nullTypes);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt))
        sink.row(row);
    if (rc != SQLITE_DONE)
        return makeError(timedOut(rc) ? QStringLiteral("the statement ran longer than %1 ms and was stopped").arg(m_readingTimeoutMs)
                                      : lastError());
    return {};
}

// A NULL in an Integer column is typed int, while stored integers come from readColumn as
// qlonglong.
QMetaType nullTypeOf(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Boolean: return QMetaType::fromType<bool>();
    case ValueKind::Integer: return QMetaType::fromType<int>();
    case ValueKind::BigInteger: return QMetaType::fromType<qlonglong>();
    case ValueKind::Double: return QMetaType::fromType<double>();
    case ValueKind::DateTime: return QMetaType::fromType<QDateTime>();
    case ValueKind::Date: return QMetaType::fromType<QDate>();
    case ValueKind::Time: return QMetaType::fromType<QTime>();
    case ValueKind::Bytes: return QMetaType::fromType<QByteArray>();
    case ValueKind::Any:
    case ValueKind::Text: break;
    }
    return QMetaType::fromType<QString>();
}

void RecordSetSink::columns(const QList<RecordSet::Field> &fields, const std::function<QString(int)> &tableOf,
                            int expectedRows)
{
    m_fields = fields;
    m_tableOf = tableOf;
    if (expectedRows > 0)
        m_values.reserve(qsizetype(expectedRows) * fields.size());
}

// Cells lie row after row in one list: with 3 fields the second row starts at index 3 and the list
// grows from 3 to 6.
void RecordSetSink::row(const RowValues &values)
{
    const int count = int(m_fields.size());
    const qsizetype start = m_values.size();
    // resize grows the block geometrically and moves the values with it (the
    // list is not shared); reserve would copy every value made so far.
    m_values.resize(start + count);
    QVariant *cells = m_values.data() + start;
    if (m_nullTypes.size() == count) {
        // A NULL stays an invalid value here; the record set types it when asked.
        for (int i = 0; i < count; ++i)
            (void)values.valueUnlessNull(i, cells[i]);
    } else {
        for (int i = 0; i < count; ++i)
            cells[i] = values.value(i);
    }
    ++m_rows;
}

// Moves the gathered cells out, so it is for one call after the last row. Null types go along only
// when there is one per field.
std::unique_ptr<RecordSet> RecordSetSink::take()
{
    auto rs = m_nullTypes.size() == m_fields.size()
                  ? std::make_unique<RecordSet>(std::move(m_fields), std::move(m_values), m_rows, std::move(m_nullTypes))
                  : std::make_unique<RecordSet>(std::move(m_fields), std::move(m_values), m_rows);
    if (m_tableOf)
        rs->setTableLookup(std::move(m_tableOf));
    return rs;
}

} // namespace kv::db::detail
