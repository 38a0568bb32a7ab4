#include "session_p.h"

#include "lazylibpq_p.h"
#include "sqlscan_p.h"
#include "values.h"

#include <core/textblocks.h>

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

namespace kv::db::detail {

namespace {

// Type oids of the built-in types (pg_type.dat); any other type reads as text.
enum : Oid {
    kBoolOid = 16,
    kByteaOid = 17,
    kInt8Oid = 20,
    kInt2Oid = 21,
    kInt4Oid = 23,
    kOidOid = 26,
    kFloat4Oid = 700,
    kFloat8Oid = 701,
    kDateOid = 1082,
    kTimeOid = 1083,
    kTimestampOid = 1114,
    kTimestampTzOid = 1184,
    kNumericOid = 1700,
};

constexpr qsizetype kKeptServerMessages = 1000;
// A result of at least twice this many rows is read on more than one thread
// when its sink allows, with at most this many threads.
constexpr int kRowsPerThread = 2500;
constexpr int kMostReadThreads = 4;
// Statement texts (and their prepared statements) kept per connection.
constexpr qsizetype kKeptStatements = 200;

ValueKind kindOfType(Oid type)
{
    switch (type) {
    case kBoolOid: return ValueKind::Boolean;
    case kInt2Oid:
    case kInt4Oid:
    case kOidOid: return ValueKind::Integer;
    case kInt8Oid: return ValueKind::BigInteger;
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid: return ValueKind::Double;
    case kDateOid: return ValueKind::Date;
    case kTimeOid: return ValueKind::Time;
    case kTimestampOid:
    case kTimestampTzOid: return ValueKind::DateTime;
    case kByteaOid: return ValueKind::Bytes;
    default: return ValueKind::Text;
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray decodeBytea(const char *text, int size)
{
    if (size >= 2 && text[0] == '\\' && text[1] == 'x') {
        QByteArray out;
        out.reserve((size - 2) / 2);
        for (int i = 2; i + 1 < size; i += 2) {
            const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
            if (hi < 0 || lo < 0)
                break;
            out.append(char(hi * 16 + lo));
        }
        return out;
    }
    size_t length = 0;
    unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &length);
    QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(length));
    PQfreemem(raw);
    return out;
}

QVariant readText(const char *text, int size, ValueKind kind)
{
    const char *end = text + size;
    switch (kind) {
    case ValueKind::Boolean: {
        // A boolean column answers t/f; a yes/no column stored as smallint
        // answers a number, where anything but 0 is yes.
        if (size > 0 && (text[0] == 't' || text[0] == 'T'))
            return QVariant(true);
        if (size > 0 && (text[0] == 'f' || text[0] == 'F'))
            return QVariant(false);
        int v = 0;
        if (std::from_chars(text, end, v).ec == std::errc())
            return QVariant(v != 0);
        break;
    }
    case ValueKind::Integer: {
        int v = 0;
        if (std::from_chars(text, end, v).ec == std::errc())
            return QVariant(v);
        break;
    }
    case ValueKind::BigInteger: {
        qlonglong v = 0;
        if (std::from_chars(text, end, v).ec == std::errc())
            return QVariant(v);
        break;
    }
    case ValueKind::Double: {
        double v = 0;
        if (std::from_chars(text, end, v).ec == std::errc())
            return QVariant(v);
        break;
    }
    case ValueKind::DateTime: {
        // Timestamps are wall-clock values in the session's zone, which is the
        // workstation's; a "timestamp with time zone" comes with an offset,
        // which is dropped: the program sees plain local time either way.
        const QDateTime dt = parseDateTimeText(text, size);
        if (dt.isValid())
            return QVariant(dt);
        break;
    }
    case ValueKind::Date: {
        const QDateTime dt = parseDateTimeText(text, size);
        if (dt.isValid())
            return QVariant(dt.date());
        break;
    }
    case ValueKind::Time: {
        const QTime t = QTime::fromString(QString::fromLatin1(text, size).left(12), Qt::ISODateWithMs);
        if (t.isValid())
            return QVariant(t);
        break;
    }
    case ValueKind::Bytes:
        return QVariant(decodeBytea(text, size));
    default:
        break;
    }
    return QVariant(QString::fromUtf8(text, size));
}

// A value as it is sent: text for every type but binary data. `type` stays 0
// for text, so the server takes the type the statement gives the parameter
// (as a prepared statement without declared types does) and reads the text
// with that type's input function; only binary data is sent typed.
struct SentValue {
    QByteArray data;
    Oid type = 0;
    int format = 0; // 0 text, 1 binary
    bool null = false;
};

SentValue sendable(const QVariant &v)
{
    SentValue out;
    if (isNullOrUnassigned(v)) {
        out.null = true;
        return out;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        out.data = v.toBool() ? "1" : "0";
        break;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qlonglong n = v.toLongLong();
        out.data = v.typeId() == QMetaType::ULongLong ? QByteArray::number(v.toULongLong()) : QByteArray::number(n);
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        char buffer[32];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v.toDouble());
        out.data = QByteArray(buffer, r.ptr - buffer);
        break;
    }
    case QMetaType::QByteArray:
        out.data = v.toByteArray();
        out.type = kByteaOid;
        out.format = 1;
        break;
    case QMetaType::QDateTime:
        out.data = dateTimeToStorageText(v.toDateTime()).toLatin1();
        break;
    case QMetaType::QDate:
        out.data = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        break;
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        out.data = t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss")).toLatin1();
        break;
    }
    default:
        out.data = v.toString().toUtf8();
        break;
    }
    return out;
}

} // namespace

