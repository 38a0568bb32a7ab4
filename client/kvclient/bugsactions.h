#pragma once
// The main window's "Known Issues" command and what other windows of the
// client (the search window's hits, the inquiry window) call to show the
// known-issue list or one issue.
#include <bugs/bugcontext.h>

namespace kv::maindata {
class TMainData;
}
namespace kv::prompt {
class Prompter;
}

class QWidget;

namespace kv::client {

class TMainForm;

class BugsActions {
public:
    BugsActions(TMainForm &form, maindata::TMainData &mainData, prompt::Prompter &prompter);

    void attach();
    // For the logged-in user; raises when the rights cannot be read.
    bugs::BugContext context() const;

    // The list window. Errors are shown.
    void ShowList(QWidget *parent);
    // The list opened from an inquiry (for the inquiry window's command): its
    // description may fill the quick filter, and an opened issue links it in
    // one step. Errors are shown.
    void ShowListForInquiry(qint64 inquiryId, const QString &description, QWidget *parent);
    // The issue with that number in its window (read-only when another
    // opener holds it). Errors are shown.
    void ShowIssue(const QString &bugName, QWidget *parent);

private:
    TMainForm &m_form;
    maindata::TMainData &m_mainData;
    prompt::Prompter &m_prompter;
};

} // namespace kv::client
