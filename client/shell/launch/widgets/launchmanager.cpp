/*
 * Shows the launch items in a grid and turns user actions into controller calls. The controller
 * holds the rows, the selection and the current row; refresh() copies them into the grid, and
 * selectionChanged() carries the user's selection back. Both end in updateActions(), which sets
 * the enabled actions and the detail labels. New, Properties and dropped files share one path,
 * editRow(), which runs the properties dialog and posts the result.
 */
#include "launchmanager.h"

#include "launchprop.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::launchpad {

Tfrm_LaunchManager::Tfrm_LaunchManager(LaunchManagerController &controller, QWidget *parent)
    : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("frm_LaunchManager"));
    setWindowTitle(QStringLiteral("Organize Launch Pad"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    // Adding the action to the dialog itself makes its shortcut work in the window, not just
    // through a button.
    auto makeAction = [&](const QString &name, const QString &caption, const QString &hint, const QKeySequence &key) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setShortcut(key);
        addAction(a);
        return a;
    };
    m_new = makeAction(QStringLiteral("actNew"), QStringLiteral("&New"), QStringLiteral("Create a new Launch Pad Item"),
                       QKeySequence(Qt::CTRL | Qt::Key_N));
    m_open = makeAction(QStringLiteral("actOpen"), QStringLiteral("&Properties"), QStringLiteral("Open Launch Pad Item"),
                        QKeySequence(Qt::CTRL | Qt::Key_O));
    m_delete = makeAction(QStringLiteral("actDelete"), QStringLiteral("&Delete"), QStringLiteral("Delete Launch Pad Item"),
                          QKeySequence(Qt::Key_Delete));
    m_launch = makeAction(QStringLiteral("actLaunch"), QStringLiteral("&Launch"), QStringLiteral("Launch"),
                          QKeySequence(Qt::Key_Return));
    connect(m_new, &QAction::triggered, this, &Tfrm_LaunchManager::actNewExecute);
    connect(m_open, &QAction::triggered, this, &Tfrm_LaunchManager::actOpenExecute);
    connect(m_delete, &QAction::triggered, this, &Tfrm_LaunchManager::actDeleteExecute);
    connect(m_launch, &QAction::triggered, this, &Tfrm_LaunchManager::actLaunchExecute);

    auto *buttons = new QHBoxLayout;
    // Each tool button takes its text and enabled state from its action, so updateActions() need
    // only enable or disable the action to grey the button as well.
    for (QAction *a : {m_new, m_open, m_delete, m_launch}) {
        auto *b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    m_grid = new QTreeView(this);
    m_grid->setObjectName(QStringLiteral("grdLaunch"));
    m_grid->setRootIsDecorated(false);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_model = new LaunchItemsModel(m_grid);
    m_grid->setModel(m_model);
    m_grid->setColumnWidth(0, 220);
    m_grid->setColumnWidth(1, 276);
    m_grid->setToolTip(QStringLiteral("Press Enter to launch selected item"));
    // Connected after setModel(), since setting a model gives the view a new selection model and a
    // connection to the earlier one would hear nothing.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Tfrm_LaunchManager::selectionChanged);
    connect(m_grid, &QTreeView::doubleClicked, this, [this] {
        if (m_controller.canOpen())
            actOpenExecute();
    });
    layout->addWidget(m_grid);

    auto *details = new QGroupBox(QStringLiteral("Launch Item Details"), this);
    auto *form = new QFormLayout(details);
    m_createdBy = new QLabel(details);
    m_created = new QLabel(details);
    m_fileName = new QLabel(details);
    m_fileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("Created By:"), m_createdBy);
    form->addRow(QStringLiteral("Created :"), m_created);
    form->addRow(QStringLiteral("File Name:"), m_fileName);
    layout->addWidget(details);

    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // Return is the shortcut for Launch, so Close must not act as an auto-default button that
    // Enter would press.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);
    // Comes last because it fills the grid, the labels and the actions built above.
    FormCreate();
}