void PgSession::ResultDeleter::operator()(pg_result *result) const { PQclear(result); }

PgSession::PgSession(pg_conn *connection) : m_conn(connection), m_tables(std::make_shared<PgTableNames>())
{
    m_tables->connection = m_conn;
    PQsetNoticeReceiver(m_conn, &PgSession::noticeReceiver, this);
}

PgSession::~PgSession()
{
    m_tables->connection = nullptr;
    PQfinish(m_conn);
}

void PgSession::noticeReceiver(void *self, const pg_result *result)
{
    auto *session = static_cast<PgSession *>(self);
    if (session->m_messages.size() >= kKeptServerMessages)
        session->m_messages.removeFirst();
    session->m_messages << QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
}

Result<std::unique_ptr<PgSession>> PgSession::open(const DataLink &link)
{
    const QByteArray host = link.host.toUtf8();
    const QByteArray port = link.port > 0 ? QByteArray::number(link.port) : QByteArray();
    const QByteArray database = link.database.toUtf8();
    const QByteArray user = link.user.toUtf8();
    const QByteArray password = link.password.toUtf8();
    std::vector<const char *> keys, values;
    auto add = [&](const char *key, const QByteArray &value) {
        if (!value.isEmpty()) {
            keys.push_back(key);
            values.push_back(value.constData());
        }
    };
    add("host", host);
    add("port", port);
    add("dbname", database);
    add("user", user);
    add("password", password);
    keys.push_back("connect_timeout");
    values.push_back("10");
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn) {
        const QString missing = libpqLoadError();
        return makeError(missing.isEmpty() ? QStringLiteral("out of memory") : missing);
    }
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        return makeError(text);
    }
    return std::unique_ptr<PgSession>(new PgSession(conn));
}

PgSession::Statement &PgSession::statement(const QString &sql)
{
    const auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return found.value();
    if (m_statements.size() >= kKeptStatements) {
        // Rarely reached: a program runs a few dozen distinct texts.
        PQclear(PQexec(m_conn, "DEALLOCATE ALL"));
        m_statements.clear();
    }
    PositionalSql numbered = toNumbered(sql);
    Statement statement;
    statement.text = numbered.text.toUtf8();
    statement.names = std::move(numbered.names);
    return m_statements.insert(sql, std::move(statement)).value();
}

PgSession::ResultPtr PgSession::prepareAndExecute(Statement &statement, int count, const char *const *values,
                                                  const int *lengths, const int *formats)
{
    // Parse, bind and execute go out together in one pipeline: the first run
    // of a text is one round trip too, and later runs skip the parse.
    const QByteArray name = "kv_s" + QByteArray::number(++m_statementSerial);
    ResultPtr prepared, executed;
    if (PQenterPipelineMode(m_conn) != 1)
        return ResultPtr(PQexecParams(m_conn, statement.text.constData(), count, nullptr, values, lengths, formats, 0));
    const bool sent = PQsendPrepare(m_conn, name.constData(), statement.text.constData(), count, nullptr) == 1
                      && PQsendQueryPrepared(m_conn, name.constData(), count, values, lengths, formats, 0) == 1
                      && PQpipelineSync(m_conn) == 1;
    if (sent) {
        for (int nulls = 0; nulls < 3;) {
            PGresult *r = PQgetResult(m_conn);
            if (!r) {
                if (PQstatus(m_conn) != CONNECTION_OK)
                    break;
                ++nulls;
                continue;
            }
            nulls = 0;
            if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                break;
            }
            if (!prepared)
                prepared.reset(r);
            else if (!executed)
                executed.reset(r);
            else
                PQclear(r);
        }
    }
    PQexitPipelineMode(m_conn);
    if (prepared && PQresultStatus(prepared.get()) == PGRES_COMMAND_OK)
        statement.name = name;
    else if (prepared)
        return prepared; // the parse failed: its error tells why
    return executed;
}

