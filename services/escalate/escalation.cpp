/*
 * Raises the priority of inquiries whose escalation time has come and writes e-mail notices about
 * it. runKvEscalate drives one TEscalationData: it reads the settings, lists notices left by
 * earlier jobs again, counts the due inquiries, loads the priorities and then takes the inquiries
 * one by one. EscalateInquiry saves the change in a transaction and then updates the copy in
 * memory, which SendEscalationEmail reads, so the two must run in that order. Both rely on the
 * priority map filled by LoadSupportTables. A failed setup step ends the run; a failed inquiry is
 * reported and the loop goes on.
 */
#include "escalation.h"

#include <services/common/jobfile.h>
#include <services/common/jobfilenames.h>
#include <services/common/postoffice.h>
#include <services/common/schedulernotices.h>
#include <services/common/settingsgroup.h>
#include <services/common/textfit.h>
#include <core/atomicfile.h>
#include <db/connection.h>
#include <fs/storedpath.h>
#include <foundation/localesettings.h>
#include <mime/mimebuilder.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace kv::escalate {

using services::ConsoleColour;

namespace {

// Shared by the count, the select and the UPDATE, so that they agree on what is due; each
// statement must bind :now. A row whose ESCDATE is null does not pass the comparison and is not
// due.
const char kDueCondition[] = "(FINISHED = 0 OR FINISHED IS NULL) AND ESCDATE <= :now AND STATE = 'P'";

// Stored as ESCDATE when there is no further escalation: a real date far ahead, which the "ESCDATE
// <= :now" test does not reach.
QDateTime neverTime() { return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)); }

// Empty sections are skipped, so several blanks count as one separator: " 2   Hours" gives "2" and
// "Hours". A single word leaves the second one empty.
QString firstWord(const QString &text) { return text.trimmed().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty); }
QString secondWord(const QString &text) { return text.trimmed().section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty); }

// A date-time column as its field shows it: the short date and the long
// time of the user's formats, the time left out at midnight.
QString dateText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    const QDateTime t = v.toDateTime();
    return t.isValid() ? CurrentFormatSettings().formatDateTime(QStringLiteral("c"), t) : v.toString();
}

} // namespace

QString DueInquiry::text(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

TEscalationData::TEscalationData(EscalateOptions options, services::JobProgramFrame &frame)
    : m_options(std::move(options)), m_frame(frame)
{
    if (!m_options.clock)
        m_options.clock = &QDateTime::currentDateTime;
}

Result<void> TEscalationData::readSettings()
{
    // The three groups are read before a member is set, so a failed read leaves the settings
    // untouched. A group without a row is no failure; its settings are read from an empty group.
    services::GlobalSettingsTable table(*m_options.connection);
    auto po = services::readSettingsGroup(table, services::PostOfficeGroup);
    if (!po)
        return po.failure();
    auto esc = services::readSettingsGroup(table, services::EscServerGroup);
    if (!esc)
        return esc.failure();
    auto time = services::readSettingsGroup(table, services::TimeFileGroup);
    if (!time)
        return time.failure();
    m_po = services::PostOfficeSettings::read(po.value(), m_options.serverFolder);
    m_esc = services::EscalationServerSettings::read(esc.value());
    m_timeLine = services::TimeFileSettings::read(time.value()).timeLineEvents;
    return {};
}

Result<int> TEscalationData::InquiriesToProcess()
{
    // Serves to end a run early when nothing is due. dueInquiries takes the time anew, so its list
    // may differ from this count.
    auto n = m_options.connection->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE ") + QLatin1String(kDueCondition),
                                          {{QStringLiteral(":now"), now()}});
    if (!n)
        return n.failure();
    return n.value().toInt();
}

Result<void> TEscalationData::LoadSupportTables()
{
    auto rows = m_options.connection->query(QStringLiteral("SELECT * FROM PRIORITY"));
    if (!rows)
        return rows.failure();
    auto &rs = *rows.value();
    m_priorities.clear();
    for (rs.first(); !rs.eof(); rs.next()) {
        TPriorityObj p;
        p.priorityId = rs.value(QStringLiteral("PRIORITY_ID")).toString();
        p.escDesc = rs.value(QStringLiteral("ESCDESC")).toString();
        p.escAfter = rs.value(QStringLiteral("ESCAFTER")).toString();
        p.escCode = rs.value(QStringLiteral("ESCCODE")).toInt();
        p.sendEmail = rs.value(QStringLiteral("EMAIL_USER")).toInt() != 0;
        p.escUser = rs.value(QStringLiteral("ESCUSER")).toString();
        QString list = rs.value(QStringLiteral("EMAIL")).toString();
        // Both other line-break forms become "\n", so one split finds the entries, and blank lines
        // are dropped: "SALES\r\n\r\nHELP" gives two entries.
        list.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString &line : list.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                p.emailList << line.trimmed();
        // The key is the id as text. Lookups pass the text of an inquiry's PRIORITY_ID or ESCPRI,
        // so both sides must convert to the same digits.
        m_priorities.insert(p.priorityId, p);
    }
    return {};
}

