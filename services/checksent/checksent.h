#pragma once

#include <services/common/jobprogram.h>
#include <core/result.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::services {

// Error codes of the checker.
namespace checkerr {
inline constexpr int MissingParameter = 2;
inline constexpr int JobFileNotFound = 3;
inline constexpr int InvalidOutbox = 4;
inline constexpr int InvalidSentbox = 5;
inline constexpr int SentMessageMissing = 6;
inline constexpr int DatabaseUnavailable = 7;
inline constexpr int RowNotWritten = 8;
inline constexpr int MoveFailed = 9;
} // namespace checkerr

using DatabaseOpener = std::function<Result<std::shared_ptr<db::Connection>>()>;

struct CheckSentOptions {
    QString serverDir;             // its JOBQUEUE holds the job
    DatabaseOpener openDatabase;   // the server folder's database
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// Exit codes: 0 the whole list was sent and filed; 1 after an error line;
// 2 when the list was not sent completely or the start failed (applied last).
//
// KvCheckSent <job file>. Every message the job marks "SENT" is moved from
// the Out folder to the Sent folder as ".KVE" before anything else is done
// for it, and only then recorded in EMAILSENTBOX: a sent message never stays
// in the Out folder, where it would be sent again, because of the database.
// When the database cannot be opened or refuses a row, the message is still
// filed as sent and the missing row is reported (errors 7 and 8, exit 1).
// When the move itself fails, the message becomes a failed ".KVF" with the
// transcript beside it (error 9), so it is not sent again unless a user
// re-submits it. Every message not marked becomes ".KVF" with the job's
// transcript as its ".LOG" (an existing ".LOG" is kept). The checker may be
// run again on a job whose run was cut short: a message it finds already in
// the Sent folder gets its missing row (once) and loses a stray ".BCC".
// Each sent message has a note "<base>.SNT" in the Out folder from before the
// first move until its row is written (see sentfiling.h), so the scheduler
// finishes what a killed run left, with or without the job file.
int runKvCheckSent(const QStringList &arguments, const CheckSentOptions &options, JobProgramFrame &frame);

} // namespace kv::services
