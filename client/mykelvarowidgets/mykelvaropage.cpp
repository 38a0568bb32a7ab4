/*
 * Builds the My Kelvaro page and fills it from a Dashboard. The constructor lays out three columns
 * without data; startRefresh or RefreshPage then queues the work with buildSteps, and step() takes
 * one entry at a time, driven by a zero timer in the first case and by a plain loop in the second.
 * The build methods record labels, buttons, tables and row models in maps keyed by name, and the
 * fill methods find them there. A service callback left empty removes or disables the control that
 * needs it. Note windows live outside the layout and are saved and deleted with the page.
 */
#include "mykelvaropage.h"

#include "piechartview.h"
#include "reminderwidgets.h"
#include "stickynotewindow.h"

#include <client/boards/boardmenu.h>
#include <client/boardswidgets/boardpixmaps.h>
#include <client/mykelvaro/mykelvaromodels.h>
#include <client/mykelvaro/mykelvaroroles.h>
#include <launch/linklist.h>
#include <launch/linkliststore.h>
#include <core/exception.h>
#include <prompter/prompter.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QScrollArea>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::mykelvaro {

namespace {
// The body colour is a QColor because rowColour shades it, while the other two go straight into
// style sheets as text.
const QColor kBody(0xE5, 0xE4, 0xCD);
const QString kBar = QStringLiteral("#C4C3AC");
const QString kSeparator = QStringLiteral("#494F33");

QLabel *banner(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("background:%1;font-weight:bold;padding:1px;").arg(kBar));
    l->setFixedHeight(18);
    return l;
}

QFrame *separator(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFixedHeight(2);
    f->setStyleSheet(QStringLiteral("background:%1;").arg(kSeparator));
    return f;
}

QToolButton *tool(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setAutoRaise(true);
    return b;
}

// Even rows are shaded by -10 and odd rows by 10, so rows 0, 1 and 2 get -10, 10 and -10. The
// #RRGGBB name that comes back fits both a style sheet and a QColor.
QString rowColour(int i) { return adjustLuminance(kBody, i % 2 ? 10 : -10).name(); }

// A section's rows striped, the cells that open their row drawn as links.
class SectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills the option from the model and has to run first, or it could replace
        // the stripe and link look set below.
        QStyledItemDelegate::initStyleOption(option, index);
        option->backgroundBrush = QColor(rowColour(index.row()));
        if (index.data(SectionLinkRole).toBool()) {
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Highlight));
            option->font.setUnderline(true);
        }
    }
};
} // namespace

TfrmMainMyKelvaroInternal::TfrmMainMyKelvaroInternal(MyKelvaroPageServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("TfrmMainMyKelvaroInternal"));
    // The notes' clock and the click handlers set up below go through m_dashboard, so it is
    // created before them.
    m_dashboard = std::make_unique<Dashboard>(m_services.dashboard);
    m_dashboard->load();
    const DashboardUser &u = m_services.dashboard.user;
    StickyUser su{u.usersId, u.operId, u.opName, m_services.supervisor, m_services.requireAdminToAssignNotes,
                  m_services.requireAdminToChangeNotes};
    // The notes ask the dashboard for the time, so a note's times and the page's dates come from
    // one clock. The store is a member, so the captured page pointer stays valid as long as the
    // store does.
    m_sticky = std::make_unique<StickyNotes>(m_services.dashboard.connection, su, [this] { return m_dashboard->now(); });
    m_sticky->setSettings(m_services.noteSettings);

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBody);
    setPalette(pal);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    header->setFixedHeight(50);
    header->setStyleSheet(QStringLiteral("QFrame#pnlHeader{background:#F7F8E9;border-bottom:1px solid #003300;}"));
    auto *hl = new QHBoxLayout(header);
    lblGreeting = new QLabel(header);
    lblGreeting->setObjectName(QStringLiteral("lblGreeting"));
    lblGreeting->setStyleSheet(QStringLiteral("color:#6A6A51;font-family:serif;font-style:italic;font-size:24px;"));
    lblDate = new QLabel(header);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    lblDate->setStyleSheet(QStringLiteral("color:#6A6A51;font-weight:bold;font-size:16px;"));
    btnNewNote = tool(QStringLiteral("new note"), QStringLiteral("btnNewNote"), header);
    btnNewNote->setToolTip(QStringLiteral("New personal sticky note"));
    auto *refresh = tool(QStringLiteral("Refresh"), QStringLiteral("btnRefresh"), header);
    refresh->setToolTip(QStringLiteral("Refresh"));
    hl->addWidget(lblGreeting);
    hl->addStretch();
    hl->addWidget(lblDate);
    hl->addWidget(btnNewNote);
    // The button exists only when there is something to call, so its handler needs no test for an
    // empty callback.
    if (m_services.configure) {
        auto *configure = tool(QStringLiteral("Configure"), QStringLiteral("btnConfigure"), header);
        configure->setToolTip(QStringLiteral("Configure"));
        connect(configure, &QToolButton::clicked, this, [this] { m_services.configure(); });
        hl->addWidget(configure);
    }
    hl->addWidget(refresh);
    outer->addWidget(header);
    connect(refresh, &QToolButton::clicked, this, &TfrmMainMyKelvaroInternal::startRefresh);
    connect(btnNewNote, &QToolButton::clicked, this, [this] { addStickyNote(); });
    m_stepTimer = new QTimer(this);
    // A zero interval fires whenever the event loop has nothing else waiting. One step runs per
    // timeout, so the window can repaint and take input between two steps.
    m_stepTimer->setInterval(0);
    connect(m_stepTimer, &QTimer::timeout, this, [this] { step(); });

    auto *body = new QWidget(this);
    auto *bl = new QHBoxLayout(body);
    bl->setContentsMargins(4, 4, 4, 4);
    // The side columns have a fixed width of 200 and stretch 0; the scrolling centre has stretch 1
    // and takes the remaining width.
    bl->addWidget(buildLeft(), 0, Qt::AlignTop);
    auto *centreScroll = new QScrollArea(body);
    centreScroll->setWidgetResizable(true);
    centreScroll->setFrameShape(QFrame::NoFrame);
    centreScroll->setWidget(buildCentre());
    bl->addWidget(centreScroll, 1);
    bl->addWidget(buildRight(), 0, Qt::AlignTop);
    outer->addWidget(body, 1);
    // The wait panel is a child of the page but in no layout, so it can float over the columns.
    // startRefresh places it and step() hides it.
    lblWait = new QLabel(QStringLiteral("Please Wait ... Calculating Data"), this);
    lblWait->setObjectName(QStringLiteral("pnlLoading"));
    lblWait->setAlignment(Qt::AlignCenter);
    lblWait->setFixedSize(277, 53);
    lblWait->setStyleSheet(QStringLiteral("background:#FFFFE1;border:2px solid #FF0000;font-weight:bold;"));
    lblWait->hide();

}

