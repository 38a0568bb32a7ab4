#pragma once

#include <services/common/jobprogram.h>
#include <services/common/servicesettings.h>
#include <core/result.h>

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace kv::db {
class Connection;
}

namespace kv::escalate {

using Clock = std::function<QDateTime()>;

// One PRIORITY row.
struct TPriorityObj {
    QString priorityId;     // PRIORITY_ID
    QString escDesc;        // ESCDESC: the priority's name
    QString escAfter;       // ESCAFTER: "Never", or "<count> Mins|Hours|Days"
    int escCode = 0;        // ESCCODE: the priority this one escalates to (0 = none)
    bool sendEmail = false; // EMAIL_USER: a notice when an inquiry escalates into this priority
    QString escUser;        // ESCUSER: the operator to hand over to at the next escalation
    QStringList emailList;  // EMAIL: the notice's recipients, one per line
};

// The columns of a due inquiry that the run reads.
struct DueInquiry {
    qint64 id = 0;
    QMap<QString, QVariant> columns; // upper-case column name -> value
    QVariant value(const QString &column) const { return columns.value(column.toUpper()); }
    QString text(const QString &column) const;
};

// Error numbers of the escalation program's console lines.
enum EscalateError {
    ErrPriorityMissing = 1,
    ErrUnknownUnit = 2,
    ErrDatabase = 3,
    ErrNoticeNotWritten = 4,
    ErrNoticeNotListed = 5,
    ErrNoticeResent = 6,
};

struct EscalateOptions {
    ServerFolder serverFolder;
    std::shared_ptr<db::Connection> connection;
    Clock clock = &QDateTime::currentDateTime;
    // Called after a due inquiry was read and before it is changed (tests:
    // another user's change in between).
    std::function<void(const DueInquiry &)> beforeEscalate;
};

// The escalation program's data module: one pass over the due inquiries.
class TEscalationData {
public:
    TEscalationData(EscalateOptions options, services::JobProgramFrame &frame);

    Result<void> readSettings();
    // Due: FINISHED 0 or null, ESCDATE not later than now, STATE 'P'.
    Result<int> InquiriesToProcess();
    Result<void> LoadSupportTables();
    Result<QList<DueInquiry>> dueInquiries();

    // ChangedMeanwhile: someone else closed, escalated or re-prioritised the
    // inquiry after it was read; it is left as they left it.
    enum class Outcome { Escalated, NeverEscalates, ChangedMeanwhile };
    // Moves the inquiry one step; an error names a priority that is missing
    // or a unit that is not known, and leaves the inquiry unchanged. When it
    // escalated, `inquiry` holds the row as saved: the new priority, and the
    // new owner when it was handed over.
    Result<Outcome> EscalateInquiry(DueInquiry &inquiry);
    // Writes the notice of an escalated inquiry, given as saved (when notices
    // are on). `jobFileArgument` is the job file named on the command line
    // (may be empty).
    void SendEscalationEmail(const DueInquiry &inquiry, const QString &jobFileArgument);
    Result<void> UpdateJobFile(const QString &jobFileArgument, const QString &emailName);
    QString PostofficeFilename(const QString &extension) const;
    QString GetEmail(const QString &reference, const DueInquiry &inquiry);
    QString LookupCategory(const QVariant &catId);
    QString LookupProduct(const QVariant &prodId);
    QString CurrentOldPriority(const DueInquiry &inquiry) const;
    QString CurrentNewPriority(const DueInquiry &inquiry) const;

    // Escalation notices of earlier jobs that were never sent (".ESM" files
    // of the Out folder not listed in this job): listed in this job again and
    // reported, so that none is lost without a word.
    void relistUnsentNotices(const QString &jobFileArgument);

    const QMap<QString, TPriorityObj> &priorities() const { return m_priorities; }
    const services::EscalationServerSettings &escSettings() const { return m_esc; }
    // The notice text (tests).
    QString noticeBody(const DueInquiry &inquiry);

private:
    QDateTime now() const { return m_options.clock(); }
    QString outFolder() const;

    EscalateOptions m_options;
    services::JobProgramFrame &m_frame;
    services::PostOfficeSettings m_po;
    services::EscalationServerSettings m_esc;
    bool m_timeLine = false;
    QMap<QString, TPriorityObj> m_priorities;
};

// The whole program after its start: the banner, the run, the summary; the
// exit code (0 also when nothing was due; 1 after an error line).
int runKvEscalate(const QStringList &arguments, const EscalateOptions &options, services::JobProgramFrame &frame);

} // namespace kv::escalate
