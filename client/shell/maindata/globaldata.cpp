#include "globaldata.h"

#include "namevaluelist.h"

#include <diagnostics/debug.h>
#include <filelock/netfilelock.h>
#include <settings/sqltools.h>
#include <foundation/exceptionclasses.h>
#include <tables/kelvarodminterfaces.h>
#include <tables/uniqnums.h>

#include <db/connection.h>
#include <fs/fileresolver.h>
#include <ini/inifile.h>

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocale>
#include <QStandardPaths>

#include <thread>

namespace kv::maindata {

namespace {

const QString kUdlName = QStringLiteral("KvClient.udl");

QString defaultLocalDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/QNKV4/");
}

// The dotted form of the last address the host name resolves to.
QString findWorkstationAddress()
{
    const QString host = QHostInfo::localHostName().left(64);
    const QHostInfo info = QHostInfo::fromName(host);
    const QList<QHostAddress> addresses = info.addresses();
    for (auto it = addresses.crbegin(); it != addresses.crend(); ++it)
        if (it->protocol() == QAbstractSocket::IPv4Protocol)
            return it->toString();
    return addresses.isEmpty() ? QString() : addresses.last().toString();
}

} // namespace

std::unique_ptr<TMainData> TMainData::MainDataCreate(const MainDataOptions &options)
{
    // Found without regard to case, as every reader finds its files.
    const std::optional<QString> found = fs::defaultFileResolver().find(options.programFolder, kUdlName);
    if (!found || !QFileInfo(*found).isFile())
        throw EFatalConfigurationError::createFmt(QStringLiteral("Unable to locate the database connection file %s in %s."),
                                                  {kUdlName, options.programFolder});
    const QString udl = *found;
    auto connection = db::Connection::openUdl(udl);
    if (!connection)
        throw EConnectionRefused(
            QStringLiteral("Unable to connect to the Quenlix Kelvaro database.\r\nMake sure that the database connection - "
                           "in the %1 file - is configured correctly.\r\nError Class: %2\r\nError Message: %3")
                .arg(QFileInfo(udl).absoluteFilePath(), QStringLiteral("EDatabaseError"), connection.error()));
    return std::make_unique<TMainData>(connection.value(), options);
}

TMainData::TMainData(std::shared_ptr<db::Connection> connection, const MainDataOptions &options)
    : m_connection(std::move(connection)), m_options(options)
{
    SetSQLModeFor(m_connection->dataLink());
    m_settings = std::make_unique<TKelvaroSettings>(m_connection, options.registry);
    m_workstationAddress = findWorkstationAddress();
    m_localDataFolder = options.localDataFolder.isEmpty() ? defaultLocalDataFolder() : options.localDataFolder;
    if (!m_localDataFolder.endsWith(QLatin1Char('/')))
        m_localDataFolder += QLatin1Char('/');
    QDir().mkpath(m_localDataFolder);
    writeLaunchState();
}

TMainData::~TMainData() = default;

QDateTime TMainData::now() const { return m_options.clock ? m_options.clock() : QDateTime::currentDateTime(); }

void TMainData::writeLaunchState()
{
    ini::IniFile state(m_localDataFolder + QStringLiteral("QNKV4.INI"));
    const QLocale locale;
    const QString section = QStringLiteral("SYSTEM");
    const QDateTime at = now();
    const QString launched = locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                             locale.toString(at.time(), QLocale::LongFormat);
    // The per-user state file is informative only: a failure to write it is traced, not fatal.
    for (const auto &[key, value] : {std::pair{QStringLiteral("LAUNCHED"), launched}, std::pair{QStringLiteral("USER"), QString()},
                                     std::pair{QStringLiteral("DEPT"), QString()}, std::pair{QStringLiteral("INQUIRY"), QString()},
                                     std::pair{QStringLiteral("INQREADONLY"), QString()}}) {
        if (auto written = state.writeString(section, key, value); !written)
            diagnostics::DebugTrace(QStringLiteral("QNKV4.INI: ") + written.error());
    }
}

void TMainData::SetCurrentUser(std::shared_ptr<data::IUSERS> user)
{
    m_currentUser = std::move(user);
    m_settings->SetCurrentUser(currentOperId());
}

int TMainData::currentUsersId() const { return m_currentUser ? m_currentUser->USERS_ID().AsInteger() : 0; }
QString TMainData::currentOperId() const { return m_currentUser ? m_currentUser->OPERID().AsString() : QString(); }