Result<void> PgSession::prepareReading(Statement &kept)
{
    if (kept.name.isEmpty()) {
        const QByteArray name = "kv_s" + QByteArray::number(++m_statementSerial);
        ResultPtr prepared(PQprepare(m_conn, name.constData(), kept.text.constData(), int(kept.names.size()), nullptr));
        if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
            return makeError(QString::fromUtf8(prepared ? PQresultErrorMessage(prepared.get()) : PQerrorMessage(m_conn))
                                 .trimmed());
        kept.name = name;
    }
    if (kept.returnsRows < 0) {
        ResultPtr described(PQdescribePrepared(m_conn, kept.name.constData()));
        if (!described || PQresultStatus(described.get()) != PGRES_COMMAND_OK)
            return makeError(QString::fromUtf8(described ? PQresultErrorMessage(described.get()) : PQerrorMessage(m_conn))
                                 .trimmed());
        kept.returnsRows = PQnfields(described.get()) > 0 ? 1 : 0;
    }
    if (kept.returnsRows == 0)
        return makeError(QStringLiteral("only a statement that reads rows may run here"));
    return {};
}

Result<PgSession::ResultPtr> PgSession::run(const QString &sql, const Params &params, StatementMode mode)
{
    Statement &kept = statement(sql);
    ResultPtr result;
    if (mode == StatementMode::OneReading) {
        // Parse, describe, then execute: a text of several statements is
        // refused by the server's Parse, one that returns no rows (COMMIT,
        // SET) is never executed.
        if (Result<void> ready = prepareReading(kept); !ready)
            return Error{ready.error()};
    }
    if (kept.names.isEmpty() && mode == StatementMode::Any) {
        // A text without parameters runs as it stands and may hold several statements.
        result.reset(PQexec(m_conn, kept.text.constData()));
    } else {
        Result<std::vector<const QVariant *>> bound = matchParameters(kept.names, params);
        if (!bound)
            return bound.failure();
        const size_t n = bound->size();
        std::vector<SentValue> sent;
        sent.reserve(n);
        std::vector<const char *> data(n);
        std::vector<int> lengths(n), formats(n);
        for (size_t i = 0; i < n; ++i) {
            sent.push_back(sendable(*(*bound)[i]));
            const SentValue &s = sent.back();
            data[i] = s.null ? nullptr : s.data.constData();
            lengths[i] = int(s.data.size());
            formats[i] = s.format;
        }
        if (kept.name.isEmpty()) {
            result = prepareAndExecute(kept, int(n), data.data(), lengths.data(), formats.data());
        } else if (mode == StatementMode::OneReading) {
            result.reset(PQexecPrepared(m_conn, kept.name.constData(), int(n), data.data(), lengths.data(),
                                        formats.data(), 0));
        } else {
            result.reset(PQexecPrepared(m_conn, kept.name.constData(), int(n), data.data(), lengths.data(),
                                        formats.data(), 0));
            // A kept statement whose result columns changed with the schema
            // ("cached plan must not change result type") is parsed afresh;
            // inside a transaction the failure stands, as the transaction is lost.
            const char *state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
            if (state && qstrcmp(state, "0A000") == 0 && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
                PQclear(PQexec(m_conn, ("DEALLOCATE " + kept.name).constData()));
                kept.name.clear();
                result = prepareAndExecute(kept, int(n), data.data(), lengths.data(), formats.data());
            }
        }
    }
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK
        || (mode == StatementMode::Any && (status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY)))
        return result;
    QString text = QString::fromUtf8(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(m_conn));
    if (text.trimmed().isEmpty())
        text = QString::fromUtf8(PQerrorMessage(m_conn));
    if (result) {
        if (const char *state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE))
            text += QStringLiteral("(%1)").arg(QLatin1String(state));
    }
    return makeError(text.trimmed());
}