void Tfrm_LaunchManager::FormCreate()
{
    // A failed open is reported, but set-up goes on: editRow() dereferences m_props, so it has to
    // exist in either case.
    if (auto opened = m_controller.open(); !opened)
        m_controller.prompter().error(QStringLiteral("Error"), opened.error());
    m_props = std::make_unique<LaunchItemPropsController>(m_controller.prompter(), m_controller.inquiryItemOffered());
    refresh();
}

void Tfrm_LaunchManager::refresh()
{
    // Each select() call below raises selectionChanged. Without the flag, restoring rows 1 and 4
    // would report row 1 alone to the controller after the first step and overwrite the selection
    // being restored.
    m_filling = true;
    m_model->setRows(m_controller.rows());
    for (int index : m_controller.selection())
        m_grid->selectionModel()->select(m_model->index(index, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without touching the selection, so several selected rows stay
    // selected.
    if (m_controller.current() >= 0)
        m_grid->selectionModel()->setCurrentIndex(m_model->index(m_controller.current(), 0), QItemSelectionModel::NoUpdate);
    m_filling = false;
    updateActions();
}

void Tfrm_LaunchManager::selectionChanged()
{
    if (m_filling)
        return;
    QSet<int> rows;
    for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
        rows.insert(index.row());
    m_controller.setSelection(rows);
    // With no valid current index the controller keeps the current row it already had.
    if (m_grid->currentIndex().isValid())
        m_controller.setCurrent(m_grid->currentIndex().row());
    updateActions();
}

void Tfrm_LaunchManager::updateActions()
{
    m_open->setEnabled(m_controller.canOpen());
    m_delete->setEnabled(m_controller.canDelete());
    m_launch->setEnabled(m_controller.canLaunch());
    const int current = m_controller.current();
    // The current row can be -1 or lie past the end of the rows. The labels are then filled from a
    // default LaunchRow, and the date is left blank instead of formatting an unset one.
    const bool have = current >= 0 && current < m_controller.rows().size();
    const LaunchRow row = have ? m_controller.rows()[current] : LaunchRow();
    m_createdBy->setText(row.createdBy);
    m_created->setText(have ? QLocale().toString(row.created, QLocale::ShortFormat) : QString());
    m_fileName->setText(row.file);
}

// Returns true only when the dialog was accepted and the row was posted. The dialog works on its
// own copy, so Cancel changes nothing. If the post fails, the error is shown after the dialog has
// closed, and the grid is not refreshed.
bool Tfrm_LaunchManager::editRow(const LaunchRow &row)
{
    Tfrm_LaunchItemProperties dialog(*m_props, row, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (auto posted = m_controller.post(dialog.row(), m_props->inquiryItemOffered()); !posted) {
        m_controller.prompter().error(QStringLiteral("Error"), posted.error());
        return false;
    }
    refresh();
    return true;
}

void Tfrm_LaunchManager::actNewExecute() { editRow(m_controller.newRow()); }

void Tfrm_LaunchManager::actOpenExecute()
{
    if (!m_controller.canOpen())
        return;
    // Takes the first entry of the selection set, so it depends on the check above to rule out an
    // empty selection.
    editRow(m_controller.rows()[*m_controller.selection().begin()]);
}

void Tfrm_LaunchManager::actDeleteExecute()
{
    auto deleted = m_controller.deleteSelected();
    if (!deleted)
        m_controller.prompter().error(QStringLiteral("Error"), deleted.error());
    // Refreshes after a failure too, so the grid shows the rows the controller holds at that
    // point.
    refresh();
}

void Tfrm_LaunchManager::actLaunchExecute() { m_controller.launchSelected(); }

void Tfrm_LaunchManager::dropFiles(const QStringList &names)
{
    // The dialogs come one after another, and the result of editRow() is ignored: with three
    // files, cancelling the second still brings up the third.
    for (const QString &name : names)
        editRow(m_controller.droppedRow(name));
}

void Tfrm_LaunchManager::dragEnterEvent(QDragEnterEvent *event)
{
    // Looks only for URLs of some kind; dropEvent() sorts out which of them are files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void Tfrm_LaunchManager::dropEvent(QDropEvent *event)
{
    QStringList names;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    event->acceptProposedAction();
    dropFiles(names);
}

} // namespace kv::launchpad
