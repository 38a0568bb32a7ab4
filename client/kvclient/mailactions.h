#pragma once
// The client's e-mail composer and the commands that open it: the main
// window's Send Mail, the inquiry window's E-mail (with its suspended
// message) and the workflow scripts' templates.
#include <composewidgets/clientcomposer.h>
#include <queuewidgets/emailpage.h>
#include <links/linkservices.h>

#include <memory>

namespace kv::maindata {
class TMainData;
}

namespace kv::client {

class InquiryRuleBook;
class TMainForm;

class MailActions {
public:
    MailActions(TMainForm &form, InquiryRuleBook &rules, maindata::TMainData &mainData, prompt::Prompter &prompter,
                launch::Launcher *launcher, fs::StoredPathMapper pathMapper, QString programVersion);

    // Answers the commands (the main window's and the inquiry window's).
    void attach();
    mail::ClientMessageComposer &composer() { return *m_composer; }
    // The composer, owned by the caller from now on (the client program keeps it).
    std::unique_ptr<mail::ClientMessageComposer> takeComposer() { return std::move(m_composer); }
    void SendMail();
    // The E-mail page's viewer proxy (opening, linking several messages).
    void fillEmailPage(mail::EmailPageServices &services);
    // The links tabs' stored messages open in the viewer proxy (reply and
    // forward about the tab's inquiry).
    void fillLinkViewer(links::LinkServices &services);

private:
    TMainForm &m_form;
    InquiryRuleBook &m_rules;
    prompt::Prompter &m_prompter;
    std::unique_ptr<mail::ClientMessageComposer> m_composer;
    mail::ClientMessageComposer *m_view = nullptr;
};

} // namespace kv::client
