/*
 * Builds the operator's main window and drives it from start-up to shutdown. The constructor lays
 * out the menus, the status bar and one empty container per page; setContext and setPageFactory
 * then supply the outside services, and FormCreate runs the start-up, applies its state and starts
 * the refresh timer. Pages are filled on demand by ensurePageForm and reached through IPageForm,
 * so tab changes, action enabling and printing need not know the concrete form. The window's own
 * handlers mostly run their work through guarded, which turns an exception into a message.
 * FormDestroy sets m_destroyed, after which page changes and idle updates do nothing.
 */
#include "mainform.h"

#include <launcher/eventsound.h>

#include <client/boards/boardmenu.h>

#include "about.h"
#include "alarmdialog.h"
#include "pageseams.h"

#include <maindata/globaldata.h>

#include <framework/framework.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <client/shell/start/actionrules.h>

#include <diagnostics/debug.h>
#include <queueswidgets/currentqueueform.h>
#include <queueswidgets/historyqueueform.h>
#include <queueswidgets/tasksform.h>
#include <client/reports/kvreportsdm.h>
#include <client/reports/reportsmenu.h>
#include <client/reportswidgets/fastreportsmenu.h>
#include <client/reportswidgets/inquiryreportdlg.h>
#include <client/reportswidgets/reportoutput.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

namespace kv::client {

namespace {

// The hourglass for the length of a page change, restored also on error.
class WaitCursor {
public:
    // Qt stacks override cursors, so each set must be matched by exactly one restore; the
    // destructor supplies it on every way out of the scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A queue page's window that answers the main window's page interface.
template <class Form>
class QueuePageForm : public Form, public IPageForm {
public:
    using Form::Form;
    // The call is qualified with Form on purpose: a bare activatePage() would find this override
    // again and recurse without end.
    void activatePage() override { Form::activatePage(); }
    bool hasFocusedRow() const override { return Form::hasFocusedRow(); }
    int selectedInquiryId() const override
    {
        // Decided at compile time: a form without a SelectedInquiryId callable on a const object
        // still compiles and answers -1, which the callers reject because they need an id of at
        // least 1.
        if constexpr (requires(const Form &f) { f.SelectedInquiryId(); })
            return Form::SelectedInquiryId();
        else
            return -1;
    }
};

const QColor kAlertRed(255, 0, 0);
const QColor kAlertBlink(255, 255, 0);

} // namespace

// Builds widgets and connections but reads no data. The context is still empty here, so handlers
// wired now must look at m_context when they run, not when they are connected.
TMainForm::TMainForm(MainFormStartup &startup, maindata::TMainData &mainData, QWidget *parent)
    : QMainWindow(parent), m_startup(startup), m_mainData(mainData)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(starttexts::appTitle());
    setMinimumSize(900, 412);

    m_actions = new TMainFormActions(this);
    auto *toolBar = addToolBar(QStringLiteral("Main"));
    toolBar->setObjectName(QStringLiteral("tbMain"));
    m_actions->populate(menuBar(), toolBar);
    m_actions->onTrigger(QStringLiteral("act_Exit"), [this] { act_ExitExecute(); });
    m_actions->onTrigger(QStringLiteral("act_About"), [this] { act_AboutExecute(); });
    m_actions->onTrigger(QStringLiteral("act_NewInquiry"), [this] { act_NewInquiryExecute(); });
    m_actions->onTrigger(QStringLiteral("act_OpenInquiry"), [this] { act_OpenInquiryExecute(); });
    m_actions->onTrigger(QStringLiteral("actPrint"), [this] { actPrintExecute(); });
    // The phone line of the current queue's focused inquiry (the item is
    // enabled only while that queue is shown with a row focused).
    m_actions->onTrigger(QStringLiteral("P&hone Line"), [this] {
        if (auto *queue = qobject_cast<queueswidgets::TfrmMainCurrentQueue *>(currentQueueForm()))
            queue->actPhoneLineExecute();
    });
    wirePrograms();
    createBulletinBoardButton();

    pgMain = new TPageControl(this);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    // Page values serve as array indexes here and in m_forms and m_factories, so they must run
    // from 0 to kPageCount - 1 without gaps. Each container stays in its tab for good; the form is
    // added to its layout later.
    for (int i = 0; i < kPageCount; ++i) {
        const Page p = Page(i);
        auto *container = new QWidget(pgMain);
        container->setObjectName(pageTabName(p));
        auto *layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pages[size_t(i)] = container;
        pgMain->addTab(container, pageCaption(p));
    }
    setCentralWidget(pgMain);
    // Connected after the tabs are added, because adding the first tab already changes the current
    // index and would call page_QueueChange too early.
    connect(pgMain, &QTabWidget::currentChanged, this, [this] { page_QueueChange(); });