Result<QList<DueInquiry>> TEscalationData::dueInquiries()
{
    auto rows = m_options.connection->query(QStringLiteral("SELECT * FROM INQUIRY WHERE ") + QLatin1String(kDueCondition)
                                                + QStringLiteral(" ORDER BY INQUIRY_ID"),
                                            {{QStringLiteral(":now"), now()}});
    if (!rows)
        return rows.failure();
    auto &rs = *rows.value();
    // The rows are copied out before the first inquiry is escalated, so the updates do not disturb
    // a result set still being read.
    QList<DueInquiry> out;
    for (rs.first(); !rs.eof(); rs.next()) {
        DueInquiry d;
        // Keys are the bare column name in upper case: "INQUIRY.Descr" is stored as "DESCR".
        // Lookups must use that form.
        for (int i = 0; i < rs.fieldCount(); ++i)
            d.columns.insert(rs.fieldName(i).section(QLatin1Char('.'), -1).toUpper(), rs.value(i));
        d.id = d.value(QStringLiteral("INQUIRY_ID")).toLongLong();
        out << d;
    }
    return out;
}

// For the progress line, and to be called before EscalateInquiry, which overwrites the columns
// read here and in CurrentNewPriority. An unknown id gives a placeholder; refusing the inquiry is
// left to EscalateInquiry.
QString TEscalationData::CurrentOldPriority(const DueInquiry &inquiry) const
{
    const auto it = m_priorities.find(inquiry.text(QStringLiteral("PRIORITY_ID")));
    return it == m_priorities.end() ? QStringLiteral("??UNKNOWN??") : it->escDesc;
}

QString TEscalationData::CurrentNewPriority(const DueInquiry &inquiry) const
{
    const auto it = m_priorities.find(inquiry.text(QStringLiteral("ESCPRI")));
    return it == m_priorities.end() ? QStringLiteral("??UNKNOWN??") : it->escDesc;
}

