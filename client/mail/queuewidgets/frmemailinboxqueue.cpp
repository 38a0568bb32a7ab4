/*
 * Implements the page that shows one mail folder at a time in a grid, with a folder box, tabs, a
 * toolbar, a flag menu and a status line. The controller holds the folder state and the grid; this
 * widget forwards input to it and then redraws from it. Choosing a folder drops the view, switches
 * the controller, builds a new view and calls showFolder, which ends in UpdateActions. Toolbar
 * commands are looked up by name among the handlers given to onCommand, and a timer relists the
 * Inbox when the controller allows it.
 */
#include "frmemailinboxqueue.h"

#include <grid/gridsupport.h>
#include <gridwidgets/gridview.h>
#include <prompter/prompter.h>

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

namespace kv::mail {

namespace {

// The order counts: entry 0 is painted into image 4 and goes with caption 0 and flag number 1.
const QColor kFlagColours[7] = {QColor(0xd0, 0x20, 0x20), QColor(0xe8, 0xc8, 0x10), QColor(0x20, 0xa0, 0x30),
                                QColor(0x20, 0xb8, 0xc8), QColor(0x20, 0x50, 0xd0), QColor(0x80, 0x80, 0x80),
                                QColor(0xf8, 0xf8, 0xf8)};

QImage canvas()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before anything is painted on it.
    image.fill(Qt::transparent);
    return image;
}

QImage flagImage(const QColor &colour)
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::darkGray, 1.2));
    p.drawLine(QPointF(3.5, 2), QPointF(3.5, 14.5));
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({QPointF(4, 2.5), QPointF(13.5, 4.5), QPointF(4, 8.5)}));
    return image;
}

// The outline is the same in both states; only the fill tells them apart, pale grey when open and
// yellow when closed.
QImage envelope(bool open)
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x60), 1));
    p.setBrush(open ? QColor(0xf0, 0xf0, 0xf0) : QColor(0xff, 0xf4, 0xb0));
    // Half-pixel coordinates centre the one-pixel pen on a pixel, which keeps the straight edges
    // sharp under antialiasing.
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawPolyline(QPolygonF({QPointF(1.5, 4.5), QPointF(8, 10), QPointF(14.5, 4.5)}));
    return image;
}

QImage paperclip()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.4));
    p.drawRoundedRect(QRectF(5, 1.5, 6, 13), 3, 3);
    p.drawLine(QPointF(8, 4.5), QPointF(8, 11));
    return image;
}

QImage stateImage(const QColor &colour, const QString &mark)
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    // The pen was switched off for the disc and must be set again, or the mark would not be drawn.
    p.setPen(Qt::white);
    QFont f = p.font();
    // A pixel size, not a point size, so that the mark fits the 16-pixel image at any screen
    // resolution.
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, mark);
    return image;
}

} // namespace

// The position in the vector is what selects an image, so inserting one would shift the meaning of
// those behind it. Each slot starts as a transparent canvas and is therefore valid even before it
// is painted.
std::vector<QImage> emailCellImages()
{
    std::vector<QImage> images(13, canvas());
    images[0] = paperclip();
    images[1] = envelope(true);
    images[2] = envelope(false);
    images[3] = canvas(); // no flag
    for (int i = 0; i < 7; ++i)
        images[size_t(4 + i)] = flagImage(kFlagColours[i]);
    // The Outbox states share the list from 10 on: pending, sending, error.
    images[10] = stateImage(QColor(0x30, 0x70, 0xc0), QStringLiteral("P"));
    images[11] = stateImage(QColor(0x20, 0xa0, 0x40), QStringLiteral("S"));
    images[12] = stateImage(QColor(0xc0, 0x20, 0x20), QStringLiteral("!"));
    return images;
}

// A copy of the cell images, so the other positions keep the same numbers in headers and cells.
std::vector<QImage> emailHeaderImages()
{
    std::vector<QImage> images = emailCellImages();
    images[1] = paperclip(); // the Attachment Flag column's header
    return images;
}

