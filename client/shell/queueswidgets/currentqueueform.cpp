/*
 * Puts the current-inquiries page on screen: a header with filter and view boxes, two read-only
 * note panes, the grid with its popup menu, and two warning bars. The page object holds the data
 * and rules; the slots here pass it the user's choices and then show what it reports. Work that
 * can fail runs inside guarded(), and most slots that reload the list stop the refresh timer first
 * and start it again afterwards. Filling the combo boxes by code raises the same signals as a
 * user's choice, so m_loadingBoxes or a signal blocker has to cover it.
 */
#include "currentqueueform.h"

#include "changelinedialog.h"
#include "queueformsupport.h"
#include "queueimages.h"

#include <gridwidgets/gridview.h>

#include <core/exception.h>
#include <picklist/picklistdata.h>
#include <registry/iniregistry.h>
#include <prompter/prompter.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::queueswidgets {

namespace {

// Restores the cursor when a refresh ends, also by an exception.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each push here needs exactly one pop in the
    // destructor; nested instances unwind in the right order.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The label starts hidden and takes no room in the layout until showBars() makes it visible.
QLabel *statusBar(const QString &name, QWidget *parent)
{
    auto *bar = new QLabel(parent);
    bar->setObjectName(name);
    bar->setWordWrap(true);
    bar->setStyleSheet(QStringLiteral("QLabel { background: #fff4c2; padding: 3px; border: 1px solid #d8c57a; }"));
    bar->hide();
    return bar;
}

} // namespace

TfrmMainCurrentQueue::TfrmMainCurrentQueue(queues::CurrentQueueContext context, picklist::PickListStore *lists, QWidget *parent)
    : QWidget(parent), m_lists(lists), m_prompter(context.prompter)
{
    setObjectName(QStringLiteral("frmMainCurrentQueue"));
    // A list store or registry that the caller did not supply is created and owned by this form. A
    // supplied one is only borrowed, and the own pointer stays empty.
    if (!m_lists) {
        m_ownLists = std::make_unique<picklist::PickListStore>(context.connection);
        m_lists = m_ownLists.get();
    }
    if (!context.userRegistry) {
        m_ownRegistry = std::make_unique<registry::IniRegistry>();
        context.userRegistry = m_ownRegistry.get();
    }
    // The context is moved from here on; later code has to read it through m_page->context().
    m_page = std::make_unique<queues::CurrentQueuePage>(std::move(context));
    // Kept as a replaceable function, so a dialog's result can be supplied without running its
    // modal loop.
    execDialog = [](QDialog &dialog) { return dialog.exec(); };

    tmr_Refresh = new QTimer(this);
    tmr_Refresh->setObjectName(QStringLiteral("tmr_Refresh"));
    connect(tmr_Refresh, &QTimer::timeout, this, &TfrmMainCurrentQueue::tmr_RefreshTimer);

    buildHeader();
    memOrigProb = new QPlainTextEdit(this);
    memOrigProb->setObjectName(QStringLiteral("memOrigProb"));
    memOrigProb->setReadOnly(true);
    memResNotes = new QPlainTextEdit(this);
    memResNotes->setObjectName(QStringLiteral("memResNotes"));
    memResNotes->setReadOnly(true);
    auto *notes = new QSplitter(Qt::Horizontal, this);
    // Adding the box to the splitter fixes its place, so the order of the two calls below is the
    // left-to-right order on screen.
    auto boxed = [notes](const QString &title, QWidget *memo) {
        auto *box = new QGroupBox(title, notes);
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(4, 4, 4, 4);
        l->addWidget(memo);
        notes->addWidget(box);
    };
    boxed(QStringLiteral("Original Problem Notes"), memOrigProb);
    boxed(QStringLiteral("Inquiry Resolution Notes"), memResNotes);

    vstCurrent = new gridwidgets::TGridView(&m_page->grid(), this);
    vstCurrent->setObjectName(QStringLiteral("vstCurrent"));
    vstCurrent->setCellImages(queueGridImages());
    vstCurrent->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter() see Enter and Delete before the grid handles them.
    vstCurrent->installEventFilter(this);
    // The menu does not exist yet at this point. The lambda reads the member when it runs, so it
    // finds the menu that buildPopup() creates below.
    connect(vstCurrent, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        popupRowMenu(vstCurrent, pop_CurrentInquiries, pos, [this] { pop_CurrentInquiriesPopup(); });
    });
    connect(vstCurrent, &QAbstractItemView::doubleClicked, this, &TfrmMainCurrentQueue::vstCurrentDblClick);
    connect(vstCurrent->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmMainCurrentQueue::vstCurrentFocusChanged);
    connect(m_page.get(), &queues::CurrentQueuePage::notesChanged, this, &TfrmMainCurrentQueue::showNotes);
    buildPopup();

    rzsbrPostOffice = statusBar(QStringLiteral("rzsbrPostOffice"), this);
    rzsbrPostOffice->setText(QStringLiteral("The Quenlix Kelvaro Scheduler does not appear to be running.  This may impact "
                                            "sending/receiving e-mail and priority escalation."));
    rzsbBBSUnread = statusBar(QStringLiteral("rzsbBBSUnread"), this);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(notes);
    split->addWidget(vstCurrent);
    // Index 1 is the grid: it takes the extra height when the window grows, while the notes keep a
    // stretch factor of 0.
    split->setStretchFactor(1, 4);
    split->setSizes({110, 440});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // The header panel is not stored in a member; it is reached as the parent of its title label.
    layout->addWidget(InqQuePanel->parentWidget());
    layout->addWidget(split, 1);
    layout->addWidget(rzsbrPostOffice);
    layout->addWidget(rzsbBBSUnread);

    // FormCreate.
    guarded([this] {
        // The page has to be created before its interval, filters, display name and view are read.
        // An exception skips the rest of this block, and the timer is started after it only if
        // guarded() returns normally.
        m_page->create();
        tmr_Refresh->setInterval(m_page->refreshIntervalMs());
        // The header has already connected the boxes, so without this flag adding the first item
        // would start a display change in the middle of construction.
        m_loadingBoxes = true;
        cboInqDisplay->addItems(m_page->filters().names());
        cboInqDisplay->setCurrentIndex(cboInqDisplay->findText(m_page->display()));
        m_loadingBoxes = false;
        loadViews(m_page->view());
        for (int n = 1; n <= 7; ++n) {
            // The current text is passed along with the number, so flagCaption() can work from the
            // built-in caption. The number is the item's position in the menu, not the value that
            // FlagClick() receives.
            if (QAction *flag = menuItem(QStringLiteral("Flag%1").arg(n)))
                flag->setText(m_page->flagCaption(n, flag->text()));
        }
        showBars();
    });
    tmr_Refresh->start();
}