Result<int> PgSession::execute(const QString &sql, const Params &params)
{
    Result<ResultPtr> result = run(sql, params);
    if (!result)
        return result.failure();
    return std::atoi(PQcmdTuples(result->get()));
}

QString PgTableNames::name(unsigned int oid)
{
    if (oid == 0)
        return {};
    const auto found = names.constFind(oid);
    if (found != names.cend())
        return *found;
    if (!connection)
        return {};
    const QByteArray id = QByteArray::number(oid);
    const char *values[] = {id.constData()};
    std::unique_ptr<PGresult, void (*)(PGresult *)> result(PQexecParams(connection, "SELECT relname FROM pg_class WHERE oid = $1::oid", 1, nullptr, values,
                                  nullptr, nullptr, 0), &PQclear);
    // Not kept when the look-up failed (say, inside a failed transaction).
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        return {};
    const QString name = PQntuples(result.get()) > 0 ? QString::fromUtf8(PQgetvalue(result.get(), 0, 0)) : QString();
    names.insert(oid, name);
    return name;
}

namespace {

class PgRow : public RowValues {
public:
    PgRow(const PGresult *result, const std::vector<ValueKind> &kinds, const std::vector<QMetaType> &nullTypes)
        : m_result(result), m_kinds(kinds), m_nullTypes(nullTypes)
    {
    }
    void setRow(int row) { m_row = row; }
    QVariant value(int i) const override
    {
        if (i < 0 || size_t(i) >= m_kinds.size())
            return {};
        if (PQgetisnull(m_result, m_row, i))
            return QVariant(m_nullTypes[size_t(i)]);
        return make(i);
    }
    bool isNull(int i) const override
    {
        return i >= 0 && size_t(i) < m_kinds.size() && PQgetisnull(m_result, m_row, i);
    }
    bool valueUnlessNull(int i, QVariant &into) const override
    {
        if (i < 0 || size_t(i) >= m_kinds.size()) {
            into = QVariant();
            return true;
        }
        if (PQgetisnull(m_result, m_row, i))
            return false;
        putValue(into, [&] { return make(i); });
        return true;
    }
    bool dateTimeParts(int i, DateTimeParts &out) const override
    {
        if (i < 0 || size_t(i) >= m_kinds.size() || PQgetisnull(m_result, m_row, i))
            return false;
        const ValueKind kind = m_kinds[size_t(i)];
        if (kind != ValueKind::DateTime && kind != ValueKind::Date && kind != ValueKind::Text)
            return false;
        return parseDateTimeParts(PQgetvalue(m_result, m_row, i), PQgetlength(m_result, m_row, i), out);
    }

private:
    QVariant make(int i) const
    {
        const char *text = PQgetvalue(m_result, m_row, i);
        const int size = PQgetlength(m_result, m_row, i);
        const ValueKind kind = m_kinds[size_t(i)];
        if (kind != ValueKind::Text)
            return readText(text, size, kind);
        // Plain ASCII texts share blocks of memory (see TextBlocks): a row of
        // thirty texts costs no allocation per text, and freeing the records
        // later frees a block per few rows.
        QString shared = m_texts.fromAscii(text, size);
        if (shared.isNull())
            return readText(text, size, kind);
        return QVariant(std::move(shared));
    }

    const PGresult *m_result;
    const std::vector<ValueKind> &m_kinds;
    const std::vector<QMetaType> &m_nullTypes;
    int m_row = 0;
    mutable TextBlocks m_texts;
};

// A result's rows kept in the libpq result itself: each value is made into
// its typed value when a caller asks for it, as PgRow makes it for a reader.
class PgStoredRows : public StoredRows {
public:
    PgStoredRows(PGresult *result, std::vector<ValueKind> kinds, std::vector<QMetaType> nullTypes)
        : m_result(result), m_kinds(std::move(kinds)), m_nullTypes(std::move(nullTypes))
    {
    }
    ~PgStoredRows() override { PQclear(m_result); }
    PgStoredRows(const PgStoredRows &) = delete;
    PgStoredRows &operator=(const PgStoredRows &) = delete;

    QVariant value(int row, int field) const override
    {
        if (PQgetisnull(m_result, row, field))
            return QVariant(m_nullTypes[size_t(field)]);
        return readText(PQgetvalue(m_result, row, field), PQgetlength(m_result, row, field), m_kinds[size_t(field)]);
    }
    bool isNull(int row, int field) const override { return PQgetisnull(m_result, row, field); }

private:
    PGresult *m_result; // owned
    std::vector<ValueKind> m_kinds;
    std::vector<QMetaType> m_nullTypes;
};

} // namespace