TfrmEmailInboxQueue::TfrmEmailInboxQueue(EmailQueueContext context, prompt::Prompter *prompter, QWidget *parent)
    : QWidget(parent), m_controller(std::move(context)), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmEmailInboxQueue"));

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);

    cbFolders = new QComboBox(this);
    cbFolders->setObjectName(QStringLiteral("cbFolders"));
    cbFolders->addItems(m_controller.page().folderEntries());
    auto *folderLabel = new QLabel(QStringLiteral("Display Folder:"), this);
    folderLabel->setBuddy(cbFolders);

    tabFolders = new QTabBar(this);
    tabFolders->setObjectName(QStringLiteral("tabFolders"));
    tabFolders->setExpanding(false);
    for (const QString &caption : m_controller.page().tabCaptions())
        tabFolders->addTab(caption);

    tbActions = new QToolBar(this);
    tbActions->setObjectName(QStringLiteral("tbActions"));
    tbActions->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds the action to the toolbar and to the page itself. The shortcut works while the focus is
    // inside a widget that owns the action, so without the second call F5 or Delete would do
    // nothing from the grid.
    auto action = [this](const char *name, const QString &caption, const QKeySequence &key = {}) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        tbActions->addAction(a);
        addAction(a);
        return a;
    };
    actRefresh = action("actRefresh", QStringLiteral("&Refresh"), QKeySequence(Qt::Key_F5));
    actOpen = action("actOpen", QStringLiteral("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O));
    actDelete = action("actDelete", QStringLiteral("&Delete"), QKeySequence(Qt::Key_Delete));
    actReSend = action("actReSend", QStringLiteral("Re&Send"));
    actReSubmit = action("actReSubmit", QStringLiteral("Re&Submit"));
    actLinkInquiry = action("actLinkInquiry", QStringLiteral("Link Inquiry"));
    actEdit = action("actEdit", QStringLiteral("Edit"));

    pnlDays = new QWidget(this);
    pnlDays->setObjectName(QStringLiteral("pnlDays"));
    // A first value only; showFolder replaces it with the controller's text before the constructor
    // ends.
    edDays = new QLineEdit(QStringLiteral("7"), pnlDays);
    edDays->setObjectName(QStringLiteral("edDays"));
    edDays->setMaximumWidth(50);
    auto *days = new QHBoxLayout(pnlDays);
    days->setContentsMargins(0, 0, 0, 0);
    days->addWidget(new QLabel(QStringLiteral("Limit Results to last"), pnlDays));
    days->addWidget(edDays);
    days->addWidget(new QLabel(QStringLiteral("days"), pnlDays));
    days->addStretch(1);

    mnuList = new QMenu(this);
    mnuList->setObjectName(QStringLiteral("mnuList"));
    mnuMarkUnread = mnuList->addAction(QStringLiteral("Mark Unread"));
    mnuMarkUnread->setObjectName(QStringLiteral("mnuMarkUnread"));
    mnuMarkRead = mnuList->addAction(QStringLiteral("Mark Read"));
    mnuMarkRead->setObjectName(QStringLiteral("mnuMarkRead"));
    QMenu *setFlag = mnuList->addMenu(QStringLiteral("Set Flag"));
    setFlag->setObjectName(QStringLiteral("mnuSetFlag"));
    const QStringList captions = m_controller.context().flagCaptions;
    const std::vector<QImage> images = emailCellImages();
    // The menu counts from 0 and flags from 1: i = 0 takes image 4 and caption 0, is named
    // mnuFlag1 and applies colour 1. value(i) gives an empty caption if the list is too short.
    for (int i = 0; i < 7; ++i) {
        QAction *colour = setFlag->addAction(QIcon(QPixmap::fromImage(images[size_t(4 + i)])), captions.value(i));
        colour->setObjectName(QStringLiteral("mnuFlag%1").arg(i + 1));
        connect(colour, &QAction::triggered, this, [this, i] { applyFlag({FlagCommand::Kind::Colour, i + 1}); });
        mnuColours << colour;
    }
    mnuClearFlag = mnuList->addAction(QStringLiteral("Clear Flag"));
    mnuClearFlag->setObjectName(QStringLiteral("mnuClearFlag"));

    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFrameShape(QFrame::StyledPanel);

    tmrRefresh = new QTimer(this);
    tmrRefresh->setObjectName(QStringLiteral("tmrRefresh"));
    tmrRefresh->setInterval(30000);

    auto *top = new QHBoxLayout;
    top->addWidget(lblTitle);
    top->addStretch(1);
    top->addWidget(folderLabel);
    top->addWidget(cbFolders);
    auto *tools = new QHBoxLayout;
    tools->addWidget(tbActions);
    tools->addWidget(pnlDays);
    tools->addStretch(1);
    m_gridHost = new QVBoxLayout;
    m_gridHost->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(tabFolders);
    layout->addLayout(tools);
    layout->addLayout(m_gridHost, 1);
    layout->addWidget(StatusBar);

    // Connected only after the box and the tabs are filled. Adding the first entry already changes
    // their current index, and a connected handler would then switch folders while the page is
    // half built.
    connect(cbFolders, &QComboBox::currentIndexChanged, this, [this] { cbFoldersChange(); });
    connect(tabFolders, &QTabBar::currentChanged, this, &TfrmEmailInboxQueue::tabFoldersChange);
    connect(actRefresh, &QAction::triggered, this, &TfrmEmailInboxQueue::actRefreshExecute);
    connect(edDays, &QLineEdit::returnPressed, this, &TfrmEmailInboxQueue::edDaysKeyEnter);
    connect(tmrRefresh, &QTimer::timeout, this, &TfrmEmailInboxQueue::tmrRefreshTimer);
    connect(mnuMarkUnread, &QAction::triggered, this, [this] { applyFlag({FlagCommand::Kind::MarkUnread}); });
    connect(mnuMarkRead, &QAction::triggered, this, [this] { applyFlag({FlagCommand::Kind::MarkRead}); });
    connect(mnuClearFlag, &QAction::triggered, this, [this] { applyFlag({FlagCommand::Kind::ClearFlag}); });
    // These names are the keys of onCommand and must match the ones registered there letter for
    // letter; a name without a handler does nothing when triggered.
    const std::pair<QAction *, const char *> commands[] = {{actOpen, "Open"},         {actDelete, "Delete"},
                                                           {actReSend, "ReSend"},     {actReSubmit, "ReSubmit"},
                                                           {actLinkInquiry, "LinkInquiry"}, {actEdit, "Edit"}};
    for (const auto &[a, name] : commands) {
        const QString command = QLatin1String(name);
        connect(a, &QAction::triggered, this, [this, command] { runCommand(command); });
    }

    // The page is made showing the Inbox.
    reportFailure(m_controller.switchFolder(MailFolder::Inbox));
    // The view has to exist before showFolder, and the timer starts last, so the first automatic
    // pass finds a finished page.
    rebuildView();
    showFolder();
    tmrRefresh->start();
}

// Members are destroyed before the QWidget base deletes its children. Left to its parent, the view
// would outlive the controller it depends on.
TfrmEmailInboxQueue::~TfrmEmailInboxQueue()
{
    // The view shows the controller's grid: it goes first.
    delete m_view;
}

// An empty handler removes the command. The buttons are updated in both cases, so they follow
// without waiting for a selection change.
void TfrmEmailInboxQueue::onCommand(const QString &command, std::function<void()> handler)
{
    if (handler)
        m_commands.insert(command, std::move(handler));
    else
        m_commands.remove(command);
    UpdateActions();
}

void TfrmEmailInboxQueue::runCommand(const QString &command)
{
    // value() returns a copy, so a handler may replace or remove its own entry while it runs; an
    // unknown name gives an empty function and is skipped.
    if (auto handler = m_commands.value(command))
        handler();
}

// Stays silent on success and also when there is no prompter to show the message.
void TfrmEmailInboxQueue::reportFailure(const Result<void> &result)
{
    if (result.ok() || !m_prompter)
        return;
    m_prompter->error(QStringLiteral("Quenlix Kelvaro"), result.error());
}

void TfrmEmailInboxQueue::rebuildView()
{
    delete m_view;
    // Cleared at once, because the early return below leaves the page without a view when the
    // controller has no grid, and other methods test this pointer.
    m_view = nullptr;
    if (!m_controller.grid())
        return;
    m_view = new gridwidgets::TGridView(m_controller.grid(), this);
    m_view->setObjectName(QStringLiteral("grdMail"));
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setCellImages(emailCellImages());
    m_view->setHeaderImages(emailHeaderImages());
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &TfrmEmailInboxQueue::showListMenu);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this] {
        // A double click edits where Edit is on offer and opens otherwise. It checks the actions
        // and not the folder, so it obeys the same conditions as the buttons.
        if (actEdit->isVisible() && actEdit->isEnabled())
            runCommand(QStringLiteral("Edit"));
        else if (actOpen->isEnabled())
            runCommand(QStringLiteral("Open"));
    });
    // Both signals are needed: the focused row can move without changing the selection, as with
    // Ctrl and an arrow key, and the flag menu depends on the focus.
    connect(m_controller.grid()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmEmailInboxQueue::UpdateActions);
    connect(m_controller.grid()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmEmailInboxQueue::UpdateActions);
    m_gridHost->addWidget(m_view);
    // The old view took the focus with it; giving it to the new one keeps the page's shortcuts
    // working after a folder change.
    m_view->setFocus();
}