// The timer is a child object and is deleted only after the members, m_page among them, so it is
// stopped while the page still exists.
TfrmMainCurrentQueue::~TfrmMainCurrentQueue() { tmr_Refresh->stop(); }

// Creates and connects the header controls but leaves the boxes and the view menu empty, because
// the page is not asked for data until later in the constructor.
void TfrmMainCurrentQueue::buildHeader()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlHeader"));
    InqQuePanel = new QLabel(QStringLiteral("Current Inquiries"), panel);
    InqQuePanel->setObjectName(QStringLiteral("InqQuePanel"));
    QFont bold = InqQuePanel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    InqQuePanel->setFont(bold);
    cboInqDisplay = new QComboBox(panel);
    cboInqDisplay->setObjectName(QStringLiteral("cboInqDisplay"));
    cboInqDisplay->setMinimumContentsLength(16);
    cbo_Views = new QComboBox(panel);
    cbo_Views->setObjectName(QStringLiteral("cbo_Views"));
    cbo_Views->setMinimumContentsLength(14);
    chkOnHold = new QCheckBox(QStringLiteral("&Line Only"), panel);
    chkOnHold->setObjectName(QStringLiteral("chkOnHold"));
    chkHideSuspend = new QCheckBox(QStringLiteral("Hide &Waiting"), panel);
    chkHideSuspend->setObjectName(QStringLiteral("chkHideSuspend"));
    btn_Refresh = new QPushButton(QStringLiteral("Refresh"), panel);
    btn_Refresh->setObjectName(QStringLiteral("btn_Refresh"));
    btn_Refresh->setToolTip(QStringLiteral("Refresh the current queue"));
    btnViewManage = new QToolButton(panel);
    btnViewManage->setObjectName(QStringLiteral("btnViewManage"));
    btnViewManage->setText(QStringLiteral("Views"));
    btnViewManage->setPopupMode(QToolButton::InstantPopup);
    m_viewMenu = new QMenu(btnViewManage);
    btnViewManage->setMenu(m_viewMenu);
    // Stays hidden until showBars() finds that the user is a supervisor.
    btnViewManage->setVisible(false);

    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(InqQuePanel);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Display"), panel));
    row->addWidget(cboInqDisplay);
    row->addWidget(new QLabel(QStringLiteral("View"), panel));
    row->addWidget(cbo_Views);
    row->addWidget(btnViewManage);
    row->addWidget(chkOnHold);
    row->addWidget(chkHideSuspend);
    row->addStretch(1);
    row->addWidget(btn_Refresh);

    connect(cboInqDisplay, &QComboBox::currentIndexChanged, this, &TfrmMainCurrentQueue::cboInqDisplayChange);
    connect(cbo_Views, &QComboBox::currentIndexChanged, this, &TfrmMainCurrentQueue::cbo_ViewsChange);
    // clicked is raised by the user and not by setChecked(), so setting a box from code would not
    // start a refresh. Both boxes share one slot, which reads them both.
    connect(chkOnHold, &QCheckBox::clicked, this, &TfrmMainCurrentQueue::chkOnHoldClick);
    connect(chkHideSuspend, &QCheckBox::clicked, this, &TfrmMainCurrentQueue::chkOnHoldClick);
    connect(btn_Refresh, &QPushButton::clicked, this, &TfrmMainCurrentQueue::btn_RefreshClick);
    actRefresh = new QAction(QStringLiteral("Refresh"), this);
    actRefresh->setObjectName(QStringLiteral("actRefresh"));
    actRefresh->setShortcut(Qt::Key_F5);
    // F5 works only while the focus is in this form or one of its children. The action also has to
    // be added to the widget for the shortcut to be active.
    actRefresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actRefresh);
    connect(actRefresh, &QAction::triggered, this, &TfrmMainCurrentQueue::actRefreshExecute);
}

