/*
 * Supplies the inquiry rule book with its services and real windows, and passes the main window's
 * inquiry calls on to it. start() fills a service record with factories; when the rule book runs
 * one, it comes back here for a new bundle of services, so a window opens with the commands and
 * settings held at that moment. recordServices() builds the largest bundle, wrapping the inquiry
 * window's modal dialogs in lambdas that give back an outcome. The task methods work directly on
 * stored tasks, without the rule book's inquiry calls. The lambdas capture this object and the
 * bundles borrow raw pointers, so this object and its parts must outlive the windows.
 */
#include "inquiryrulebook.h"

#include <launcher/startandwait.h>

#include <tabs/tabservices.h>

#include <dialogs/dialogservices.h>
#include <dialogs/refermodel.h>
#include <dialogswidgets/addnotefrm.h>
#include <dialogswidgets/billinginfo.h>
#include <dialogswidgets/billingprompt.h>
#include <dialogswidgets/contractoverridefrm.h>
#include <dialogswidgets/finishinquiry.h>
#include <dialogswidgets/inquiryschedule.h>
#include <dialogswidgets/searchfrm.h>
#include <dialogswidgets/selectpriority.h>
#include <launch/linklist.h>
#include <launch/linkliststore.h>
#include <launch/listlinkscontroller.h>
#include <launch/widgets/listlinksdlg.h>
#include <tabs/taskdetails.h>
#include <tabswidgets/contactdetailsfrm.h>
#include <tabswidgets/registertabwidgets.h>
#include <tabswidgets/userfieldsdlg.h>
#include <timelogwidgets/timelogbrowserform.h>
#include <timelogwidgets/timelogtabpage.h>
#include <dialogswidgets/referfrm.h>
#include <newinquiry/newinquirymodel.h>
#include <newinquirywidgets/newinquiry.h>
#include <window/inquiryrecord.h>
#include <windowwidgets/inquiryrecordform.h>
#include <client/inquiry/workflow/logic.h>
#include <client/inquiry/workflow/templatemailer.h>

#include <backend/emailmapi.h>
#include <backend/emailpostoffice.h>
#include <maindata/globaldata.h>
#include <picklist/picklistdata.h>
#include <settings/kelvarosettings.h>
#include <queue/mailfolders.h>

#include <tables/kelvarodminterfaces.h>
#include <framework/framework.h>

#include <foundation/booltext.h>

#include <core/exception.h>
#include <core/formatsettings.h>
#include <foundation/dateconvert.h>

#include <QApplication>
#include <QJsonDocument>
#include <QCursor>
#include <QDialog>

