#pragma once

// The main window's inquiry commands that run the inquiry dialogs: Goto
// (Ctrl+G), Lookup (Ctrl+F), and on the focused row Refer (Ctrl+R),
// Schedule (both of the current queue) and Delete (current queue or history). The composition root hangs them on the window's actions; the
// window itself knows no inquiry dialog. Errors (a lock held by another
// workstation, a lost row) are shown and end the command.

#include <QString>

#include <functional>
#include <memory>

namespace kv::data {
class IINQUIRY;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::maindata {
class TMainData;
}

namespace kv::client {

class InquiryRuleBook;
class TMainForm;

class InquiryActions {
public:
    InquiryActions(TMainForm &form, InquiryRuleBook &rules, maindata::TMainData &mainData, prompt::Prompter &prompter);

    // Hangs the commands on the window's actions.
    void attach();

    void Goto();
    void Lookup();
    // The search window, shown again after every opened hit.
    void Search();
    // Opens a hot tip by its number (TIPID); none: the search window only
    // previews tip hits.
    void setHotTipOpener(std::function<void(const QString &tipId)> opener) { m_openHotTip = std::move(opener); }
    void setKnownIssueOpener(std::function<void(const QString &bugName)> opener) { m_openKnownIssue = std::move(opener); }
    // The manager statistics over today.
    void Statistics();
    // Refers the focused inquiry of the current queue under its lock; a
    // changed priority or owner goes on the inquiry's time line.
    void Refer();
    // Schedules the focused inquiry of the current queue under its lock.
    void Schedule();
    // Deletes the focused inquiry and its time logs (links and RMA records
    // stay) after the question, under its lock, in one transaction.
    void Delete();

    // The delete question for an inquiry with these dependent rows.
    static QString deleteQuestion(const QString &inqNo, bool timeRecords, bool links, bool rma);

private:
    void refreshQueue();
    // Runs `work` on inquiry `id` under the operator's lock; `work` answers
    // whether it stored a change, and the queue is then refreshed. The lock is
    // released afterwards, unless the change took it away
    // (`lockGoesWithChange`), and always when the work fails.
    void underLock(int id, bool lockGoesWithChange, const std::function<bool(std::shared_ptr<data::IINQUIRY> &)> &work);

    TMainForm &m_form;
    InquiryRuleBook &m_rules;
    maindata::TMainData &m_mainData;
    prompt::Prompter &m_prompter;
    std::function<void(const QString &tipId)> m_openHotTip;
    std::function<void(const QString &bugName)> m_openKnownIssue;
};

} // namespace kv::client
