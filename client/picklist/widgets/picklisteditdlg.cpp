/*
 * Maintains the items and options of one registry kit, which is found anew by its index when it is
 * needed. The toolbar stays disabled until SetListId() is called with the user's rights. The item
 * commands run a dialog or a question, pass the change to the registry, report an error through
 * the prompter and then refill the grid by refresh(), which also decides the current row.
 * GetSelectedValue() gives the caller the choice, and optionsChanged() tells whether options were
 * saved.
 */
#include "picklisteditdlg.h"

#include "itemeditdlg.h"
#include "listeditcnfgdlg.h"
#include "listeditparts.h"

#include <picklist/picklistitemsmodel.h>
#include <picklist/picklistregistry.h>
#include <prompter/prompter.h>

#include <QAction>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::picklist {

TPickListEditDlg::TPickListEditDlg(PickListRegistry &registry, int kitIndex, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_registry(registry), m_kit(kitIndex), m_prompter(prompter)
{
    setObjectName(QStringLiteral("PickListEditDlg"));
    resize(355, 315);
    setMinimumSize(250, 230);
    setSizeGripEnabled(true);
    setWindowTitle(m_registry.title(m_kit));
    auto *layout = new QVBoxLayout(this);
    ListEditToolbar toolbar(*this, *layout);
    m_insert = toolbar.insert;
    m_edit = toolbar.edit;
    m_delete = toolbar.remove;
    m_options = toolbar.options;
    connect(m_insert, &QAction::triggered, this, &TPickListEditDlg::BtnDbinsertClick);
    connect(m_edit, &QAction::triggered, this, &TPickListEditDlg::BtnDbeditClick);
    connect(m_delete, &QAction::triggered, this, &TPickListEditDlg::BtnDbdeleteClick);
    connect(m_options, &QAction::triggered, this, &TPickListEditDlg::BtnOptionsClick);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdItems"));
    m_model = new PickListItemsModel(QStringLiteral("Value"), QStringLiteral("Description"), m_grid);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setColumnWidth(0, 153);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    connect(m_grid, &QTableView::doubleClicked, this, &QDialog::accept);
    layout->addWidget(m_grid);

    addOkCancelButtons(*this, *layout);
    refresh(0);
}

// Refills the grid and makes the nearest existing row current: with 5 items, 7 gives 4 and -1
// (nothing located) gives 0. An empty list must skip this, as std::clamp needs an upper bound no
// lower than the 0.
void TPickListEditDlg::refresh(int row)
{
    const PickListKit *kit = m_registry.kit(m_kit);
    const QList<PickListItem> items = kit ? kit->items : QList<PickListItem>();
    m_model->setItems(items);
    if (!items.isEmpty())
        selectRow(std::clamp(row, 0, int(items.size()) - 1));
}

// A missing kit or a listsId of 0 counts as no list and disables all four commands, whatever the
// rights.
void TPickListEditDlg::SetListId(const PickListRights &rights)
{
    const bool haveList = m_registry.kit(m_kit) && m_registry.kit(m_kit)->listsId != 0;
    m_insert->setEnabled(haveList && rights.add);
    m_edit->setEnabled(haveList && rights.edit);
    m_delete->setEnabled(haveList && rights.supervisor);
    m_options->setEnabled(haveList && rights.supervisor);
}

void TPickListEditDlg::LocateValue(const QString &value)
{
    const int row = m_registry.locate(m_kit, value);
    if (row >= 0)
        selectRow(row);
}

int TPickListEditDlg::currentRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TPickListEditDlg::selectRow(int row)
{
    m_grid->selectRow(row);
}

QString TPickListEditDlg::GetSelectedValue() const
{
    const PickListKit *kit = m_registry.kit(m_kit);
    const int row = currentRow();
    if (!kit || row < 0 || row >= kit->items.size())
        return {};
    return kit->items[row].value;
}

// 0 stands for no current item, which the edit and delete slots take as nothing to do.
int TPickListEditDlg::currentItemId() const
{
    const PickListKit *kit = m_registry.kit(m_kit);
    const int row = currentRow();
    return kit && row >= 0 && row < kit->items.size() ? kit->items[row].id : 0;
}

// The width is worked out on showing, when the grid has been laid out. Column 1 takes what column
// 0 leaves: 353 pixels less 153 less 1 gives 199, and max() stops a narrow grid from giving a
// negative width.
void TPickListEditDlg::showEvent(QShowEvent *event)
{
    m_grid->setColumnWidth(1, std::max(0, m_grid->viewport()->width() - m_grid->columnWidth(0) - 1));
    QDialog::showEvent(event);
}

void TPickListEditDlg::BtnDbinsertClick()
{
    TItemEditDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (auto added = m_registry.addItem(m_kit, dialog.value(), dialog.description()); !added)
        m_prompter.error(QStringLiteral("Error"), added.error());
    // Moves to the new item by its value; if the value isn't found, as may happen after a failed
    // add, -1 falls back to the first row.
    refresh(m_registry.locate(m_kit, dialog.value()));
}

void TPickListEditDlg::BtnDbeditClick()
{
    const int id = currentItemId();
    if (id == 0)
        return;
    // The reference is used only to fill the dialog, before exec(); the save goes by the id taken
    // above, not by the row.
    const PickListItem &item = m_registry.kit(m_kit)->items[currentRow()];
    TItemEditDlg dialog(this);
    dialog.setValues(item.value, item.description);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (auto saved = m_registry.editItem(m_kit, id, dialog.value(), dialog.description()); !saved)
        m_prompter.error(QStringLiteral("Error"), saved.error());
    refresh(m_registry.locate(m_kit, dialog.value()));
}

void TPickListEditDlg::BtnDbdeleteClick()
{
    const int id = currentItemId();
    if (id == 0)
        return;
    // Taken before the delete so that the selection stays in place: the next item moves up into
    // the row, and after deleting row 3 of 4 items refresh(3) settles on row 2.
    const int row = currentRow();
    if (m_prompter.message(prompt::Kind::Confirmation, QStringLiteral("Confirm"), PickListRegistry::deleteQuestion(),
                           prompt::Buttons::YesNo)
        == prompt::Answer::No)
        return;
    if (auto deleted = m_registry.deleteItem(m_kit, id); !deleted)
        m_prompter.error(QStringLiteral("Error"), deleted.error());
    refresh(row);
}

void TPickListEditDlg::BtnOptionsClick()
{
    const PickListKit *kit = m_registry.kit(m_kit);
    if (!kit || kit->listsId == 0)
        return;
    TListEditCnfgDlg dialog(m_prompter, this);
    dialog.setValues(kit->title, kit->allowBlank, kit->validEntry);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (auto saved = m_registry.saveOptions(m_kit, dialog.caption(), dialog.allowBlank(), dialog.validEntry()); !saved) {
        m_prompter.error(QStringLiteral("Error"), saved.error());
        // Unlike in the item commands, a failed save stops here, so the title and optionsChanged()
        // change only once the registry reports success.
        return;
    }
    setWindowTitle(dialog.caption());
    m_optionsChanged = true;
    refresh(currentRow());
}

} // namespace kv::picklist
