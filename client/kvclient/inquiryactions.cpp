/*
 * Carries out the main window's inquiry commands: dialogs that find and open an inquiry, the
 * statistics panel, and commands that change or delete the selected one. Commands that change data
 * pass through underLock(), which takes the lock, runs the command's own work and decides from its
 * answer whether to unlock and refresh the queue. Failures travel as exceptions up to the wrapper
 * made in attach(), so a command called directly lets them out to its caller.
 */
#include "inquiryactions.h"

#include "inquiryrulebook.h"

#include <backend/emailsystem.h>

#include <dialogs/refermodel.h>
#include <dialogswidgets/addnotefrm.h>
#include <dialogswidgets/gotodlg.h>
#include <dialogswidgets/inquirylookup.h>
#include <dialogswidgets/inquiryschedule.h>
#include <dialogswidgets/referfrm.h>
#include <dialogswidgets/searchfrm.h>
#include <statswidgets/managerspanel.h>
#include <dialogswidgets/selectpriority.h>
#include <rules/reporterrors.h>

#include <mainform/mainform.h>
#include <mainform/pageseams.h>
#include <maindata/globaldata.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <prompter/prompter.h>

#include <db/connection.h>

#include <core/exception.h>

#include <QAction>
#include <QDateTime>

namespace kv::client {

InquiryActions::InquiryActions(TMainForm &form, InquiryRuleBook &rules, maindata::TMainData &mainData, prompt::Prompter &prompter)
    : m_form(form), m_rules(rules), m_mainData(mainData), m_prompter(prompter)
{
}

void InquiryActions::attach()
{
    auto reported = [this](void (InquiryActions::*command)()) {
        return [this, command] { inquiry::RunReportingErrors(&m_prompter, [this, command] { (this->*command)(); }); };
    };
    m_form.actions().onTrigger(QStringLiteral("act_Goto"), reported(&InquiryActions::Goto));
    m_form.actions().onTrigger(QStringLiteral("act_Lookup"), reported(&InquiryActions::Lookup));
    m_form.actions().onTrigger(QStringLiteral("act_Search"), reported(&InquiryActions::Search));
    m_form.actions().onTrigger(QStringLiteral("actStats"), reported(&InquiryActions::Statistics));
    m_form.actions().onTrigger(QStringLiteral("act_Refer"), reported(&InquiryActions::Refer));
    m_form.actions().onTrigger(QStringLiteral("actSchedule"), reported(&InquiryActions::Schedule));
    m_form.actions().onTrigger(QStringLiteral("act_DeleteInquiry"), reported(&InquiryActions::Delete));
}

void InquiryActions::refreshQueue()
{
    // With no queue form, or one that is not a page form, the cast gives null and nothing is
    // refreshed.
    if (auto *queue = dynamic_cast<IPageForm *>(m_form.currentQueueForm()))
        queue->activatePage();
}

void InquiryActions::Goto()
{
    inquiry::TfrmGoto dialog(&m_form);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_form.OpenInquiryByNumber(dialog.InquiryNumber());
}

void InquiryActions::Lookup()
{
    inquiry::Tfrm_InquiryLookup dialog(m_rules.dialogServices(), &m_form);
    // Shown again after every OK, so one search opens several inquiries in turn.
    while (dialog.exec() == QDialog::Accepted) {
        // OK without a selected inquiry opens nothing and the dialog simply comes back; only
        // leaving it another way ends the loop.
        if (!dialog.GetSelectedInquiryId().isEmpty())
            m_form.OpenInquiryByNumber(dialog.GetSelectedInqNo());
    }
}

void InquiryActions::Search()
{
    // Inquiry, hot tip and known issue hits open from here.
    inquiry::TFrmSearch dialog(m_rules.dialogServices(), inquiry::TFrmSearch::Openable{true, bool(m_openHotTip), bool(m_openKnownIssue)},
                               &m_form);
    while (dialog.exec() == QDialog::Accepted) {
        if (dialog.FoundKey().isEmpty())
            continue;
        // Kind 0 is an inquiry, 2 a hot tip and 3 a known issue. A hit of another kind, or one
        // whose opener is not set, opens nothing and the search window returns. The openers are
        // read at each search, so they may be set after attach().
        if (dialog.FoundKind() == 0)
            m_form.OpenInquiryByNumber(dialog.FoundKey());
        else if (dialog.FoundKind() == 2 && m_openHotTip)
            m_openHotTip(dialog.FoundKey());
        else if (dialog.FoundKind() == 3 && m_openKnownIssue)
            m_openKnownIssue(dialog.FoundKey());
    }
}

void InquiryActions::Statistics()
{
    const inquiry::DialogServices services = m_rules.dialogServices();
    stats::TfrmManagersPanel2::ShowManagerStatistics(m_mainData.Connection(), m_prompter, &m_form, services.clock, services.formatSettings);
}

void InquiryActions::Refer()
{
    // The command acts on the current queue only; on another tab it ends silently, as it does for
    // an id below 1, which stands for no selected row.
    if (m_form.pgMain->currentIndex() != m_form.tabIndex(Page::Current))
        return;
    const int id = m_form.selectedInquiryId();
    if (id < 1)
        return;
    underLock(id, false, [this](std::shared_ptr<data::IINQUIRY> &inquiry) {
        // Priority and owner are noted before the dialog runs, because the referral works on this
        // same inquiry object and the old values could not be compared afterwards.
        const int priorityBefore = inquiry->PRIORITY_ID().AsInteger();
        const QString ownerBefore = inquiry->NOPER().AsString();
        inquiry::ReferServices refer;
        refer.dialog = m_rules.dialogServices();
        refer.show = inquiry::TReferFrm::shower(&m_form);
        refer.askNote = inquiry::TAddNoteFrm::asker(&m_form);
        // This local keeps hold of the e-mail system while the referral uses the plain pointer
        // taken from it.
        const auto mail = m_rules.emailSystem();
        refer.emailSystem = mail.get();
        // Answering false skips the save and the time line, and underLock() then just releases the
        // lock.
        if (!inquiry::ReferInquiry(inquiry, refer))
            return false;
        data::SaveObject(QStringLiteral("Inquiry"), inquiry);
        // Taken once, so that both events of one referral carry the same time. If the priority
        // goes from 3 to 1 and the owner stays, only event 2 is added, with the description of
        // priority 1; a priority row that is not found gives an empty text.
        const QDateTime now = refer.dialog.now();
        if (inquiry->PRIORITY_ID().AsInteger() != priorityBefore) {
            auto priority = data::Supports<data::IPRIORITY>(
                data::LoadObject(QStringLiteral("Priority"), inquiry->PRIORITY_ID().AsInteger()));
            m_mainData.AddTimelineEvent(inquiry, 2, priority ? priority->ESCDESC().AsString() : QString(), now);
        }
        if (inquiry->NOPER().AsString() != ownerBefore)
            m_mainData.AddTimelineEvent(inquiry, 4, QString(), now);
        return true;
    });
}

void InquiryActions::Schedule()
{
    if (m_form.pgMain->currentIndex() != m_form.tabIndex(Page::Current))
        return;
    const int id = m_form.selectedInquiryId();
    if (id < 1)
        return;
    const inquiry::DialogServices services = m_rules.dialogServices();
    inquiry::TfrmInquirySchedule dialog(services, inquiry::TfrmSelectPriority::asker(services, &m_form), &m_form);
    // The dialog works on a fresh copy; the lock is cleared in the same save.
    underLock(id, true, [&](std::shared_ptr<data::IINQUIRY> &) {
        auto inquiry = data::Supports<data::IINQUIRY>(data::LoadObject(QStringLiteral("Inquiry"), id));
        if (!inquiry)
            throw kv::Exception(QStringLiteral("Unable to load inquiry, or inquiry does not support the IINQUIRY interface."));
        dialog.SetInquiry(inquiry);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Clearing these two fields is what releases the lock here, since underLock() does not
        // unlock after a successful change when its flag is true. On Cancel the work has already
        // answered false, and underLock() unlocks instead.
        inquiry->USERLOCKED().Clear();
        inquiry->OPENID().Clear();
        data::SaveObject(QStringLiteral("Inquiry"), inquiry);
        return true;
    });
}

// Builds the text from the kinds of dependent rows found. With none it is the bare question;
// otherwise there is one line for each kind and the question comes last.
QString InquiryActions::deleteQuestion(const QString &inqNo, bool timeRecords, bool links, bool rma)
{
    const QString confirm = QStringLiteral("Are you sure you want to delete Inquiry %1").arg(inqNo);
    if (!timeRecords && !links && !rma)
        return confirm;
    QStringList lines;
    // This entry is added even without time records, so a text about links alone starts with an
    // empty line.
    lines << (timeRecords ? QStringLiteral("Inquiry %1 has time records.").arg(inqNo) : QString());
    if (links)
        lines << QStringLiteral("Inquiry %1 has links.").arg(inqNo);
    if (rma)
        lines << QStringLiteral("Inquiry %1 has RMA records attached. \r\nRMA records left undeleted will be \r\norphaned and will "
                                "not be included in \r\nfurther reports.\r\n")
                     .arg(inqNo);
    lines << confirm;
    return lines.join(QStringLiteral("\r\n"));
}

void InquiryActions::Delete()
{
    // Unlike Refer and Schedule there is no check of the tab, so a row selected in the history can
    // be deleted too.
    const int id = m_form.selectedInquiryId();
    if (id < 1)
        return;
    // Deleted, the inquiry takes its lock with it.
    underLock(id, true, [this, id](std::shared_ptr<data::IINQUIRY> &inquiry) {
        db::Connection &connection = *m_mainData.Connection();
        const db::Params key{{QStringLiteral(":id"), id}};
        // Table names cannot be bound as parameters, so the name is put into the text from the
        // fixed literals below, while the id is bound. A failed query raises, so the question is
        // never asked on incomplete facts.
        auto count = [&](const char *table) {
            auto n = connection.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE INQUIRY_ID = :id").arg(QLatin1String(table)), key);
            if (!n)
                throw kv::Exception(n.error());
            return n->toInt() > 0;
        };
        const QString question = deleteQuestion(inquiry->INQNO().AsString(), count("TIMELOG"), count("LINKS"), count("RMA"));
        if (m_prompter.message(prompt::Kind::Warning, QStringLiteral("Quenlix Kelvaro"), question, prompt::Buttons::YesNo)
            == prompt::Answer::Yes) {
            // The time logs and the inquiry go together or not at all.
            db::Transaction transaction(connection);
            if (auto begun = transaction.begin(); !begun)
                throw kv::Exception(begun.error());
            // The time logs refer to the inquiry by its id, so they are removed first. An error in
            // either deletion leaves before the commit, and underLock() then releases the lock and
            // passes the error on.
            for (auto &log : data::SelectObjects(QStringLiteral("TimeLog"), QStringLiteral("Inquiry_ID = %1").arg(id), QString(), 0))
                data::DeleteObject(QStringLiteral("TimeLog"), log);
            data::DeleteObject(QStringLiteral("Inquiry"), inquiry);
            if (auto committed = transaction.commit(); !committed)
                throw kv::Exception(committed.error());
            return true;
        }
        return false;
    });
}

// Outcomes by example: Refer passes false, so its lock is released whether or not the work stored
// a change. Schedule and Delete pass true, so after a stored change no unlock follows, and work
// that answers true must have removed the lock itself.
void InquiryActions::underLock(int id, bool lockGoesWithChange, const std::function<bool(std::shared_ptr<data::IINQUIRY> &)> &work)
{
    inquiry::TdmFrameworkEvents &rules = m_rules.rules();
    // Stands outside the try block: if the lock is refused with an exception, the work never runs
    // and there is nothing to release.
    auto inquiry = rules.LockInquiry(id);
    bool changed = false;
    try {
        changed = work(inquiry);
    } catch (...) {
        rules.UnlockInquiry(inquiry);
        throw;
    }
    if (!changed || !lockGoesWithChange)
        rules.UnlockInquiry(inquiry);
    // Comes after the unlocking, so the queue is refreshed when the command no longer holds the
    // lock.
    if (changed)
        refreshQueue();
}

} // namespace kv::client