// Moves an inquiry from PRIORITY_ID to ESCPRI. The old priority decides whether it may escalate at
// all; the new one supplies the next due date, the next ESCPRI and the next ESCOPER. With
// PRIORITY_ID 2 and ESCPRI 3, where priority 3 has ESCCODE 4, the row is saved with PRIORITY_ID 3
// and ESCPRI 4. `inquiry` is changed only when the result is Escalated.
Result<TEscalationData::Outcome> TEscalationData::EscalateInquiry(DueInquiry &inquiry)
{
    const auto oldIt = m_priorities.find(inquiry.text(QStringLiteral("PRIORITY_ID")));
    const auto newIt = m_priorities.find(inquiry.text(QStringLiteral("ESCPRI")));
    if (oldIt == m_priorities.end() || newIt == m_priorities.end())
        return makeError(ErrorKind::NotFound, QStringLiteral("Unable to locate priority to escalate from/to"));
    if (firstWord(oldIt->escAfter).compare(QLatin1String("Never"), Qt::CaseInsensitive) == 0)
        return Outcome::NeverEscalates;
    const TPriorityObj &next = *newIt;
    const QString first = firstWord(next.escAfter);
    const QString unit = secondWord(next.escAfter);
    bool isNumber = false;
    int count = first.toInt(&isNumber);
    if (!isNumber)
        count = 1;
    QDateTime escDate;
    const QDateTime t = now();
    // "Never" has no second word, so it must be tested before the units or it would be refused as
    // an unknown unit. "3 Hours" adds 3 * 3600 = 10800 seconds. The count is widened first because
    // 25000 days are 2160000000 seconds, more than an int holds. A day is 24 elapsed hours, not a
    // calendar day.
    if (first.compare(QLatin1String("Never"), Qt::CaseInsensitive) == 0)
        escDate = neverTime();
    else if (unit.compare(QLatin1String("Mins"), Qt::CaseInsensitive) == 0)
        escDate = t.addSecs(qint64(count) * 60);
    else if (unit.compare(QLatin1String("Hours"), Qt::CaseInsensitive) == 0)
        escDate = t.addSecs(qint64(count) * 3600);
    else if (unit.compare(QLatin1String("Days"), Qt::CaseInsensitive) == 0)
        escDate = t.addSecs(qint64(count) * 24 * 3600);
    else
        return makeError(ErrorKind::InvalidInput, QStringLiteral("Unknown unit type \"%1\"").arg(unit));

    // Only the columns escalation changes are written.
    QMap<QString, QVariant> saved;
    saved.insert(QStringLiteral("ESCDATE"), escDate);
    saved.insert(QStringLiteral("PRIORITY_ID"), inquiry.value(QStringLiteral("ESCPRI")).toInt());
    // An ESCCODE of 0, which a null column also reads as, means that no priority follows; it is
    // saved as null.
    saved.insert(QStringLiteral("ESCPRI"), next.escCode == 0 ? QVariant() : QVariant(next.escCode));
    const QVariant escOper = inquiry.value(QStringLiteral("ESCOPER"));
    // The ESCOPER set earlier takes over the inquiry now. The flag is added to the bits already
    // there, so a SYSFLAG of 5 becomes 0x8005. Without an ESCOPER, neither NOPER nor SYSFLAG is
    // part of the UPDATE.
    if (!escOper.isNull() && escOper.isValid()) {
        saved.insert(QStringLiteral("NOPER"), escOper);
        saved.insert(QStringLiteral("SYSFLAG"), inquiry.value(QStringLiteral("SYSFLAG")).toInt() | 0x8000);
    }
    const QString escUser = next.escUser.trimmed();
    const bool noUser = escUser.isEmpty() || escUser.compare(QLatin1String("(no chan"), Qt::CaseInsensitive) == 0;
    // This name waits for the next escalation and does not take over in this one. Null means that
    // the next escalation leaves NOPER as it is.
    saved.insert(QStringLiteral("ESCOPER"), noUser ? QVariant() : QVariant(next.escUser));
    QStringList sets;
    db::Params params = {{QStringLiteral(":id"), inquiry.id}};
    // One map yields both the SET list and its parameters, so they cannot drift apart: ESCDATE
    // gives "ESCDATE = :new_ESCDATE". The "new_" prefix keeps these names clear of :id, :now and
    // the :old ones.
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        sets << QStringLiteral("%1 = :new_%1").arg(it.key());
        params << qMakePair(QStringLiteral(":new_") + it.key(), it.value());
    }

    // The row is changed only while it is still as it was read: due, and at
    // the priorities the new values were worked out from. An inquiry that a
    // user closed or re-prioritised meanwhile is not escalated over that.
    params << qMakePair(QStringLiteral(":now"), QVariant(t))
           << qMakePair(QStringLiteral(":oldpri"), QVariant(inquiry.value(QStringLiteral("PRIORITY_ID")).toLongLong()))
           << qMakePair(QStringLiteral(":oldescpri"), QVariant(inquiry.value(QStringLiteral("ESCPRI")).toLongLong()));
    // Called once the new values are worked out but before the row is touched, so a change made to
    // the row in this hook is met by the conditions of the UPDATE.
    if (m_options.beforeEscalate)
        m_options.beforeEscalate(inquiry);
    auto &db = *m_options.connection;
    // The row change and its TIMELOG entry share one transaction, so a failed insert also undoes
    // the new priority. Failures from here on are given the kind Database, because runKvEscalate
    // picks the error code by kind and would otherwise report them as a missing priority.
    db::Transaction tx(db);
    if (auto r = tx.begin(); !r)
        return r.failure().as(ErrorKind::Database);
    auto changed = db.execute(QStringLiteral("UPDATE INQUIRY SET ") + sets.join(QStringLiteral(", "))
                                  + QStringLiteral(" WHERE INQUIRY_ID = :id AND ") + QLatin1String(kDueCondition)
                                  + QStringLiteral(" AND PRIORITY_ID = :oldpri AND ESCPRI = :oldescpri"),
                              params);
    if (!changed)
        return changed.failure().as(ErrorKind::Database);
    if (changed.value() == 0)
        return Outcome::ChangedMeanwhile; // the transaction is rolled back
    if (m_timeLine) {
        // Start and end are the same moment, the one the due date was worked out from. The fixed
        // text takes 15 of the 30 units of LOGACTION, so a description of more than 15 units loses
        // its end and the closing bracket.
        auto r = db.insert(QStringLiteral("TIMELOG"), QStringLiteral("TIMELOG_ID"),
                           {{QStringLiteral("INQUIRY_ID"), inquiry.id},
                            {QStringLiteral("ConID"), inquiry.value(QStringLiteral("CONID"))},
                            {QStringLiteral("OPERID"), QStringLiteral("-ESCSVR-")},
                            {QStringLiteral("LOGTYPE"), 5},
                            {QStringLiteral("BILLABLE"), false},
                            {QStringLiteral("LOGMINS"), 0},
                            {QStringLiteral("BILLMINS"), 0},
                            {QStringLiteral("RAWMINS"), 0},
                            {QStringLiteral("SDATE"), t},
                            {QStringLiteral("EDATE"), t},
                            {QStringLiteral("LOGACTION"), services::cutToWidth(QStringLiteral("[Escalated to %1]").arg(next.escDesc), 30)}});
        if (!r)
            return r.failure().as(ErrorKind::Database);
    }
    // The copy in memory is updated only after this succeeds; a failed commit leaves `inquiry`
    // with its old values.
    if (auto r = tx.commit(); !r)
        return r.failure().as(ErrorKind::Database);
    // The copy now holds what was saved, so that the notice names the new
    // priority and, after a hand-over, the new owner.
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        inquiry.columns.insert(it.key(), it.value());
    return Outcome::Escalated;
}