std::unique_ptr<db::RecordSet> TMainData::query(const QString &sql, const db::Params &params)
{
    auto result = m_connection->query(sql, params);
    if (!result)
        throw kv::Exception(result.error());
    return std::move(result.value());
}

int TMainData::execute(const QString &sql, const db::Params &params)
{
    auto result = m_connection->execute(sql, params);
    if (!result)
        throw kv::Exception(result.error());
    return result.value();
}

void TMainData::ExecSql(const QString &sql)
{
    m_generic.reset();
    // Decided by the statement's first word: an UPDATE with a sub-select is
    // still executed, never opened.
    const QString first = sql.trimmed().section(QRegularExpression(QStringLiteral("[\\s(]")), 0, 0, QString::SectionSkipEmpty);
    if (first.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0 ||
        first.compare(QLatin1String("WITH"), Qt::CaseInsensitive) == 0)
        m_generic = query(sql);
    else
        execute(sql);
}

int TMainData::CountSql(const QString &sql)
{
    auto rs = query(sql);
    if (rs->eof() || rs->fieldCount() == 0)
        return 0;
    data::TPDField value;
    value.InitValue(rs->value(0), true);
    return value.AsInteger();
}

QString TMainData::GetAtomicNumber(const QString &tableName, const QString &fieldName, bool createMissing)
{
    const QString lockPath = m_settings->GetServerPath() + tableName + QStringLiteral(".lck");
    TFileLock *lock = nullptr;
    for (int attempt = 0; attempt < m_options.lockAttempts && !lock; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(m_options.lockPause);
        lock = NetFileLockTry(lockPath).lock;
    }
    if (!lock)
        throw kv::Exception(QStringLiteral("Unable to lock down atomic Number\r\n(") + lockPath + QLatin1Char(')'));
    struct Release {
        TFileLock *lock;
        ~Release() { lock->Release(); }
    } release{lock};
    auto number = tables::drawNumber(*m_connection, tableName, fieldName, createMissing);
    if (!number)
        throw kv::Exception(number.error());
    // Whatever was drawn has been stored, so it is handed out even when it is
    // 0 or less (the caller decides what such a number means); only an empty
    // text would be "Error obtaining Unique ID", and a drawn number never is.
    return QString::number(number.value());
}

bool TMainData::LockInquiry(int inquiryId)
{
    const int me = currentUsersId();
    const int rows = execute(QStringLiteral("UPDATE INQUIRY SET USERLOCKED = :me, OPENID = :oper WHERE INQUIRY_ID = :id "
                                            "AND (USERLOCKED IS NULL OR USERLOCKED = 0 OR USERLOCKED = :me2)"),
                             {{QStringLiteral(":me"), me},
                              {QStringLiteral(":oper"), currentOperId()},
                              {QStringLiteral(":id"), inquiryId},
                              {QStringLiteral(":me2"), me}});
    return rows == 1;
}

void TMainData::UnlockInquiry(int inquiryId)
{
    execute(QStringLiteral("UPDATE INQUIRY SET USERLOCKED = NULL, OPENID = NULL WHERE INQUIRY_ID = :id AND USERLOCKED = :me"),
            {{QStringLiteral(":id"), inquiryId}, {QStringLiteral(":me"), currentUsersId()}});
}

void TMainData::ClearUserLocks()
{
    if (!m_currentUser)
        return;
    execute(QStringLiteral("UPDATE INQUIRY SET USERLOCKED = NULL WHERE USERLOCKED = :me"),
            {{QStringLiteral(":me"), currentUsersId()}});
}

