#pragma once

// Shared ground of the mail-out tests: a server folder with its job queue and
// post-office folders, message files as the client writes them, job files as
// the scheduler writes them, and the job programs run either in this process
// (console captured, notices recorded by a stand-in scheduler) or as the real
// executables with a registry of their own.

#include <services/common/jobfile.h>
#include <services/common/jobprogram.h>
#include <services/common/schedulerlink.h>

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <vector>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace kvtest::mailout {

void ensureApp();

// One outgoing message as the client writes it into the Out folder.
struct MessageSpec {
    QString baseName;
    QString from = QStringLiteral("Help Desk <desk@example.test>");
    QStringList to;
    QStringList cc;
    QStringList bcc;        // written as the ".BCC" companion
    QString subject = QStringLiteral("Your inquiry");
    QString body = QStringLiteral("Hello,\r\nwe have looked into it.\r\n");
    QStringList extraHeaders; // "Name: value"
};

QByteArray messageText(const MessageSpec &spec);

struct RunResult {
    int exitCode = -1;
    QString output;
    std::vector<kv::services::LogNotice> notices;
    bool hasNotice(const QString &text) const;
    bool hasNotice(const QString &text, int level) const;
};

class ServerFolder {
public:
    ServerFolder();

    QString path() const { return m_dir.path() + QLatin1Char('/'); }
    QString jobQueue() const { return path() + QStringLiteral("JOBQUEUE/"); }
    QString out() const { return path() + QStringLiteral("PostOfficeBoxes/Out/"); }
    QString sent() const { return path() + QStringLiteral("PostOfficeBoxes/Sent/"); }

    // Writes <out>/<base>.out (the scheduler's spelling) and its .BCC.
    void writeOutgoing(const MessageSpec &spec, const QString &extension = QStringLiteral(".out"));
    // A send job listing `baseNames`, for `smtpServer`; returns the job file's name.
    QString writeSendJob(const QStringList &baseNames, const QString &smtpServer, const QString &jobId = {},
                         const QString &user = {}, const QString &password = {});
    kv::services::JobFile job(const QString &jobName) const { return kv::services::JobFile(jobQueue() + jobName); }

    bool exists(const QString &relative) const;
    QStringList files(const QString &folder) const; // names in a folder, sorted
    QByteArray read(const QString &path) const;

    // The registry that names this server folder, for the real programs.
    QString configHome() const { return m_config.path(); }
    // Runs a program of the build with the registry and `extraEnvironment`.
    RunResult runProgram(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &extraEnvironment = {}, int limitMs = 120000) const;

    // Runs a job body in this process: the console goes to a buffer and the
    // notices to a stand-in scheduler listening on a socket of its own.
    // `onNotice` sees each notice as it arrives, while the job waits for it.
    RunResult runInProcess(const std::function<int(kv::services::JobProgramFrame &)> &body,
                           const std::function<void(const kv::services::LogNotice &)> &onNotice = {}) const;

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    mutable int m_jobCounter = 0;
};

// A program of the build tree, by target name.
QString programPath(const QString &name);

} // namespace kvtest::mailout
