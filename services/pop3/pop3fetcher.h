#pragma once

#include <services/common/jobprogram.h>
#include <services/common/secrets.h>

#include <net/tlssettings.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace kv::services {

// What the POP3 fetcher needs from outside besides its job file.
struct Pop3Environment {
    QString serverDir;                      // ends with '/'
    SecretRevealer revealSecret;            // opens the job file's protected password
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    std::function<void(int ms)> sleep;      // waits of the recovery; default: a real sleep
    net::TlsSettings tls;                   // TLS policy and extra trusted roots
    int loginTimeoutMs = 9000;
    int transferTimeoutMs = 180000;
    // Upper bound of the recovery after a failed RETR: rounds of 500 ms, each
    // draining what the server still sends, until NOOP is answered. When it is
    // reached (or the connection is gone) the fetcher logs in again.
    int recoveryRounds = 20;
    int drainTimeoutMs = 10000;
    int maxAttempts = 9;
    // Bounds against a server that sends without end or drips its data: a
    // message may exceed the size the server announced for it by its own
    // size plus 1 MiB, and never `maxMessageBytes`; each message has
    // `messageDeadlineMs` plus a millisecond per 64 bytes announced, and the
    // whole job `jobDeadlineMs`. A message cut off stays on the server.
    qint64 maxMessageBytes = qint64(512) * 1024 * 1024;
    qint64 messageDeadlineMs = 10 * 60 * 1000;
    qint64 jobDeadlineMs = 4 * 60 * 60 * 1000;
    // How long a run waits for the mail drop while another program holds it.
    int dropLockWaitMs = 30000;
};

// The job-file keys of the fetcher, section "kvpop3".
struct Pop3JobSettings {
    QString server;
    QString username;
    QString storedPassword;
    QString authType;
    QString mailDropDir; // local path ending with '/'
    bool deleteFromServer = true;
};

// "DeleteMsgsFromServer": a number (0 = false), "True"/"False" in any case;
// anything else, and a missing key, is true.
bool readDeleteFlag(const QString &value);

// KvPop3: downloads every message of the job's mailbox into the mail drop as
// one ".EML" file each and reports to the scheduler. Returns the exit code.
// One run at a time works on a mail drop (it holds the drop's lock from
// before it tidies the folder up to its end); a message is deleted on the
// server only once its file is complete and flushed to the disk.
int runPop3Fetcher(const QStringList &arguments, JobProgramFrame &frame, const Pop3Environment &environment);

} // namespace kv::services