void TfrmEmailInboxQueue::showFolder()
{
    const EmailQueuePage &page = m_controller.page();
    // The enum value doubles as the index in the box and in the tab bar, so the three orders must
    // agree.
    const int index = int(page.folder());
    {
        // Without the blockers, setting the two indexes would emit change signals and start
        // another folder switch from inside this redraw. They end with this block.
        const QSignalBlocker b1(cbFolders);
        const QSignalBlocker b2(tabFolders);
        cbFolders->setCurrentIndex(index);
        tabFolders->setCurrentIndex(index);
    }
    lblTitle->setText(folderTitle(page.folder()));
    actReSend->setVisible(page.resendVisible());
    actLinkInquiry->setVisible(page.linkInquiryVisible());
    actReSubmit->setVisible(page.resubmitVisible());
    actEdit->setVisible(page.editVisible());
    actDelete->setVisible(m_controller.deleteAllowed());
    pnlDays->setVisible(page.daysBoxVisible());
    // Overwrites the box with the controller's value. Text typed but not yet passed on by
    // actRefreshExecute is lost when something else, such as setting a flag, redraws the page.
    edDays->setText(m_controller.daysText());
    StatusBar->setText(page.statusText());
    StatusBar->setVisible(!page.statusText().isEmpty());
    UpdateActions();
}

