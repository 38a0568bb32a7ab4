/*
 * Starts the client, wires its parts together and takes them down again. start() opens the
 * remote-control socket, then runs named steps that create the main data, the contact manager
 * links and the main form with its rule book and actions; each step depends on what earlier ones
 * left in the members. step() records an exception and lets the sequence go on, so later steps
 * test for missing objects and the checks at the end of start() decide whether the client runs and
 * with which exit code. Much of the wiring is lambdas that look up members when called, which lets
 * them refer to objects made later in the same step. Once the window is shown, publishServices()
 * opens the sockets for script automation and for inquiry window messages.
 */
#include "clientprogram.h"

#include "cmlinksneighbour.h"
#include "contactsactions.h"
#include "hottipsactions.h"
#include "bugsactions.h"
#include "inquiryactions.h"
#include "inquiryrulebook.h"
#include "mailactions.h"

#include <core/productversion.h>
#include <mainform/loginform.h>
#include <mainform/mainform.h>
#include <client/shell/start/instanceguard.h>
#include <client/shell/start/logincontroller.h>
#include <client/shell/start/remotecontrol.h>

#include <queuewidgets/emailpage.h>
#include <compose/messagecomposer.h>
#include <linkswidgets/linksclient.h>
#include <rmawidgets/rmaclient.h>
#include <intakewidgets/intakeclient.h>
#include <tables/kelvarodminterfaces.h>
#include <tabswidgets/registertabwidgets.h>
#include <timelogwidgets/timelogbrowserform.h>
#include <timelogwidgets/timelogtabpage.h>
#include <windowwidgets/inquiryrecordform.h>
#include <client/inquiry/workflow/scriptautomation.h>
#include <queuewidgets/frmemailinboxqueue.h>

#include <diagnostics/codesitemanager.h>
#include <diagnostics/debug.h>
#include <diagnostics/heapmonitor.h>
#include <maindata/globaldata.h>
#include <client/mykelvarowidgets/mykelvaroclient.h>
#include <client/mykelvarowidgets/stickynotewindow.h>
#include <client/mykelvaro/stickynotes.h>
#include <dialogs/dialogservices.h>

#include <foundation/exceptionclasses.h>
#include <ipc/messageserver.h>
#include <ipc/runtimefolder.h>
#include <ipc/windowmessages.h>
#include <program/programcontext.h>
#include <serverfolder/serverfolder.h>
#include <ticket/ticket.h>
#include <tickets/ticketledger.h>

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

