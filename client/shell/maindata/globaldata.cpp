/*
 * Opens the client's database connection, builds the services over it and leaves a launch record
 * in a per-user state file. MainDataCreate finds the data link and connects; the constructor then
 * creates the settings store ahead of the services that draw on it, and passes the one operator
 * object to those that depend on who is logged in. Free-form SQL runs through ExecSql and
 * CountSql, where a database failure becomes an exception.
 */
#include "globaldata.h"

#include "dbcall_p.h"

#include <diagnostics/debug.h>
#include <settings/sqltools.h>
#include <foundation/exceptionclasses.h>
#include <tables/kelvarodminterfaces.h>

#include <db/connection.h>
#include <fs/fileresolver.h>
#include <ini/inifile.h>

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocale>
#include <QStandardPaths>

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
    // A blocking lookup: the constructor that calls this waits until the name resolves or fails.
    const QHostInfo info = QHostInfo::fromName(host);
    const QList<QHostAddress> addresses = info.addresses();
    // Walking from the back lets the last IPv4 address win: IPv4 A, IPv4 B, IPv6 C yields B. Only
    // a list without any IPv4 entry falls through to its last element, and a failed lookup gives
    // empty text.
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
    // The finder may match a folder of that name, so the hit must also be a regular file before it
    // is opened.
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

// The callback given to m_user reads m_settings, which is still null while the members are
// initialised. That works because the callback runs only from set(), after the body has filled
// m_settings.
TMainData::TMainData(std::shared_ptr<db::Connection> connection, const MainDataOptions &options)
    : m_connection(std::move(connection)), m_options(options),
      // Settings saved after the login name the operator as their last user.
      m_user([this](const QString &operId) { m_settings->SetCurrentUser(operId); })
{
    m_settings = std::make_unique<TKelvaroSettings>(m_connection, options.registry);
    // Captures this and goes through now(), so a clock supplied in the options also governs the
    // counters and lists.
    const auto clock = [this] { return now(); };
    // The server path is passed as a function and asked for at each draw, so a path changed in the
    // settings later applies to the next number.
    m_numbers = std::make_unique<AtomicNumbers>(*m_connection, [this] { return m_settings->GetServerPath(); }, options.lockAttempts,
                                                options.lockPause);
    m_locks = std::make_unique<InquiryLocks>(*m_connection, m_user);
    m_counters = std::make_unique<QueueCounters>(*m_connection, m_user, clock);
    m_lists = std::make_unique<UserLists>(*m_connection, *m_settings, m_user, clock);
    m_timeline = std::make_unique<TimelineEvents>(*m_settings, m_user);
    m_workstationAddress = findWorkstationAddress();
    m_localDataFolder = options.localDataFolder.isEmpty() ? defaultLocalDataFolder() : options.localDataFolder;
    // File names are appended directly to this folder, so "D:/data" has to become "D:/data/" for
    // the state file to land inside it.
    if (!m_localDataFolder.endsWith(QLatin1Char('/')))
        m_localDataFolder += QLatin1Char('/');
    // The folder must exist before writeLaunchState() puts its file there.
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
    // The per-user state file is informative only: a failure to write it is
    // traced, not fatal. Its keys go in one write of the file.
    if (auto written = state.writeStrings(section, {{QStringLiteral("LAUNCHED"), launched},
                                                    {QStringLiteral("USER"), QString()},
                                                    {QStringLiteral("DEPT"), QString()},
                                                    {QStringLiteral("INQUIRY"), QString()},
                                                    {QStringLiteral("INQREADONLY"), QString()}});
        !written)
        diagnostics::DebugTrace(QStringLiteral("QNKV4.INI: ") + written.error());
}

void TMainData::ExecSql(const QString &sql)
{
    // Earlier rows are dropped first, so Generic() is null after a statement that returns no rows
    // or one that throws. Pointers taken from Generic() before this call are no longer valid.
    m_generic.reset();
    // Decided by the statement's first word: an UPDATE with a sub-select is
    // still executed, never opened.
    const QString first = sql.trimmed().section(QRegularExpression(QStringLiteral("[\\s(]")), 0, 0, QString::SectionSkipEmpty);
    // The split at blanks and "(" skips empty parts, so both "SELECT(1)" and "(select 1)" give
    // SELECT as the first word.
    if (first.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0 ||
        first.compare(QLatin1String("WITH"), Qt::CaseInsensitive) == 0)
        m_generic = detail::query(*m_connection, sql);
    else
        detail::execute(*m_connection, sql);
}

int TMainData::CountSql(const QString &sql)
{
    // Uses its own record set, so rows held for Generic() by an earlier ExecSql stay available.
    auto rs = detail::query(*m_connection, sql);
    // No row counts as 0, which callers cannot tell from a stored zero.
    if (rs->eof() || rs->fieldCount() == 0)
        return 0;
    data::TPDField value;
    value.InitValue(rs->value(0), true);
    return value.AsInteger();
}

} // namespace kv::maindata
