/*
 * Builds a throwaway server folder with its own registry, database schema and UDL file, then
 * starts programs against it. The constructor works in a fixed order and leaves an error text when
 * a step it checks fails, so valid() has to be asked before the rest is used. The folder getters
 * all derive from one temporary folder, and their paths go into the registry, the job files and
 * the environment of the started programs.
 */
#include "mailinfixture.h"

#include <dbfixture.h>

#include <services/common/jobfile.h>
#include <newdb/newdatabase.h>
#include <registry/iniregistry.h>
#include <registry/registry.h>

#include <QDir>
#include <QFile>

namespace kvtest::mailin {

MailInFolders::MailInFolders(std::unique_ptr<TestDatabase> database) : m_database(std::move(database))
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    for (const QString &sub : {QStringLiteral("server/JOBQUEUE"), QStringLiteral("server/Configuration"),
                               QStringLiteral("server/PostOfficeBoxes/In"), QStringLiteral("scheduler/EMail"),
                               QStringLiteral("xdg")})
        QDir().mkpath(m_dir.filePath(sub));
    // environment() hands out xdgConfig() as XDG_CONFIG_HOME, so this file has to lie below that
    // folder for a started program to find the server folder through it.
    kv::registry::IniRegistry registry(xdgConfig() + QStringLiteral("/Orvanel/Kelvaro 5.ini"));
    if (auto r = registry.writeString(kv::registry::productKey(), kv::registry::serverDirValue(), serverDir()); !r) {
        m_error = r.error();
        return;
    }
    // A database handed in is used as it is, and only a null one is replaced by SQLite;
    // createSchema() runs on either.
    if (!m_database) {
        auto created = TestDatabase::create(Engine::SQLite);
        if (!created) {
            m_error = created.error();
            return;
        }
        m_database = std::move(created.value());
    }
    auto connection = m_database->connect();
    if (!connection) {
        m_error = connection.error();
        return;
    }
    m_connection = connection.value();
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("secret-for-tests");
    if (auto r = kv::newdb::createSchema(*m_connection, options); !r) {
        m_error = r.error();
        return;
    }
    const QString udl = m_database->writeUdl();
    // QFile::copy() refuses to overwrite an existing file, so the target is removed first.
    QFile::remove(serverDir() + QStringLiteral("Configuration/KvConfig.udl"));
    if (!QFile::copy(udl, serverDir() + QStringLiteral("Configuration/KvConfig.udl")))
        m_error = QStringLiteral("cannot place the UDL file");
}

MailInFolders::~MailInFolders()
{
    // Gives up this object's share of the connection before the database member goes; a pointer
    // taken from database() still keeps it alive.
    m_connection.reset();
}

QString MailInFolders::serverDir() const { return m_dir.filePath(QStringLiteral("server")) + QLatin1Char('/'); }
QString MailInFolders::jobQueue() const { return serverDir() + QStringLiteral("JOBQUEUE/"); }
QString MailInFolders::inbox() const { return serverDir() + QStringLiteral("PostOfficeBoxes/In/"); }
QString MailInFolders::mailDrop() const { return m_dir.filePath(QStringLiteral("scheduler/EMail")) + QLatin1Char('/'); }
QString MailInFolders::xdgConfig() const { return m_dir.filePath(QStringLiteral("xdg")); }

// Writes the mail drop and Inbox of this folder into the job, next to the account. A failed
// finish() is passed on; success gives the bare file name without the queue folder, so id "7"
// returns "7.JOB".
kv::Result<QString> MailInFolders::writeRetrieveJob(const QString &jobId, const Pop3Account &account)
{
    kv::services::JobFileBuilder job(jobQueue(), jobId);
    job.setJobInfo(QStringLiteral("emailretrieve"), QDateTime::currentDateTime());
    job.set(QStringLiteral("kvpop3"), QStringLiteral("server"), account.server);
    job.set(QStringLiteral("kvpop3"), QStringLiteral("username"), account.user);
    job.set(QStringLiteral("kvpop3"), QStringLiteral("password"), account.password);
    job.set(QStringLiteral("kvpop3"), QStringLiteral("authtype"), account.authType);
    job.set(QStringLiteral("kvpop3"), QStringLiteral("maildropdir"), mailDrop());
    job.set(QStringLiteral("kvpop3"), QStringLiteral("DeleteMsgsFromServer"), account.deleteFlag);
    job.set(QStringLiteral("kvimpemail"), QStringLiteral("emailinbox"), inbox());
    auto path = job.finish();
    if (!path)
        return path.failure();
    return jobId + QStringLiteral(".JOB");
}

QStringList MailInFolders::files(const QString &folder, const QString &extension)
{
    QStringList out;
    const QDir dir(folder);
    // Hidden files are listed too, so a name that starts with a dot counts if its ending fits.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (name.endsWith(extension, Qt::CaseInsensitive))
            out << dir.filePath(name);
    return out;
}

QProcessEnvironment MailInFolders::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Inserted after the system environment was copied, so these values replace any the user has
    // set.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdgConfig());
    env.insert(QStringLiteral("KV_CONSOLE_COLOUR"), QStringLiteral("0"));
    return env;
}

// Blocks until the program ends or the time is up. If it cannot be started, exitCode stays -1 and
// the output is Qt's error text instead of program output.
MailInFolders::Run MailInFolders::run(const QString &program, const QStringList &arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run run;
    if (!process.waitForStarted(10000)) {
        run.output = process.errorString();
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        // A program that overruns is killed and waited for once more, so that what it printed
        // until then can still be read below.
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitCode();
    run.status = process.exitStatus();
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

QString kvPop3Program() { return QStringLiteral(KV_KVPOP3_EXE); }
QString kvMailImportProgram() { return QStringLiteral(KV_KVMAILIMPORT_EXE); }
QString kvMailSplitProgram() { return QStringLiteral(KV_KVMAILSPLIT_EXE); }

} // namespace kvtest::mailin