namespace kv::client {

ClientProgram::ClientProgram(ClientProgramOptions options) : m_options(std::move(options))
{
    // Reads m_options, which the initialiser list has already filled; the argument itself has been
    // moved from.
    parseArguments();
}

ClientProgram::~ClientProgram()
{
    // The window first: its destruction marks the user off on the open connection.
    m_inquiryWindowServer.reset();
    // The order runs from user to used. The action objects were built on the main form, rule book
    // and main data, so they go before them; the form was built on m_startup and m_mainData and
    // has the rule book as its framework events, so it goes before those three.
    m_scriptAutomation.reset();
    m_inquiryActions.reset();
    m_hotTipsActions.reset();
    m_mailActions.reset();
    m_composer.reset();
    m_mainForm.reset();
    m_startup.reset();
    m_ruleBook.reset();
    m_remote.reset();
    // The main data goes after the form, because the form still needs the open connection while it
    // is being destroyed.
    m_mainData.reset();
}

bool ClientProgram::heapMonitorSwitch(const QStringList &arguments) { return diagnostics::hasSwitch(arguments, QStringLiteral("HM")); }

// Sorts the arguments into the password file, switches and positional values. For example,
// "--password-file /home/pw anna" sets m_passwordFile to "/home/pw" and m_userArgument to "anna".
void ClientProgram::parseArguments()
{
    const QStringList &args = m_options.arguments;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Tested before the switches, and the value is consumed with ++i, because a path starting
        // with "/" would otherwise be skipped as a switch. As the last argument, with no value
        // after it, the option falls through to the switch branch and is ignored.
        if (a == QLatin1String("--password-file") && i + 1 < args.size()) {
            m_passwordFile = args.at(++i);
        } else if (a.size() > 1 && (a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-')))) {
            // A lone "/" or "-" doesn't get here, since a switch needs at least one more
            // character; it counts as positional.
            continue; // switches (HM)
        } else {
            positional << a;
        }
    }
    // The first argument is the user name. A password is never taken from the
    // command line, where other users of the machine can read it; a second
    // argument is ignored and the password comes from --password-file.
    if (!positional.isEmpty())
        m_userArgument = positional.first();
}

void ClientProgram::step(const QString &name, const std::function<void()> &body)
{
    // The name is noted before the body runs, so m_steps also lists steps that failed; those
    // appear in m_failedSteps as well.
    m_steps << name;
    // Only exceptions derived from std::exception are caught. The body may have stopped halfway,
    // so members it had already set keep their values.
    try {
        body();
    } catch (const std::exception &e) {
        // What the application's exception reporting shows; the order goes on.
        m_failedSteps << name;
        diagnostics::DebugTrace(name + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        prompter().error(starttexts::appTitle(), QString::fromUtf8(e.what()));
    }
}

// Used both for listening and for calling the running client, so both sides arrive at the same
// path as long as they have the same runtime folder option.
QString ClientProgram::remoteSocketPath() const
{
    if (m_options.runtimeFolder.isEmpty())
        return remote::socketPath();
    return m_options.runtimeFolder + QStringLiteral("/kelvaro-remote-") + remote::coClassId();
}

QString ClientProgram::scriptAutomationSocketPath() const
{
    // Without a runtime folder in the options, the folder of the single instance lock is used.
    const QString folder = m_options.runtimeFolder.isEmpty() ? SingleInstanceLock::runtimeFolder() : m_options.runtimeFolder;
    return folder + QStringLiteral("/kelvaro-") + inquiry::scriptAutomationSocketName();
}

QString ClientProgram::inquiryWindowSocketPath() const
{
    // The path is derived from the server folder, so without one there is no path;
    // publishServices() takes the empty string as a sign not to listen.
    const auto &folder = m_options.context->serverFolder();
    return folder ? ipc::socketPath(*folder, ipc::inquiryWindowName()) : QString();
}

prompt::Prompter &ClientProgram::prompter() const { return m_options.context->prompter(); }
launch::Launcher *ClientProgram::launcher() const { return &m_options.context->launcher(); }
// May be null, which is why start() tests it before building a path mapper from it.
const registry::Registry *ClientProgram::registry() const { return m_options.context->registry(); }

void ClientProgram::publishServices()
{
    // The script automation object: other programs of this user call the
    // script operations through it while the client runs.
    inquiry::ScriptServices script;
    script.mainData = m_mainData.get();
    script.links = &m_cmLinks->links();
    script.prompter = &prompter();
    m_scriptAutomation = std::make_unique<inquiry::ScriptAutomationServer>(std::move(script));
    // A failure to listen is only traced: the client remains usable without script automation.
    if (auto listening = m_scriptAutomation->listen(scriptAutomationSocketPath()); !listening)
        diagnostics::DebugTrace(listening.error());

    // The inquiry window's messages, for the one open now.
    const QString windowSocket = inquiryWindowSocketPath();
    if (windowSocket.isEmpty())
        return;
    m_inquiryWindowServer = std::make_unique<ipc::MessageServer>(
        [this](const ipc::Message &message, const ipc::PeerCredentials &) { return inquiryWindowMessage(message); });
    if (auto listening = m_inquiryWindowServer->listen(windowSocket); !listening)
        diagnostics::DebugTrace(listening.error());
}

// Handles a saved link reported by another process. The result is 1 when a visible inquiry window
// was found and 0 for another message code, a text that isn't a number or no such window.
qint64 ClientProgram::inquiryWindowMessage(const ipc::Message &message)
{
    if (message.code != ipc::kInquiryLinkSaved)
        return 0;
    bool ok = false;
    const qint64 linksId = message.text.toLongLong(&ok);
    if (!ok)
        return 0;
    // The first visible inquiry window among the top-level widgets takes the message, and the
    // search ends there.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *form = qobject_cast<inquiry::TfrmInqRec *>(window);
        if (form && form->isVisible()) {
            // An exception from the model is traced here and doesn't leave the message handler;
            // the answer is still 1, because a window was found.
            try {
                form->model().LinkSaved(linksId);
            } catch (const std::exception &e) {
                diagnostics::DebugTrace(QStringLiteral("Link saved: ") + QString::fromUtf8(e.what()));
            }
            return 1;
        }
    }
    return 0;
}

// Opens the remote-control socket before any main data or window exists. The target therefore
// consists of callbacks that read the current state at the time of a request instead of values
// fixed now.
void ClientProgram::unitInitialisation()
{
    diagnostics::DebugTrace(QStringLiteral("KvClient starting"));
    RemoteControlTarget target;
    target.loading = [this] { return m_loading; };
    target.mainFormExists = [this] { return m_mainForm != nullptr; };
    // Counts as creating both while m_startup doesn't exist yet and until its state is ready.
    target.mainFormCreating = [this] { return !m_startup || !m_startup->state().ready; };
    target.newInquiryForContact = [this](const QByteArray &contact) { m_mainForm->NewInquiryForContact(contact); };
    target.raise = [this] {
        if (m_mainForm) {
            m_mainForm->showNormal();
            m_mainForm->raise();
            m_mainForm->activateWindow();
        }
    };
    target.trace = [](const QString &line) { diagnostics::DebugTrace(line); };
    target.prompter = &prompter();
    m_remote = std::make_unique<RemoteControlService>(std::move(target));
    // A second client finds the socket taken; it ends before it would serve.
    if (auto listening = m_remote->listen(remoteSocketPath()); !listening)
        diagnostics::DebugTrace(listening.error());
}

// Returns true when the main window is up and the event loop can be entered. On false, m_exitCode
// holds the code to end with: 0 for a quiet end, 1 for a failed start.
bool ClientProgram::start()
{
    QApplication::setApplicationName(starttexts::appTitle());
    unitInitialisation();
    bool terminate = false;

    step(QStringLiteral("TdmCodeSiteManager"), [this] {
        m_codeSite = std::make_unique<diagnostics::TdmCodeSiteManager>(
            m_options.programFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    });
    step(QStringLiteral("TMainData"), [this, &terminate] {
        maindata::MainDataOptions options;
        options.programFolder = m_options.programFolder;
        options.registry = registry();
        options.localDataFolder = m_options.localDataFolder;
        // A refused connection is handled inside the step, so it shows its own message and sets
        // terminate without being listed as a failed step. Other exceptions pass to step() and
        // leave m_mainData null, which the following steps test for.
        try {
            m_mainData = maindata::TMainData::MainDataCreate(options);
        } catch (const maindata::EConnectionRefused &e) {
            // Shown, and the program ends before it would use the connection.
            prompter().error(starttexts::appTitle(), e.message());
            terminate = true;
        }
    });
    step(QStringLiteral("TCMLinks"), [this, &terminate] {
        if (!m_mainData)
            return; // nothing to link to: the show check below reports the failed start
        TCMLinksNeighbour::Parts parts;
        parts.mainData = m_mainData.get();
        parts.registry = registry();
        parts.prompter = &prompter();
        parts.launcher = launcher();
        // No usable contact manager: the link wizard was started and the client ends.
        parts.terminate = [&terminate] { terminate = true; };
        m_cmLinks = std::make_unique<TCMLinksNeighbour>(std::move(parts));
    });
    step(QStringLiteral("TMainForm"), [this, &terminate] {
        // Terminate is tested as well as the pointers, because m_cmLinks can exist although its
        // constructor asked for the client to end.
        if (!m_mainData || !m_cmLinks || terminate)
            return; // nothing to start on: the show check below reports the failed start
        m_instance = std::make_unique<SingleInstanceLock>(m_options.runtimeFolder);
        InquiryRuleBook::Parts rules;
        rules.mainData = m_mainData.get();
        rules.links = &m_cmLinks->links();
        rules.prompter = &prompter();
        rules.launcher = launcher();
        if (registry())
            rules.pathMapper = storedPathMapper(*registry());
        m_ruleBook = std::make_unique<InquiryRuleBook>(std::move(rules));
        inquiry::registerInquiryTabWidgets(m_ruleBook->tabPages(), m_ruleBook->tabServices());
        // These commands are set before m_hotTipsActions and m_mainForm exist, so each one tests
        // its pointer when it is invoked.
        m_ruleBook->setWindowCommands({
            .hotTips =
                [this](const auto &, const QString &text) {
                    if (m_hotTipsActions)
                        m_hotTipsActions->ShowFinderFor(text, QApplication::activeModalWidget());
                },
            .categoryProductList =
                [this] {
                    if (m_hotTipsActions)
                        m_hotTipsActions->ShowCategoryProducts(QApplication::activeModalWidget());
                },
            .print =
                [this](int id) {
                    // The report store's or the catalogue's single-inquiry report,
                    // else the inquiry report picker.
                    if (m_mainForm)
                        m_mainForm->PrintSingleReport(QLatin1Char('I'), id);
                },
        });
        m_ruleBook->setCreateRma([this](const std::shared_ptr<data::IINQUIRY> &inquiry, int productId) -> std::shared_ptr<data::IInterface> {
            const auto created = rma::CreateRmaForInquiry(
                rma::clientServices(*m_mainData, prompter(), m_ruleBook->rules(), QApplication::activeModalWidget()), inquiry,
                productId);
            // The cast gives null when nothing was created or the object doesn't offer IInterface.
            return std::dynamic_pointer_cast<data::IInterface>(created);
        });
        // What MainFormStartup needs to log the user in and to deal with a client that is already
        // running. The raw pointers refer to members of this object, which keeps ownership.
        StartupServices services;
        services.mainData = m_mainData.get();
        services.prompter = &prompter();
        services.cmLinks = m_cmLinks.get();
        services.instance = m_instance.get();
        services.frameworkEvents = m_ruleBook.get();
        services.showLogin = [this] { return showLogin(); };
        services.raiseRunningClient = [this] {
            // Calls the other client over the same socket path that unitInitialisation() listens
            // on; a failed call is only traced.
            auto raised = callRemoteControl(remote::Raise, QString(), 0, remoteSocketPath(), 5000);
            if (!raised)
                diagnostics::DebugTrace(raised.error());
        };
        services.trace = [](const QString &line) { diagnostics::DebugTrace(line); };
        m_startup = std::make_unique<MainFormStartup>(std::move(services));
        // The form keeps working with the startup object and the main data, so both must exist
        // before it and outlive it.
        m_mainForm = std::make_unique<TMainForm>(*m_startup, *m_mainData);
        m_mainForm->setPageFactory(Page::Email, [this](QWidget *container) -> QWidget * {
            mail::EmailPageServices email;
            email.mainData = m_mainData.get();
            email.prompter = &prompter();
            email.launcher = launcher();
            email.registry = registry();
            if (registry())
                email.pathMapper = storedPathMapper(*registry());
            email.tabCounts = m_mainForm.get();
            // This factory is registered before m_mailActions is made; the page gets the mail
            // parts only if they exist when it is built.
            if (m_mailActions)
                m_mailActions->fillEmailPage(email);
            return mail::createEmailPage(email, container);
        });
        MainWindowContext context;
        context.prompter = &prompter();
        context.launcher = launcher();
        context.frameworkEvents = m_ruleBook.get();
        context.newTask = [this] { return m_ruleBook->newTask(); };
        context.editTask = [this](int id) { return m_ruleBook->editTask(id); };
        context.referTask = [this](int id) { return m_ruleBook->referTask(id); };
        context.cmLinks = m_cmLinks.get();
        // An empty runtime folder is passed on as an empty string, without the "/kelvaro-tickets"
        // suffix, so that no path at the file system root results.
        m_tickets = std::make_unique<ticket::TicketOffice>(
            kv::tickets::databaseLedger(m_mainData->Connection()),
            m_options.runtimeFolder.isEmpty() ? QString() : m_options.runtimeFolder + QStringLiteral("/kelvaro-tickets"));
        context.tickets = m_tickets.get();
        context.programFolder = m_options.programFolder;
        // The application's version is used when it has been set, otherwise the product's file
        // version; the mail actions below get theirs by the same choice.
        context.programVersion = QCoreApplication::applicationVersion().isEmpty() ? product::fileVersion()
                                                                                  : QCoreApplication::applicationVersion();
        context.runtimeFolder = m_options.runtimeFolder;
        context.registry = registry();
        context.formStates = m_options.context->registry();
        if (registry())
            context.pathMapper = storedPathMapper(*registry());
        m_mainForm->setContext(std::move(context));
        m_inquiryActions = std::make_unique<InquiryActions>(*m_mainForm, *m_ruleBook, *m_mainData, prompter());
        m_inquiryActions->attach();
        m_hotTipsActions = std::make_unique<HotTipsActions>(*m_mainForm, *m_mainData, prompter(), launcher());
        m_hotTipsActions->attach();
        // Set only now because the opener uses m_hotTipsActions without a test, and that object
        // was made after m_inquiryActions.
        m_inquiryActions->setHotTipOpener([this](const QString &tipId) { m_hotTipsActions->ShowTip(tipId, m_mainForm.get()); });
        m_bugsActions = std::make_unique<BugsActions>(*m_mainForm, *m_mainData, prompter());
        m_bugsActions->attach();
        m_bugsActions->setHotTipOpener([this](const QString &tipId, QWidget *parent) { m_hotTipsActions->ShowTip(tipId, parent); });
        m_bugsActions->setComposer([this] { return messageComposer(); });
        m_bugsActions->setInquiryViewer([this](const QList<qint64> &inquiryIds, qint64 current) {
            // An issue window may be open modally; the list must then belong to it, since a child
            // of the blocked main window couldn't be used. The main form is the parent otherwise.
            QWidget *parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_mainForm.get();
            timelog::ShowInquiryList(timelog::clientTimeLogServices(m_ruleBook->dialogServices(), parent), inquiryIds, current, parent);
        });
        // The services are put together on each call, so the rules, settings and parent are those
        // of that moment.
        m_bugsActions->setLinkServices([this] {
            return links::clientServices(*m_mainData, prompter(), m_ruleBook->rules(), *launcher(),
                                         registry() ? storedPathMapper(*registry()) : fs::StoredPathMapper(), m_mainForm.get());
        });
        m_mailActions = std::make_unique<MailActions>(*m_mainForm, *m_ruleBook, *m_mainData, prompter(), launcher(),
                                                      registry() ? storedPathMapper(*registry()) : fs::StoredPathMapper(),
                                                      QCoreApplication::applicationVersion().isEmpty() ? product::fileVersion()
                                                                                                        : QCoreApplication::applicationVersion());
        m_mailActions->attach();
        m_composer = m_mailActions->takeComposer();
        m_inquiryActions->setKnownIssueOpener([this](const QString &bugName) { m_bugsActions->ShowIssue(bugName, m_mainForm.get()); });
        m_ruleBook->setAddStickyNote([this](const std::shared_ptr<data::IINQUIRY> &inquiry) {
            // The sticky notes object is made on first use and then kept for later notes.
            if (!m_stickyNotes)
                m_stickyNotes = mykelvaro::clientStickyNotes(*m_mainData);
            mykelvaro::newStickyNote(*m_stickyNotes, QStringLiteral("I"), inquiry->INQUIRY_ID().AsInteger(), prompter(),
                                     QApplication::activeModalWidget());
        });
        m_ruleBook->setKnownIssues([this](const std::shared_ptr<data::IINQUIRY> &inquiry) {
            m_bugsActions->ShowListForInquiry(inquiry->INQUIRY_ID().AsInteger(), inquiry->DESCR().AsString(),
                                              QApplication::activeModalWidget());
        });
        rma::attachReturns(*m_mainForm, m_ruleBook->tabPages(), [this] {
            return rma::clientServices(*m_mainData, prompter(), m_ruleBook->rules(), m_mainForm.get());
        });
        // The two callbacks fetch contact fields and the current link from the contact manager;
        // without m_cmLinks they give an empty string and a default LinkRef.
        intake::attachIntakeForms(*m_mainForm, m_ruleBook->tabPages(), [this] {
            return intake::clientServices(
                *m_mainData, prompter(),
                [this](const QString &c, const QString &a, const QString &f) {
                    return m_cmLinks ? m_cmLinks->links().GetContactField(c, a, f) : QString();
                },
                [this] { return m_cmLinks ? m_cmLinks->links().CMLink() : cmlinks::LinkRef(); });
        });
        links::attachLinks(*m_mainForm, m_ruleBook->tabPages(), [this] {
            auto services = links::clientServices(*m_mainData, prompter(), m_ruleBook->rules(), *launcher(),
                                                  registry() ? storedPathMapper(*registry()) : fs::StoredPathMapper(), m_mainForm.get());
            // Adds the mail part to the general link services, so that the link viewer has it too.
            if (m_mailActions)
                m_mailActions->fillLinkViewer(services);
            return services;
        });
        // Here the parent is the active modal window at the time of the call, not the main form as
        // in the link services above.
        attachContacts(*this, *m_mainForm, *m_cmLinks, *m_ruleBook, prompter(), [this] {
            return links::clientServices(*m_mainData, prompter(), m_ruleBook->rules(), *launcher(),
                                         registry() ? storedPathMapper(*registry()) : fs::StoredPathMapper(), QApplication::activeModalWidget());
        });
        m_mainForm->setPageFactory(Page::MyKelvaro, [this](QWidget *container) -> QWidget * {
            return mykelvaro::createMyKelvaroPage(*m_mainData, prompter(), launcher(), *m_mainForm,
                                                  [this](const QString &tipId) { m_hotTipsActions->ShowTip(tipId, m_mainForm.get()); },
                                                  [this] { mykelvaro::showOnlineUsers(m_ruleBook->dialogServices(), m_mainForm.get()); }, container,
                                                  [this](const QString &bugName) { m_bugsActions->ShowIssue(bugName, m_mainForm.get()); });
        });
        timelog::registerTimeLogTabs(m_ruleBook->tabPages(), [this] {
            return timelog::clientTimeLogServices(m_ruleBook->dialogServices(), m_mainForm.get());
        });
        timelog::attachTimeLogBrowser(*m_mainForm, [this] { return timelog::clientTimeLogServices(m_ruleBook->dialogServices(), m_mainForm.get()); });
        // Comes last in the step: the context, page factories, tabs and action handlers must be in
        // place before the form sets itself up.
        m_mainForm->FormCreate();
    });
    step(QStringLiteral("TdmFrameworkEvents"), [this] {
        // The rule book starts only after the main form step, and not at all when that step
        // stopped before making it.
        if (m_ruleBook)
            m_ruleBook->start();
    });
    // Does no work, but keeps its name in the recorded order of steps.
    step(QStringLiteral("TfrmMainMyKelvaroInternal"), [] {});

    // Tested first because whatever set terminate has already dealt with the user; the general
    // initialisation error further down would be a second message for the same cause.
    if (terminate) {
        m_exitCode = 1;
        return false;
    }
    // The startup chose to end without an error, so the exit code is 0 and nothing is shown.
    if (m_mainForm && m_mainForm->outcome() == MainFormStartup::Outcome::EndQuietly) {
        m_exitCode = 0;
        return false;
    }
    // Reached when an earlier step failed or was skipped, for example because m_mainData stayed
    // null.
    if (!m_mainForm) {
        prompter().error(starttexts::appTitle(), MainFormStartup::initialisationErrorText());
        m_exitCode = 1;
        return false;
    }
    if (!m_mainForm->FormShow()) {
        m_exitCode = 1;
        return false;
    }
    if (heapMonitorSwitch(m_options.arguments)) {
        // With the HM switch, the monitor writes its caption into the main window's title.
        TMainForm *form = m_mainForm.get();
        m_heapMonitor = std::make_unique<diagnostics::THeapMonitor>(
            starttexts::appTitle(), [form](const QString &caption) { form->setWindowTitle(caption); });
    }
    m_mainForm->showMaximized();
    // Other programs can reach the services only from here on, after login and with the window
    // shown.
    publishServices();
    // Until now the remote control's loading callback has answered true; clearing the flag last
    // means it doesn't report a finished start too early.
    m_loading = false;
    return true;
}

// Runs the login dialog and returns the user, or null when the dialog isn't accepted. The
// controller is declared before the dialog because the dialog works on it until it is destroyed.
std::shared_ptr<data::IUSERS> ClientProgram::showLogin()
{
    LoginController controller(m_mainData->Connection(), prompter(), launcher());
    controller.setUserName(m_userArgument);
    if (!m_passwordFile.isEmpty()) {
        QFile file(m_passwordFile);
        // Only the first line of the file is read. A file that can't be opened is traced, and the
        // dialog still appears so that the password can be typed.
        if (file.open(QIODevice::ReadOnly))
            controller.prefillPassword(QString::fromUtf8(file.readLine()));
        else
            diagnostics::DebugTrace(QStringLiteral("The password file %1 cannot be read.").arg(m_passwordFile));
    }
    TLoginFrm dialog(controller);
    // exec() blocks, so the callback is queued to run once the dialog's event loop is turning.
    // With the dialog as context object, the call is dropped if the dialog has been destroyed by
    // then.
    if (m_options.loginShown)
        QTimer::singleShot(0, &dialog, [this, &dialog] { m_options.loginShown(dialog); });
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return controller.user();
}

} // namespace kv::client
