/*
 * Connects the composer to the running client. composerServices() and viewProxyServices() gather
 * connection, user, folders and callbacks from the main data module, so that the composer model
 * and the mail view work from plain values and functions. ClientMessageComposer builds a model
 * from a request with those services, runs the window over it modally and translates the dialog's
 * result. One suspended model can be kept between calls to ComposeForInquiry(), which owns the
 * rules for resuming and replacing it. SendTemplate() uses a model without any window.
 */
#include "clientcomposer.h"

#include "temailfrm.h"
#include "emailviewproxy.h"

#include <dialogswidgets/gotodlg.h>

#include <data/hottips/hottip.h>
#include <launcher/launcher.h>
#include <maindata/globaldata.h>
#include <queue/mailfolders.h>
#include <rules/frameworkevents.h>
#include <settings/kelvarosettings.h>
#include <tables/kelvarodminterfaces.h>
#include <framework/framework.h>

#include <backend/emailmapi.h>

#include <QApplication>
#include <QPushButton>
#include <prompter/prompter.h>
#include <QLabel>
#include <QLineEdit>

namespace kv::mail {

// The callbacks keep a reference to the settings and copies of raw pointers, so the main data
// module, launcher and prompter must outlive the returned services. With no current user the user
// fields keep their defaults.
ComposerServices composerServices(const ClientComposerServices &client)
{
    maindata::TMainData &md = *client.mainData;
    ComposerServices s;
    s.connection = md.Connection();
    s.prompter = client.prompter;
    if (auto user = md.CurrentUser()) {
        s.user.usersId = user->USERS_ID().AsInteger();
        s.user.operId = user->OPERID().AsString();
        s.user.opName = user->OPNAME().AsString();
        s.user.opEmail = user->OPEMAIL().AsString();
        s.user.emailIdentity = user->EMAILIDENTITY().AsString();
        s.user.deptsId = user->DEPTS_ID().AsInteger();
        s.user.mayAddLink = user->SEC_ADD_LINK().AsBoolean();
    }
    auto &settings = md.Settings();
    s.setting = [&settings](const QString &group, const QString &key) { return settings.GetSettingDef(group, key, QString()); };
    // Stored paths are translated to local ones before use. The lambdas hold their own copy of the
    // mapper, so they do not depend on the caller's struct.
    const fs::StoredPathMapper mapper = client.pathMapper;
    const QString server = mapper.toLocal(settings.GetServerPath());
    s.serverFolder = server;
    s.outFolder = mailFolderPaths([&settings](const QString &key) { return settings.GetSettingDef(QStringLiteral("POSTOFFICE"), key, QString()); },
                                  server, [mapper](const QString &stored) { return mapper.toLocal(stored); })
                      .out;
    // A configured folder wins. Otherwise it is derived from the server path, adding a slash only
    // where needed: "/srv/kv" and "/srv/kv/" both give "/srv/kv/Links/". With neither, linksFolder
    // is left unset.
    const QString linksDir = settings.GetSettingDef(QStringLiteral("Links"), QStringLiteral("MainDir"), QString()).trimmed();
    if (!linksDir.isEmpty())
        s.linksFolder = mapper.toLocal(linksDir);
    else if (!server.isEmpty())
        s.linksFolder = server + (server.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + QStringLiteral("Links/");
    s.userSmtpAccounts = md.GetSmtpAccounts();
    s.programVersion = client.programVersion;
    // The rules object is asked for at each use, not here, so the services can be built before the
    // rules are started. Without rules, creating a link throws, while the two lookups below fall
    // back to 0 and to the number as text.
    auto rules = client.rules;
    s.newLink = [rules](int inquiryId, const QString &contactId) -> std::shared_ptr<data::ILINKS> {
        inquiry::TdmFrameworkEvents *r = rules ? rules() : nullptr;
        if (!r)
            throw kv::Exception(QStringLiteral("The inquiry rules are not started."));
        return r->NewLink(inquiryId, contactId);
    };
    s.linkLaunchId = [rules](int token) {
        inquiry::TdmFrameworkEvents *r = rules ? rules() : nullptr;
        return r ? r->GetLinkLaunchId(token) : 0;
    };
    s.priorityText = [rules](int id) {
        inquiry::TdmFrameworkEvents *r = rules ? rules() : nullptr;
        return r ? r->GetPriorityDescription(id) : QString::number(id);
    };
    // Without a launcher mapiSystem stays empty, so code using it has to test it first.
    if (client.launcher) {
        launch::Launcher *launcher = client.launcher;
        prompt::Prompter *prompter = client.prompter;
        s.mapiSystem = [launcher, prompter]() -> std::unique_ptr<IEmailSystem> {
            return std::make_unique<TEmailMAPISystem>(*launcher, *prompter);
        };
    }
    // The address of the shared list is passed, not a copy, so changes made through it reach the
    // tagged tips themselves.
    s.taggedTips = &hottips::stlTaggedHotTips();
    return s;
}

ViewProxyServices viewProxyServices(const ClientComposerServices &client, IMessageComposer *composer)
{
    maindata::TMainData &md = *client.mainData;
    ViewProxyServices v;
    v.connection = md.Connection();
    v.prompter = client.prompter;
    v.launcher = client.launcher;
    auto &settings = md.Settings();
    const fs::StoredPathMapper mapper = client.pathMapper;
    const QString server = mapper.toLocal(settings.GetServerPath());
    v.folders = mailFolderPaths([&settings](const QString &key) { return settings.GetSettingDef(QStringLiteral("POSTOFFICE"), key, QString()); },
                                server, [mapper](const QString &stored) { return mapper.toLocal(stored); });
    // Taken from composerServices() so that the viewer and the composer follow the same rule for
    // the links folder.
    v.linksFolder = composerServices(client).linksFolder;
    if (auto user = md.CurrentUser()) {
        v.operId = user->OPERID().AsString();
        v.mayReply = user->SEC_PO_REPLY().AsBoolean();
        v.mayForward = user->SEC_PO_FORWARD().AsBoolean();
        v.mayDelete = user->SEC_PO_DELETE().AsBoolean();
    }
    v.managedAddress = settings.GetSettingDef(QStringLiteral("POSTOFFICE"), QStringLiteral("ManagedEmailAddress"), QString());
    v.rules = client.rules;
    v.composer = composer;
    maindata::TMainData *mainData = client.mainData;
    v.loadIForm = [mainData](const QString &text) { mainData->LoadIFormData(text); };
    v.clearIForm = [mainData] { mainData->ClearIFormData(); };
    // Reuses the go-to-inquiry dialog for other questions by replacing its texts. Cancelling gives
    // nullopt, which differs from accepting an empty number.
    v.askInquiryNumber = [](const QString &caption, const QString &label, const QString &preset) -> std::optional<QString> {
        inquiry::TfrmGoto dialog(QApplication::activeModalWidget());
        dialog.setWindowTitle(caption);
        // The label to rewrite is recognised as the number box's buddy or by a "#" in its text;
        // other labels keep theirs.
        for (QLabel *l : dialog.findChildren<QLabel *>())
            if (l->buddy() == dialog.edtInqNum() || l->text().contains(QLatin1Char('#')))
                l->setText(label);
        dialog.edtInqNum()->setText(preset);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.InquiryNumber();
    };
    return v;
}

ClientMessageComposer::ClientMessageComposer(ClientComposerServices services) : m_services(std::move(services))
{
    // Both are dereferenced later without a test, so a missing one has to fail here. The member is
    // checked because the parameter has already been moved from.
    if (!m_services.mainData || !m_services.prompter)
        throw kv::Exception(QStringLiteral("The e-mail composer needs the main data module and a prompter."));
}

ClientMessageComposer::~ClientMessageComposer() = default;

// Copies a request into a fresh model; the caller owns it and must keep it alive while a window
// shows it.
std::unique_ptr<EmailComposer> ClientMessageComposer::makeModel(const ComposeRequest &request)
{
    auto model = std::make_unique<EmailComposer>(composerServices(m_services));
    model->to = request.to;
    model->cc = request.cc;
    model->bcc = request.bcc;
    model->subject = request.subject;
    model->notifySubject = request.notifySubject;
    model->setKnownIssueInfo(request.knownIssueInfo);
    if (request.windowValues)
        model->setWindowValues(*request.windowValues);
    model->SetInquiry(request.inquiry);
    if (request.linkNotify)
        model->SetLinkNotify(request.linkNotify);
    else
        model->SetLinkNotify([](const std::shared_ptr<data::ILINKS> &link) { data::SaveObject(QStringLiteral("LINKS"), link); });
    if (!request.notifyRecipients.empty())
        model->SetNotifyRecipients(request.notifyRecipients);
    if (!request.initialBody.isEmpty())
        model->SetInitialBody(request.initialBody, request.plainTextBody);
    model->setContactId(request.contactId);
    model->setNewMessageMode(request.newMessage);
    model->linkedChecked = request.linked;
    // The link choice is shown only when there is something to link to, an inquiry or a contact.
    if (request.linked && (request.inquiry || !request.contactId.isEmpty()))
        model->linkedVisible = true;
    if (request.attachTaggedHotTips)
        model->AttachSelectedHotTips();
    for (const QString &file : request.attachments)
        model->AddAttachmentItem(QString(), file);
    // The id is looked up among the templates the picker offers. If the list cannot be read or
    // lacks the id, no start template is set and no error is raised.
    if (request.templateId > 0) {
        auto groups = readPickerTree(model->connection(), PickerKind::Templates);
        if (groups)
            for (const PickerGroup &g : *groups)
                for (const DocumentChoice &d : g.documents)
                    if (d.id == request.templateId)
                        model->setStartTemplate(d);
    }
    return model;
}

ComposeResult ClientMessageComposer::show(EmailComposer &model, const ComposeRequest &request, bool suspendable)
{
    ComposerWindowHooks hooks;
    hooks.pickUser = m_services.pickUser;
    hooks.serverFolder = model.serverFolder();
    // The hook is set only with a launcher. A document that fails to open is reported to the user
    // and does not close the composer.
    if (m_services.launcher) {
        launch::Launcher *launcher = m_services.launcher;
        prompt::Prompter *prompter = m_services.prompter;
        hooks.openFile = [launcher, prompter](const QString &path) {
            if (auto opened = launcher->openDocument(path); !opened)
                prompter->error(QStringLiteral("Error"), opened.error());
        };
    }
    TEmailFrm window(model, hooks, request.parent ? request.parent : QApplication::activeWindow());
    // Hiding the button keeps callers that cannot resume a message from being offered to suspend
    // it.
    window.btnSuspend->setVisible(suspendable);
    window.prepare();
    // The hook has to run before exec(), which does not return until the window closes; by then
    // the window is already prepared.
    if (shown)
        shown(window);
    const int result = window.exec();
    if (result == QDialog::Accepted)
        return ComposeResult::Sent;
    if (result == TEmailFrm::Suspended)
        return ComposeResult::Suspended;
    // Any other result, such as a rejected dialog, counts as closed without sending.
    return ComposeResult::Closed;
}

ComposeResult ClientMessageComposer::Compose(const ComposeRequest &request)
{
    // The model lives only for this call, and a message suspended through ComposeForInquiry() is
    // left untouched.
    auto model = makeModel(request);
    return show(*model, request, false);
}

ComposeResult ClientMessageComposer::ComposeForInquiry(const ComposeRequest &request, bool resume)
{
    // Asking to resume when nothing is suspended starts a new message. Without resume, a message
    // still suspended is replaced and lost.
    if (!resume || !m_suspended)
        m_suspended = makeModel(request);
    else {
        // A resumed message keeps its own recipients, subject and body; of the request only the
        // window values and the parent window are used.
        m_suspended->setResumed(true);
        // A template picked now merges what the window shows now.
        if (request.windowValues)
            m_suspended->setWindowValues(*request.windowValues);
    }
    // Moved out before the window runs, so a DiscardSuspended() during the modal loop cannot
    // destroy the model in use. It is put back only on suspension; otherwise it is destroyed on
    // return.
    auto model = std::move(m_suspended);
    const ComposeResult result = show(*model, request, true);
    if (result == ComposeResult::Suspended)
        m_suspended = std::move(model);
    return result;
}

void ClientMessageComposer::DiscardSuspended() { m_suspended.reset(); }

QString ClientMessageComposer::SendTemplate(int templateId, const QString &to, const QString &subject,
                                            const std::shared_ptr<data::IINQUIRY> &inquiry)
{
    // Each call uses its own model, so neither a suspended message nor an open window is affected.
    EmailComposer model(composerServices(m_services));
    model.SetInquiry(inquiry);
    return model.SendTemplate(templateId, to, subject);
}

} // namespace kv::mail