void TfrmMainCurrentQueue::buildPopup()
{
    // The view menu's items, now that the page exists.
    m_viewMenu->clear();
    // The body is copied into the connection, so it outlives this call, and it runs inside
    // guarded() each time the item is chosen.
    auto viewItem = [this](const char *name, const QString &text, std::function<void()> body) {
        QAction *a = m_viewMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, body] { guarded(body); });
    };
    viewItem("mnuRestoreFactory", QStringLiteral("Restore Factory Default"), [this] {
        m_page->restoreFactoryDefault();
        // The factory layout is not one of the named views, so the box is left blank. The blocker
        // keeps that change from reaching cbo_ViewsChange(), which would apply a view with an
        // empty name.
        const QSignalBlocker block(cbo_Views);
        cbo_Views->setCurrentIndex(-1);
    });
    viewItem("mnuDeleteView", QStringLiteral("Delete Current View"), [this] {
        m_page->deleteCurrentView();
        // The page picks the view that follows a deletion, so the box is filled again from its
        // list and set to its choice.
        loadViews(m_page->view());
    });
    viewItem("mnuSaveViewAs", QStringLiteral("Save Current View As ..."), [this] {
        m_page->saveCurrentViewAs();
        loadViews(m_page->view());
    });
    viewItem("mnuSetDefaultView", QStringLiteral("Set View As Default"), [this] { m_page->setViewAsDefault(); });

    pop_CurrentInquiries = new QMenu(this);
    pop_CurrentInquiries->setObjectName(QStringLiteral("pop_CurrentInquiries"));
    auto item = [this](QMenu *menu, const char *name, const QString &text, std::function<void()> body) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, body] { guarded(body); });
        return a;
    };
    // Returns a ready menu body for an action of the main window. The name is captured by value
    // because the body runs long after this function has returned, and the timer rests while the
    // action runs.
    auto host = [this](const QString &action) {
        return [this, action] { paused([&] { m_page->runHostAction(action); }); };
    };
    item(pop_CurrentInquiries, "muiOpen", QStringLiteral("&Open"), [this] {
        vstCurrentDblClick();
        // start() on a running timer begins the interval anew, so the next automatic refresh is a
        // full interval away after the inquiry was opened.
        tmr_Refresh->start();
    });
    item(pop_CurrentInquiries, "muiNew", QStringLiteral("&New"), [this] {
        paused([this] {
            m_page->runHostAction(QStringLiteral("btnNew"));
            // Runs inside the pause so that the list is read again after the host action returns.
            // It starts the timer itself, so it has to stay the last step here.
            btn_RefreshClick();
        });
    });
    item(pop_CurrentInquiries, "mnu_Delete", QStringLiteral("&Delete"), host(QStringLiteral("act_DeleteInquiry")));
    item(pop_CurrentInquiries, "mnuRelink", QStringLiteral("Re-Link Contact"), [this] { m_page->relinkFocused(); });
    item(pop_CurrentInquiries, "GotoInquiry1", QStringLiteral("&Goto"), [this] { vstCurrentDblClick(); });
    pop_CurrentInquiries->addSeparator();
    item(pop_CurrentInquiries, "muiRefer", QStringLiteral("Refer"), host(QStringLiteral("act_Refer")));
    item(pop_CurrentInquiries, "muiSchedule", QStringLiteral("&Schedule"), host(QStringLiteral("actSchedule")));
    item(pop_CurrentInquiries, "PhoneLine2", QStringLiteral("Phone &Line"), [this] { actPhoneLineExecute(); });
    item(pop_CurrentInquiries, "Pr1", QStringLiteral("&Print"), host(QStringLiteral("actPrint")))->setToolTip(QStringLiteral("Print Inquiry"));
    item(pop_CurrentInquiries, "Links1", QStringLiteral("Links"), host(QStringLiteral("act_Links")));
    QMenu *flags = pop_CurrentInquiries->addMenu(QStringLiteral("&Flag"));
    flags->menuAction()->setObjectName(QStringLiteral("Flag"));
    // The stored value is not the menu position. The first item is named Flag1 and sends 7, the
    // second is Flag2 and sends 1, and so on up to Flag7, which sends 6.
    const std::pair<const char *, int> flagItems[] = {{"Set Flag &1 (Red)", 7},    {"Set Flag &2 (Yellow)", 1},
                                                      {"Set Flag &3 (Green)", 2},  {"Set Flag &4 (Cyan)", 3},
                                                      {"Set Flag &5 (Blue)", 4},   {"Set Flag &6 (Grey)", 5},
                                                      {"Set Flag &7 (White)", 6}};
    int n = 0;
    for (const auto &[text, value] : flagItems) {
        // A plain copy for the lambda to capture: the loop's bindings refer to the local table,
        // which is gone by the time the item is clicked.
        const int v = value;
        // The temporary byte array lives until the end of this statement, which is long enough
        // because item() copies the name into the action.
        item(flags, QStringLiteral("Flag%1").arg(++n).toLatin1().constData(), QLatin1String(text), [this, v] { FlagClick(v); });
    }
    // -1 stands for no flag and travels the same path as the seven values.
    item(flags, "ClearFlag1", QStringLiteral("&Clear Flag"), [this] { FlagClick(-1); });
    pop_CurrentInquiries->addSeparator();
    item(pop_CurrentInquiries, "ActExpandTree", QStringLiteral("Expand All"), [this] { vstCurrent->expandAll(); });
    item(pop_CurrentInquiries, "actCollapseTree", QStringLiteral("Collapse All"), [this] { vstCurrent->collapseAll(); });
}

