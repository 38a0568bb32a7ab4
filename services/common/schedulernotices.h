#pragma once

#include <ipc/frame.h>

#include <QString>

#include <optional>

namespace kv::services {

// Numbers of the notices the job programs send to the scheduler.
inline constexpr quint32 WM_USER = 0x0400;
inline constexpr quint32 WM_SCHEDULER_LOG = WM_USER + 5;     // 1029
inline constexpr quint32 WM_SCHEDULER_JOBDONE = WM_USER + 6; // 1030
inline constexpr quint32 WM_SCHEDULER_RETRY = WM_USER + 7;   // 1031

// Job-type codes: the tag the scheduler shows for a log line's sender.
enum SchedulerJobTypeCode : quint16 {
    JobTypeApp = 0,
    JobTypeEmailIn = 1,
    JobTypeEmailOut = 2,
    JobTypeEscalation = 3,
    JobTypePublish = 4,
    JobTypeTest = 5, // every program's code until its main block sets its own
    JobTypeIsp = 6,
};

// "APP", "EIN", "EOUT", "ESCL", "PUBL", "TEST", "ISP " (with a blank); empty
// optional for a code above 6, whose notice adds no line.
std::optional<QString> jobTypeTag(quint32 code);
// The code named by a word as the error notifier takes it (case ignored);
// any other word, and none, is 6.
quint16 jobTypeFromWord(const QString &word);

// Log levels: 0 details .. 5 errors.
inline constexpr int LogLevelError = 5;

// The text a notice delivers. The text travelled in a global atom, whose name
// holds at most 255 characters and arrives through a 255-character buffer:
// a text of 255 characters arrives without its last one, a longer one (which
// the atom table refused) arrives empty.
QString noticeText(const QString &text);

// The three notices as messages on the scheduler's socket.
ipc::Message logNotice(quint16 jobType, int level, const QString &text);
ipc::Message jobDoneNotice(const QString &jobId);
ipc::Message retryNotice(const QString &jobId);

// A log notice as the scheduler reads it: the level in the low word of
// wParam, the job-type code in the high word.
struct LogNotice {
    quint16 jobType = 0;
    quint16 level = 0;
    QString text;
};
LogNotice decodeLogNotice(const ipc::Message &message);

// Names of the scheduler's endpoints in the runtime folder of the server folder.
inline const QString schedulerSocketName() { return QStringLiteral("KvScheduler"); }
inline const QString schedulerMailslotName() { return QStringLiteral("MailSlot"); }

// A mailslot line as the scheduler writes it: UTF-16 (little-endian) with its
// terminating zero; and back.
QByteArray encodeMailslotText(const QString &text);
QString decodeMailslotText(const QByteArray &data);

} // namespace kv::services
