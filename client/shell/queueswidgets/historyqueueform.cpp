#include "historyqueueform.h"

#include "queueformsupport.h"
#include "queueimages.h"

#include <gridwidgets/gridview.h>

#include <core/exception.h>
#include <prompter/prompter.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace kv::queueswidgets {


TfrmMainQueueHistory::TfrmMainQueueHistory(queues::HistoryQueueContext context, QWidget *parent)
    : QWidget(parent), m_prompter(context.prompter)
{
    setObjectName(QStringLiteral("frmMainQueueHistory"));
    m_page = std::make_unique<queues::HistoryQueuePage>(std::move(context));
    m_loading = true;

    auto *header = new QWidget(this);
    auto *title = new QLabel(QStringLiteral("Inquiry History"), header);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    rzcbxHistUser = new QComboBox(header);
    rzcbxHistUser->setObjectName(QStringLiteral("rzcbxHistUser"));
    rzcbxHistUser->setMinimumContentsLength(16);
    rzcbxHistUser->addItems(m_page->filters().names());
    auto *range = new QGroupBox(QStringLiteral("&Date Range Finished On"), header);
    dteFromDate = new QDateEdit(m_page->fromDate, range);
    dteFromDate->setObjectName(QStringLiteral("dteFromDate"));
    dteFromDate->setCalendarPopup(true);
    dteToDate = new QDateEdit(m_page->toDate, range);
    dteToDate->setObjectName(QStringLiteral("dteToDate"));
    dteToDate->setCalendarPopup(true);
    auto *rangeRow = new QHBoxLayout(range);
    rangeRow->addWidget(new QLabel(QStringLiteral("From"), range));
    rangeRow->addWidget(dteFromDate);
    rangeRow->addWidget(new QLabel(QStringLiteral("To"), range));
    rangeRow->addWidget(dteToDate);
    rzbtnRefresh = new QPushButton(QStringLiteral("&Refresh"), header);
    rzbtnRefresh->setObjectName(QStringLiteral("rzbtnRefresh"));

    rzcbxFieldCaptions = new QComboBox(header);
    rzcbxFieldCaptions->setObjectName(QStringLiteral("rzcbxFieldCaptions"));
    for (const queues::QuickFilterColumn &c : m_page->filterColumns())
        rzcbxFieldCaptions->addItem(c.caption, c.field);
    rzcbxFieldCaptions->setCurrentIndex(m_page->filterColumn);
    rzcbxFilterKind = new QComboBox(header);
    rzcbxFilterKind->setObjectName(QStringLiteral("rzcbxFilterKind"));
    rzcbxFilterKind->addItems({QStringLiteral("Begins With"), QStringLiteral("Contains")});
    rzedtFilter = new QLineEdit(header);
    rzedtFilter->setObjectName(QStringLiteral("rzedtFilter"));
    rzedtFilter->setPlaceholderText(QStringLiteral("Filter"));

    auto *top = new QHBoxLayout;
    top->addWidget(title);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Display"), header));
    top->addWidget(rzcbxHistUser);
    top->addWidget(range);
    top->addStretch(1);
    top->addWidget(rzbtnRefresh);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Quick filter"), header));
    filterRow->addWidget(rzcbxFieldCaptions);
    filterRow->addWidget(rzcbxFilterKind);
    filterRow->addWidget(rzedtFilter, 1);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(4, 2, 4, 2);
    headerLayout->addLayout(top);
    headerLayout->addLayout(filterRow);

    HistOrigProbMemo = new QPlainTextEdit(this);
    HistOrigProbMemo->setObjectName(QStringLiteral("HistOrigProbMemo"));
    HistOrigProbMemo->setReadOnly(true);
    HistResNotesMemo = new QPlainTextEdit(this);
    HistResNotesMemo->setObjectName(QStringLiteral("HistResNotesMemo"));
    HistResNotesMemo->setReadOnly(true);
    auto *notes = new QSplitter(Qt::Horizontal, this);
    for (auto [caption, memo] : {std::pair{QStringLiteral("Original Problem Notes"), HistOrigProbMemo},
                                 std::pair{QStringLiteral("Inquiry Resolution Notes"), HistResNotesMemo}}) {
        auto *box = new QGroupBox(caption, notes);
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(4, 4, 4, 4);
        l->addWidget(memo);
        notes->addWidget(box);
    }

    vstHistory = new gridwidgets::TGridView(&m_page->grid(), this);
    vstHistory->setObjectName(QStringLiteral("vstHistory"));
    vstHistory->setCellImages(queueGridImages());
    vstHistory->setContextMenuPolicy(Qt::CustomContextMenu);

    pop_HistoryInquiries = new QMenu(this);
    pop_HistoryInquiries->setObjectName(QStringLiteral("pop_HistoryInquiries"));
    auto item = [this](const char *name, const QString &text, std::function<void()> body) {
        QAction *a = pop_HistoryInquiries->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, body] { guarded(body); });
        return a;
    };
    item("mnu_ReOpen", QStringLiteral("&Re-Open"), [this] { m_page->reopenFocused(); });
    item("mnuRelinkInquiry", QStringLiteral("Re-Link Inquiry"), [this] { m_page->relinkInquiry(); });
    item("ReLinkContact1", QStringLiteral("Re-Link Contact"), [this] { ReLinkContact1Click(); });
    pop_HistoryInquiries->addSeparator();
    item("mnu_Delete", QStringLiteral("&Delete"), [this] { m_page->deleteFocused(); });
    pop_HistoryInquiries->addSeparator();
    item("actExpandTree", QStringLiteral("Expand All"), [this] { vstHistory->expandAll(); });
    item("actCollapseTree", QStringLiteral("Collapse All"), [this] { vstHistory->collapseAll(); });

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(notes);
    split->addWidget(vstHistory);
    split->setStretchFactor(1, 4);
    split->setSizes({110, 440});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(header);
    layout->addWidget(split, 1);

    actRefreshView = new QAction(QStringLiteral("&Refresh"), this);
    actRefreshView->setObjectName(QStringLiteral("actRefreshView"));
    actRefreshView->setShortcut(Qt::Key_F5);
    actRefreshView->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actRefreshView);
    connect(actRefreshView, &QAction::triggered, this, &TfrmMainQueueHistory::actRefreshViewExecute);
    connect(rzbtnRefresh, &QPushButton::clicked, this, &TfrmMainQueueHistory::actRefreshViewExecute);
    connect(rzcbxHistUser, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            actRefreshViewExecute();
    });
    connect(rzedtFilter, &QLineEdit::textChanged, this, &TfrmMainQueueHistory::actApplyFilterExecute);
    connect(rzcbxFieldCaptions, &QComboBox::currentIndexChanged, this, &TfrmMainQueueHistory::actApplyFilterExecute);
    connect(rzcbxFilterKind, &QComboBox::currentIndexChanged, this, &TfrmMainQueueHistory::actApplyFilterExecute);
    connect(vstHistory, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { m_page->reopenFocused(); }); });
    connect(vstHistory->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmMainQueueHistory::OrvWinDecHistoryFocusChanged);
    connect(vstHistory, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        popupRowMenu(vstHistory, pop_HistoryInquiries, pos, [this] { pop_HistoryInquiriesPopup(); });
    });
    m_loading = false;
}