// Looks in the popup menu first and then in the view menu, including their submenus. Names are
// matched whole, so "Flag" finds the submenu and not Flag1. The result is null when nothing
// matches, and many callers use it unchecked, so a renamed item has to be renamed in their lists
// as well.
QAction *TfrmMainCurrentQueue::menuItem(const QString &objectName) const
{
    for (QMenu *menu : {pop_CurrentInquiries, m_viewMenu}) {
        if (auto *a = menu->findChild<QAction *>(objectName))
            return a;
        for (QAction *a : menu->actions()) {
            if (a->objectName() == objectName)
                return a;
            if (a->menu()) {
                for (QAction *sub : a->menu()->actions()) {
                    if (sub->objectName() == objectName)
                        return sub;
                }
            }
        }
    }
    return nullptr;
}

void TfrmMainCurrentQueue::loadViews(const QString &select)
{
    // Both clear() and addItems() change the current index, and each change would otherwise apply
    // a view while the box is half filled.
    m_loadingBoxes = true;
    cbo_Views->clear();
    cbo_Views->addItems(m_page->views().names());
    const int at = cbo_Views->findText(select);
    // A name that is not in the list falls back to the first entry.
    cbo_Views->setCurrentIndex(at >= 0 ? at : 0);
    m_loadingBoxes = false;
    // Comes from the table and not from the box: with no saved views the box still shows
    // "Default", yet there is nothing to delete or to make the default.
    const bool rows = m_page->views().hasRows();
    menuItem(QStringLiteral("mnuDeleteView"))->setEnabled(rows);
    menuItem(QStringLiteral("mnuSetDefaultView"))->setEnabled(rows);
    menuItem(QStringLiteral("mnuRestoreFactory"))->setVisible(rows);
}