QueueCounts TMainData::GetQueueCounts(const QString &queueName, bool countOpen)
{
    QueueCounts counts;
    auto sums = [&](const QString &sql, const db::Params &params) {
        auto rs = query(sql, params);
        if (!rs->eof()) {
            counts.started = rs->value(QStringLiteral("SumStarted")).toInt();
            counts.finished = rs->value(QStringLiteral("SumFinished")).toInt();
        }
    };
    if (queueName == QLatin1String("All Inquiries") || queueName == QLatin1String("--users--") ||
        queueName == QLatin1String("--departments--")) {
        if (countOpen)
            counts.open = CountSql(QStringLiteral("SELECT COUNT(*) FROM Inquiry WHERE (Finished = 0)"));
        sums(QStringLiteral("SELECT SUM(Started) AS SumStarted, SUM(Finished) AS SumFinished FROM UserCounts"), {});
        return counts;
    }
    if (queueName == QLatin1String("My Inquiries")) {
        auto rs = query(QStringLiteral("SELECT * FROM UserCounts WHERE OperId = :OperID"),
                        {{QStringLiteral(":OperID"), currentOperId()}});
        if (!rs->eof()) {
            counts.started = rs->value(QStringLiteral("STARTED")).toInt();
            counts.finished = rs->value(QStringLiteral("FINISHED")).toInt();
        }
        return counts;
    }
    if (queueName == QLatin1String("Scheduled")) {
        if (countOpen)
            counts.open = CountSql(QStringLiteral("SELECT COUNT(*) FROM Inquiry WHERE (Finished = 0) AND (NOT WhenSched IS NULL)"));
        return counts;
    }
    auto user = query(QStringLiteral("SELECT * FROM Users WHERE OperID = :OperID"), {{QStringLiteral(":OperID"), queueName}});
    if (!user->eof()) {
        if (countOpen) {
            auto open = query(QStringLiteral("SELECT COUNT(*) FROM Inquiry WHERE (Finished = 0) AND (NOper = :NOper)"),
                              {{QStringLiteral(":NOper"), queueName}});
            counts.open = open->eof() ? 0 : open->value(0).toInt();
        }
        auto rs = query(QStringLiteral("SELECT * FROM UserCounts WHERE OperID = :OperID"), {{QStringLiteral(":OperID"), queueName}});
        if (!rs->eof()) {
            counts.started = rs->value(QStringLiteral("STARTED")).toInt();
            counts.finished = rs->value(QStringLiteral("FINISHED")).toInt();
        } else {
            auto inserted = m_connection->insert(QStringLiteral("USERCOUNTS"), QStringLiteral("USERCOUNTS_ID"),
                                                 {{QStringLiteral("OPERID"), queueName},
                                                  {QStringLiteral("STARTED"), 0},
                                                  {QStringLiteral("FINISHED"), 0},
                                                  {QStringLiteral("DEPT"), user->value(QStringLiteral("DEPTS_ID"))},
                                                  {QStringLiteral("LASTCLEARED"), now()}});
            if (!inserted)
                throw kv::Exception(inserted.error());
        }
        return counts;
    }
    auto dept = query(QStringLiteral("SELECT * FROM Depts WHERE DeptID = :DeptID"), {{QStringLiteral(":DeptID"), queueName}});
    if (!dept->eof())
        sums(QStringLiteral("SELECT SUM(Started) AS SumStarted, SUM(Finished) AS SumFinished FROM UserCounts WHERE Dept = :Dept"),
             {{QStringLiteral(":Dept"), dept->value(QStringLiteral("DEPTS_ID"))}});
    return counts;
}

void TMainData::IncFinishedCount(const QString &operId)
{
    GetQueueCounts(operId, false); // creates the operator's row when missing
    // One statement adds the finish, so two workstations finishing at the same
    // moment both count.
    execute(QStringLiteral("UPDATE USERCOUNTS SET FINISHED = COALESCE(FINISHED, 0) + 1 WHERE OPERID = :oper"),
            {{QStringLiteral(":oper"), operId}});
}

void TMainData::ResetDailyCounts()
{
    const QDateTime at = now();
    execute(QStringLiteral("UPDATE UserCounts SET Finished = 0, Started = 0, LastCleared = :now WHERE :midnight > LastCleared"),
            {{QStringLiteral(":now"), at}, {QStringLiteral(":midnight"), QDateTime(at.date(), QTime(0, 0))}});
}

ListEditRights TMainData::ListEditRightsOfCurrentUser() const
{
    ListEditRights rights;
    if (m_currentUser) {
        rights.add = m_currentUser->SEC_ADD_LISTITEM().AsBoolean();
        rights.edit = m_currentUser->SEC_EDIT_LISTITEM().AsBoolean();
        rights.remove = m_currentUser->SUPERVISOR().AsBoolean();
    }
    return rights;
}

QString TMainData::GetSession(const QString &name) const { return nameValue(m_session, name); }

void TMainData::SetSession(const QString &name, const QString &value) { setNameValue(m_session, name, value); }

} // namespace kv::maindata
