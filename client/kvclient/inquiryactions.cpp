#include "inquiryactions.h"

#include "inquiryrulebook.h"

#include <dialogs/refermodel.h>
#include <dialogswidgets/addnotefrm.h>
#include <dialogswidgets/gotodlg.h>
#include <dialogswidgets/inquirylookup.h>
#include <dialogswidgets/referfrm.h>
#include <rules/reporterrors.h>

#include <mainform/mainform.h>
#include <mainform/pageseams.h>
#include <maindata/globaldata.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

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
    m_form.actions().onTrigger(QStringLiteral("act_Refer"), reported(&InquiryActions::Refer));
}

void InquiryActions::refreshQueue()
{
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
        if (!dialog.GetSelectedInquiryId().isEmpty())
            m_form.OpenInquiryByNumber(dialog.GetSelectedInqNo());
    }
}

void InquiryActions::Refer()
{
    if (m_form.pgMain->currentIndex() != m_form.tabIndex(Page::Current))
        return;
    const int id = m_form.selectedInquiryId();
    if (id < 1)
        return;
    inquiry::TdmFrameworkEvents &rules = m_rules.rules();
    auto inquiry = rules.LockInquiry(id);
    const int priorityBefore = inquiry->PRIORITY_ID().AsInteger();
    const QString ownerBefore = inquiry->NOPER().AsString();
    bool referred = false;
    try {
        inquiry::ReferServices refer;
        refer.dialog = m_rules.dialogServices();
        refer.show = inquiry::TReferFrm::shower(&m_form);
        refer.askNote = inquiry::TAddNoteFrm::asker(&m_form);
        referred = inquiry::ReferInquiry(inquiry, refer);
        if (referred) {
            data::SaveObject(QStringLiteral("Inquiry"), inquiry);
            const QDateTime now = refer.dialog.now();
            if (inquiry->PRIORITY_ID().AsInteger() != priorityBefore) {
                auto priority = data::Supports<data::IPRIORITY>(
                    data::LoadObject(QStringLiteral("Priority"), inquiry->PRIORITY_ID().AsInteger()));
                m_mainData.AddTimelineEvent(inquiry, 2, priority ? priority->ESCDESC().AsString() : QString(), now);
            }
            if (inquiry->NOPER().AsString() != ownerBefore)
                m_mainData.AddTimelineEvent(inquiry, 4, QString(), now);
        }
    } catch (...) {
        rules.UnlockInquiry(inquiry);
        throw;
    }
    rules.UnlockInquiry(inquiry);
    if (referred)
        refreshQueue();
}

} // namespace kv::client