    lbl_UserInfo = new QLabel(this);
    lbl_UserInfo->setObjectName(QStringLiteral("lbl_UserInfo"));
    statusBar()->addWidget(lbl_UserInfo, 1);
    AlertPane = new QLabel(this);
    AlertPane->setObjectName(QStringLiteral("AlertPane"));
    AlertPane->setAlignment(Qt::AlignCenter);
    AlertPane->setMinimumWidth(80);
    // A QLabel has no click signal, so eventFilter watches the pane for mouse releases.
    AlertPane->installEventFilter(this);
    statusBar()->addPermanentWidget(AlertPane);

    tmrRefreshTabs = new QTimer(this);
    // Every 30 seconds; FormCreate starts the timer once the start-up has succeeded.
    tmrRefreshTabs->setInterval(30000);
    connect(tmrRefreshTabs, &QTimer::timeout, this, &TMainForm::tmrRefreshTabsTimer);
    // The action list's update event: whenever the application goes idle.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, &TMainForm::actlst_MainUpdate);
    m_blink = new QTimer(this);
    // Single shot, because the two phases of the blinking differ in length and blink sets the next
    // one itself.
    m_blink->setSingleShot(true);
    connect(m_blink, &QTimer::timeout, this, &TMainForm::blink);
}

TMainForm::~TMainForm() { FormDestroy(); }

// The program starter and the about controller were built with values copied from the old context,
// so both are dropped and rebuilt at their next use. References handed out earlier by programs()
// or about() end here. Queue pages that already exist keep the callbacks they were created with,
// so the context belongs before FormCreate.
void TMainForm::setContext(MainWindowContext context)
{
    m_context = std::move(context);
    m_programs.reset();
    m_about.reset();
}

// Affects a page that has not been created yet; an existing form is kept. A factory for the
// current queue must therefore be set before FormCreate.
void TMainForm::setPageFactory(Page page, PageFactory factory) { m_factories[size_t(page)] = std::move(factory); }

// Looks the container up instead of using the enum value as the index, so callers do not depend on
// the order of the tabs.
int TMainForm::tabIndex(Page page) const { return pgMain->indexOf(m_pages[size_t(page)]); }

bool TMainForm::isTabVisible(Page page) const { return pgMain->isTabVisible(tabIndex(page)); }

QString TMainForm::tabCaption(Page page) const { return pgMain->tabText(tabIndex(page)); }

QColor TMainForm::tabColour(Page page) const { return pgMain->pageTabBar()->tabColour(tabIndex(page)); }

// Empty while no operator is logged in; the tab counters and reports receive that empty text as it
// is.
QString TMainForm::operId() const
{
    auto user = m_mainData.CurrentUser();
    return user ? user->OPERID().AsString() : QString();
}

db::SqlMode TMainForm::sqlMode() const
{
    return m_mainData.Connection()->sqlMode();
}

// Runs the body at once, so callers may capture locals by reference. Whatever the body had not
// reached when it threw is skipped, and the caller carries on after the call. Without a prompter
// the error is dropped silently; exceptions not derived from std::exception pass through.
void TMainForm::guarded(const std::function<void()> &body)
{
    try {
        body();
    } catch (const std::exception &e) {
        if (m_context.prompter)
            m_context.prompter->error(starttexts::appTitle(), QString::fromUtf8(e.what()));
    }
}

// The start-up sequence. Its order matters: the state must be applied before anything asks which
// tabs are visible, and the alert monitor must exist before runCheckAlerts.
void TMainForm::FormCreate()
{
    m_splash = std::make_unique<TSplashForm>();
    m_splash->show();
    m_splash->raise();
    // Lets the splash paint itself now, since start() holds this thread until it returns.
    QApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_outcome = m_startup.start();
    QApplication::restoreOverrideCursor();
    m_splash.reset();
    // Compared with the state after applyState, this tells whether the queue was created in this
    // very call, and so whether page_QueueChange may skip its first read.
    const bool queueBefore = m_forms[size_t(Page::Current)];
    applyState();
    m_queueJustRead = !queueBefore && m_forms[size_t(Page::Current)];
    // The state has been applied even when the start-up was not successful, but reports, alerts
    // and the timer are left out. m_alerts then stays null, which runCheckAlerts tests for.
    if (m_outcome != MainFormStartup::Outcome::Ready)
        return;
    loadReports();
    guarded([this] { BuildLaunchMenu(); });
    guarded([this] { buildBulletinBoardMenu(); });
    // The captions, the alerts and the first page come with the window; the
    // timer keeps them current from here on.
    m_alerts = std::make_unique<AlertMonitor>(m_mainData.Settings(), m_context.pathMapper);
    guarded([this] {
        RefreshCurrentCount();
        RefreshEmailCount();
        RefreshTasksCount();
    });
    runCheckAlerts();
    page_QueueChange();
    // Cleared here in case another page came up first: page_QueueChange uses up the flag only for
    // the current queue, and a leftover flag would suppress the read at a later visit.
    m_queueJustRead = false;
    tmrRefreshTabs->start();
}

void TMainForm::createCurrentQueueForm()
{
    QWidget *container = m_pages[size_t(Page::Current)];
    // A factory takes precedence over the built-in queue. Either may yield null, for instance
    // queuePage without a user, and then an empty page fills the tab so that m_forms still gets an
    // entry.
    QWidget *queue = m_factories[size_t(Page::Current)] ? m_factories[size_t(Page::Current)](container)
                                                        : queuePage(Page::Current, container);
    if (!queue)
        queue = new TEmptyPage(pageFormName(Page::Current), container);
    container->layout()->addWidget(queue);
    m_forms[size_t(Page::Current)] = queue;
}

QWidget *TMainForm::ensurePageForm(Page page)
{
    // A reference to the QPointer in m_forms, so assigning to it below stores the new page. If the
    // widget is deleted elsewhere the pointer turns null and the next activation creates the page
    // again.
    QPointer<QWidget> &form = m_forms[size_t(page)];
    if (form)
        return form;
    QWidget *container = m_pages[size_t(page)];
    if (page == Page::Current) {
        createCurrentQueueForm();
        return form;
    }
    form = m_factories[size_t(page)] ? m_factories[size_t(page)](container) : queuePage(page, container);
    if (!form)
        form = new TEmptyPage(pageFormName(page), container);
    container->layout()->addWidget(form);
    // Pages made here usually join a window that is already visible, and Qt does not show a new
    // child of a visible parent at once by itself.
    form->show();
    return form;
}

void TMainForm::applyState()
{
    const MainFormState &state = m_startup.state();
    // The current queue is made by the start-up; the other pages wait for their first activation.
    if (state.ready && !m_forms[size_t(Page::Current)])
        createCurrentQueueForm();
    // No page change while the tabs are set up: the start-up's end runs it once.
    const QSignalBlocker blocker(pgMain);
    // A hidden tab keeps its index, so tabIndex stays valid for every page. Hiding the current tab
    // makes Qt select another, which is one of the changes the blocker keeps quiet.
    for (int i = 0; i < kPageCount; ++i)
        pgMain->setTabVisible(tabIndex(Page(i)), state.isVisible(Page(i)));
    if (state.activePage)
        pgMain->setCurrentIndex(tabIndex(*state.activePage));
    lbl_UserInfo->setText(state.userInfo);
    m_actions->apply(state);
}

// Creates the built-in form for the current, history or tasks page. Null means that the page has
// no built-in form or that nobody is logged in; both callers then put in an empty page.
QWidget *TMainForm::queuePage(Page page, QWidget *container)
{
    if (page != Page::Current && page != Page::History && page != Page::Tasks)
        return nullptr;
    auto user = m_mainData.CurrentUser();
    if (!user)
        return nullptr;
    queues::QueueHost host;
    host.executeAction = [this](const QString &name) {
        // The queue's button name differs from the action's name, so it is translated. Other names
        // are looked up as they are, and unknown ones are ignored. A trigger on a disabled action
        // does nothing, so the rules set by actlst_MainUpdate hold for the queue's buttons too.
        if (name == QLatin1String("btnNew"))
            m_actions->action(QStringLiteral("act_NewInquiry"))->trigger();
        else if (QAction *action = m_actions->action(name))
            action->trigger();
    };
    host.actionAnswered = [this](const QString &name) { return m_actions->answered(name); };
    host.openInquiryByNumber = [this](const QString &inqNo) { OpenInquiryByNumber(inqNo); };
    host.relinkInquiry = [this](int id) { RelinkInquiry(id); };
    host.refreshCurrentCount = [this] { RefreshCurrentCount(); };
    host.refreshTasksCount = [this] { RefreshTasksCount(); };
    host.bulletinBoardState = [this] { return RefreshBulletinBoards(); };
    host.openTaskInquiry = [this](int id) { OpenTask(id); };
    host.newTask = m_context.newTask;
    host.editTask = m_context.editTask;
    host.referTask = m_context.referTask;
    // Built from the user's record once, when the page is created, and then handed to whichever
    // queue is made below.
    const queues::QueueUser queueUser = queues::QueueUser::fromRecord(*m_mainData.Connection(), *user);
    if (page == Page::Current) {
        queues::CurrentQueueContext c;
        c.connection = m_mainData.Connection();
        c.settings = &m_mainData.Settings();
        c.user = queueUser;
        c.locks = &m_mainData.Locks();
        c.prompter = m_context.prompter;
        // Holds its own copy of the launcher rather than reading m_context, so a later setContext
        // does not change how this queue plays its sounds.
        c.playSound = [launcher = m_context.launcher](const QString &file) {
            launch::SoundPlayer(launcher).play(file);
        };
        c.clock = m_context.clock;
        c.serverFolder = m_mainData.Settings().GetServerPath();
        c.host = host;
        return new QueuePageForm<queueswidgets::TfrmMainCurrentQueue>(std::move(c), nullptr, container);
    }
    if (page == Page::History) {
        queues::HistoryQueueContext c;
        c.connection = m_mainData.Connection();
        c.settings = &m_mainData.Settings();
        c.user = queueUser;
        c.prompter = m_context.prompter;
        // The page needs just the date, so the time is cut off. Without a clock the context's own
        // default for today stays in place.
        if (m_context.clock)
            c.today = [clock = m_context.clock] { return clock().date(); };
        c.host = host;
        auto *history = new QueuePageForm<queueswidgets::TfrmMainQueueHistory>(std::move(c), container);
        // History starts with the display choice that the current queue shows at this moment;
        // later changes there are not followed. The cast gives null if that tab holds an empty
        // page or a different form from a factory.
        if (auto *current = qobject_cast<queueswidgets::TfrmMainCurrentQueue *>(m_forms[size_t(Page::Current)].data()))
            history->selectDisplay(current->cboInqDisplay->currentText());
        return history;
    }
    // The check at the top let three pages through and two have returned by now, so this is the
    // tasks page.
    queues::TasksQueueContext c;
    c.connection = m_mainData.Connection();
    c.user = queueUser;
    c.prompter = m_context.prompter;
    if (m_context.clock)
        c.today = [clock = m_context.clock] { return clock().date(); };
    c.host = host;
    return new QueuePageForm<queueswidgets::TFrmMainTasks>(std::move(c), container);
}

// Brings the shown page up to date, creating it on its first visit. It runs on each tab change and
// once at the end of FormCreate, because applyState blocks the signal.
void TMainForm::page_QueueChange()
{
    if (!m_startup.state().ready || m_destroyed)
        return;
    const int index = pgMain->currentIndex();
    // Stays empty when no tab is current (index -1), and then there is nothing to activate.
    std::optional<Page> active;
    for (int i = 0; i < kPageCount; ++i) {
        if (tabIndex(Page(i)) == index)
            active = Page(i);
    }
    if (!active)
        return;
    // The queue's creation read it moments ago, at the end of the same
    // start-up: reading every open inquiry again would double the wait for
    // the main window and show nothing new. A creation whose read failed is
    // read again here, as before.
    if (*active == Page::Current && std::exchange(m_queueJustRead, false)) {
        auto *queue = qobject_cast<queueswidgets::TfrmMainCurrentQueue *>(m_forms[size_t(Page::Current)].data());
        if (queue && queue->page().gridLoads() > 0)
            return;
    }
    WaitCursor wait;
    guarded([&] {
        QWidget *form = ensurePageForm(*active);
        // A side cast from QWidget to the interface: a form that does not implement IPageForm is
        // shown without being activated.
        if (auto *page = dynamic_cast<IPageForm *>(form))
            page->activatePage();
    });
}

// Runs each time the event loop is about to wait, so it must stay quick: it looks at focus and
// user rights and starts no count or page read of its own.
void TMainForm::actlst_MainUpdate()
{
    if (!m_startup.state().ready || m_destroyed)
        return;
    auto focused = [this](Page page) {
        // A row focused on a hidden tab does not count, so at most one of currentRow and
        // historyRow is true.
        if (pgMain->currentIndex() != tabIndex(page))
            return false;
        auto *form = dynamic_cast<IPageForm *>(m_forms[size_t(page)].data());
        return form && form->hasFocusedRow();
    };
    InquiryActionInput input;
    input.currentRow = focused(Page::Current);
    input.historyRow = focused(Page::History);
    if (auto user = m_mainData.CurrentUser()) {
        input.mayDelete = user->SEC_DELETE_INQUIRY().AsBoolean();
        input.mayRefer = user->SEC_REFER_INQUIRY().AsBoolean();
        input.mayAdd = user->SEC_ADD_INQUIRY().AsBoolean();
    }
    const QHash<QString, bool> enabled = inquiryActionsEnabled(input);
    for (auto it = enabled.cbegin(); it != enabled.cend(); ++it) {
        if (QAction *action = m_actions->action(it.key()))
            action->setEnabled(it.value());
    }
}

// A hidden tab costs no count. The counter is made anew on each call and so works with the
// operator, SQL mode and clock of the moment.
void TMainForm::RefreshCurrentCount()
{
    if (!isTabVisible(Page::Current))
        return;
    pgMain->setTabText(tabIndex(Page::Current), TabCounter(operId(), sqlMode(), m_context.clock).currentCaption());
}

void TMainForm::RefreshEmailCount()
{
    if (!isTabVisible(Page::Email))
        return;
    pgMain->setTabText(tabIndex(Page::Email), TabCounter(operId(), sqlMode(), m_context.clock).emailCaption());
}

void TMainForm::RefreshTasksCount()
{
    if (!isTabVisible(Page::Tasks))
        return;
    const int index = tabIndex(Page::Tasks);
    // The colour is cleared before counting, so a mark from an earlier round does not linger when
    // nothing is overdue any more or when the count throws.
    pgMain->pageTabBar()->setTabColour(index, QColor());
    const TasksCaption caption = TabCounter(operId(), sqlMode(), m_context.clock).tasksCaption();
    pgMain->setTabText(index, caption.caption);
    if (caption.overdue)
        pgMain->pageTabBar()->setTabColour(index, QColor::fromRgb(TabCounter::kOverdueColour));
}

void TMainForm::tmrRefreshTabsTimer()
{
    // The three share one guard: if the first count throws, the other two wait for the next tick
    // and the user sees one message instead of three. The alerts are checked in either case.
    guarded([this] {
        RefreshCurrentCount();
        RefreshEmailCount();
        RefreshTasksCount();
    });
    runCheckAlerts();
}

void TMainForm::runCheckAlerts()
{
    if (!m_alerts)
        return;
    bool changed = false;
    guarded([&] { changed = m_alerts->check(); });
    // The pane is redrawn on a change only. Redrawing at every check would restart, within 30
    // seconds, the blinking that the operator stopped with a click.
    if (changed)
        showAlertState();
}

void TMainForm::showAlertState()
{
    if (m_alerts->flags() != 0) {
        AlertPane->setText(QStringLiteral("ALERT"));
        AlertPane->setAutoFillBackground(true);
        m_blinkRed = true;
        AlertPane->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; }").arg(kAlertRed.name()));
        // The first red phase lasts 1000 ms; blink takes over from there.
        m_blink->start(1000);
    } else {
        m_blink->stop();
        AlertPane->setText(QString());
        AlertPane->setAutoFillBackground(false);
        AlertPane->setStyleSheet(QString());
    }
}

