/*
 * Shows the inquiry's tasks in a grid with buttons for the commands on them. PageWidget builds the
 * widgets once and wires them to the commands inherited from TInqTab_TasksModel, which act on a
 * row number. An identity proxy between the task table and the grid adds the colours without
 * changing row numbers, so a grid row can be passed straight to a command. After each command, and
 * when the current row or the table changes, updateButtons works out again which buttons apply.
 */
#include "tabpagewidgets.h"

#include <tabs/tabroles.h>

#include <gridwidgets/gridcolors.h>
#include <rules/reporterrors.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::inquiry {

namespace {

// Rows in their priority's colours, the selected row in its highlight colours.
class PriorityColours : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ForegroundRole || role == Qt::BackgroundRole) {
            // The standard colour roles are answered from the table's own NormalTextRole and
            // NormalBackRole. A row without such a number falls through to the plain role below.
            const QVariant v = QIdentityProxyModel::data(index, role == Qt::ForegroundRole ? NormalTextRole : NormalBackRole);
            if (v.isValid())
                return gridwidgets::colorFromNumber(v.toUInt(), QPalette());
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

// The page owns the widget; if PageWidget was never called there is nothing to delete.
TInqTab_Tasks::~TInqTab_Tasks() { delete m_widget; }

// Gives -1 when there is no grid, no selection model or no current row.
int TInqTab_Tasks::focusedRow() const
{
    if (!m_grid || !m_grid->selectionModel())
        return -1;
    const QModelIndex current = m_grid->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TInqTab_Tasks::updateButtons()
{
    if (!m_widget)
        return;
    // The upper bound rejects a row number left over from a longer table.
    const bool row = focusedRow() >= 0 && focusedRow() < Table().rowCount();
    m_open->setEnabled(row);
    m_add->setEnabled(CanChange());
    m_refer->setEnabled(row && CanRefer());
    m_delete->setEnabled(row && CanChange());
    m_unlink->setEnabled(row && CanChange());
}

QWidget *TInqTab_Tasks::PageWidget()
{
    if (m_widget)
        return m_widget;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("InqTab_Tasks"));
    m_widget = w;
    auto *root = new QVBoxLayout(w);
    auto *buttons = new QHBoxLayout;
    auto button = [w, buttons](const QString &caption, const char *name) {
        auto *b = new QPushButton(caption, w);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    m_open = button(QStringLiteral("Open Task"), "btnOpenTask");
    m_add = button(QStringLiteral("Add Task"), "btnAddTask");
    m_refer = button(QStringLiteral("Refer Task"), "btnReferTask");
    m_delete = button(QStringLiteral("Delete Task"), "btnDeleteTask");
    m_unlink = button(QStringLiteral("Unlink task"), "btnUnlinkTask");
    buttons->addStretch();
    auto *completed = new QCheckBox(QStringLiteral("Show Completed Tasks"), w);
    completed->setObjectName(QStringLiteral("chkShowCompleted"));
    // Set before the toggled signal is connected, so the initial state does not trigger
    // SetShowCompleted.
    completed->setChecked(ShowCompleted());
    buttons->addWidget(completed);
    root->addLayout(buttons);
    m_grid = new QTableView(w);
    m_grid->setObjectName(QStringLiteral("grdTasks"));
    auto *colours = new PriorityColours(m_grid);
    colours->setSourceModel(&Table());
    // Must come before the column widths and the selection-model connection below: setting a model
    // creates the columns and a new selection model.
    m_grid->setModel(colours);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    for (int i = 0; i < TaskColumns().size(); ++i)
        m_grid->setColumnWidth(i, TaskColumns()[i].width);
    root->addWidget(m_grid, 1);

    // Builds a click handler from a command. The row is read at the click, not when the handler is
    // made, and the buttons are updated after the command has run.
    auto run = [this](bool (TInqTab_TasksModel::*command)(int)) {
        return [this, command] {
            RunReportingErrors(Services().dialog().prompter, [this, command] { (this->*command)(focusedRow()); });
            updateButtons();
        };
    };
    QObject::connect(m_open, &QPushButton::clicked, w, run(&TInqTab_TasksModel::OpenRow));
    QObject::connect(m_refer, &QPushButton::clicked, w, run(&TInqTab_TasksModel::ReferRow));
    QObject::connect(m_delete, &QPushButton::clicked, w, run(&TInqTab_TasksModel::DeleteRow));
    QObject::connect(m_unlink, &QPushButton::clicked, w, run(&TInqTab_TasksModel::UnlinkRow));
    QObject::connect(m_add, &QPushButton::clicked, w, [this] {
        RunReportingErrors(Services().dialog().prompter, [this] { AddTask(); });
        updateButtons();
    });
    QObject::connect(m_grid, &QTableView::doubleClicked, w, [this](const QModelIndex &index) {
        // Uses the row that was double-clicked instead of asking for the current one.
        RunReportingErrors(Services().dialog().prompter, [this, index] { OpenRow(index.row()); });
        updateButtons();
    });
    QObject::connect(completed, &QCheckBox::toggled, w, [this](bool on) {
        SetShowCompleted(on);
        updateButtons();
    });
    QObject::connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, w, [this] { updateButtons(); });
    // A reset clears the current row without a currentChanged signal, so the buttons need this
    // second trigger.
    QObject::connect(&Table(), &QAbstractItemModel::modelReset, w, [this] { updateButtons(); });
    if (Table().rowCount() > 0)
        m_grid->selectRow(0);
    updateButtons();
    return w;
}

} // namespace kv::inquiry
