/*
 * Lets the user manage the filters of one set as a list. The buttons change m_model, whose
 * stateChanged signal leads to showState, and the changes go to the TFilterData only through
 * StoreFilters after OK. Add, Edit and Copy each run a nested TEditFilterDialog on a local filter
 * and then put it into the model. editFilterSet wraps the whole visit in the lock on the data and
 * reloads the data when nothing was stored.
 */
#include "listfiltersdlg.h"

#include "editfilterdialog.h"

#include <filters/filterdata.h>
#include <prompter/prompter.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::filters {

TListFiltersDlg::TListFiltersDlg(prompt::Prompter *prompter, QWidget *parent) : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TListFiltersDlg"));
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("lvFilters"));
    m_list->setModel(&m_model);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_add = new QPushButton(QStringLiteral("&Add Filter ..."), this);
    m_edit = new QPushButton(QStringLiteral("&Edit Filter ..."), this);
    m_delete = new QPushButton(QStringLiteral("&Delete Filter"), this);
    m_copy = new QPushButton(QStringLiteral("&Copy Filter ..."), this);
    m_up = new QPushButton(QStringLiteral("Move &Up"), this);
    m_down = new QPushButton(QStringLiteral("Move &Down"), this);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *side = new QVBoxLayout;
    for (QPushButton *b : {m_add, m_edit, m_delete, m_copy, m_up, m_down})
        side->addWidget(b);
    side->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Filter Name"), this));
    left->addWidget(m_list, 1);
    auto *row = new QHBoxLayout;
    row->addLayout(left, 1);
    row->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(m_buttons);

    connect(&m_model, &FilterListModel::stateChanged, this, &TListFiltersDlg::showState);
    // An invalid index becomes -1, which stands for no current row.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { m_model.setCurrent(current.isValid() ? current.row() : -1); });
    connect(m_list, &QListView::doubleClicked, this, [this] {
        if (m_model.canEdit())
            btnEditClick();
    });
    connect(m_add, &QPushButton::clicked, this, &TListFiltersDlg::btnAddClick);
    connect(m_edit, &QPushButton::clicked, this, &TListFiltersDlg::btnEditClick);
    connect(m_delete, &QPushButton::clicked, this, &TListFiltersDlg::btnDeleteClick);
    connect(m_copy, &QPushButton::clicked, this, &TListFiltersDlg::btnCopyClick);
    // Moving needs no dialog, so these go straight to the model; the list's current row follows in
    // showState when the model emits stateChanged.
    connect(m_up, &QPushButton::clicked, &m_model, &FilterListModel::moveUp);
    connect(m_down, &QPushButton::clicked, &m_model, &FilterListModel::moveDown);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    SetKind(FilterKind::Contacts);
    showState();
    resize(460, 320);
}

void TListFiltersDlg::LoadFilters(const QString &setTitle, const QString &fieldList, TFilterData &data)
{
    // Only the address is kept, for StoreFilters, so `data` stays the caller's and has to outlive
    // the last store.
    m_data = &data;
    m_model.LoadFilters(setTitle, fieldList, data);
}

void TListFiltersDlg::SetKind(FilterKind kind)
{
    m_model.SetKind(kind);
    setWindowTitle(m_model.caption());
}

void TListFiltersDlg::showState()
{
    m_edit->setEnabled(m_model.canEdit());
    m_delete->setEnabled(m_model.canEdit());
    m_copy->setEnabled(m_model.canEdit());
    m_up->setEnabled(m_model.canMoveUp());
    m_down->setEnabled(m_model.canMoveDown());
    const int row = m_model.current();
    // setCurrentIndex calls back into m_model.setCurrent; the test keeps this from going round and
    // leaves the list alone when no row is current.
    if (row >= 0 && m_list->currentIndex().row() != row)
        m_list->setCurrentIndex(m_model.index(row));
}

bool TListFiltersDlg::editFilter(TFilterItem &filter)
{
    TEditFilterDialog dialog(m_prompter, this);
    dialog.setPickListQuery(m_query);
    // The nested dialog starts out with the Contacts kind, so the list's own kind has to be passed
    // on for the title and the quick filter box to fit.
    dialog.SetKind(m_model.kind());
    dialog.SetFields(m_model.setTitle(), m_model.fieldList());
    return dialog.Execute(filter);
}

void TListFiltersDlg::btnAddClick()
{
    // The new filter stays a local until OK, so after a cancelled Add nothing is appended.
    TFilterItem filter = m_model.newFilter();
    if (editFilter(filter))
        m_model.append(filter);
}

void TListFiltersDlg::btnEditClick()
{
    if (!m_model.canEdit())
        return;
    // Criteria changed in the editor stay changed also when it is cancelled.
    TFilterItem filter = m_model.currentFilter();
    // The result is not needed: after Cancel, `filter` holds the changed criteria but its old name
    // and flag, which the editor writes only on OK.
    editFilter(filter);
    m_model.replaceCurrent(filter);
}

void TListFiltersDlg::btnCopyClick()
{
    if (!m_model.canEdit())
        return;
    // Unlike Edit, a cancelled copy is dropped whole, together with any criteria already changed
    // in it.
    TFilterItem filter = m_model.copyOfCurrent();
    if (editFilter(filter))
        m_model.append(filter);
}

void TListFiltersDlg::btnDeleteClick() { m_model.deleteCurrent(); }

Result<void> TListFiltersDlg::StoreFilters()
{
    // m_data stays null until LoadFilters has run.
    if (!m_data)
        return makeError(ErrorKind::Failed, QStringLiteral("No filter set is loaded."));
    return m_model.StoreFilters(*m_data);
}

bool TListFiltersDlg::Execute()
{
    if (exec() != QDialog::Accepted)
        return false;
    // The dialog has already closed when the save runs, so false means either cancelled or not
    // saved; only the second shows a message.
    const auto stored = StoreFilters();
    if (!stored.ok()) {
        if (m_prompter)
            m_prompter->error(windowTitle(), stored.error());
        return false;
    }
    return true;
}

bool editFilterSet(TFilterData &data, const QString &setTitle, const QString &fieldList, FilterKind kind,
                   prompt::Prompter *prompter, QWidget *parent, CriterionModel::PickListQuery query)
{
    // A refused lock leaves nothing to undo, so this return alone skips UnlockFilters. No message
    // is shown here.
    if (!data.LockFilters())
        return false;
    bool stored = false;
    // Read again under the lock, so editing starts from the stored set and not from what `data`
    // held before.
    const auto loaded = data.LoadFilters();
    if (!loaded.ok()) {
        if (prompter)
            prompter->error(QString(), loaded.error());
    } else {
        TListFiltersDlg dialog(prompter, parent);
        dialog.setPickListQuery(std::move(query));
        dialog.LoadFilters(setTitle, fieldList, data);
        // Replaces the Contacts kind set by the constructor before the dialog is shown.
        dialog.SetKind(kind);
        stored = dialog.Execute();
    }
    // Reached after a failed load, a cancel and a finished save alike; the save itself has run
    // inside dialog.Execute, while the lock was still held.
    data.UnlockFilters();
    // The set as written (or, after a cancel, as it is on disk again).
    if (!stored)
        (void)data.LoadFilters();
    // False here covers a failed load, a cancel and a failed save.
    return stored;
}

} // namespace kv::filters