// Finds the address for a list entry that is not one itself. "#CURRENT#" stands for the inquiry's
// NOPER, a whole number is looked up as USERS_ID and other text as OPERID; only active users
// count. If that gives no address, the entry is tried as a DEPTID. An empty result means that none
// was found; a failed query is treated the same way, and the caller reports the entry and goes on.
QString TEscalationData::GetEmail(const QString &reference, const DueInquiry &inquiry)
{
    auto &db = *m_options.connection;
    QString condition;
    QVariant key;
    bool isInt = false;
    reference.trimmed().toLongLong(&isInt);
    if (reference.section(QLatin1Char('#'), 1, 1).compare(QLatin1String("CURRENT"), Qt::CaseInsensitive) == 0) {
        condition = QStringLiteral("OPERID = :key");
        key = inquiry.text(QStringLiteral("NOPER"));
    } else if (!isInt) {
        condition = QStringLiteral("OPERID = :key");
        key = reference;
    } else {
        condition = QStringLiteral("USERS_ID = :key");
        key = reference.trimmed().toLongLong();
    }
    auto user = db.scalar(QStringLiteral("SELECT OPEMAIL FROM USERS WHERE (USERACTIVE <> 0) AND ") + condition,
                          {{QStringLiteral(":key"), key}});
    if (user && !user.value().toString().trimmed().isEmpty())
        return user.value().toString().trimmed();
    auto dept = db.scalar(QStringLiteral("SELECT DEPTEMAIL FROM DEPTS WHERE DEPTID = :key"),
                          {{QStringLiteral(":key"), reference}});
    if (dept && !dept.value().isNull())
        return dept.value().toString().trimmed();
    return {};
}

// A failed query, a missing row and a null name all give the placeholder, so the notice can still
// be built. LookupProduct follows the same rule.
QString TEscalationData::LookupCategory(const QVariant &catId)
{
    auto v = m_options.connection->scalar(QStringLiteral("SELECT CATNAME FROM CATEGORY WHERE CATEGORY_ID = :id"),
                                          {{QStringLiteral(":id"), catId.toLongLong()}});
    return (v && v.value().isValid() && !v.value().isNull()) ? v.value().toString() : QStringLiteral("Unknown Category");
}

QString TEscalationData::LookupProduct(const QVariant &prodId)
{
    auto v = m_options.connection->scalar(QStringLiteral("SELECT PRODDESC FROM PROD WHERE PROD_ID = :id"),
                                          {{QStringLiteral(":id"), prodId.toLongLong()}});
    return (v && v.value().isValid() && !v.value().isNull()) ? v.value().toString() : QStringLiteral("Unknown Product");
}

QString TEscalationData::outFolder() const { return fs::withTrailingSeparator(m_po.outboxDir); }

