#pragma once

#include <core/result.h>
#include <ini/inifile.h>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kv::services {

// The job queue folder of a server folder ("JOBQUEUE", found in any letter case).
QString jobQueueFolder(const QString &serverDir);

// A name that stays inside the folder it is joined to: not empty, no folder
// separator, not "." or "..". Names read from a job file or a command line
// must be such names before they are joined to a folder.
bool isBareFileName(const QString &name);

// The job file named by a job program's argument ("<JobId>.JOB", any letter
// case) inside the job queue folder. The argument must be a bare file name: a
// name with a folder part or ".." is refused, so a command line cannot make a
// program read or write outside the queue.
Result<QString> locateJobFile(const QString &jobQueueDir, const QString &argument);

// The job file a job program was started with: its first argument, looked for
// in the job queue folder of `serverDir` only. A missing argument is reported
// through `error` as code 2 "Missing required job parameter.", a missing file
// as code 3 "Job file <queue folder + argument> not found.".
std::optional<QString> jobFileFromArguments(const QStringList &arguments, const QString &serverDir,
                                            const std::function<void(int code, const QString &text)> &error);

// The account a job hands to its mail program (section kvsmtp or kvpop3).
// `storedPassword` is the protected form; reveal it only to log in.
struct JobMailAccount {
    QString server;
    QString username;
    QString storedPassword;
    QString authType;
    QString mailDropDir;
};

// One job's INI file as the job programs read it and add their results to
// it. Every read sees the file as it is now; every change is written at once
// and atomically (see ini::IniFile), so a program killed in the middle of a
// write leaves the file as it was before that change or after it.
class JobFile {
public:
    explicit JobFile(QString path);

    const QString &path() const { return m_ini.fileName(); }
    bool exists() const;
    ini::IniFile &ini() { return m_ini; }
    const ini::IniFile &ini() const { return m_ini; }

    QString type() const;
    QString jobId() const;
    int retryCount() const; // missing or unreadable = 0

    JobMailAccount mailAccount(const QString &section) const;

    // The message list of a send or escalation job: MSG1..MSG<count>.
    struct ListedMessage {
        int index = 0;
        QString name;
    };
    int messageCount() const; // missing = 0
    // Non-empty entries from 1 to count, in order; emptied entries and
    // entries above count are never reached.
    QList<ListedMessage> listedMessages() const;
    // Appends an entry: MSG<count + 1> = fileName, then count + 1.
    Result<void> addMessage(const QString &fileName);
    // Empties the entries above `limit` and lowers count to it; returns the
    // names taken off the list. Nothing changes when count <= limit.
    Result<QStringList> limitMessages(int limit);

    // The key under `status` for a listed name: the name up to its first ".".
    static QString statusKey(const QString &listedName);
    bool isSent(const QString &listedName) const;
    // The status keys marked "SENT", case-folded, from one reading of the
    // file (for a program that checks a whole list).
    QSet<QString> sentKeys() const;
    Result<void> markSent(const QString &listedName);

    // The IMPORTED list: Count and MSG1..MSG<Count> (full paths).
    QStringList importedFiles() const;
    Result<void> addImportedFile(const QString &path);

private:
    ini::IniFile m_ini;
};

// Removes the job file "<JobId>.JOB" of a finished job when it holds a mail
// password (sealed or not), so that no password outlives its job in the
// queue. True when a file was removed; a job without a password, or one
// already gone, is left alone (false).
Result<bool> removeFinishedJobFile(const QString &jobQueueDir, const QString &jobId);

// How the scheduler makes a job: the keys are collected and written as
// "<JobId>.NEW" in the queue folder, which is then renamed to "<JobId>.JOB",
// so no job program ever sees a job without all of its keys. A job file that
// already exists is never overwritten. A job holding a password is readable
// by its owner only (mode 0600) from its first byte on.
class JobFileBuilder {
public:
    JobFileBuilder(QString jobQueueDir, QString jobId);

    // jobinfo: type, jobid, jobcreated_s, jobcreated.
    void setJobInfo(const QString &type, const QDateTime &created);
    void set(const QString &section, const QString &key, const QString &value);
    void setAccount(const QString &section, const JobMailAccount &account);
    // email: count and MSG1..MSGn with each name up to its first ".".
    void setMessageList(const QStringList &fileNames);

    QString jobPath() const;
    QString newPath() const;
    // Writes the ".NEW" file and renames it to ".JOB"; the path of the job file.
    Result<QString> finish();

private:
    QString m_queueDir;
    QString m_jobId;
    ini::IniDocument m_doc;
};

} // namespace kv::services