namespace kv::client {

namespace {

// How long a workstation keeps configuration look-ups (categories, products,
// priorities, field mappings, departments, pick lists) before reading them again.
constexpr int kLookupRefreshSeconds = 60;

// Qt keeps override cursors on a stack, so each call with true needs its own call with false. A
// missing one leaves the wait cursor showing even after later pairs have finished.
void showHourglass(bool on)
{
    if (on)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

// The date and time forms of the dialogs: the desktop's, as long as a date
// written in its short form reads back. Some locales (the C locale among
// them) write the month as a name, which the typed-date reader does not take;
// there the dialogs use the numeric US form, so a day picked on a calendar
// can be saved.
FormatSettings dialogFormats()
{
    // The probe is written in the desktop's short form and read back. Day 21 cannot pass for a
    // month: in a day-first form the text is 21/12/2026, and a reader that took the month first
    // could not arrive at 21 December.
    FormatSettings system = FormatSettings::system();
    const QDateTime probe(QDate(2026, 12, 21), QTime(0, 0));
    if (TryLocaleStrToDate(system.formatDateTime(system.shortDateFormat, probe), system, probe) == probe.date())
        return system;
    return FormatSettings::us();
}

// The workflow scripts' sender over the composer.
class ComposerTemplateSender final : public inquiry::ITemplateSender {
public:
    // Keeps a reference to the function, not a copy, so the function must outlive this object. An
    // empty std::function throws when called, so the workflow lambda picks this sender only when
    // one is set.
    explicit ComposerTemplateSender(const InquiryRuleBook::TemplateSender &send) : m_send(send) {}
    void SendTemplate(const std::shared_ptr<data::IINQUIRY> &inquiry, int templateId, const QString &address,
                      const QString &subject) override
    {
        m_send(inquiry, templateId, address, subject);
    }

private:
    const InquiryRuleBook::TemplateSender &m_send;
};

// The window the dialogs of the inquiry window belong to: the one in front.
QWidget *dialogParent() { return QApplication::activeModalWidget(); }

} // namespace

// The formats are worked out once, here, and copied into the service bundles, so a change of the
// desktop's locale while the client runs is not picked up. The clock and the launcher may stay
// empty; the three pointers checked below may not.
InquiryRuleBook::InquiryRuleBook(Parts parts) : m_parts(std::move(parts)), m_formats(dialogFormats())
{
    if (!m_parts.mainData || !m_parts.links || !m_parts.prompter)
        throw kv::Exception(QStringLiteral("The inquiry rules need the main data module, the contact-manager link and a prompter."));
}

// Members go in reverse order of declaration, so m_rules is destroyed before m_dialogs. The rule
// book holds a plain pointer to those dialogs; keep the two declared in this order.
InquiryRuleBook::~InquiryRuleBook() = default;

// Makes the helpers first and assigns m_rules last. If a step throws during the first start,
// m_rules stays null, started() answers false and rules() keeps raising.
void InquiryRuleBook::start()
{
    inquiry::FrameworkEventsServices s;
    s.mainData = m_parts.mainData;
    s.links = m_parts.links;
    s.prompter = m_parts.prompter;
    s.clock = m_parts.clock;
    s.hourglass = showHourglass;
    s.formatSettings = m_formats;
    // Configuration look-ups and pick lists are read once a minute at most,
    // however many inquiries the operator opens.
    s.lookups = std::make_shared<inquiry::LookupCache>(kLookupRefreshSeconds, m_parts.clock);
    // One store serves the inquiry windows, which receive it through recordServices(). It has a
    // read cache of its own, with the same 60 seconds and the same clock as the look-ups above.
    m_pickLists = std::make_shared<picklist::PickListStore>(m_parts.mainData->Connection());
    m_pickLists->setReadCache(kLookupRefreshSeconds, m_parts.clock);
    // The confirm-open question through the prompter, the contract override
    // in its own dialog (the supervisor's password hidden).
    m_dialogs = std::make_unique<inquiry::WidgetInquiryDialogs>(*m_parts.prompter, [] { return QApplication::activeWindow(); });
    // The rule book borrows the dialogs; m_dialogs stays the owner.
    s.dialogs = m_dialogs.get();
    // A lambda rather than a ready bundle: recordServices() calls rules(), which throws until the
    // last statement of start() has run. It also lets commands registered after start() reach
    // windows opened later.
    s.inquiryWindow = inquiry::MakeInquiryWindowFactory([this] { return recordServices(); });
    s.newInquiryWindow = [this]() -> std::unique_ptr<inquiry::INewInquiryWindow> {
        return std::make_unique<inquiry::TfrmNewInquiry>(newInquiryServices());
    };
    // The scripts that work out defaults get no template sender, unlike the workflow scripts in
    // recordServices(), which choose one on each run.
    s.defaultsLogic = [this]() -> std::unique_ptr<inquiry::IDefaultsLogic> {
        inquiry::ScriptServices scripts;
        scripts.mainData = m_parts.mainData;
        scripts.links = m_parts.links;
        scripts.prompter = m_parts.prompter;
        scripts.clock = m_parts.clock;
        return std::make_unique<inquiry::TdmLogic>(scripts);
    };
    m_rules = std::make_unique<inquiry::TdmFrameworkEvents>(std::move(s));
}

// The gate for the two-step start. dialogServices() and recordServices() come through here, so
// asking for either before start() raises the same exception instead of handing out a null rule
// book.
inquiry::TdmFrameworkEvents &InquiryRuleBook::rules() const
{
    if (!m_rules)
        throw kv::Exception(QStringLiteral("The inquiry rules have not been started."));
    return *m_rules;
}

// Builds a new record on each call. It owns neither the rule book nor the main data behind its
// pointers, so it must not be kept longer than this object.
inquiry::DialogServices InquiryRuleBook::dialogServices() const
{
    inquiry::DialogServices d;
    d.mainData = m_parts.mainData;
    d.prompter = m_parts.prompter;
    d.rules = &rules();
    d.clock = m_parts.clock;
    d.hourglass = showHourglass;
    d.formatSettings = m_formats;
    return d;
}

inquiry::TabServices InquiryRuleBook::tabServices() const
{
    inquiry::TabServices t;
    // Pages get a function instead of a finished record. tabServices() itself therefore works
    // before start(), while calling t.dialog at that time raises.
    t.dialog = [this] { return dialogServices(); };
    t.links = m_parts.links;
    t.launcher = m_parts.launcher;
    // The history tab's Properties: the time-log browser over that inquiry.
    t.showInquiryTimeLogs = [this](int inquiryId) {
        // The parent is looked up when the command runs, so the browser belongs to the modal
        // window in front at that moment. With no modal window open the parent is null.
        timelog::ShowInquiryTimeLogs(timelog::clientTimeLogServices(dialogServices(), dialogParent()), inquiryId, dialogParent());
    };
    return t;
}

// Nothing is stored until both steps are accepted. The new task exists in memory until SaveObject,
// so a cancel needs no clean-up in the database.
bool InquiryRuleBook::newTask()
{
    const inquiry::TabServices services = inquiry::WithTabDialogs(tabServices());
    auto task = data::Supports<data::ITASKS>(data::NewObject(QStringLiteral("TASKS")));
    if (!task)
        throw kv::Exception(QStringLiteral("Unable to locate ITasks framework interface"));
    // The order of the operands matters: the owner is chosen first, and a cancel there skips the
    // task window altogether.
    if (!services.tasks.refer(task) || !inquiry::NewTask(task, services))
        return false;
    data::SaveObject(QStringLiteral("TASKS"), task);
    return true;
}

// Works on a copy loaded by id and saves it after the task window accepted. A cancel returns false
// and drops the copy; an id that yields no task raises.
bool InquiryRuleBook::editTask(int taskId)
{
    const inquiry::TabServices services = inquiry::WithTabDialogs(tabServices());
    auto task = data::Supports<data::ITASKS>(data::LoadObject(QStringLiteral("TASKS"), taskId));
    if (!task)
        throw kv::Exception(QStringLiteral("Unable to locate the task to edit"));
    if (!inquiry::EditTask(task, nullptr, false, true, services))
        return false;
    data::SaveObject(QStringLiteral("TASKS"), task);
    return true;
}

// The dialog changes the owner on a task loaded just for this call, and that object is dropped on
// return without being saved. The caller has to store the returned owner itself; an empty optional
// means the dialog was cancelled.
std::optional<QString> InquiryRuleBook::referTask(int taskId)
{
    const inquiry::TabServices services = inquiry::WithTabDialogs(tabServices());
    auto task = data::Supports<data::ITASKS>(data::LoadObject(QStringLiteral("TASKS"), taskId));
    if (!task)
        throw kv::Exception(QStringLiteral("Unable to locate the task to edit"));
    if (!services.tasks.refer(task))
        return std::nullopt;
    return task->NOPERID().AsString();
}

inquiry::NewInquiryServices InquiryRuleBook::newInquiryServices() const
{
    inquiry::NewInquiryServices n;
    n.dialog = dialogServices();
    n.links = m_parts.links;
    // The launcher pointer is captured by value, so this function does not depend on the rule book
    // object. The waiting branch makes no use of the launcher and works without one.
    n.runProgram = [launcher = m_parts.launcher](const QString &program, const QStringList &arguments, bool wait) -> Result<int> {
        if (wait)
            return launch::startAndWait(program, arguments);
        if (!launcher)
            return makeError(QStringLiteral("No program can be started here."));
        auto started = launcher->startProgram(program, arguments);
        if (!started)
            return started.failure();
        // Zero says that the program was started. Its exit code is not known here, since nobody
        // waits for it.
        return 0;
    };
    return n;
}

// Called for each inquiry window. The dialog lambdas look up their parent when they run, by which
// time the inquiry window or a dialog above it may be the modal window in front.
inquiry::InquiryRecordServices InquiryRuleBook::recordServices() const
{
    inquiry::InquiryRecordServices r;
    r.mainData = m_parts.mainData;
    r.links = m_parts.links;
    r.prompter = m_parts.prompter;
    r.rules = &rules();
    r.clock = m_parts.clock;
    r.formatSettings = m_formats;
    r.pageFactory = m_tabPages.factory();
    r.pickLists = m_pickLists;
    r.dialogs.note = [](const inquiry::NoteAsk &ask) -> std::optional<QString> {
        inquiry::NoteRequest request;
        request.caption = ask.caption;
        request.text = ask.text;
        request.showInstructions = ask.showInstructions;
        if (ask.showInstructions)
            request.instructions = ask.instructions;
        // The optional tells a cancel from a note: no value means the dialog was dismissed, while
        // an accepted text is returned as it is, even if empty.
        const auto result = inquiry::TAddNoteFrm::ask(request, dialogParent());
        return result ? std::optional<QString>(result->text) : std::nullopt;
    };
    r.dialogs.refer = [this](const std::shared_ptr<data::IINQUIRY> &inquiry) {
        inquiry::ReferServices refer;
        refer.dialog = dialogServices();
        refer.show = inquiry::TReferFrm::shower(dialogParent());
        refer.askNote = inquiry::TAddNoteFrm::asker(dialogParent());
        // refer.emailSystem is a borrowed pointer, so this local owner has to live until
        // ReferInquiry returns. It is null when no mail back end is available.
        const std::unique_ptr<mail::IEmailSystem> mail = emailSystem();
        refer.emailSystem = mail.get();
        return inquiry::ReferInquiry(inquiry, refer);
    };
    // status is written only after the dialog was accepted, and is read from the inquiry the
    // dialog worked on. On a cancel the caller's text stays as it was.
    r.dialogs.finish = [this](const std::shared_ptr<data::IINQUIRY> &inquiry, QString &status) {
        inquiry::Tfrm_FinishInquiry dialog(dialogServices(), dialogParent());
        dialog.SetInquiry(inquiry);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        status = inquiry->STATUS().AsString();
        return true;
    };
    r.dialogs.billingPrompt = [this](const std::shared_ptr<data::ITIMELOG> &log) {
        inquiry::Tfrm_BillingPrompt dialog(dialogServices(), dialogParent());
        dialog.SetTimeLog(log);
        // The dialog ends in one of three ways. NoTimeEntry is a result code of its own and
        // becomes Abort; closing the window or pressing Escape gives Rejected, which falls to the
        // default and becomes Cancel.
        switch (dialog.exec()) {
        case QDialog::Accepted: return inquiry::EntryResult::Ok;
        case inquiry::Tfrm_BillingPrompt::NoTimeEntry: return inquiry::EntryResult::Abort;
        default: return inquiry::EntryResult::Cancel;
        }
    };
    r.dialogs.billingInfo = [this](const std::shared_ptr<data::IINQUIRY> &inquiry, const std::shared_ptr<cmlinks::IContract> &contract,
                                   const std::shared_ptr<data::ITIMELOG> &log, inquiry::IFieldMappingProvider &provider) {
        inquiry::Tfrm_BillingInfo dialog(dialogServices(), dialogParent());
        dialog.SetInquiry(inquiry);
        dialog.SetContract(contract);
        dialog.SetTimeLog(log);
        // The dialog keeps the address of the caller's provider. That holds because the dialog is
        // local and exec() returns before the caller's reference can end.
        dialog.SetFieldMappingProvider(&provider);
        switch (dialog.exec()) {
        case QDialog::Accepted: return inquiry::EntryResult::Ok;
        case inquiry::Tfrm_BillingInfo::NoTimeEntry: return inquiry::EntryResult::Abort;
        default: return inquiry::EntryResult::Cancel;
        }
    };
    r.dialogs.workflow = [this](inquiry::WorkflowScript script, const std::shared_ptr<data::IINQUIRY> &inquiry) {
        // The scripts' templates go through the client's composer when it is
        // wired (merged with its keyword table, then sent through the back end
        // the settings choose); without it the template mailer fills the
        // inquiry's columns and sends through that back end itself.
        const std::unique_ptr<mail::IEmailSystem> mail = emailSystem();
        // mail, mailer and composed are declared before the logic that uses them, so they are
        // destroyed after it. Keep that order: the logic reaches the sender through a plain
        // pointer. The back end passed here may be null.
        inquiry::TemplateMailer mailer(*m_parts.mainData->Connection(), mail.get());
        ComposerTemplateSender composed(m_templateSender);
        inquiry::ScriptServices scripts;
        scripts.mainData = m_parts.mainData;
        scripts.links = m_parts.links;
        scripts.prompter = m_parts.prompter;
        scripts.clock = m_parts.clock;
        // Both senders exist by now and one is picked. The cast is needed because the two branches
        // have unrelated pointer types; with one branch cast to the interface, the other converts
        // to it.
        scripts.sender = m_templateSender ? static_cast<inquiry::ITemplateSender *>(&composed) : &mailer;
        inquiry::TdmLogic logic(scripts);
        // The inquiry and both contact ids are set before a script starts, because the Run calls
        // take no arguments.
        logic.SetInquiry(inquiry);
        logic.SetContactId(inquiry->ConID().AsString());
        logic.SetAltContactId(inquiry->CONALTID().AsString());
        switch (script) {
        case inquiry::WorkflowScript::Create:
            logic.RunCreateScript();
            break;
        case inquiry::WorkflowScript::Reopen:
            logic.RunReopenScript();
            break;
        case inquiry::WorkflowScript::Finish:
            logic.RunFinishScript();
            break;
        case inquiry::WorkflowScript::OneCall:
            logic.RunOneCallScript();
            break;
        }
    };
    r.launcher = m_parts.launcher;
    // Starts from a copy of the registered commands, then the assignments below replace those the
    // rule book answers itself, so this copy must come first. setWindowCommands() replaces the
    // whole record; setEmail() and the other single setters have to be called after it, or their
    // commands are lost.
    r.commands = m_commands;
    // The flag in the second parameter is ignored. The schedule dialog and its priority question
    // share one set of services.
    r.commands.schedule = [this](const std::shared_ptr<data::IINQUIRY> &inquiry, bool) {
        const inquiry::DialogServices services = dialogServices();
        inquiry::TfrmInquirySchedule dialog(services, inquiry::TfrmSelectPriority::asker(services, dialogParent()), dialogParent());
        dialog.SetInquiry(inquiry);
        return dialog.exec() == QDialog::Accepted;
    };
    r.commands.userFields = [this](const std::shared_ptr<data::IINQUIRY> &inquiry, bool readOnly) {
        inquiry::UserFieldsModel model(tabServices());
        model.SetInquiry(inquiry);
        inquiry::TInquiryUserFields dialog(model, dialogParent());
        dialog.SetReadOnly(readOnly);
        // Apply() runs only after the dialog was accepted, so a cancel leaves the edits in the
        // model. False can mean a cancel or an Apply() that did not succeed.
        return dialog.exec() == QDialog::Accepted && model.Apply();
    };
    // Edits stay in the model until the dialog is accepted; Apply() then takes them over. Unlike
    // the user fields above, an accepted dialog always returns true here.
    r.commands.companyDetails = [](const std::shared_ptr<data::IINQUIRY> &inquiry, bool readOnly) {
        inquiry::ContactDetailsModel model;
        model.SetInquiry(inquiry);
        model.SetReadOnly(readOnly);
        inquiry::TfrmContactDetails dialog(model, dialogParent());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        model.Apply();
        return true;
    };
    r.commands.search = [this](const std::shared_ptr<data::IINQUIRY> &) {
        // Hits are previewed in the search window; opening another inquiry
        // from inside this one is not offered.
        inquiry::TFrmSearch dialog(dialogServices(), inquiry::TFrmSearch::Openable{true, false, false}, dialogParent());
        dialog.exec();
    };
    r.commands.configureLaunchPad = [this] {
        launchpad::LinkListStore store(m_parts.mainData->Connection());
        auto user = m_parts.mainData->CurrentUser();
        launchpad::LinkListUser who;
        // With no current user the id is 0 and the supervisor flag is false, since the test of
        // user comes before SUPERVISOR() is read.
        who.usersId = user ? user->USERS_ID().AsInteger() : 0;
        who.operId = m_parts.mainData->User().operId();
        who.supervisor = user && user->SUPERVISOR().AsBoolean();
        launchpad::ListLinksController controller(store, who);
        // The list must be loaded before the dialog is built over the controller. If loading fails
        // the operator sees the error and no editor opens.
        if (auto loaded = controller.EditInquiryLaunchpad(); !loaded) {
            m_parts.prompter->error(QStringLiteral("Error"), loaded.error());
            return false;
        }
        launchpad::TListLinksDlg dialog(controller, *m_parts.prompter, dialogParent());
        dialog.setUp();
        const bool changed = dialog.exec() == QDialog::Accepted;
        // The launch pad setting is read again after a cancel too. A failure here must not hide
        // the dialog's outcome, so it is swallowed and changed is still returned.
        try {
            m_parts.mainData->Settings().LoadSettings(launchpad::kInquiryLaunchPadKey);
        } catch (const std::exception &) {
            // the menu is rebuilt from what is cached
        }
        return changed;
    };
    return r;
}

// Reads the settings on each call, so a changed send method applies from the next mail without a
// restart. The caller owns the result and has to be ready for null.
std::unique_ptr<mail::IEmailSystem> InquiryRuleBook::emailSystem() const
{
    auto &settings = m_parts.mainData->Settings();
    auto postOffice = [&settings](const QString &name) {
        return settings.GetSettingDef(QStringLiteral("POSTOFFICE"), name, QString());
    };
    switch (mail::sendMethodFromSetting(postOffice(QStringLiteral("SENDMETHOD")))) {
    case mail::SendMethod::PostOffice: {
        mail::PostOfficeSender sender;
        if (auto user = m_parts.mainData->CurrentUser()) {
            sender.hasUser = true;
            sender.emailIdentity = user->EMAILIDENTITY().AsString();
            sender.opName = user->OPNAME().AsString();
        }
        // Text that cannot be read as a boolean, a missing setting included, counts as false. The
        // account list is then not fetched and the JSON is left unset.
        sender.multipleSmtp = StrToBoolDef(postOffice(QStringLiteral("MultipleSmtp")), false);
        if (sender.multipleSmtp)
            sender.smtpAccountsJson =
                QString::fromUtf8(QJsonDocument(m_parts.mainData->Lists().GetSmtpAccounts()).toJson(QJsonDocument::Compact));
        sender.managedEmailAddress = postOffice(QStringLiteral("ManagedEmailAddress"));
        // The mapper turns the folder as stored in the settings into a path this workstation can
        // use. Of the folders worked out here, just the outgoing one is needed for sending.
        const fs::StoredPathMapper mapper = m_parts.pathMapper;
        sender.outFolder = mail::mailFolderPaths(postOffice, settings.GetServerPath(),
                                                 [mapper](const QString &stored) { return mapper.toLocal(stored); })
                               .out;
        return std::make_unique<mail::TEmailPostOfficeSystem>(sender, m_parts.clock);
    }
    case mail::SendMethod::Mapi:
        // This back end needs the launcher by reference. Without one the result is null, the same
        // answer as for mail that is not configured.
        if (m_parts.launcher)
            return std::make_unique<mail::TEmailMAPISystem>(*m_parts.launcher, *m_parts.prompter);
        return nullptr;
    case mail::SendMethod::NotConfigured:
        return nullptr;
    }
    return nullptr;
}

std::shared_ptr<data::IINQUIRY> InquiryRuleBook::ShowNewInquiryDialog(const QString &caption, const QString &searchValue,
                                                                       const QByteArray &contactId, bool autoSearch,
                                                                       const QString &searchField)
{
    // The argument order differs between the two interfaces: the search field comes last here and
    // third there, and the contact id moves from third to last. The id's bytes are decoded as
    // UTF-8 on the way.
    return rules().ShowNewInquiryDialog(caption, searchValue, searchField, autoSearch, QString::fromUtf8(contactId));
}

int InquiryRuleBook::OpenInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry, bool isNew)
{
    // The rule book hands back the locked record it showed; the caller keeps its own.
    auto shown = inquiry;
    return rules().OpenInquiry(shown, {}, isNew);
}

int InquiryRuleBook::OpenInquiryTask(const std::shared_ptr<data::IINQUIRY> &inquiry, int taskId, bool isNew)
{
    // The rule book may put another record into its argument. The local pointer takes that change,
    // so the caller's const pointer keeps naming the inquiry it passed.
    auto shown = inquiry;
    return rules().OpenInquiryTask(shown, taskId, {}, isNew);
}

// Opens the window directly instead of asking the rule book. start() must still have run, because
// newInquiryServices() gets its dialog services through rules().
bool InquiryRuleBook::RelinkInquiry(const std::shared_ptr<data::IINQUIRY> &inquiry)
{
    inquiry::TfrmNewInquiry window(newInquiryServices(), dialogParent());
    return window.RelinkInquiry(inquiry);
}

} // namespace kv::client