QString TEscalationData::PostofficeFilename(const QString &extension) const
{
    return outFolder() + services::escalationBaseName() + extension;
}

// Works on the copy that EscalateInquiry updated, so "Operator" names the new owner after a
// hand-over. A null column leaves its label with nothing after it. Category and product are
// fetched from the database for each notice.
QString TEscalationData::noticeBody(const DueInquiry &q)
{
    const QString eq(15, QLatin1Char('=')), dash(58, QLatin1Char('-')), star(58, QLatin1Char('*'));
    QStringList l;
    l << QStringLiteral("Contact Details") << eq;
    l << QStringLiteral("Contact  : ") + q.text(QStringLiteral("CONNAME"));
    l << QStringLiteral("Company  : ") + q.text(QStringLiteral("CONCOM"));
    l << QStringLiteral("Phone    : ") + q.text(QStringLiteral("CONPHONE"));
    l << QStringLiteral("Fax      : ") + q.text(QStringLiteral("CONFAX"));
    l << QStringLiteral("Email    : ") + q.text(QStringLiteral("CONEMAIL"));
    l << dash << QString();
    l << QStringLiteral("Inquiry Information") << eq;
    l << QStringLiteral("Inquiry  : ") + q.text(QStringLiteral("INQNO"));
    l << QStringLiteral("Category : ") + LookupCategory(q.value(QStringLiteral("CATEGORY_ID")));
    l << QStringLiteral("Product  : ") + LookupProduct(q.value(QStringLiteral("PROD_ID")));
    l << QStringLiteral("Keywords : ") + q.text(QStringLiteral("DESCR"));
    l << QStringLiteral("Status   : ") + q.text(QStringLiteral("STATUS"));
    l << QStringLiteral("Operator : ") + q.text(QStringLiteral("NOPER"));
    l << QStringLiteral("Dated    : ") + dateText(q.value(QStringLiteral("SDATE")));
    l << dash << QString();
    l << QStringLiteral("Original Problem Notes") << eq << q.text(QStringLiteral("ORIGPROB")) << dash << QString();
    l << QStringLiteral("Resolution Notes") << eq << q.text(QStringLiteral("NOTES")) << star;
    return l.join(QLatin1Char('\n'));
}

// Mode 0 writes no notice. Mode 1 sends from the post office's managed address and leaves a file
// with the Pending extension in the Out folder. Any other mode uses the escalation server's own
// sender and also lists the file in the job. The escalation is already committed when this runs,
// so problems are reported and do not undo it.
void TEscalationData::SendEscalationEmail(const DueInquiry &inquiry, const QString &jobFileArgument)
{
    const int mode = m_esc.emailNotification;
    if (mode == 0)
        return;
    // The inquiry as saved: its priority is the one it escalated to.
    const auto it = m_priorities.find(inquiry.text(QStringLiteral("PRIORITY_ID")));
    if (it == m_priorities.end()) {
        m_frame.console().setColour(ConsoleColour::LightRed);
        m_frame.SendToScheduler(QStringLiteral("Error loading priority for recently escalated inquiry"), 0);
        m_frame.console().restore();
        return;
    }
    if (!it->sendEmail)
        return;
    QStringList recipients;
    for (const QString &line : it->emailList) {
        const QString address = line.contains(QLatin1Char('@')) ? line : GetEmail(line, inquiry);
        if (address.isEmpty()) {
            if (line.section(QLatin1Char('#'), 1, 1).compare(QLatin1String("CURRENT"), Qt::CaseInsensitive) == 0)
                m_frame.console().writeLine(QStringLiteral("   Unable to email current user, no email address"));
            else
                m_frame.console().writeLine(QStringLiteral("   Unable to email %1, no email address").arg(line));
            continue;
        }
        // Different entries can lead to one address, for example "#CURRENT#" and the same user's
        // OPERID, and that address should get one copy.
        if (recipients.contains(address, Qt::CaseInsensitive))
            continue;
        recipients << address;
        m_frame.console().writeLine(QStringLiteral("   Emailing ") + address);
    }
    if (it->emailList.isEmpty())
        return;

    mime::MessageDraft draft;
    if (mode == 1)
        draft.from = {QStringLiteral("Kelvaro Escalation Event"), m_po.managedEmailAddress};
    else
        draft.from = {m_esc.fromDisplay, m_esc.fromAddress};
    for (const QString &r : recipients)
        draft.to << mime::MailAddress{QString(), r};
    draft.subject = QStringLiteral("Inquiry %1 has escalated to %2").arg(inquiry.text(QStringLiteral("INQNO")), it->escDesc);
    draft.date = now();
    draft.plainText = noticeBody(inquiry);
    auto message = mime::buildMessage(draft);
    const QString inquiryNo = inquiry.text(QStringLiteral("INQNO"));
    if (!message) {
        m_frame.errorLine(ErrNoticeNotWritten,
                          QStringLiteral("Unable to build the escalation notice of inquiry %1: %2").arg(inquiryNo, message.error()));
        return;
    }
    const QString path = PostofficeFilename(mode == 1 ? services::ext::Pending : services::ext::EscalationNotice);
    QDir().mkpath(outFolder());
    // Written under a temporary name and renamed, so no send step sees half a notice.
    if (auto r = writeFileAtomically(path, message.value().toBytes()); !r) {
        m_frame.errorLine(ErrNoticeNotWritten,
                          QStringLiteral("Unable to write the escalation notice of inquiry %1: %2").arg(inquiryNo, r.error()));
        return;
    }
    if (mode != 1) {
        // The notice is complete on disk before the job names it. If listing fails the file stays,
        // and relistUnsentNotices can pick it up in a later run.
        if (auto r = UpdateJobFile(jobFileArgument, path); !r)
            m_frame.errorLine(ErrNoticeNotListed,
                              QStringLiteral("Escalation notice %1 of inquiry %2 is kept in the Out folder, it could not be listed in the job: %3")
                                  .arg(QFileInfo(path).fileName(), inquiryNo, r.error()));
    }
}