// Flips the colour and sets the time to the next flip: red for 1000 ms, yellow for 250 ms. Counted
// from the alert, the pane turns yellow at 1000 ms, red at 1250 ms and yellow again at 2250 ms.
// Dark text on yellow keeps the caption readable.
void TMainForm::blink()
{
    m_blinkRed = !m_blinkRed;
    const QColor colour = m_blinkRed ? kAlertRed : kAlertBlink;
    AlertPane->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; font-weight: bold; }")
                                 .arg(colour.name(), m_blinkRed ? QStringLiteral("white") : QStringLiteral("black")));
    m_blink->start(m_blinkRed ? 1000 : 250);
}

bool TMainForm::alertBlinking() const { return m_blink->isActive(); }

void TMainForm::AlertPaneClick()
{
    if (alertFlags() == 0)
        return;
    // The pane stays red with its caption; only the blinking stops.
    m_blink->stop();
    m_blinkRed = true;
    AlertPane->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; }").arg(kAlertRed.name()));
    TAlarmDialog dialog(this);
    dialog.ShowAlerts(alertFlags());
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The button is not examined, so a release of any mouse button counts. Returning true keeps
    // the event from the label; everything else takes the normal way.
    if (watched == AlertPane && event->type() == QEvent::MouseButtonRelease) {
        AlertPaneClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::FormShow()
{
    if (!m_startup.show())
        return false;
    return true;
}

// May be called before the destructor, which calls it again; the flag makes the second call
// harmless. It is set first, so a page change or idle update that arrives during shutdown()
// returns at once, and the timers stop before the start-up object is shut down.
void TMainForm::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    tmrRefreshTabs->stop();
    m_blink->stop();
    m_startup.shutdown();
}