TfrmMainQueueHistory::~TfrmMainQueueHistory() = default;

QAction *TfrmMainQueueHistory::menuItem(const QString &objectName) const { return menuAction(pop_HistoryInquiries, objectName); }

void TfrmMainQueueHistory::selectDisplay(const QString &name)
{
    const int i = rzcbxHistUser->findText(name);
    if (i < 0)
        return;
    m_loading = true;
    rzcbxHistUser->setCurrentIndex(i);
    m_loading = false;
}

void TfrmMainQueueHistory::guarded(const std::function<void()> &body) { runShowingErrors(m_prompter, body); }

void TfrmMainQueueHistory::actRefreshViewExecute()
{
    guarded([this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        m_page->displayIndex = rzcbxHistUser->currentIndex();
        m_page->fromDate = dteFromDate->date();
        m_page->toDate = dteToDate->date();
        m_page->filterColumn = rzcbxFieldCaptions->currentIndex();
        m_page->filterKind = rzcbxFilterKind->currentIndex() == 1 ? queues::QuickFilterKind::Contains
                                                                   : queues::QuickFilterKind::BeginsWith;
        m_page->filterText = rzedtFilter->text();
        // A load centres the focused row; the columns stay where they were scrolled.
        const int columns = vstHistory->horizontalScrollBar()->value();
        m_page->refresh();
        vstHistory->horizontalScrollBar()->setValue(columns);
        if (rzcbxHistUser->currentIndex() != m_page->displayIndex) {
            m_loading = true;
            rzcbxHistUser->setCurrentIndex(m_page->displayIndex);
            m_loading = false;
        }
        showNotes();
    });
}

void TfrmMainQueueHistory::actApplyFilterExecute()
{
    if (m_loading)
        return;
    guarded([this] {
        m_page->filterColumn = rzcbxFieldCaptions->currentIndex();
        m_page->filterKind = rzcbxFilterKind->currentIndex() == 1 ? queues::QuickFilterKind::Contains
                                                                   : queues::QuickFilterKind::BeginsWith;
        m_page->filterText = rzedtFilter->text();
        // A load centres the focused row; the columns stay where they were scrolled.
        const int columns = vstHistory->horizontalScrollBar()->value();
        m_page->applyFilter();
        vstHistory->horizontalScrollBar()->setValue(columns);
    });
}

void TfrmMainQueueHistory::pop_HistoryInquiriesPopup()
{
    menuItem(QStringLiteral("mnu_Delete"))->setEnabled(m_page->mayDelete());
    menuItem(QStringLiteral("mnuRelinkInquiry"))->setEnabled(m_page->mayRelinkInquiry());
    menuItem(QStringLiteral("ReLinkContact1"))->setEnabled(m_page->mayRelinkContact());
}

void TfrmMainQueueHistory::OrvWinDecHistoryFocusChanged()
{
    guarded([this] {
        if (m_page->focusChanged())
            showNotes();
    });
}

void TfrmMainQueueHistory::showNotes()
{
    HistOrigProbMemo->setPlainText(m_page->origProbNotes());
    HistResNotesMemo->setPlainText(m_page->resolutionNotes());
}

void TfrmMainQueueHistory::ReLinkContact1Click()
{
    guarded([this] { m_page->relinkContact(); });
}

} // namespace kv::queueswidgets
