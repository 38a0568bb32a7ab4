#pragma once

#include <services/common/jobprogram.h>
#include <services/common/secrets.h>
#include <net/tlssettings.h>

#include <QString>
#include <QStringList>

namespace kv::services {

// Error codes of the sender. 104, 105, 107 and 108 concern one message and
// leave the exit code alone; the others end the job with exit code 1.
namespace smtperr {
inline constexpr int MissingParameter = 2;
inline constexpr int JobFileNotFound = 3;
inline constexpr int InvalidHost = 4;
inline constexpr int LoginFailed = 101;
inline constexpr int UnreadableMessage = 103;
inline constexpr int ResetFailed = 104;
inline constexpr int RecipientRefused = 105;
inline constexpr int MarkFailed = 106;
inline constexpr int MessageRefused = 107;
inline constexpr int NoValidRecipients = 108;
} // namespace smtperr

struct SmtpJobOptions {
    QString serverDir;               // the server folder; its JOBQUEUE holds the job
    SecretRevealer revealPassword;   // opens the job's stored password (empty: taken as it stands)
    net::TlsSettings tls;            // STARTTLS when offered, certificate checked
    int timeoutMs = 9000;
};

// KvSmtp <job file>: sends every listed message not yet marked "SENT" on one
// connection, marks each one as soon as the server has accepted its data,
// and saves the transcript beside the job file. Returns the exit code.
//
// Beyond the plain flow:
//  - A message whose mark cannot be written ends the job (error 106, exit 1):
//    sending more messages whose marks may be lost would send them twice
//    on the next run.
//  - A session the server ended between messages ("421", or the connection
//    closed) is opened again for the next message; when that fails the job
//    ends with error 101 and the rest stay unmarked.
//  - Data refused by the server is reported (error 107); nothing is
//    counted as sent that the server did not accept.
int runKvSmtp(const QStringList &arguments, const SmtpJobOptions &options, JobProgramFrame &frame);

} // namespace kv::services