void TMainForm::act_ExitExecute() { close(); }

// Created at first use and kept until setContext. Most values are copied then, but the user is
// fetched through a callback, so a change of operator is seen without a rebuild.
AboutController &TMainForm::about()
{
    if (!m_about) {
        AboutContext context;
        context.connection = m_mainData.Connection();
        context.settings = &m_mainData.Settings();
        context.cmLinks = m_context.cmLinks;
        context.launcher = m_context.launcher;
        context.prompter = m_context.prompter;
        context.currentUser = [this] { return m_mainData.CurrentUser(); };
        context.programVersion = m_context.programVersion;
        // Without a handler from the context, the about window's own dialog asks for the details.
        context.askProblem = m_context.askProblem ? m_context.askProblem : [this] { return TfrmAbout::askProblemDetails(this); };
        context.clock = m_context.clock;
        m_about = std::make_unique<AboutController>(std::move(context));
    }
    return *m_about;
}

void TMainForm::act_AboutExecute()
{
    TfrmAbout dialog(about(), this);
    dialog.exec();
}

// Built on demand like about(). Callers check the launcher and prompter first; this method does
// not.
ProgramStarter &TMainForm::programs()
{
    if (!m_programs) {
        ProgramStarterContext context;
        context.launcher = m_context.launcher;
        context.prompter = m_context.prompter;
        context.settings = &m_mainData.Settings();
        context.tickets = m_context.tickets;
        context.currentUser = [this] { return m_mainData.CurrentUser(); };
        context.programFolder = m_context.programFolder;
        context.runtimeFolder = m_context.runtimeFolder;
        m_programs = std::make_unique<ProgramStarter>(std::move(context));
    }
    return *m_programs;
}