TfrmMainMyKelvaroInternal::~TfrmMainMyKelvaroInternal()
{
    // Runs before the members are destroyed, so m_sticky, which the notes were created with, still
    // exists while they save. Entries whose window has already gone test as null and are skipped.
    for (auto &n : m_notes)
        if (n) {
            n->SaveSticky();
            delete n.data();
        }
}

QWidget *TfrmMainMyKelvaroInternal::buildLeft()
{
    auto *w = new QWidget(this);
    w->setFixedWidth(200);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    lblStamp = new QLabel(w);
    lblStamp->setObjectName(QStringLiteral("lblStamp"));
    lblStamp->setStyleSheet(QStringLiteral("color:grey;"));
    lblStamp->setAlignment(Qt::AlignCenter);
    l->addWidget(lblStamp);
    // Builds one titled block of caption and number rows. The second string of a row is both the
    // label's object name and its key in counts, and it must equal the name of the CountJob that
    // supplies the number. Numbers show 0 until that job has run, and the striping starts again in
    // each block.
    auto panel = [&](const QString &title, const std::vector<std::pair<QString, QString>> &rows) {
        auto *p = new QWidget(w);
        auto *pl = new QVBoxLayout(p);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->setSpacing(0);
        pl->addWidget(banner(title, p));
        int i = 0;
        for (const auto &[caption, name] : rows) {
            auto *row = new QWidget(p);
            row->setStyleSheet(QStringLiteral("background:%1;").arg(rowColour(i++)));
            auto *rl = new QHBoxLayout(row);
            rl->setContentsMargins(16, 1, 6, 1);
            rl->addWidget(new QLabel(caption, row));
            auto *value = new QLabel(QStringLiteral("0"), row);
            value->setObjectName(name);
            value->setAlignment(Qt::AlignRight);
            rl->addWidget(value);
            counts[name] = value;
            pl->addWidget(row);
        }
        l->addWidget(p);
        return p;
    };
    // The department and all-inquiry blocks are kept because FillLeftColumn shows or hides them by
    // setting; the block for the user's own inquiries has no such switch.
    m_deptStats = panel(QStringLiteral("      Dept. Inquiry Statistics"),
                        {{QStringLiteral("Current"), QStringLiteral("lblDeptCurrent")},
                         {QStringLiteral("Unassigned"), QStringLiteral("lblDeptUnassigned")},
                         {QStringLiteral("Started Today"), QStringLiteral("lblDeptStarted")},
                         {QStringLiteral("Finished Today"), QStringLiteral("lblDeptFinished")}});
    panel(QStringLiteral("      My Inquiry Statistics"), {{QStringLiteral("Current"), QStringLiteral("lblMyCurrent")},
                                                          {QStringLiteral("Started Today"), QStringLiteral("lblMyStarted")},
                                                          {QStringLiteral("Finished Today"), QStringLiteral("lblMyFinished")}});
    m_allStats = panel(QStringLiteral("      All Inquiry Statistics"), {{QStringLiteral("Current"), QStringLiteral("lblAllCurrent")},
                                                                         {QStringLiteral("Started Today"), QStringLiteral("lblAllStarted")},
                                                                         {QStringLiteral("Finished Today"), QStringLiteral("lblAllFinished")}});
    l->addWidget(separator(w));
    auto *notepad = new QWidget(w);
    notepad->setObjectName(QStringLiteral("pnlNotepad"));
    auto *nl = new QVBoxLayout(notepad);
    nl->setContentsMargins(0, 0, 0, 0);
    auto *nh = new QHBoxLayout;
    nh->addWidget(banner(QStringLiteral("      My Notepad"), notepad), 1);
    auto *editNotepad = tool(QStringLiteral("edit"), QStringLiteral("btnEditNotepad"), notepad);
    nh->addWidget(editNotepad);
    nl->addLayout(nh);
    m_notepadLine = new QLabel(notepad);
    m_notepadLine->setObjectName(QStringLiteral("lblNotepad"));
    nl->addWidget(m_notepadLine);
    l->addWidget(notepad);
    // The editor opens on the stored text followed by a line with the current time. For a stored
    // "abc" that gives "abc", a blank line, then "*** time ***"; an empty notepad starts with the
    // time line itself. OK stores the whole text including that line, and Cancel leaves the
    // notepad as it was.
    connect(editNotepad, &QToolButton::clicked, this, [this] {
        QDialog dlg(this);
        dlg.setWindowTitle(QStringLiteral("My Notepad"));
        auto *v = new QVBoxLayout(&dlg);
        auto *memo = new QPlainTextEdit(&dlg);
        QString text = m_dashboard->notepad();
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += QStringLiteral("*** ") + QLocale().toString(m_dashboard->now(), QLocale::ShortFormat) + QStringLiteral(" ***\n");
        memo->setPlainText(text);
        v->addWidget(memo);
        auto *bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        v->addWidget(bb);
        connect(bb, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        connect(bb, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        memo->setFocus();
        if (dlg.exec() == QDialog::Accepted) {
            m_dashboard->setNotepad(memo->toPlainText());
            m_notepadLine->setText(m_dashboard->notepadLine());
        }
    });
    l->addWidget(separator(w));
    QWidget *online = panel(QStringLiteral("      Users Online"), {{QStringLiteral("In My Department"), QStringLiteral("lblOnlineDept")},
                                                                    {QStringLiteral("Total Online Users"), QStringLiteral("lblOnlineTotal")}});
    // Without the callback btnShowUsers is not created, so FillLeftColumn tests the pointer before
    // using it.
    if (m_services.showUsers) {
        btnShowUsers = tool(QStringLiteral("list"), QStringLiteral("lnkShowUsers"), online);
        online->layout()->addWidget(btnShowUsers);
        connect(btnShowUsers, &QToolButton::clicked, this, [this] {
            m_services.showUsers();
            startRefresh();
        });
    }
    m_boardsPanel = new QWidget(w);
    auto *bp = new QVBoxLayout(m_boardsPanel);
    bp->setContentsMargins(0, 0, 0, 0);
    bp->setSpacing(0);
    bp->addWidget(banner(QStringLiteral("      Bulletin Boards"), m_boardsPanel));
    auto *boards = new QWidget(m_boardsPanel);
    m_boards = new QVBoxLayout(boards);
    m_boards->setContentsMargins(0, 0, 0, 0);
    m_boards->setSpacing(0);
    bp->addWidget(boards);
    l->addWidget(m_boardsPanel);
    // Makes the frame shared by My Links and My Launchpad. The layout for the entries is handed
    // back through items, where fillLinkPanel later fills it. An empty edit callback gives no edit
    // button.
    auto listPanel = [&](const QString &title, const QString &name, QVBoxLayout *&items, const std::function<void()> &edit) {
        auto *panel = new QWidget(w);
        panel->setObjectName(name);
        auto *pl = new QVBoxLayout(panel);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->setSpacing(0);
        auto *head = new QHBoxLayout;
        head->addWidget(banner(title, panel), 1);
        if (edit) {
            auto *button = tool(QStringLiteral("edit"), name + QStringLiteral("Edit"), panel);
            // The callback is captured by value because edit is a reference that ends with the
            // call. The refresh follows the editor's return, so that changed entries appear.
            connect(button, &QToolButton::clicked, this, [this, edit] {
                edit();
                startRefresh();
            });
            head->addWidget(button);
        }
        pl->addLayout(head);
        auto *box = new QWidget(panel);
        items = new QVBoxLayout(box);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(0);
        pl->addWidget(box);
        l->addWidget(panel);
        return panel;
    };
    m_linksPanel = listPanel(QStringLiteral("      My Links"), QStringLiteral("pnlLinks"), m_links, m_services.editLinks);
    m_launchpadPanel = listPanel(QStringLiteral("      My Launchpad"), QStringLiteral("pnlLaunchpad"), m_launchpad, m_services.editLaunchpad);
    l->addStretch();
    return w;
}

QWidget *TfrmMainMyKelvaroInternal::buildCentre()
{
    auto *w = new QWidget(this);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    auto *bar = new QWidget(w);
    bar->setObjectName(QStringLiteral("pnlRemindersBar"));
    bar->setStyleSheet(QStringLiteral("background:%1;").arg(kBar));
    auto *barl = new QHBoxLayout(bar);
    barl->setContentsMargins(0, 0, 0, 0);
    auto *toggle = tool(QStringLiteral("-"), QStringLiteral("imgReminders"), bar);
    lblReminders = new QLabel(bar);
    lblReminders->setObjectName(QStringLiteral("lblReminders"));
    lblReminders->setStyleSheet(QStringLiteral("font-weight:bold;"));
    btnAddReminder = tool(QStringLiteral("add reminder"), QStringLiteral("btnAddReminder"), bar);
    btnManageReminders = tool(QStringLiteral("maintain all"), QStringLiteral("btnManageReminders"), bar);
    barl->addWidget(toggle);
    barl->addWidget(lblReminders, 1);
    barl->addWidget(btnAddReminder);
    barl->addWidget(btnManageReminders);
    l->addWidget(bar);
    // Tag 1 stands for the reminders in Dashboard::toggle. The sign is read back from the
    // dashboard after the toggle, so it shows the state actually reached.
    connect(toggle, &QToolButton::clicked, this, [this, toggle] {
        toggleSection(1);
        toggle->setText(m_dashboard->remindersOpen() ? QStringLiteral("-") : QStringLiteral("+"));
    });
    connect(btnAddReminder, &QToolButton::clicked, this, [this] { addReminder(); });
    connect(btnManageReminders, &QToolButton::clicked, this, &TfrmMainMyKelvaroInternal::manageReminders);
    pnlReminders = new QWidget(w);
    pnlReminders->setObjectName(QStringLiteral("pnlReminders"));
    m_reminderCards = new QVBoxLayout(pnlReminders);
    m_reminderCards->setContentsMargins(0, 2, 0, 2);
    m_reminderCards->setSpacing(2);
    l->addWidget(pnlReminders);

    int index = 0;
    for (const SectionDef &s : dashboardSections()) {
        // Separators go before the sections at positions 0, 3 and 7, which groups them as 0 to 2,
        // 3 to 6, and 7 onward. A section added or moved in dashboardSections() shifts these
        // groups.
        if (index == 0 || index == 3 || index == 7)
            l->addWidget(separator(w));
        ++index;
        auto *panel = new QWidget(w);
        panel->setObjectName(QStringLiteral("pnl") + s.frameName);
        auto *pl = new QVBoxLayout(panel);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->setSpacing(0);
        auto *button = tool(QStringLiteral("+"), QStringLiteral("img") + s.frameName, panel);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setStyleSheet(QStringLiteral("QToolButton{background:%1;text-align:left;font-weight:bold;}").arg(kBar));
        pl->addWidget(button);
        auto *table = new QTableView(panel);
        table->setObjectName(s.frameName);
        // The model's parent is the table, so it is deleted together with it.
        auto *rows = new SectionRowsModel(table);
        table->setModel(rows);
        table->setItemDelegate(new SectionDelegate(table));
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->verticalHeader()->hide();
        // Rows as tall as the section's height allows for them.
        table->verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 4);
        table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->setShowGrid(false);
        table->setFocusPolicy(Qt::NoFocus);
        table->setStyleSheet(QStringLiteral("QTableView{background:%1;margin-left:22px;border:none;}").arg(kBody.name()));
        // Tables start hidden and without rows; FillCentre fills and shows a table when its
        // section is open.
        table->hide();
        pl->addWidget(table);
        l->addWidget(panel);
        // The frame name is the common key of these four maps and has to be unique among the
        // sections. FillCentre goes through the same section list and relies on finding an entry
        // for each one.
        m_sectionPanels[s.frameName] = panel;
        m_sectionButtons[s.frameName] = button;
        m_sectionTables[s.frameName] = table;
        m_sectionRows[s.frameName] = rows;
        const int tag = s.tag;
        connect(button, &QToolButton::clicked, this, [this, tag] { toggleSection(tag); });
        // The handler keeps its own copy of the definition, because the loop variable is gone by
        // the time of a click.
        const SectionDef def = s;
        // Clicks in other columns are ignored; the first column is the one that opens the row.
        connect(table, &QTableView::clicked, this, [this, def](const QModelIndex &cell) {
            if (cell.column() == 0)
                openRow(def, cell.row());
        });
    }
    l->addStretch();
    return w;
}

QWidget *TfrmMainMyKelvaroInternal::buildRight()
{
    auto *w = new QWidget(this);
    w->setFixedWidth(200);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    m_chart1Header = banner(QStringLiteral("Open Inquiries by Owner"), w);
    l->addWidget(m_chart1Header);
    chart1 = new PieChartView(w);
    chart1->setObjectName(QStringLiteral("ChtImg1"));
    l->addWidget(chart1);
    legend1 = new TGdiPieChartLegendFrame(w);
    legend1->setObjectName(QStringLiteral("TGdiPieChartLegendFrame1m"));
    l->addWidget(legend1);
    l->addWidget(separator(w));
    m_chart2Header = banner(QStringLiteral("Open Inquiries by Priority"), w);
    l->addWidget(m_chart2Header);
    chart2 = new PieChartView(w);
    chart2->setObjectName(QStringLiteral("ChtImg2"));
    l->addWidget(chart2);
    legend2 = new TGdiPieChartLegendFrame(w);
    legend2->setObjectName(QStringLiteral("TGdiPieChartLegendFrame2m"));
    l->addWidget(legend2);
    // Created without a caption, since FillRightGraphs writes it to match the current view.
    btnViewSwitch = tool(QString(), QStringLiteral("btnViewSwitch"), w);
    btnViewSwitch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btnViewSwitch->setStyleSheet(QStringLiteral("QToolButton{background:%1;text-align:left;font-weight:bold;}").arg(kBar));
    l->addWidget(btnViewSwitch);
    connect(btnViewSwitch, &QToolButton::clicked, this, &TfrmMainMyKelvaroInternal::toggleView);
    l->addStretch();
    return w;
}

QTableView *TfrmMainMyKelvaroInternal::sectionTable(const QString &frameName) const
{
    // Uses find because the method is const and an unknown name must give null without adding an
    // entry. sectionButton does the same.
    const auto it = m_sectionTables.find(frameName);
    return it == m_sectionTables.end() ? nullptr : it->second;
}

QToolButton *TfrmMainMyKelvaroInternal::sectionButton(const QString &frameName) const
{
    const auto it = m_sectionButtons.find(frameName);
    return it == m_sectionButtons.end() ? nullptr : it->second;
}

// Replaces whatever is still queued with a full refresh, so a refresh begun during another starts
// over. The order is greeting and date, one step per count, left column, centre, charts, and the
// note windows last. Ten count jobs, for example, give 1 + 10 + 4 = 15 steps. Counts are separate
// steps so that the event loop gets a turn between them when the timer drives the queue.
void TfrmMainMyKelvaroInternal::buildSteps()
{
    m_steps.clear();
    m_steps.push_back([this] {
        lblGreeting->setText(m_dashboard->greeting());
        lblDate->setText(m_dashboard->dateText());
    });
    for (const CountJob &job : m_dashboard->countJobs())
        m_steps.push_back([this, job] {
            // A job whose name has no label on the page is not run at all.
            if (QLabel *label = counts[job.name])
                label->setText(job.run());
        });
    m_steps.push_back([this] { FillLeftColumn(); });
    m_steps.push_back([this] { FillCentre(); });
    m_steps.push_back([this] { FillRightGraphs(); });
    m_steps.push_back([this] {
        // The stored notes are opened by the first refresh that gets this far. The flag is set
        // before the windows open, so later refreshes do not open the same notes again.
        if (m_notesShown)
            return;
        m_notesShown = true;
        m_notes = showStickyNotes(*m_sticky, QStringLiteral("P"), m_services.dashboard.user.usersId, *m_services.prompter, window());
    });
}

// Runs the next queued step and tells whether more remain. False covers three cases: nothing was
// queued, the step failed, or it was the last one. RefreshPage uses this as its loop condition,
// while the timer ignores it and is stopped here instead.
bool TfrmMainMyKelvaroInternal::step()
{
    if (m_steps.empty())
        return false;
    // The step is moved out and removed before it runs. If something it calls rebuilds the queue,
    // clearing m_steps then does not destroy the function being executed.
    auto next = std::move(m_steps.front());
    m_steps.pop_front();
    try {
        next();
    } catch (const std::exception &e) {
        // The rest of this refresh does not run; the wait panel stays until
        // a refresh completes.
        m_steps.clear();
        // Stopped before the message is shown, so the timer does not keep firing while the user
        // reads it.
        m_stepTimer->stop();
        m_services.prompter->message(prompt::Kind::Error, QStringLiteral("Quenlix Kelvaro"), QString::fromUtf8(e.what()));
        return false;
    }
    if (m_steps.empty()) {
        m_stepTimer->stop();
        lblWait->hide();
        return false;
    }
    return true;
}

// Refreshes in the background: it returns at once and the timer works through the queue. Use it
// where the page should stay responsive, and RefreshPage where the new data must be there on
// return.
void TfrmMainMyKelvaroInternal::startRefresh()
{
    buildSteps();
    lblWait->adjustSize();
    // Centres the panel, held at 0 or above when the page is smaller than the panel. On a page
    // 1000 wide the 277 wide panel goes to 500 - 138 = 362.
    lblWait->move(std::max(0, width() / 2 - lblWait->width() / 2), std::max(0, height() / 2 - lblWait->height() / 2));
    lblWait->show();
    lblWait->raise();
    // Starting a running timer restarts it, so a second call does not lead to two runs side by
    // side.
    m_stepTimer->start(0);
}

// Runs a whole refresh before returning. The timer is stopped first, so a background refresh under
// way is replaced by this one; the last step also hides a wait panel that startRefresh had put up.
void TfrmMainMyKelvaroInternal::RefreshPage()
{
    m_stepTimer->stop();
    buildSteps();
    while (step()) {
    }
}

// Applies the page settings to the left column and rebuilds its lists. A panel that is switched
// off is hidden without reading its data, which saves the database work.
void TfrmMainMyKelvaroInternal::FillLeftColumn()
{
    const PageSettings &s = m_dashboard->settings();
    m_deptStats->setVisible(s.on(QStringLiteral("InqDeptCount")));
    if (btnShowUsers)
        btnShowUsers->setVisible(s.on(QStringLiteral("OnlineUsers")));
    m_allStats->setVisible(s.on(QStringLiteral("InqAllUserStats")));
    // The label's parent is the whole notepad block, so heading and edit button disappear with the
    // line.
    m_notepadLine->parentWidget()->setVisible(s.on(QStringLiteral("ViewNotepad")));
    m_notepadLine->setText(m_dashboard->notepadLine());
    m_boardsPanel->setVisible(s.on(QStringLiteral("BBSList")));
    if (s.on(QStringLiteral("BBSList"))) {
        // takeAt gives up the layout item but does not delete the widget in it, so both are
        // deleted here. Without this the old links would stay beside the new ones.
        while (QLayoutItem *item = m_boards->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const auto items = boards::memberBoards(m_services.dashboard.connection, m_services.dashboard.user.usersId);
        int n = 0;
        for (const auto &item : items) {
            // Separators and entries without a positive id are no boards to open. The counter n
            // moves on for shown boards only, so tags 5, 0 and 7 give board0 and board1 with the
            // stripes still alternating.
            if (item.separator() || item.tag <= 0)
                continue;
            auto *link = new QToolButton(m_boardsPanel);
            link->setObjectName(QStringLiteral("board") + QString::number(n));
            link->setText(item.caption);
            // The board menu's status picture: read, unread, unread with a special post.
            link->setIcon(boardswidgets::boardMenuIcon(item.image));
            link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            link->setToolTip(item.image == boards::BoardMenuItem::NoUnread ? QString() : QStringLiteral("New posts"));
            link->setAutoRaise(true);
            link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            link->setStyleSheet(QStringLiteral("QToolButton{background:%1;color:palette(highlight);text-decoration:underline;text-align:left;}")
                                    .arg(rowColour(n)));
            // The handler calls openBoard without a test, so the link is disabled when there is no
            // callback.
            link->setEnabled(bool(m_services.openBoard));
            const int id = item.tag;
            connect(link, &QToolButton::clicked, this, [this, id] {
                m_services.openBoard(id);
                RefreshPage();
            });
            m_boards->addWidget(link);
            ++n;
        }
        // Also reached when the menu had entries but all of them were skipped.
        if (n == 0)
            m_boards->addWidget(new QLabel(QStringLiteral("No Bulletin Boards Available"), m_boardsPanel));
    }
    m_linksPanel->setVisible(s.on(QStringLiteral("ViewLinks")));
    if (s.on(QStringLiteral("ViewLinks")))
        fillLinkPanel(true);
    m_launchpadPanel->setVisible(s.on(QStringLiteral("ViewLaunchpad")));
    if (s.on(QStringLiteral("ViewLaunchpad")))
        fillLinkPanel(false);
    // The stamp is written last, so when an earlier part of this method throws, the old time stays
    // beside the old data.
    lblStamp->setText(m_dashboard->dataStamp());
}

// Rebuilds one of two panels that differ in layout, storage key and object names: My Links for
// true, My Launchpad for false. The list for everybody comes first and the user's own follows.
void TfrmMainMyKelvaroInternal::fillLinkPanel(bool links)
{
    QVBoxLayout *layout = links ? m_links : m_launchpad;
    QWidget *panel = links ? m_linksPanel : m_launchpadPanel;
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString key = links ? launchpad::kLinksKey : launchpad::kLaunchPadKey;
    launchpad::LinkListStore store(m_services.dashboard.connection);
    // Two different outcomes: a failed read is thrown on with its text, while a list that was
    // never stored is an empty optional and is treated as empty text below.
    auto global = store.globalText(key);
    if (!global)
        throw Exception(global.error());
    auto own = store.userText(key, m_services.dashboard.user.usersId);
    if (!own)
        throw Exception(own.error());
    // row runs through both lists, so the stripes continue from one to the other, while n starts
    // at 0 in each. Two global links and one own link are named linksGlobal0, linksGlobal1 and
    // linksUser0 and use row colours 0, 1 and 2.
    int row = 0;
    auto addItems = [&](const std::optional<QString> &text, bool isGlobal) {
        int n = 0;
        for (const launchpad::LinkItem &item : launchpad::parseLinkList(text.value_or(QString()))) {
            auto *link = new QToolButton(panel);
            link->setObjectName((links ? QStringLiteral("links") : QStringLiteral("launch")) + (isGlobal ? QStringLiteral("Global") : QStringLiteral("User"))
                                + QString::number(n++));
            // The arrow marks entries from the list for everybody.
            link->setText((isGlobal ? QStringLiteral("\u2197 ") : QString()) + item.description);
            link->setAutoRaise(true);
            link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            link->setStyleSheet(QStringLiteral("QToolButton{background:%1;color:palette(highlight);text-decoration:underline;text-align:left;}")
                                    .arg(rowColour(row++)));
            link->setEnabled(bool(m_services.launch));
            // Target and parameters are copied into the handler because the parsed list ends with
            // the loop. Links pass no parameters; launchpad items pass their own.
            connect(link, &QToolButton::clicked, this, [this, target = item.target, parameters = links ? QString() : item.parameters] {
                m_services.launch(target, parameters);
            });
            layout->addWidget(link);
        }
    };
    addItems(*global, true);
    addItems(*own, false);
    if (row == 0)
        layout->addWidget(new QLabel(QStringLiteral("Links are currently empty"), panel));
}

// Rebuilds the reminder cards and brings the sections in line with the dashboard's state. It is a
// refresh step and is also called directly by toggleSection, so it has to give the right result
// from any earlier state of the page.
void TfrmMainMyKelvaroInternal::FillCentre()
{
    const PageSettings &s = m_dashboard->settings();
    const bool showReminders = s.on(QStringLiteral("ShowReminders"));
    lblReminders->parentWidget()->setVisible(showReminders);
    pnlReminders->setVisible(showReminders && m_dashboard->remindersOpen());
    // Old cards go even when reminders are closed or switched off, so that none are left over when
    // the block is opened again.
    while (QLayoutItem *item = m_reminderCards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (showReminders) {
        lblReminders->setText(m_dashboard->reminderCaption());
        if (m_dashboard->remindersOpen()) {
            // The time is read once, so all cards judge their alarms against the same moment.
            const QDateTime now = m_dashboard->now();
            int n = 0;
            for (const Reminder &r : m_dashboard->reminders().dueReminders(m_services.dashboard.user.usersId)) {
                auto *card = new TMyKelvaroCenterReminderFrame(pnlReminders);
                card->setObjectName(QStringLiteral("reminder") + QString::number(n++));
                const ReminderColors c = reminderColors(r.style);
                card->SetReminder(r.subject, r.body.trimmed(), c.border, c.fill, r.icon, r.id);
                // A reminder without a valid alarm time gets a card without an alarm.
                if (r.alarm.isValid())
                    card->SetAlarm(r.alarm, now);
                connect(card, &TMyKelvaroCenterReminderFrame::editRequested, this, &TfrmMainMyKelvaroInternal::editReminder);
                m_reminderCards->addWidget(card);
            }
        }
    }
    for (const SectionDef &sec : dashboardSections()) {
        QWidget *panel = m_sectionPanels[sec.frameName];
        panel->setVisible(m_dashboard->sectionShown(sec));
        // A section that is switched off keeps its hidden panel as it is; its rows and caption are
        // not read.
        if (!m_dashboard->sectionShown(sec))
            continue;
        // The dashboard holds one opened value, and a section is open when its own value equals
        // it. Opening another section therefore closes this one on the next pass.
        const bool open = m_dashboard->openedSection() == sec.opened;
        m_sectionButtons[sec.frameName]->setText((open ? QStringLiteral("−  ") : QStringLiteral("+  ")) + m_dashboard->sectionCaption(sec).trimmed());
        // Rows are loaded for the open section alone, and before the table is shown, so it appears
        // with its final height.
        if (open)
            fillSection(sec);
        m_sectionTables[sec.frameName]->setVisible(open);
    }
}

// Loads the section's rows into its model and fits the table to them. The order matters: the model
// gets its rows first, then columns are hidden, and widths and height are measured last.
void TfrmMainMyKelvaroInternal::fillSection(const SectionDef &s)
{
    SectionTable t = m_dashboard->sectionRows(s);
    // Titles and kind are taken out now because the table is moved into the model below and must
    // not be read afterwards.
    const auto titles = t.titles;
    const bool open = opens(t.kind);
    m_sectionRows[s.frameName]->setTable(std::move(t), open);
    QTableView *table = m_sectionTables[s.frameName];
    // An empty title marks a column that is carried in the data but not shown.
    for (int c = 0; c < titles.size(); ++c)
        table->setColumnHidden(c, titles[c].isEmpty());
    // The height set next relies on the vertical header, which still keeps the row heights
    // although it is hidden. With a header of 24, three rows of 22 and a scroll bar of 16 the
    // table becomes 24 + 66 + 16 + 2 = 108 high.
    table->resizeColumnsToContents();
    // Every row shows: the header, the rows and room for the scroll bar a
    // wide description brings.
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() + table->verticalHeader()->length() +
                          table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table) + 2);
}

// Tells whether rows of this kind can be opened, which needs both a supported kind and its
// callback. fillSection passes the answer to the model, and openRow tests the same conditions, so
// the two have to be changed together.
bool TfrmMainMyKelvaroInternal::opens(RowKind kind) const
{
    switch (kind) {
    case RowKind::Inquiries:
        return bool(m_services.openInquiry);
    case RowKind::HotTips:
        return bool(m_services.openHotTip);
    default:
        return false;
    }
}

// Sets captions and charts for the current view. The captions follow every switch of the view, but
// the charts are read again only under the condition below.
void TfrmMainMyKelvaroInternal::FillRightGraphs()
{
    bool dept = m_dashboard->departmentView();
    btnViewSwitch->setText(dept ? QStringLiteral("−  My Department (show All Users)") : QStringLiteral("+  My Department"));
    m_chart1Header->setText(dept ? QStringLiteral("Open Inquiries by Owner - Dept.") : QStringLiteral("Open Inquiries by Owner"));
    m_chart2Header->setText(dept ? QStringLiteral("Open Inquiries by Priority - Dept.") : QStringLiteral("Open Inquiries by Priority"));
    // A view that draws no chart keeps the last drawing; the first refresh
    // draws the all-users charts whatever the view.
    const bool draws = m_dashboard->drawsAllCharts() || m_dashboard->drawsDepartmentCharts();
    if (draws || !m_chartsDrawn) {
        // Reached on the first drawing when the settings draw no chart for this view; the
        // all-users data is used then.
        if (!draws)
            dept = false;
        m_chartsDrawn = true;
        chart1->setRows(m_dashboard->ownerChart(dept));
        chart2->setRows(m_dashboard->priorityChart(dept));
        // A legend is made from the chart its view has just built, so setRows has to come before
        // this.
        legend1->ShowChart(chart1->chart());
        legend2->ShowChart(chart2->chart());
        // The legend's height depends on the number of entries in the chart and is set again after
        // each drawing.
        legend1->setFixedHeight(TGdiPieChartLegendFrame::legendHeight(chart1->chart().count()));
        legend2->setFixedHeight(TGdiPieChartLegendFrame::legendHeight(chart2->chart().count()));
    }
}

// Refreshes at once after a save, so the new reminder is on the page when this returns; a
// cancelled dialog changes nothing and returns false. The add button is not rebuilt by a refresh,
// unlike the card that leads to editReminder.
bool TfrmMainMyKelvaroInternal::addReminder()
{
    TEditReminderDlg dlg(m_dashboard->reminders(), m_services.dashboard.user.usersId, *m_services.prompter, this);
    const bool saved = dlg.NewReminder();
    if (saved)
        RefreshPage();
    return saved;
}

void TfrmMainMyKelvaroInternal::editReminder(int id)
{
    TEditReminderDlg dlg(m_dashboard->reminders(), m_services.dashboard.user.usersId, *m_services.prompter, this);
    // The call comes from a reminder card, and a refresh deletes the cards. Queuing lets the
    // card's signal finish before the refresh is started.
    if (dlg.EditReminder(id))
        QMetaObject::invokeMethod(this, &TfrmMainMyKelvaroInternal::startRefresh, Qt::QueuedConnection);
}

void TfrmMainMyKelvaroInternal::manageReminders()
{
    TRemindersListDlg dlg(m_dashboard->reminders(), m_services.dashboard.user.usersId, *m_services.prompter, this);
    dlg.exec();
    // The list dialog's result is not looked at, so the page is refreshed however it was closed.
    RefreshPage();
}

// Changes the state in the dashboard first and then redraws the centre from it. This runs straight
// from a click and not through step(), and Qt does not support exceptions leaving a handler, so
// errors are caught and shown here.
void TfrmMainMyKelvaroInternal::toggleSection(int tag)
{
    m_dashboard->toggle(tag);
    try {
        FillCentre();
    } catch (const std::exception &e) {
        m_services.prompter->message(prompt::Kind::Error, QStringLiteral("Quenlix Kelvaro"), QString::fromUtf8(e.what()));
    }
}

// Works like toggleSection for the charts: the dashboard switches the view, then captions and
// charts follow it. Errors are reported here because step() is not involved.
void TfrmMainMyKelvaroInternal::toggleView()
{
    m_dashboard->toggleView();
    try {
        FillRightGraphs();
    } catch (const std::exception &e) {
        m_services.prompter->message(prompt::Kind::Error, QStringLiteral("Quenlix Kelvaro"), QString::fromUtf8(e.what()));
    }
}

void TfrmMainMyKelvaroInternal::openRow(const SectionDef &section, int row)
{
    const auto rows = m_sectionRows.find(section.frameName);
    if (rows == m_sectionRows.end())
        return;
    // An empty key means there is nothing to open for this row, so neither a callback nor a
    // refresh follows.
    const QString key = rows->second->keyAt(row);
    if (key.isEmpty())
        return;
    if (section.kind == RowKind::Inquiries && m_services.openInquiry)
        m_services.openInquiry(key);
    else if (section.kind == RowKind::HotTips && m_services.openHotTip)
        m_services.openHotTip(key);
    else
        return; // known issues open once their window exists
    // Refreshed because opening an item may change what the lists show. It is queued because
    // filling the section replaces the rows of the table that is still handling the click.
    QMetaObject::invokeMethod(this, &TfrmMainMyKelvaroInternal::startRefresh, Qt::QueuedConnection);
}

// Opens a new personal note owned by the current user. The window is also kept in m_notes, so the
// destructor saves and deletes it; the caller gets the pointer for use and must not delete it.
TfrmStickyNote *TfrmMainMyKelvaroInternal::addStickyNote()
{
    auto *note = newStickyNote(*m_sticky, QStringLiteral("P"), m_services.dashboard.user.usersId, *m_services.prompter, window());
    m_notes.emplace_back(note);
    return note;
}

TfrmMainMyKelvaroInternal *createMyKelvaroPage(MyKelvaroPageServices services, QWidget *parent)
{
    // The page comes back laid out but without data, so the caller has to start the first refresh.
    // As usual in Qt, a parent takes ownership of it.
    return new TfrmMainMyKelvaroInternal(std::move(services), parent);
}

} // namespace kv::mykelvaro
