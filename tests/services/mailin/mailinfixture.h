#pragma once

#include <core/result.h>
#include <db/connection.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <dbfixture.h>

#include <memory>


namespace kvtest::mailin {

// A server folder as the retrieve job finds it: the registry (an XDG config
// folder of its own) naming the server folder, a job queue, the Inbox, the
// scheduler's mail drop and a database of the full schema behind
// Configuration/KvConfig.udl.
class MailInFolders {
public:
    // `database` may be null: then an SQLite database is made in the folder.
    explicit MailInFolders(std::unique_ptr<TestDatabase> database = nullptr);
    ~MailInFolders();

    bool valid() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    QString serverDir() const;   // ends with '/'
    QString jobQueue() const;    // ends with '/'
    QString inbox() const;       // ends with '/'
    QString mailDrop() const;    // ends with '/'
    QString xdgConfig() const;
    std::shared_ptr<kv::db::Connection> database() const { return m_connection; }

    struct Pop3Account {
        QString server;
        QString user;
        QString password;
        QString deleteFlag = QStringLiteral("1");
        QString authType = QStringLiteral("auto");
    };
    // Writes "<id>.JOB" of a retrieve job (as the scheduler does) and returns its name.
    kv::Result<QString> writeRetrieveJob(const QString &jobId, const Pop3Account &account);

    // Files of a folder with the extension (any case), sorted.
    static QStringList files(const QString &folder, const QString &extension);

    struct Run {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::NormalExit;
        QString output;
    };
    // Runs a program of the build with this folder's registry, to its end.
    Run run(const QString &program, const QStringList &arguments, int timeoutMs = 120000) const;
    // The environment for a program started by the test itself.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_database;
    std::shared_ptr<kv::db::Connection> m_connection;
    QString m_error;
};

// Programs of the build (set by the test's CMakeLists).
QString kvPop3Program();
QString kvMailImportProgram();
QString kvMailSplitProgram();

} // namespace kvtest::mailin