void TMainForm::wirePrograms()
{
    // Without a launcher or a prompter there is nothing to start with.
    auto start = [this](auto body) {
        return [this, body] {
            if (m_context.launcher && m_context.prompter)
                guarded([&] { body(programs()); });
        };
    };
    using Mode = ProgramStarter::TemplateMode;
    using Web = ProgramStarter::WebPage;
    m_actions->onTrigger(QStringLiteral("Configuration Utility"), start([](ProgramStarter &p) { p.startConfiguration(); }));
    m_actions->onTrigger(QStringLiteral("act_TemplateManagerTemplates"),
                         start([](ProgramStarter &p) { p.startTemplateDesigner(Mode::Templates); }));
    m_actions->onTrigger(QStringLiteral("act_TemplateManagerSignatures"),
                         start([](ProgramStarter &p) { p.startTemplateDesigner(Mode::Signatures); }));
    m_actions->onTrigger(QStringLiteral("Kelvaro Quick Update"), start([](ProgramStarter &p) { p.startQuickUpdate(); }));
    m_actions->onTrigger(QStringLiteral("act_Contents"), start([](ProgramStarter &p) { p.openUsersGuide(); }));
    m_actions->onTrigger(QStringLiteral("actAdminGuide"), start([](ProgramStarter &p) { p.openAdminGuide(); }));
    m_actions->onTrigger(QStringLiteral("act_WebSite"), start([](ProgramStarter &p) { p.openWebPage(Web::Maker); }));
    m_actions->onTrigger(QStringLiteral("Kelvaro Support Website"), start([](ProgramStarter &p) { p.openWebPage(Web::Support); }));
    m_actions->onTrigger(QStringLiteral("Version Release Notes"),
                         start([](ProgramStarter &p) { p.openWebPage(Web::ReleaseNotes); }));
    // Without a report catalogue the menu keeps its own "Configure Reports":
    // it starts the report manager, and a catalogue made there is read.
    m_actions->onTrigger(QStringLiteral("Configure Reports"), [this] {
        if (!m_context.launcher || !m_context.prompter)
            return;
        guarded([&] { programs().startReportManager(); });
        // An error from the report manager has been reported by then and does not prevent the
        // reload. Once the catalogue menu exists it does its own rereading, so nothing is loaded
        // twice.
        if (!m_reportsMenu)
            loadReports();
    });
}

