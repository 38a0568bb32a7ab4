/*
 * Provides the window for editing a list of links and the smaller dialog for one item. The list
 * window keeps no items of its own: its buttons change the controller, and showItems() then
 * redraws the rows, selection and button states from it. Adding and editing go through editItem(),
 * which sets up a LinkPropsController and runs the item dialog. Before the list window is used, a
 * controller set-up must have run, followed by setUp(). Nothing is saved until done() is reached
 * with OK.
 */
#include "listlinksdlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::launchpad {

TLinkPropsDlg::TLinkPropsDlg(LinkPropsController &controller, QWidget *parent) : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("LinkPropsDlg"));
    auto *form = new QFormLayout(this);
    edDescription = new QLineEdit(this);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    edUrl = new QLineEdit(this);
    edUrl->setObjectName(QStringLiteral("edUrl"));
    edParams = new QLineEdit(this);
    edParams->setObjectName(QStringLiteral("edParams"));
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    connect(m_browse, &QPushButton::clicked, this, &TLinkPropsDlg::btnBrowseClick);
    auto *targetRow = new QHBoxLayout;
    targetRow->addWidget(edUrl);
    targetRow->addWidget(m_browse);
    m_targetLabel = new QLabel(this);
    m_paramsLabel = new QLabel(QStringLiteral("Parameters"), this);
    form->addRow(QStringLiteral("Description"), edDescription);
    form->addRow(m_targetLabel, targetRow);
    form->addRow(m_paramsLabel, edParams);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Kept because updateOk() switches it; it must be set before applyMode() below, which ends in
    // updateOk().
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    connect(edDescription, &QLineEdit::textChanged, this, &TLinkPropsDlg::updateOk);
    connect(edUrl, &QLineEdit::textChanged, this, &TLinkPropsDlg::updateOk);
    applyMode();
}

// May be called repeatedly. The constructor calls it once, and editItem() calls it again when the
// fields are filled.
void TLinkPropsDlg::applyMode()
{
    setWindowTitle(m_controller.caption());
    m_targetLabel->setText(m_controller.targetLabel());
    // Label and field are separate widgets in the form row, so both are hidden or shown together.
    m_paramsLabel->setVisible(m_controller.parametersVisible());
    edParams->setVisible(m_controller.parametersVisible());
    m_browse->setVisible(m_controller.browseVisible());
    edDescription->setFocus();
    updateOk();
}

void TLinkPropsDlg::updateOk() { m_ok->setEnabled(LinkPropsController::okEnabled(edDescription->text(), edUrl->text())); }

void TLinkPropsDlg::done(int result)
{
    // Only OK is validated. A refused address or file keeps the dialog open, while Cancel closes
    // it whatever the field holds.
    if (result == QDialog::Accepted && !m_controller.validate(edUrl->text()))
        return;
    QDialog::done(result);
}

void TLinkPropsDlg::btnBrowseClick()
{
    const auto chosen = m_controller.prompter().openFileName(QStringLiteral("Open"),
                                                             LinkPropsController::browseFolder(edUrl->text()));
    if (chosen)
        edUrl->setText(*chosen);
}

