/*
 * Builds the client's message composer and hands it out as callbacks to the main form, the rule
 * book, the e-mail page and the link tabs. The constructor makes the composer; attach() and the
 * two fill methods then place the callbacks. Apart from the Send Mail action, these capture the
 * composer's plain pointer and not this object, so they go on working after takeComposer() has
 * moved ownership, provided the new owner keeps the composer alive.
 */
#include "mailactions.h"

#include "inquiryrulebook.h"

#include <composewidgets/emailviewproxy.h>
#include <dialogs/refermodel.h>
#include <dialogswidgets/referfrm.h>
#include <mainform/mainform.h>
#include <mainform/mainformactions.h>
#include <rules/frameworkevents.h>
#include <tables/kelvarodminterfaces.h>

#include <QApplication>
#include <QPushButton>

namespace kv::client {

namespace {

// Copies field by field between two separate types. A field added to both must be added here as
// well, or it reaches the composer empty. The two note texts are split into lines on the way.
mail::InquiryWindowValues mailWindowValues(const inquiry::EmailWindowValues &w)
{
    mail::InquiryWindowValues v;
    v.company = w.company;
    v.name = w.name;
    v.phone = w.phone;
    v.extension = w.extension;
    v.email = w.email;
    v.category = w.category;
    v.product = w.product;
    v.description = w.description;
    v.status = w.status;
    v.priority = w.priority;
    v.dueDate = w.dueDate;
    v.originalNotes = mail::noteLines(w.originalNotes);
    v.resolutionNotes = mail::noteLines(w.resolutionNotes);
    return v;
}

} // namespace

MailActions::MailActions(TMainForm &form, InquiryRuleBook &rules, maindata::TMainData &mainData, prompt::Prompter &prompter,
                         launch::Launcher *launcher, fs::StoredPathMapper pathMapper, QString programVersion)
    : m_form(form), m_rules(rules), m_prompter(prompter)
{
    mail::ClientComposerServices s;
    s.mainData = &mainData;
    s.prompter = &prompter;
    s.launcher = launcher;
    s.pathMapper = std::move(pathMapper);
    s.programVersion = std::move(programVersion);
    // The lambdas capture the rule book's address, not this object, because the composer may
    // outlive it.
    InquiryRuleBook *book = &m_rules;
    // The rule book is looked up on each use, since it may not be started when the composer is
    // made. rules() raises in that case, and the composer gets null instead of an exception.
    s.rules = [book]() -> inquiry::TdmFrameworkEvents * {
        try {
            return &book->rules();
        } catch (const std::exception &) {
            return nullptr;
        }
    };
    // Uses the refer dialog as a plain user picker, with its options hidden. A cancel and an
    // acceptance without a choice both give an empty optional.
    s.pickUser = [book](QWidget *parent) -> std::optional<QString> {
        inquiry::ReferModel model(book->dialogServices());
        model.setCaption(QStringLiteral("Select Recipient"));
        model.setOptionsVisible(false);
        model.setPickOnly(true);
        if (!inquiry::TReferFrm::shower(parent)(model) || !model.chosen())
            return std::nullopt;
        return model.chosen()->id;
    };
    m_composer = std::make_unique<mail::ClientMessageComposer>(std::move(s));
    // m_view stays set when takeComposer() empties m_composer, so the methods below use it and not
    // the owner.
    m_view = m_composer.get();
}

void MailActions::attach()
{
    mail::ClientMessageComposer *composer = m_view;
    // This callback captures this object, so it has to live as long as the form can trigger the
    // action.
    m_form.actions().onTrigger(QStringLiteral("act_Mail"), [this] { SendMail(); });
    m_rules.setEmail(
        [composer](const std::shared_ptr<data::IINQUIRY> &inquiry, const QString &to, const QString &subject, bool resume,
                   const inquiry::EmailWindowValues &window) {
            mail::ComposeRequest r;
            r.to = to;
            r.subject = subject;
            r.inquiry = inquiry;
            r.windowValues = mailWindowValues(window);
            r.linked = true;
            r.parent = QApplication::activeModalWidget();
            // Closed leaves the switch and meets the return below, which also covers a value not
            // listed. Suspended tells the window that a message is waiting; a later call with
            // resume set takes it up again.
            switch (composer->ComposeForInquiry(r, resume)) {
            case mail::ComposeResult::Sent: return inquiry::EmailOutcome::Sent;
            case mail::ComposeResult::Suspended: return inquiry::EmailOutcome::Suspended;
            case mail::ComposeResult::Closed: break;
            }
            return inquiry::EmailOutcome::Closed;
        },
        [composer] { composer->DiscardSuspended(); });
    // The inquiry comes first in the rule book's signature and last in the composer's.
    m_rules.setTemplateSender([composer](const std::shared_ptr<data::IINQUIRY> &inquiry, int templateId, const QString &address,
                                         const QString &subject) { composer->SendTemplate(templateId, address, subject, inquiry); });
}

void MailActions::fillEmailPage(mail::EmailPageServices &services)
{
    mail::ClientMessageComposer *composer = m_view;
    services.viewInbox = [composer](const QString &file, int inboxId, QWidget *parent) {
        mail::TEmailViewProxy proxy(mail::viewProxyServices(composer->clientServices(), composer), parent);
        return proxy.ViewInboxMessage(file, inboxId);
    };
    // Buttons are switched off by folder before the message is shown. A Sent message loses Find
    // Contact, Link and Reply; a Deleted one also Forward and Delete; an Outbox one loses Reply
    // All as well, so none of the six stays enabled by this code.
    services.viewFile = [composer](mail::MailFolder folder, const QString &file, QWidget *parent) {
        mail::TEmailViewProxy proxy(mail::viewProxyServices(composer->clientServices(), composer), parent);
        for (QPushButton *b : {proxy.btnFindContact, proxy.btnLink, proxy.btnReply})
            b->setEnabled(false);
        if (folder != mail::MailFolder::Sent)
            proxy.btnForward->setEnabled(false);
        if (folder == mail::MailFolder::Deleted)
            proxy.btnDelete->setEnabled(false);
        if (folder == mail::MailFolder::Outbox)
            for (QPushButton *b : {proxy.btnReplyAll, proxy.btnDelete})
                b->setEnabled(false);
        proxy.ViewMessage(file);
    };
    services.linkMessages = [composer](const QString &keys, QWidget *parent) {
        mail::TEmailViewProxy proxy(mail::viewProxyServices(composer->clientServices(), composer), parent);
        proxy.LinkMessagesToInquiry(keys);
    };
}

void MailActions::fillLinkViewer(links::LinkServices &services)
{
    mail::ClientMessageComposer *composer = m_view;
    services.viewMessage = [composer](const links::MessageViewRequest &request) {
        mail::TEmailViewProxy proxy(mail::viewProxyServices(composer->clientServices(), composer), QApplication::activeModalWidget());
        // A linked message is no received mail, and its link names the file where it lies.
        for (QPushButton *b : {proxy.btnFindContact, proxy.btnLink})
            b->hide();
        proxy.btnDelete->setEnabled(false);
        // A read-only request leaves the message readable but blocks the three ways of answering
        // it. Otherwise they stay, and the inquiry passed to ViewMessage ties the answer to it.
        if (request.readOnly)
            for (QPushButton *b : {proxy.btnReply, proxy.btnReplyAll, proxy.btnForward})
                b->setEnabled(false);
        proxy.ViewMessage(request.path, request.inquiry);
    };
}

// Runs from a triggered action, and an exception must not travel through Qt's event loop, so
// errors end here as a message. No inquiry is set on the request.
void MailActions::SendMail()
{
    try {
        mail::ComposeRequest r;
        r.newMessage = true;
        r.parent = &m_form;
        m_view->Compose(r);
    } catch (const std::exception &e) {
        m_prompter.error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
    }
}

} // namespace kv::client