// Gives the job what it needs to send a notice: the server settings and folders first, the message
// last. A failed write returns before the message is added, so a notice is not listed with half
// its settings. Repeated calls write the same keys again.
Result<void> TEscalationData::UpdateJobFile(const QString &jobFileArgument, const QString &emailName)
{
    if (jobFileArgument.isEmpty())
        return makeError(QStringLiteral("no job file was named"));
    auto located = services::locateJobFile(services::jobQueueFolder(m_options.serverFolder.path()), jobFileArgument);
    if (!located)
        return located.failure();
    services::JobFile job(located.value());
    if (!job.exists())
        return makeError(QStringLiteral("the job file %1 does not exist").arg(jobFileArgument));
    auto &ini = job.ini();
    const bool postOffice = m_esc.emailNotification == 1;
    const QString section = QStringLiteral("KVSMTP");
    const std::pair<QString, QString> keys[] = {
        {QStringLiteral("SERVER"), postOffice ? m_po.smtpServer : m_esc.smtpServer},
        {QStringLiteral("USERNAME"), postOffice ? m_po.smtpAccount : m_esc.smtpUserId},
        {QStringLiteral("PASSWORD"), postOffice ? m_po.smtpPasswordStored : m_esc.smtpPasswordStored},
        {QStringLiteral("AUTHTYPE"), services::jobkeys::AuthAuto},
        {QStringLiteral("KVEMAILOUTBOXDIR"), outFolder()},
        {QStringLiteral("KVEMAILSENTDIR"), fs::withTrailingSeparator(m_po.sentDir)},
    };
    for (const auto &[key, value] : keys)
        if (auto r = ini.writeString(section, key, value); !r)
            return r;
    // Only the bare file name is listed; the folder is in KVEMAILOUTBOXDIR.
    return job.addMessage(QFileInfo(emailName).fileName());
}

// Lists notices that are still in the Out folder but not in this job. It must run before the first
// inquiry is escalated, so that what it finds comes from earlier jobs, and before the check for
// due inquiries, so that leftovers are handled when nothing is due. Modes 0 and 1 leave no files
// of this extension.
void TEscalationData::relistUnsentNotices(const QString &jobFileArgument)
{
    if (m_esc.emailNotification == 0 || m_esc.emailNotification == 1 || jobFileArgument.isEmpty())
        return;
    const services::MessageFolder out(outFolder());
    const QStringList left = out.list(services::ext::EscalationNotice);
    if (left.isEmpty())
        return;
    QSet<QString> listed;
    // If the job file cannot be located the set stays empty, and each notice goes on to
    // UpdateJobFile, which returns the reason to be reported. Names are compared without regard to
    // case.
    if (auto located = services::locateJobFile(services::jobQueueFolder(m_options.serverFolder.path()), jobFileArgument)) {
        services::JobFile job(located.value());
        for (const auto &m : job.listedMessages())
            listed.insert(m.name.toUpper());
    }
    for (const QString &path : left) {
        const QString name = QFileInfo(path).fileName();
        if (listed.contains(name.toUpper()))
            continue;
        m_frame.errorLine(ErrNoticeResent,
                          QStringLiteral("Escalation notice %1 was not sent by an earlier job; it is sent with this one")
                              .arg(name));
        if (auto r = UpdateJobFile(jobFileArgument, path); !r)
            m_frame.errorLine(ErrNoticeNotListed, QStringLiteral("Escalation notice %1 is kept in the Out folder: %2")
                                                      .arg(name, r.error()));
    }
}