void TfrmMainCurrentQueue::guarded(const std::function<void()> &body) { runShowingErrors(m_prompter, body); }

void TfrmMainCurrentQueue::paused(const std::function<void()> &body)
{
    tmr_Refresh->stop();
    // The destructor starts the timer on every way out of the body, an exception included;
    // otherwise one failed action would end the automatic refreshes.
    struct Restart {
        QTimer *timer;
        ~Restart() { timer->start(); }
    } restart{tmr_Refresh};
    body();
}

void TfrmMainCurrentQueue::actRefreshExecute()
{
    // Stopped for the duration so that a tick cannot start a second refresh if the first one runs
    // an event loop, for instance while an error is shown.
    tmr_Refresh->stop();
    guarded([this] {
        WaitCursor wait;
        m_page->refresh();
        showBars();
        const QModelIndex focused = vstCurrent->selectionModel()->currentIndex();
        if (focused.isValid()) {
            // Centred vertically; the columns stay where the operator scrolled them.
            const int columns = vstCurrent->horizontalScrollBar()->value();
            // scrollTo() may also move the view sideways, which is why the horizontal position is
            // read before it and set again after it.
            vstCurrent->scrollTo(focused, QAbstractItemView::PositionAtCenter);
            vstCurrent->horizontalScrollBar()->setValue(columns);
        }
    });
    tmr_Refresh->start();
}

void TfrmMainCurrentQueue::btn_RefreshClick()
{
    tmr_Refresh->stop();
    guarded([this] {
        WaitCursor wait;
        m_page->refreshButton();
        showBars();
        // The refresh may have put another inquiry under the focus, so the notes are brought into
        // line here as well.
        vstCurrentFocusChanged();
    });
    tmr_Refresh->start();
}

void TfrmMainCurrentQueue::tmr_RefreshTimer()
{
    // A modal dialog is open (an inquiry, a question): the queue waits.
    if (QApplication::activeModalWidget())
        return;
    // Both positions are taken before the refresh because actRefreshExecute() centres the focused
    // row. Setting them again leaves the operator where they were reading; only a refresh they
    // asked for moves the view. A value beyond a shortened list is clamped by the scroll bar.
    const int offset = vstCurrent->verticalScrollBar()->value();
    const int hOffset = vstCurrent->horizontalScrollBar()->value();
    actRefreshExecute();
    vstCurrent->verticalScrollBar()->setValue(offset);
    vstCurrent->horizontalScrollBar()->setValue(hOffset);
}

// Called after the list is loaded or reloaded, so the bars follow the state the page has just
// read.
void TfrmMainCurrentQueue::showBars()
{
    rzsbrPostOffice->setVisible(m_page->schedulerBarVisible());
    const queues::BulletinBar bar = m_page->bulletinBar();
    rzsbBBSUnread->setText(bar.text);
    rzsbBBSUnread->setVisible(bar.visible);
    btnViewManage->setVisible(m_page->context().user.supervisor);
}

void TfrmMainCurrentQueue::cboInqDisplayChange()
{
    if (m_loadingBoxes)
        return;
    tmr_Refresh->stop();
    guarded([this] {
        WaitCursor wait;
        const QString shown = m_page->displayChanged(cboInqDisplay->currentText());
        // The page may answer with a different name from the one chosen. If the user picks B and
        // the page reports A, the box goes back to A, with its signals blocked so that this does
        // not count as another choice.
        if (shown != cboInqDisplay->currentText()) {
            const QSignalBlocker block(cboInqDisplay);
            cboInqDisplay->setCurrentIndex(cboInqDisplay->findText(shown));
        }
        showBars();
    });
    tmr_Refresh->start();
}

void TfrmMainCurrentQueue::cbo_ViewsChange()
{
    // Only a choice by the user should get past here; loadViews() sets the flag while it fills the
    // box.
    if (m_loadingBoxes)
        return;
    guarded([this] {
        WaitCursor wait;
        m_page->viewChanged(cbo_Views->currentText());
    });
}

void TfrmMainCurrentQueue::chkOnHoldClick()
{
    // Both fields are set before the refresh, which reads the list with them, whichever box was
    // clicked.
    m_page->lineOnly = chkOnHold->isChecked();
    m_page->hideWaiting = chkHideSuspend->isChecked();
    actRefreshExecute();
}