// Prefers the report catalogue and falls back to the report store when there is no catalogue
// configuration. It may run again after the report manager closes, which is how a newly made
// catalogue gets its menu.
void TMainForm::loadReports()
{
    if (!m_context.registry || !m_context.prompter)
        return;
    auto user = m_mainData.CurrentUser();
    guarded([&] {
        auto dm = std::make_unique<reports::TKvReportsDm>(m_mainData.Connection(), *m_context.registry);
        dm->SetServerDir(m_mainData.Settings().GetServerPath());
        // A folder from the context wins. Otherwise KVREPORTS under the user's generic data
        // location is used, on Linux by default ~/.local/share/KVREPORTS.
        dm->setExchangeFolder(m_context.reportExchangeFolder.isEmpty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/KVREPORTS")
                                  : m_context.reportExchangeFolder);
        if (!dm->ConfigExists()) {
            loadReportStore(user && user->SUPERVISOR().AsBoolean());
            return;
        }
        diagnostics::DebugTrace(QStringLiteral("Using KVREPORTS Engine"));
        // Moved into the member before the menu is made, because the menu is given a reference to
        // it. Until here the module was local, so an early return or an exception leaves the
        // members untouched.
        m_reportsDm = std::move(dm);
        m_reportsMenu = new reports::ReportsMenu(*m_reportsDm, *m_context.prompter, this);
        // "Configure" waits for the report manager; the menu is read again afterwards.
        m_reportsMenu->setConfigureHandler([this] {
            if (m_context.launcher)
                programs().startReportManager();
        });
        // No logged-in user counts as not being a supervisor.
        const bool supervisor = user && user->SUPERVISOR().AsBoolean();
        if (auto built = m_reportsMenu->BuildMenu(m_actions->menu(QStringLiteral("Reports")), supervisor); !built)
            m_context.prompter->error(starttexts::appTitle(), built.error());
    });
}