void TfrmEmailInboxQueue::selectFolder(MailFolder folder)
{
    // Ignores a folder change that arrives while another is under way, as the view is gone and the
    // grid is being replaced then.
    if (m_switching)
        return;
    m_switching = true;
    delete m_view; // it shows the grid the switch drops
    // rebuildView deletes m_view again, so leaving the old address here would free the view twice.
    m_view = nullptr;
    reportFailure(m_controller.switchFolder(folder));
    rebuildView();
    // Runs after a failed switch too, which puts the box and the tabs back in line with the folder
    // the controller reports.
    showFolder();
    m_switching = false;
}

void TfrmEmailInboxQueue::activatePage()
{
    // The constructor has already listed the Inbox, so an activation that finds the flag set
    // clears it and skips the second reading; later activations relist.
    if (std::exchange(m_listedAtCreation, false))
        return;
    actRefreshExecute();
}

void TfrmEmailInboxQueue::cbFoldersChange() { selectFolder(MailFolder(cbFolders->currentIndex())); }

void TfrmEmailInboxQueue::tabFoldersChange(int index) { selectFolder(MailFolder(index)); }

void TfrmEmailInboxQueue::actRefreshExecute()
{
    if (!m_view)
        rebuildView();
    // The typed number must reach the controller before refresh(), which works from it, and before
    // showFolder, which would otherwise write the old one back over it.
    m_controller.setDaysText(edDays->text());
    reportFailure(m_controller.refresh());
    showFolder();
}