// Sets the items in two passes. The first follows the page's state and whether a row is selected;
// the second can only disable. With deletion allowed by the state but act_DeleteInquiry
// unanswered, Delete ends up disabled, so the second pass has to stay last.
void TfrmMainCurrentQueue::pop_CurrentInquiriesPopup()
{
    const queues::CurrentQueuePopup state = m_page->popupState();
    menuItem(QStringLiteral("mnuRelink"))->setVisible(state.relinkVisible);
    menuItem(QStringLiteral("mnuRelink"))->setEnabled(state.relinkEnabled);
    menuItem(QStringLiteral("mnu_Delete"))->setEnabled(state.deleteEnabled);
    for (const char *name : {"muiOpen", "muiSchedule", "muiRefer", "Flag"})
        menuItem(QLatin1String(name))->setEnabled(state.openEnabled);
    // -1 is the id reported when no inquiry is selected.
    const bool row = m_page->SelectedInquiryId() != -1;
    for (const char *name : {"GotoInquiry1", "PhoneLine2", "Pr1", "Links1"})
        menuItem(QLatin1String(name))->setEnabled(row);
    // Items that run a main-window action nothing answers yet stay disabled.
    const auto &answered = m_page->context().host.actionAnswered;
    // Without this callback there is nothing to ask, and the first pass stands as it is.
    if (!answered)
        return;
    const std::pair<const char *, const char *> hostItems[] = {{"mnu_Delete", "act_DeleteInquiry"}, {"muiRefer", "act_Refer"},
                                                              {"muiSchedule", "actSchedule"},      {"Pr1", "actPrint"},
                                                              {"Links1", "act_Links"}};
    for (const auto &[item, action] : hostItems)
        if (!answered(QLatin1String(action)))
            menuItem(QLatin1String(item))->setEnabled(false);
}

void TfrmMainCurrentQueue::vstCurrentFocusChanged()
{
    // The memos are rewritten only when the page says so. It can also announce new notes later
    // through notesChanged, which leads to the same showNotes().
    if (m_page->focusChanged())
        showNotes();
}

void TfrmMainCurrentQueue::showNotes()
{
    memOrigProb->setPlainText(m_page->origProbNotes());
    memResNotes->setPlainText(m_page->resolutionNotes());
}

void TfrmMainCurrentQueue::vstCurrentDblClick()
{
    guarded([this] { m_page->openFocused(); });
}

void TfrmMainCurrentQueue::FlagClick(int value)
{
    guarded([this, value] {
        WaitCursor wait;
        m_page->setFlag(value);
    });
}

void TfrmMainCurrentQueue::actPhoneLineExecute()
{
    // The id is taken before the dialog opens, so the change applies to this inquiry even if the
    // focus moves meanwhile.
    const int key = m_page->SelectedInquiryId();
    if (key == -1)
        return;
    // The pause encloses guarded(), so the reload at the end follows a save, a cancel and a
    // reported error alike, and the timer rests while the dialog is open.
    paused([this, key] {
        guarded([this, key] {
            queues::ChangeLineController controller(m_page->context().connection, m_page->context().user.usersId, m_prompter);
            // The dialog keeps a reference to the controller, so the controller is declared first
            // and destroyed last.
            Tfrm_ChangeLine dialog(controller, m_lists, m_prompter, this);
            controller.setList(dialog.listController());
            // Must come before showInquiry(), which copies the controller's line into the edit,
            // and before unlocked() is asked whether that line may be changed.
            controller.SetInquiry(key);
            dialog.showInquiry();
            dialog.SetLineEditable(controller.unlocked());
            if (execDialog(dialog) == QDialog::Accepted) {
                auto saved = controller.save();
                // save() returns its error as a value; throwing it lets guarded() handle it like
                // the other failures.
                if (!saved)
                    throw kv::Exception(saved.error());
            }
        });
        btn_RefreshClick();
    });
}

bool TfrmMainCurrentQueue::eventFilter(QObject *watched, QEvent *event)
{
    // Without a selected inquiry the keys go on to the grid's own handling.
    if (watched == vstCurrent && event->type() == QEvent::KeyPress && m_page->SelectedInquiryId() != -1) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded([this] { m_page->runHostAction(QStringLiteral("act_OpenInquiry")); });
            // Returning true consumes the key, so the grid does not act on the same press as well.
            return true;
        }
        if (key == Qt::Key_Delete) {
            guarded([this] { m_page->runHostAction(QStringLiteral("act_DeleteInquiry")); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv::queueswidgets