int runKvEscalate(const QStringList &arguments, const EscalateOptions &options, services::JobProgramFrame &frame)
{
    frame.setJobType(services::JobTypeEscalation);
    frame.banner({QStringLiteral("\u00fe Quenlix Kelvaro Escalation Processing Program"),
                  services::versionLine(services::programVersion()), QString()});
    // Without an argument this is an empty string. Inquiries are still escalated then, but notices
    // cannot be listed in a job.
    const QString jobFile = arguments.value(0);
    TEscalationData data(options, frame);
    if (auto r = data.readSettings(); !r) {
        frame.errorLine(ErrDatabase, r.error());
        return frame.exitCode();
    }
    data.relistUnsentNotices(jobFile);
    auto due = data.InquiriesToProcess();
    if (!due) {
        frame.errorLine(ErrDatabase, due.error());
        return frame.exitCode();
    }
    if (due.value() == 0) {
        frame.console().writeLine(QStringLiteral("There are no inquiries to process."));
        return frame.exitCode();
    }
    if (auto r = data.LoadSupportTables(); !r) {
        frame.errorLine(ErrDatabase, r.error());
        return frame.exitCode();
    }
    auto inquiries = data.dueInquiries();
    if (!inquiries) {
        frame.errorLine(ErrDatabase, inquiries.error());
        return frame.exitCode();
    }
    int escalated = 0;
    for (DueInquiry &inquiry : inquiries.value()) {
        // Built before the escalation, because EscalateInquiry replaces both priorities in
        // `inquiry` and the line would then name the wrong pair.
        const QString text = QStringLiteral("Escalating %1: %2 -> %3")
                                 .arg(inquiry.text(QStringLiteral("INQNO")), data.CurrentOldPriority(inquiry),
                                      data.CurrentNewPriority(inquiry));
        frame.SendToScheduler(text, 2);
        auto outcome = data.EscalateInquiry(inquiry);
        if (!outcome) {
            // One inquiry whose priorities are wrongly set up is reported and
            // passed over; the inquiries after it are still escalated.
            frame.console().writeLine(text + QStringLiteral(" ... "));
            // The error kind tells the causes apart: InvalidInput comes from an unknown time unit,
            // Database from the transaction, and what remains is a priority that was not found.
            const int code = outcome.failedWith(ErrorKind::InvalidInput) ? ErrUnknownUnit
                             : outcome.failedWith(ErrorKind::Database)   ? ErrDatabase
                                                                         : ErrPriorityMissing;
            frame.errorLine(code,
                            QStringLiteral("%1 (inquiry %2)").arg(outcome.error(), inquiry.text(QStringLiteral("INQNO"))));
            continue;
        }
        if (outcome.value() == TEscalationData::Outcome::NeverEscalates) {
            frame.console().writeLine(text + QStringLiteral(" ...  Never escalate this priority."));
            continue;
        }
        if (outcome.value() == TEscalationData::Outcome::ChangedMeanwhile) {
            frame.console().writeLine(text + QStringLiteral(" ...  Changed by another user meanwhile, not escalated."));
            continue;
        }
        frame.console().writeLine(text + QStringLiteral(" ... Complete"));
        ++escalated;
        data.SendEscalationEmail(inquiry, jobFile);
    }
    // Counts saved escalations, including those whose notice could not be written; inquiries
    // passed over are not in it.
    if (escalated > 0) {
        frame.console().writeLine(QString());
        frame.console().setColour(ConsoleColour::LightGreen);
        frame.SendToScheduler(QStringLiteral("Processed and adjusted priorities on %1 inquiries").arg(escalated), 3);
        frame.console().restore();
    }
    return frame.exitCode();
}

} // namespace kv::escalate
