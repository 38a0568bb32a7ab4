#include "tasksform.h"

#include "queueformsupport.h"
#include "queueimages.h"

#include <gridwidgets/gridview.h>

#include <core/exception.h>
#include <prompter/prompter.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace kv::queueswidgets {


TFrmMainTasks::TFrmMainTasks(queues::TasksQueueContext context, QWidget *parent) : QWidget(parent), m_prompter(context.prompter)
{
    setObjectName(QStringLiteral("FrmMainTasks"));
    m_page = std::make_unique<queues::TasksQueuePage>(std::move(context));
    m_loading = true;

    rbPendingTasks = new QRadioButton(QStringLiteral("Pending Tasks"), this);
    rbPendingTasks->setObjectName(QStringLiteral("rbPendingTasks"));
    rbPendingTasks->setChecked(true);
    rbCompletedTasks = new QRadioButton(QStringLiteral("Completed Tasks"), this);
    rbCompletedTasks->setObjectName(QStringLiteral("rbCompletedTasks"));
    cboInqDisplay = new QComboBox(this);
    cboInqDisplay->setObjectName(QStringLiteral("cboInqDisplay"));
    cboInqDisplay->setMinimumContentsLength(16);
    cboInqDisplay->addItems(m_page->filters().names());
    cboInqDisplay->setCurrentIndex(cboInqDisplay->findText(m_page->display));
    btn_Refresh = new QPushButton(QStringLiteral("Refresh"), this);
    btn_Refresh->setObjectName(QStringLiteral("btn_Refresh"));
    btnNewTask = new QPushButton(QStringLiteral("New Task"), this);
    btnNewTask->setObjectName(QStringLiteral("btnNewTask"));
    btnNewTask->setToolTip(QStringLiteral("Add new task"));
    btnNewTask->setEnabled(m_page->mayAddTask());

    pnlCompletedFilter = new QWidget(this);
    pnlCompletedFilter->setObjectName(QStringLiteral("pnlCompletedFilter"));
    clDateOption = new QComboBox(pnlCompletedFilter);
    clDateOption->setObjectName(QStringLiteral("clDateOption"));
    clDateOption->addItem(QStringLiteral("Created"), QStringLiteral("CREATEDDATE"));
    clDateOption->addItem(QStringLiteral("Completed"), QStringLiteral("LASTDATE"));
    clDateOption->setCurrentIndex(1);
    edStartDate = new QDateEdit(m_page->startDate, pnlCompletedFilter);
    edStartDate->setObjectName(QStringLiteral("edStartDate"));
    edStartDate->setCalendarPopup(true);
    edEndDate = new QDateEdit(m_page->endDate, pnlCompletedFilter);
    edEndDate->setObjectName(QStringLiteral("edEndDate"));
    edEndDate->setCalendarPopup(true);
    cbPendingTasks = new QCheckBox(QStringLiteral("List Pending Tasks"), pnlCompletedFilter);
    cbPendingTasks->setObjectName(QStringLiteral("cbPendingTasks"));
    auto *range = new QHBoxLayout(pnlCompletedFilter);
    range->setContentsMargins(0, 0, 0, 0);
    range->addWidget(new QLabel(QStringLiteral("List completed tasks which were "), pnlCompletedFilter));
    range->addWidget(clDateOption);
    range->addWidget(new QLabel(QStringLiteral("between"), pnlCompletedFilter));
    range->addWidget(edStartDate);
    range->addWidget(new QLabel(QStringLiteral("and"), pnlCompletedFilter));
    range->addWidget(edEndDate);
    range->addWidget(new QLabel(QStringLiteral(", also"), pnlCompletedFilter));
    range->addWidget(cbPendingTasks);
    range->addStretch(1);
    pnlCompletedFilter->setVisible(false);

    auto *title = new QLabel(QStringLiteral("Tasks"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    auto *top = new QHBoxLayout;
    top->addWidget(title);
    top->addSpacing(12);
    top->addWidget(rbPendingTasks);
    top->addWidget(rbCompletedTasks);
    top->addWidget(new QLabel(QStringLiteral("Display"), this));
    top->addWidget(cboInqDisplay);
    top->addStretch(1);
    top->addWidget(btnNewTask);
    top->addWidget(btn_Refresh);

    vstTasks = new gridwidgets::TGridView(&m_page->grid(), this);
    vstTasks->setObjectName(QStringLiteral("vstTasks"));
    vstTasks->setCellImages(queueGridImages());
    vstTasks->setContextMenuPolicy(Qt::CustomContextMenu);
    grpNotes = new QGroupBox(QStringLiteral("Task Notes"), this);
    RzMemo1 = new QPlainTextEdit(grpNotes);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));
    RzMemo1->setReadOnly(true);
    auto *notesLayout = new QVBoxLayout(grpNotes);
    notesLayout->setContentsMargins(4, 4, 4, 4);
    notesLayout->addWidget(RzMemo1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char *name, const QString &text, std::function<void()> body) {
        QAction *a = PopupMenu1->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, body] { guarded(body); });
        return a;
    };
    QFont defaultItem = PopupMenu1->font();
    defaultItem.setBold(true);
    item("OpenTask1", QStringLiteral("Open Task"), [this] { m_page->openTask(); })->setFont(defaultItem);
    item("DeleteTask1", QStringLiteral("Delete Task"), [this] { m_page->deleteTask(); })->setVisible(m_page->deleteVisible());
    item("ReferTask1", QStringLiteral("Refer Task"), [this] { m_page->referTask(); })->setVisible(m_page->referVisible());

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(vstTasks);
    split->addWidget(grpNotes);
    split->setStretchFactor(0, 4);
    split->setSizes({440, 110});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addWidget(pnlCompletedFilter);
    layout->addWidget(split, 1);

    connect(btn_Refresh, &QPushButton::clicked, this, &TFrmMainTasks::btn_RefreshClick);
    connect(cbPendingTasks, &QCheckBox::clicked, this, &TFrmMainTasks::btn_RefreshClick);
    connect(cboInqDisplay, &QComboBox::currentIndexChanged, this, &TFrmMainTasks::btn_RefreshClick);
    connect(clDateOption, &QComboBox::currentIndexChanged, this, &TFrmMainTasks::btn_RefreshClick);
    connect(edStartDate, &QDateEdit::dateChanged, this, &TFrmMainTasks::btn_RefreshClick);
    connect(edEndDate, &QDateEdit::dateChanged, this, &TFrmMainTasks::btn_RefreshClick);
    connect(rbCompletedTasks, &QRadioButton::toggled, this, [this](bool on) {
        pnlCompletedFilter->setVisible(on);
        btn_RefreshClick();
    });
    connect(btnNewTask, &QPushButton::clicked, this, [this] { guarded([this] { m_page->newTask(); }); });
    connect(vstTasks, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { m_page->openTask(); }); });
    connect(vstTasks->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFrmMainTasks::vstTasksFocusChanged);
    connect(vstTasks, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        popupRowMenu(vstTasks, PopupMenu1, pos, [this] { PopupMenu1Popup(); });
    });
    m_loading = false;
}