Result<std::unique_ptr<RecordSet>> PgSession::query(const QString &sql, const Params &params)
{
    Result<ResultPtr> ran = run(sql, params);
    if (!ran)
        return ran.failure();
    Columns columns = describe(ran->get());
    const int rows = PQntuples(ran->get());
    auto stored = std::make_shared<const PgStoredRows>(ran->release(), std::move(columns.kinds),
                                                       std::move(columns.nullTypes));
    auto rs = std::make_unique<RecordSet>(std::move(columns.fields), std::move(stored), rows);
    if (columns.tableOf)
        rs->setTableLookup(std::move(columns.tableOf));
    return rs;
}

PgSession::Columns PgSession::describe(const pg_result *result)
{
    Columns out;
    const int count = PQnfields(result);
    QStringList columns, tables;
    QList<unsigned int> tableOids;
    out.kinds.reserve(size_t(count));
    out.nullTypes.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const char *name = PQfname(result, i);
        columns << QString::fromUtf8(name);
        const Oid type = PQftype(result, i);
        out.kinds.push_back(type == kInt2Oid && isYesNoColumn(name) ? ValueKind::Boolean : kindOfType(type));
        out.nullTypes.push_back(nullTypeOf(out.kinds.back()));
        tableOids << PQftable(result, i);
    }
    // Tables are needed at once only to tell repeated column names apart;
    // otherwise they are looked up when asked for, so that a read stays one
    // round trip.
    if (RecordSet::hasRepeatedNames(columns)) {
        for (int i = 0; i < count; ++i)
            tables << m_tables->name(tableOids.at(i));
    } else {
        out.tableOf = [names = std::weak_ptr<PgTableNames>(m_tables), tableOids](int i) {
            const std::shared_ptr<PgTableNames> known = names.lock();
            return known && i < tableOids.size() ? known->name(tableOids.at(i)) : QString();
        };
    }
    out.fields = RecordSet::namedFields(columns, tables);
    return out;
}

namespace {

// A large result is made into a sink's rows on a few threads at once, each
// thread a run of rows of its own: libpq's result is only read, and each
// thread decodes with a row reader (and its text blocks) of its own. A failure
// on any thread is raised once all have stopped.
void rowsOnThreads(const PGresult *result, const std::vector<ValueKind> &kinds, const std::vector<QMetaType> &nullTypes,
                   int rows, RowSink &sink)
{
    const int hardware = int(std::max(1u, std::thread::hardware_concurrency()));
    const int parts = std::max(1, std::min({kMostReadThreads, hardware, rows / kRowsPerThread}));
    sink.rowsOnThreads(rows);
    std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
    const auto run = [&](int part) {
        try {
            PgRow row(result, kinds, nullTypes);
            const int from = int(qint64(rows) * part / parts);
            const int to = int(qint64(rows) * (part + 1) / parts);
            for (int r = from; r < to; ++r) {
                row.setRow(r);
                sink.rowAt(r, row);
            }
        } catch (...) {
            failures[size_t(part)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(size_t(parts));
    for (int part = 1; part < parts; ++part) {
        try {
            threads.emplace_back(run, part);
        } catch (const std::system_error &) {
            run(part); // no thread to be had: this one makes the run itself
        }
    }
    run(0);
    for (std::thread &thread : threads)
        thread.join();
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace

Result<void> PgSession::read(const QString &sql, const Params &params, RowSink &sink, StatementMode mode)
{
    Result<ResultPtr> ran = run(sql, params, mode);
    if (!ran)
        return ran.failure();
    PGresult *result = ran->get();
    const int rows = PQntuples(result);
    const Columns columns = describe(result);
    if (auto *records = dynamic_cast<RecordSetSink *>(&sink))
        records->setNullTypes(columns.nullTypes);
    sink.columns(columns.fields, columns.tableOf, rows);
    if (sink.takesRowsOnThreads() && rows >= 2 * kRowsPerThread) {
        rowsOnThreads(result, columns.kinds, columns.nullTypes, rows, sink);
        return {};
    }
    PgRow row(result, columns.kinds, columns.nullTypes);
    for (int r = 0; r < rows; ++r) {
        row.setRow(r);
        sink.row(row);
    }
    return {};
}

} // namespace kv::db::detail