void TMainForm::loadReportStore(bool supervisor)
{
    if (m_storeMenu)
        return; // read once at start
    // Kept local until it has loaded and proved available; on any earlier return m_storeMenu stays
    // null, and PrintSingleReport goes on to its next choice.
    auto store = std::make_unique<kv::reports::TFastReportsEngine>(m_mainData.Settings().GetServerPath(), m_mainData.Connection());
    if (auto loaded = store->LoadReports(m_mainData.Settings().GetServerPath()); !loaded) {
        m_context.prompter->error(starttexts::appTitle(), loaded.error());
        return;
    }
    if (!store->IsAvailable())
        return; // the older menu stays
    diagnostics::DebugTrace(QStringLiteral("Using Fast Reports Engine"));
    m_reportStore = std::move(store);
    m_storeMenu = new reports::FastReportsMenu(*m_reportStore, *m_context.prompter,
                                               reports::windowOutput(*m_context.prompter, this), this);
    m_storeMenu->BuildMenu(m_actions->menu(QStringLiteral("Reports")), supervisor);
}

// True means that some route took the request, even if that route then showed an error; false
// means that there was none, and the caller tells the user. Kind 'i' is accepted like 'I', but the
// last route handles inquiries alone and needs a prompter.
bool TMainForm::PrintSingleReport(QChar kind, int recordId)
{
    // The report store first, then the report catalogue.
    if (m_storeMenu) {
        m_storeMenu->PrintSingleReport(kind, recordId);
        return true;
    }
    if (m_reportsMenu) {
        m_reportsMenu->PrintSingleReport(kind, recordId, operId());
        return true;
    }
    // Without a report catalogue an inquiry prints through the inquiry report picker.
    if (kind.toUpper() != QLatin1Char('I') || !m_context.prompter)
        return false;
    guarded([&] { showInquiryReports(recordId); });
    return true;
}

