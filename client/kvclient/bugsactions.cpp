/*
 * Connects the known-issue, info base and print windows to the client. The Show methods run their
 * work through inquiry::RunReportingErrors, so a failure thrown by valueOrThrow or context() ends
 * that command and is reported through the prompter. For the issue windows, context() gathers
 * connection, rights, formats and callbacks into one BugContext, built anew for each command.
 * Notices travel back the other way: an issue window calls sendNotice, which leads to SendNotice
 * and the composer. The optional services set from outside are tested before use, and the objects
 * passed to the constructor are held by reference.
 */
#include "bugsactions.h"

#include <bugs/bugdetails.h>
#include <bugswidgets/bugdetailsform.h>
#include <bugswidgets/bugslistform.h>
#include <bugswidgets/infobaseform.h>
#include <bugswidgets/printinquiryform.h>
#include <compose/messagecomposer.h>
#include <dialogswidgets/addnotefrm.h>
#include <framework/framework.h>

#include <foundation/localesettings.h>
#include <mainform/mainform.h>
#include <maindata/globaldata.h>
#include <rules/reporterrors.h>

#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>

#include <QApplication>
#include <prompter/prompter.h>

namespace kv::client {

BugsActions::BugsActions(TMainForm &form, maindata::TMainData &mainData, prompt::Prompter &prompter)
    : m_form(form), m_mainData(mainData), m_prompter(prompter)
{
}

void BugsActions::attach()
{
    m_form.actions().onTrigger(QStringLiteral("act_KnownIssues"), [this] { ShowList(&m_form); });
    m_form.actions().onTrigger(QStringLiteral("act_InfoBase"), [this] { ShowInfoBase(&m_form); });
    // The main window's Print: the print dialog over the selected inquiry
    // (nothing without one).
    m_form.actions().onTrigger(QStringLiteral("actPrint"), [this] {
        // An id of 0 or below counts as no selection, so Print then does nothing.
        if (const int id = m_form.selectedInquiryId(); id > 0)
            ShowPrintInquiry(id, &m_form);
    });
}

bugs::BugContext BugsActions::context() const
{
    // The callbacks below hold plain pointers to the form, the main data and this object, so a
    // context must not be kept longer than they live.
    bugs::BugContext c;
    c.connection = m_mainData.Connection();
    const auto user = m_mainData.CurrentUser();
    if (!user)
        throw Exception(QStringLiteral("No user is logged in."));
    // The rights are read from the database each time a context is built, so a change made to them
    // takes effect with the next window opened.
    c.rights = valueOrThrow(bugs::BugRights::read(*c.connection, user->USERS_ID().AsInteger()));
    c.serverFolder = m_mainData.Settings().GetServerPath();
    c.formats = CurrentFormatSettings();
    c.prompter = &m_prompter;
    c.openInquiry = [form = &m_form](const QString &inqNo) { form->OpenInquiryByNumber(inqNo); };
    c.viewInquiries = m_viewInquiries;
    c.sessionGet = [md = &m_mainData](const QString &name) { return md->Session().get(name); };
    c.sessionSet = [md = &m_mainData](const QString &name, const QString &value) { md->Session().set(name, value); };
    c.nextBugNumber = [md = &m_mainData]() -> Result<QString> {
        // GetAtomicNumber reports failure by throwing, while the caller expects a Result; the
        // exception becomes an Io error carrying the same message.
        try {
            return md->GetAtomicNumber(QStringLiteral("BUGS"), QStringLiteral("BUGID"), false);
        } catch (const Exception &e) {
            return makeError(ErrorKind::Io, e.message());
        }
    };
    c.issueSaved = [md = &m_mainData](qint64 bugsId) {
        md->AddRecentIssue(int(bugsId));
        md->AddModifiedIssue(int(bugsId));
    };
    if (m_linkServices) {
        const links::LinkServices services = m_linkServices();
        c.launcher = services.launcher;
        try {
            c.linksFolder = links::linkFolders(services).links;
        } catch (const Exception &) {
            c.linksFolder.clear(); // no server folder: files cannot be dropped
        }
    }
    // The composer is asked for here only to decide whether sending is offered. SendNotice asks
    // again, so a composer that has gone by then leads to a quiet return.
    if (m_composer && m_composer())
        c.sendNotice = [this](const bugs::BugNotice &notice) {
            SendNotice(notice, QApplication::activeModalWidget());
        };
    return c;
}

void BugsActions::ShowList(QWidget *parent)
{
    inquiry::RunReportingErrors(&m_prompter, [&] { bugs::ShowKnownIssues(context(), inquiry::TAddNoteFrm::asker(parent), parent); });
}

void BugsActions::ShowListForInquiry(qint64 inquiryId, const QString &description, QWidget *parent)
{
    inquiry::RunReportingErrors(&m_prompter, [&] {
        bugs::ShowKnownIssuesForInquiry(context(), inquiry::TAddNoteFrm::asker(parent), inquiryId, description, parent);
    });
}

void BugsActions::ShowIssue(const QString &bugName, QWidget *parent)
{
    inquiry::RunReportingErrors(&m_prompter, [&] {
        const bugs::BugContext c = context();
        const qint64 id = valueOrThrow(bugs::findBugByName(*c.connection, bugName));
        // The window works on this model by reference; declared first, the model is destroyed
        // after the window.
        bugs::BugDetailsModel model(c);
        valueOrThrow(model.open(id));
        // An issue that can't be edited still opens: the reason is shown first, then the window.
        if (model.readOnly() && !model.holdsLock())
            m_prompter.error(bugs::messageCaption(), model.readOnlyReason());
        bugs::TfrmBugDetails window(model, inquiry::TAddNoteFrm::asker(parent), parent);
        window.exec();
    });
}

void BugsActions::SendNotice(const bugs::BugNotice &notice, QWidget *parent) const
{
    mail::IMessageComposer *composer = m_composer ? m_composer() : nullptr;
    if (!composer)
        return;
    inquiry::RunReportingErrors(&m_prompter, [&] {
        mail::ComposeRequest request;
        request.newMessage = true;
        request.subject = notice.subject;
        request.notifySubject = notice.subject;
        request.knownIssueInfo = notice.issueText;
        // A recipient whose inquiry doesn't load is left out without a message: of three ids with
        // one failing, two recipients are passed on.
        for (qint64 id : notice.recipientInquiries)
            if (auto record = data::LoadObject(QStringLiteral("Inquiry"), int(id)))
                request.notifyRecipients.push_back(record);
        // An inquiryId of 0 leaves the request without an inquiry of its own.
        if (notice.inquiryId > 0)
            request.inquiry = data::Supports<data::IINQUIRY>(data::LoadObject(QStringLiteral("Inquiry"), int(notice.inquiryId)));
        request.parent = parent;
        composer->Compose(request);
    });
}

} // namespace kv::client