TListLinksDlg::TListLinksDlg(ListLinksController &controller, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_prompter(prompter)
{
    setObjectName(QStringLiteral("ListLinksDlg"));
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tabLists"));
    // Index 0 is the personal list and index 1 the shared one; setUp() supplies the captions. The
    // first addTab() already changes the current tab, so the handler is connected afterwards.
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_filling)
            return;
        // The controller stores the edits of the list being left before it swaps m_items, so
        // showItems() must come second.
        m_controller.setTab(index == 0 ? ListLinksController::Tab::Personal : ListLinksController::Tab::Global);
        showItems();
    });
    layout->addWidget(m_tabs);
    auto *middle = new QHBoxLayout;
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("lvLinks"));
    m_list->setRootIsDecorated(false);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model = new LinkItemsModel(m_list);
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnWidth(0, 150);
    m_list->setColumnWidth(1, 169);
    // Passes the current row on to the controller, with -1 for none. It is connected after
    // setModel(), which replaces the selection model.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (m_filling)
            return;
        m_controller.select(current.isValid() ? current.row() : -1);
        updateButtons();
    });
    connect(m_list, &QTreeView::doubleClicked, this, [this] {
        if (m_controller.canEdit())
            btnEditClick();
    });
    middle->addWidget(m_list);
    auto *side = new QVBoxLayout;
    // Builds one side button and connects it. Auto-default is off so that Enter does not press a
    // side button that has the focus.
    auto button = [&](const QString &name, const QString &caption, void (TListLinksDlg::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        side->addWidget(b);
        return b;
    };
    m_add = button(QStringLiteral("btnAdd"), QStringLiteral("&Add New Item"), &TListLinksDlg::btnAddClick);
    m_edit = button(QStringLiteral("btnEdit"), QStringLiteral("&Edit Selected Item"), &TListLinksDlg::btnEditClick);
    m_up = button(QStringLiteral("btnUp"), QStringLiteral("Move Item Up"), &TListLinksDlg::btnUpClick);
    m_down = button(QStringLiteral("btnDown"), QStringLiteral("Move Item Down"), &TListLinksDlg::btnDownClick);
    m_delete = button(QStringLiteral("btnDelete"), QStringLiteral("Delete Selected Item"), &TListLinksDlg::btnDeleteClick);
    side->addStretch();
    middle->addLayout(side);
    layout->addLayout(middle);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TListLinksDlg::setUp()
{
    // setCurrentIndex() can raise currentChanged, which would switch the controller's tab in the
    // middle of the set-up.
    m_filling = true;
    setWindowTitle(m_controller.caption());
    m_tabs->setTabText(0, m_controller.personalTabCaption());
    m_tabs->setTabText(1, m_controller.globalTabCaption());
    m_tabs->setVisible(m_controller.tabsVisible());
    m_tabs->setCurrentIndex(m_controller.tab() == ListLinksController::Tab::Global ? 1 : 0);
    m_model->setTargetCaption(m_controller.targetColumnCaption());
    m_filling = false;
    showItems();
}

void TListLinksDlg::showItems()
{
    // Holds back the current-row handler during the refill, so the controller's selection decides
    // the current row and not the other way round.
    m_filling = true;
    m_model->setRows(m_controller.items());
    if (m_controller.selected() >= 0)
        m_list->setCurrentIndex(m_model->index(m_controller.selected(), 0));
    m_filling = false;
    updateButtons();
}

void TListLinksDlg::updateButtons()
{
    m_edit->setEnabled(m_controller.canEdit());
    m_delete->setEnabled(m_controller.canDelete());
    m_up->setEnabled(m_controller.canMoveUp());
    m_down->setEnabled(m_controller.canMoveDown());
}

// The item is both input and result, and it is overwritten only when the dialog ends with OK.
bool TListLinksDlg::editItem(LinkItem &item)
{
    // The mode has to be chosen before the dialog is built, because the dialog's constructor
    // already reads captions and visibility from it.
    LinkPropsController props(m_prompter);
    if (m_controller.linkMode())
        props.EditLinkItem();
    else
        props.EditLaunchItem(m_controller.allowUrl());
    TLinkPropsDlg dialog(props, this);
    dialog.edDescription->setText(item.description);
    dialog.edUrl->setText(item.target);
    dialog.edParams->setText(item.parameters);
    dialog.applyMode();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Link mode hides the parameters field, so a link is stored with empty parameters even if the
    // item came in with some.
    item = {dialog.edDescription->text(), dialog.edUrl->text(), m_controller.linkMode() ? QString() : dialog.edParams->text()};
    return true;
}

void TListLinksDlg::btnAddClick()
{
    LinkItem item;
    if (!editItem(item))
        return;
    // The new item goes to the end of the list, and the selection stays where it was.
    m_controller.addItem(item);
    showItems();
}

void TListLinksDlg::btnEditClick()
{
    if (!m_controller.canEdit())
        return;
    // A copy, so that Cancel leaves the list as it is.
    LinkItem item = m_controller.items()[m_controller.selected()];
    if (!editItem(item))
        return;
    m_controller.replaceSelected(item);
    showItems();
}

void TListLinksDlg::btnUpClick()
{
    // The controller ignores a move past the top. After a move its selection has followed the
    // item, so showItems() makes the moved row current and repeated clicks carry the same item
    // further.
    m_controller.moveUp();
    showItems();
    // Clicking the button can take the focus, so it is handed back to the list for the arrow keys.
    m_list->setFocus();
}

void TListLinksDlg::btnDownClick()
{
    m_controller.moveDown();
    showItems();
    m_list->setFocus();
}

void TListLinksDlg::btnDeleteClick()
{
    // Clears the selection as well, so showItems() leaves Edit, Delete and both move buttons
    // disabled until another row is chosen.
    m_controller.deleteSelected();
    showItems();
}

// OK saves through the controller first. On failure the error is shown and the window stays open
// with its edits, so the user can try again or cancel. Cancel skips the save entirely.
void TListLinksDlg::done(int result)
{
    if (result == QDialog::Accepted) {
        if (auto saved = m_controller.accept(); !saved) {
            m_prompter.error(QStringLiteral("Error"), saved.error());
            return;
        }
    }
    QDialog::done(result);
}

} // namespace kv::launchpad
