/*
 * Lets the user pick an item from one list and maintain that list through the controller. A
 * toolbar click runs a slot that asks the controller whether the command is allowed, shows an
 * editing dialog where one is needed, hands the result to the controller and updates the window
 * from it. The current row lives twice, in the tree and as the controller's focused row:
 * currentChanged() copies it one way, refresh() the other, and m_filling keeps the two from
 * running into each other.
 */
#include "listeditdlg.h"

#include "itemeditdlg.h"
#include "listeditcnfgdlg.h"
#include "listeditparts.h"

#include <itemviews/roledelegate.h>
#include <picklist/listeditdlgcontroller.h>
#include <picklist/picklistitemsmodel.h>

#include <QAction>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::picklist {

TListEditDlg::TListEditDlg(ListEditDlgController &controller, QWidget *parent)
    : QDialog(parent, Qt::Tool), m_controller(controller)
{
    setObjectName(QStringLiteral("ListEditDlg"));
    setMinimumSize(250, 230);
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    // The helper is a local object, but its tool bar belongs to the dialog, so the actions copied
    // from it stay valid after the constructor.
    ListEditToolbar toolbar(*this, *layout);
    m_insert = toolbar.insert;
    m_edit = toolbar.edit;
    m_delete = toolbar.remove;
    m_options = toolbar.options;
    m_default = toolbar.addCommand(QStringLiteral("rzBtnDefault"), QStringLiteral("Toggle the Current Item as Default"),
                                   QStyle::SP_DialogApplyButton);
    connect(m_insert, &QAction::triggered, this, &TListEditDlg::BtnDbinsertClick);
    connect(m_edit, &QAction::triggered, this, &TListEditDlg::BtnDbeditClick);
    connect(m_delete, &QAction::triggered, this, &TListEditDlg::BtnDbdeleteClick);
    connect(m_options, &QAction::triggered, this, &TListEditDlg::BtnOptionsClick);
    connect(m_default, &QAction::triggered, this, &TListEditDlg::rzBtnDefaultClick);

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("vstListItems"));
    m_tree->setRootIsDecorated(false);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_model = new PickListItemsModel(QStringLiteral("Item Value"), QStringLiteral("Item Description"), m_tree);
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new models::RoleDelegate({.iconRole = int(PickListRole::DefaultMark),
                                                      .iconWhenTrue = QStyle::SP_DialogApplyButton,
                                                      .iconColumn = 1,
                                                      .falseHasIcon = false},
                                                     m_tree));
    m_tree->header()->setMinimumSectionSize(70);
    m_tree->setColumnWidth(0, 125);
    m_tree->setColumnWidth(1, 218);
    // Connected after setModel(), because a view gets a new selection model with each model it is
    // given.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &TListEditDlg::currentChanged);
    connect(m_tree, &QTreeView::doubleClicked, this, &TListEditDlg::doubleClicked);
    layout->addWidget(m_tree);

    addOkCancelButtons(*this, *layout);
    refresh();
}

void TListEditDlg::refresh()
{
    // Setting the current index below can raise currentChanged(), which would write the row back
    // to the controller in mid-fill; the flag makes it return at once.
    m_filling = true;
    setWindowTitle(m_controller.caption());
    m_model->setItems(m_controller.items(), m_controller.defaultVisible());
    if (m_controller.focused() >= 0)
        m_tree->setCurrentIndex(m_model->index(m_controller.focused(), 0));
    // Column 0 fits its contents but doesn't stay below 125: contents of 90 pixels give 125,
    // contents of 180 stay at 180.
    m_tree->resizeColumnToContents(0);
    if (m_tree->columnWidth(0) < 125)
        m_tree->setColumnWidth(0, 125);
    m_filling = false;
    // Needed here since currentChanged() skips its own call during the fill.
    updateActions();
}

void TListEditDlg::currentChanged()
{
    if (m_filling)
        return;
    const QModelIndex current = m_tree->currentIndex();
    m_controller.setFocused(current.isValid() ? current.row() : -1);
    updateActions();
}

// A double click counts as Ok only when the controller has a focused item; otherwise it closes the
// dialog as Cancel does.
void TListEditDlg::doubleClicked()
{
    if (m_controller.focusedItem())
        accept();
    else
        reject();
}

void TListEditDlg::updateActions()
{
    m_insert->setEnabled(m_controller.canInsert());
    m_edit->setEnabled(m_controller.canEdit());
    m_delete->setEnabled(m_controller.canDelete());
    m_options->setEnabled(m_controller.canChangeOptions());
    m_default->setVisible(m_controller.defaultVisible());
    m_default->setEnabled(m_controller.canToggleDefault());
}

void TListEditDlg::showFailure(const QString &message)
{
    // A failed change leaves the list as it was read last.
    m_controller.prompter().error(QStringLiteral("Error"), message);
}

// The permission is asked again because the slot is public and can be called without the enabled
// button. The refresh runs after a failed add too, so the tree shows what the controller holds.
void TListEditDlg::BtnDbinsertClick()
{
    if (!m_controller.canInsert())
        return;
    TItemEditDlg dialog(this);
    dialog.setValueMaxLength(m_controller.valueMaxLength());
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (auto added = m_controller.addItem(dialog.value(), dialog.description()); !added)
        showFailure(added.error());
    refresh();
}

void TListEditDlg::BtnDbeditClick()
{
    const PickListItem *item = m_controller.focusedItem();
    if (!m_controller.canEdit() || !item)
        return;
    TItemEditDlg dialog(this);
    // The limit goes in before the values, or a long value would be cut to the default 80.
    dialog.setValueMaxLength(m_controller.valueMaxLength());
    dialog.setValues(item->value, item->description);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (auto saved = m_controller.editItem(dialog.value(), dialog.description()); !saved)
        showFailure(saved.error());
    refresh();
}

void TListEditDlg::BtnDbdeleteClick()
{
    if (!m_controller.canDelete())
        return;
    if (auto deleted = m_controller.deleteItem(); !deleted)
        showFailure(deleted.error());
    refresh();
}

void TListEditDlg::BtnOptionsClick()
{
    if (!m_controller.canChangeOptions())
        return;
    TListEditCnfgDlg dialog(m_controller.prompter(), this);
    const PickListInfo &list = *m_controller.list();
    dialog.setValues(list.title, list.allowBlank, list.validEntry);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (auto saved = m_controller.saveOptions(dialog.caption(), dialog.allowBlank(), dialog.validEntry()); !saved)
        showFailure(saved.error());
    // Read from the controller rather than from the dialog, so that after a failed save the title
    // is still the controller's caption.
    setWindowTitle(m_controller.caption());
}

void TListEditDlg::rzBtnDefaultClick()
{
    if (!m_controller.canToggleDefault())
        return;
    if (auto toggled = m_controller.toggleDefault(); !toggled)
        showFailure(toggled.error());
    refresh();
}

} // namespace kv::picklist