void TfrmEmailInboxQueue::edDaysKeyEnter() { actRefreshExecute(); }

void TfrmEmailInboxQueue::tmrRefreshTimer()
{
    // Other folders are relisted on request or activation, not by the timer.
    if (m_controller.page().folder() != MailFolder::Inbox)
        return;
    actLinkInquiry->setEnabled(m_controller.selectedCount() >= 1 && commandAnswered(QStringLiteral("LinkInquiry")));
    const bool allowed = m_controller.automaticRefreshAllowed();
    // Read after the permission check and shown even when no refresh follows, so the status line
    // is current on every pass.
    StatusBar->setText(m_controller.page().statusText());
    StatusBar->setVisible(!m_controller.page().statusText().isEmpty());
    if (!allowed)
        return;
    // Stopped while it runs, so two refreshes never overlap.
    tmrRefresh->stop();
    // Relisting can move the scroll position, so it is noted and put back. The view is tested
    // again afterwards because actRefreshExecute may have built one.
    const int scroll = m_view ? m_view->verticalScrollBar()->value() : 0;
    actRefreshExecute();
    if (m_view)
        m_view->verticalScrollBar()->setValue(scroll);
    // The full 30 seconds count from the end of the refresh, however long it took.
    tmrRefresh->start();
}

// A button needs two things: the controller's consent for the current folder and selection, and a
// registered handler. Delete also needs the user's right.
void TfrmEmailInboxQueue::UpdateActions()
{
    const CommandEnabling e = m_controller.enabling();
    auto answered = [this](const char *command) { return commandAnswered(QLatin1String(command)); };
    actOpen->setEnabled(e.open && answered("Open"));
    actDelete->setEnabled(e.remove && m_controller.deleteAllowed() && answered("Delete"));
    actLinkInquiry->setEnabled(e.linkInquiry && answered("LinkInquiry"));
    actReSend->setEnabled(e.resend && answered("ReSend"));
    actReSubmit->setEnabled(e.resubmit && answered("ReSubmit"));
    actEdit->setEnabled(e.edit && answered("Edit"));
    // The flag entries act on the focused row, so they ask for a focused id of 0 or more and
    // ignore how many rows are selected.
    const bool focused = m_controller.grid() && m_controller.grid()->SelectedId() >= 0;
    const bool flags = m_controller.page().flagMenu() && focused;
    mnuMarkUnread->setEnabled(flags);
    mnuMarkRead->setEnabled(flags);
    mnuClearFlag->setEnabled(flags);
    for (QAction *a : mnuColours)
        a->setEnabled(flags);
}

void TfrmEmailInboxQueue::showListMenu(const QPoint &pos)
{
    if (!m_controller.page().flagMenu() || !m_view)
        return;
    // Brings the entries up to date before the menu appears; popup() then returns at once and the
    // choice arrives later through the actions.
    UpdateActions();
    // For scroll areas Qt reports this position relative to the viewport, so mapping it from the
    // view itself would shift the menu by the header.
    mnuList->popup(m_view->viewport()->mapToGlobal(pos));
}

// There are three outcomes: an error is reported and nothing is redrawn; a false result means the
// flag was not applied, and is explained to the user for Mark Unread alone; after either that or a
// success the page is redrawn.
void TfrmEmailInboxQueue::applyFlag(const FlagCommand &command)
{
    auto done = m_controller.flagFocused(command);
    if (!done) {
        reportFailure(done.failure());
        return;
    }
    if (!*done && command.kind == FlagCommand::Kind::MarkUnread && m_prompter)
        m_prompter->warning(QStringLiteral("Quenlix Kelvaro"), messageGoneText());
    showFolder();
}

} // namespace kv::mail