void TMainForm::showInquiryReports(int inquiryId)
{
    auto connection = m_mainData.Connection();
    QString inqNo;
    // A failed query or a missing row is not an error here: the number stays empty and the picker
    // still opens for the id.
    if (auto rs = connection->query(QStringLiteral("SELECT INQNO FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral("id"), inquiryId}});
        rs && !(*rs)->eof())
        inqNo = (*rs)->value(0).toString();
    reports::InquiryReportModel model(connection, m_mainData.Settings().GetServerPath());
    if (auto loaded = model.load(); !loaded) {
        m_context.prompter->error(QStringLiteral("Print Inquiry"), loaded.error());
        return;
    }
    if (model.rowCount() == 0) {
        // No report of kind "I" either: nothing to pick from.
        m_context.prompter->error(QStringLiteral("Reports"), reports::noSingleReports());
        return;
    }
    model.SetInquiry(inquiryId, inqNo, operId());
    // Printing can be started from a modal window. The picker is then parented to that window, so
    // it opens above it instead of behind it.
    QWidget *owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    reports::TfrmInquiryReport dialog(model, *m_context.prompter, reports::windowOutput(*m_context.prompter, this), owner);
    dialog.exec();
}

// Made anew for each call, so it carries the present context. In calls such as
// services().OpenTask(id) the temporary lives until the whole call has returned.
MainFormServices TMainForm::services()
{
    MainServicesContext context;
    context.mainData = &m_mainData;
    context.prompter = m_context.prompter;
    context.frameworkEvents = m_context.frameworkEvents;
    context.refreshCurrentQueue = [this] {
        if (auto *queue = dynamic_cast<IPageForm *>(m_forms[size_t(Page::Current)].data()))
            queue->activatePage();
    };
    return MainFormServices(std::move(context));
}

// The queue is read again afterwards, whichever tab is shown, so a new inquiry can appear.
// Exceptions go to the caller; act_NewInquiryExecute adds the guard.
void TMainForm::NewInquiryForContact(const QByteArray &contactId)
{
    m_startup.NewInquiryForContact(contactId);
    if (auto *queue = dynamic_cast<IPageForm *>(m_forms[size_t(Page::Current)].data()))
        queue->activatePage();
}

void TMainForm::OpenInquiryByNumber(const QString &InqNo) { services().OpenInquiryByNumber(InqNo); }

// Answers for the shown page alone. On any page other than current or history, or with a form
// lacking IPageForm, the result is -1.
int TMainForm::selectedInquiryId() const
{
    for (Page page : {Page::Current, Page::History}) {
        if (pgMain->currentIndex() != tabIndex(page))
            continue;
        if (auto *form = dynamic_cast<IPageForm *>(m_forms[size_t(page)].data()))
            return form->selectedInquiryId();
    }
    return -1;
}

void TMainForm::act_NewInquiryExecute()
{
    // No contact look-up from an outside contact manager: the window opens without a contact.
    guarded([this] { NewInquiryForContact(QByteArray()); });
}

void TMainForm::act_OpenInquiryExecute()
{
    const int id = selectedInquiryId();
    // Rejects 0 as well as the -1 that stands for no selection.
    if (id < 1)
        return;
    guarded([this, id] {
        // The services open an inquiry by its number while the grid supplies an id, so the record
        // is loaded to translate one into the other.
        auto inquiry = data::Supports<data::IINQUIRY>(data::LoadObject(QStringLiteral("Inquiry"), id));
        if (!inquiry)
            throw kv::Exception(servicetexts::inquiryNotLoaded());
        OpenInquiryByNumber(inquiry->INQNO().AsString());
    });
}

// The selected inquiry goes to the single-record reports (kind "I") of the
// report catalogue, else of the report store, else to "Print Inquiry".
void TMainForm::actPrintExecute()
{
    const int id = selectedInquiryId();
    if (id < 1 || !m_context.prompter)
        return;
    if (!PrintSingleReport(QLatin1Char('I'), id))
        m_context.prompter->error(QStringLiteral("Reports"), reports::noSingleReports());
}

void TMainForm::OpenTask(int TaskId) { services().OpenTask(TaskId); }

void TMainForm::RelinkInquiry(int InquiryId) { services().RelinkInquiry(InquiryId); }

bool TMainForm::GetUser(std::shared_ptr<data::IUSERS> &user) const
{
    // The caller's pointer is overwritten in both cases; without a user it is null and the result
    // is false.
    user = m_mainData.CurrentUser();
    return user != nullptr;
}

bool TMainForm::GetSettings(IKelvaroSettings *&settings) const
{
    // The pointer leads to the main data's own settings object, so the caller must not delete it.
    settings = &m_mainData.Settings();
    return true;
}

// Tells the start-up whether the operator is at the queue screen. Leaving is reported at any time,
// returning only once the start-up is ready, so a modal window closing during start-up does not
// count as arriving there. Both events still go on to QMainWindow.
bool TMainForm::event(QEvent *event)
{
    // A modal window over this one: not at the queue screen, and the queue's
    // refresh waits until the last modal window closes.
    if (event->type() == QEvent::WindowBlocked)
        m_startup.setAtQueueScreen(false);
    else if (event->type() == QEvent::WindowUnblocked && m_startup.state().ready)
        m_startup.setAtQueueScreen(true);
    return QMainWindow::event(event);
}

} // namespace kv::client
