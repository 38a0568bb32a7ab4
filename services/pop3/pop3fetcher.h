#pragma once

#include <common/jobprogram.h>
#include <common/secrets.h>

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
int runPop3Fetcher(const QStringList &arguments, JobProgramFrame &frame, const Pop3Environment &environment);

} // namespace kv::services