namespace kv::client {

void BugsActions::ShowPrintInquiry(qint64 inquiryId, QWidget *parent)
{
    inquiry::RunReportingErrors(&m_prompter, [&] {
        auto connection = m_mainData.Connection();
        // The print dialog is given the inquiry's number, not its database id, so INQNO is looked
        // up first.
        const QVariant inqNo = valueOrThrow(connection->scalar(QStringLiteral("SELECT INQNO FROM INQUIRY WHERE INQUIRY_ID = :id"),
                                                               {{QStringLiteral(":id"), inquiryId}}));
        bugs::ShowPrintInquiry(connection, m_prompter, CurrentFormatSettings(), inqNo.toString(), parent);
    });
}

void BugsActions::ShowInfoBase(QWidget *parent)
{
    inquiry::RunReportingErrors(&m_prompter, [&] {
        // Without an opener the function stays empty, and the window receives it like that.
        std::function<void(const QString &)> openTip;
        if (m_openHotTip)
            openTip = [this, parent](const QString &tipId) { m_openHotTip(tipId, parent); };
        bugs::TfrmInfoBase window(context(), inquiry::TAddNoteFrm::asker(parent), openTip, parent);
        // Loading comes before exec, so when it fails the error is reported and no empty window
        // appears.
        valueOrThrow(window.load());
        window.exec();
    });
}

} // namespace kv::client