TFrmMainTasks::~TFrmMainTasks() = default;

QAction *TFrmMainTasks::menuItem(const QString &objectName) const { return menuAction(PopupMenu1, objectName); }

void TFrmMainTasks::guarded(const std::function<void()> &body) { runShowingErrors(m_prompter, body); }

void TFrmMainTasks::RefreshPage()
{
    btn_RefreshClick();
    grpNotes->update();
    RzMemo1->update();
}

void TFrmMainTasks::btn_RefreshClick()
{
    if (m_loading)
        return;
    guarded([this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        m_page->display = cboInqDisplay->currentText();
        m_page->completed = rbCompletedTasks->isChecked();
        m_page->byCompletion = clDateOption->currentIndex() != 0;
        m_page->startDate = edStartDate->date();
        m_page->endDate = edEndDate->date();
        m_page->alsoPending = cbPendingTasks->isChecked();
        // A load centres the focused row; the columns stay where they were scrolled.
        const int columns = vstTasks->horizontalScrollBar()->value();
        m_page->load();
        vstTasks->horizontalScrollBar()->setValue(columns);
        vstTasksFocusChanged();
    });
}

void TFrmMainTasks::PopupMenu1Popup()
{
    const bool row = m_page->SelectedTaskId() > 0;
    menuItem(QStringLiteral("OpenTask1"))->setEnabled(row);
    menuItem(QStringLiteral("DeleteTask1"))->setEnabled(row);
}

void TFrmMainTasks::vstTasksFocusChanged()
{
    RzMemo1->clear();
    guarded([this] { RzMemo1->setPlainText(m_page->focusedNotes()); });
}

} // namespace kv::queueswidgets
