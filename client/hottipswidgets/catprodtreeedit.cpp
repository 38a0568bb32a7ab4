/*
 * Lets the user maintain categories and their products in a tree, with a small dialog for one
 * product's code, name and description. The buttons, the context menu, double clicks and drops all
 * end in calls on CatProdTree, which does the work and returns either a result or an error text.
 * The window shows that text through the prompter, or moves the selection to the new or moved row.
 * The product dialog checks its input against the same tree before it closes, so the window reads
 * the values only after an accepted run.
 */
#include "catprodtreeedit.h"

#include <client/hottips/hottiproles.h>

#include <prompter/prompter.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::hottips {

// Keeps a reference to the caller's tree, which must outlive the dialog. The category id goes into
// the check made in done().
TfrmProdEdit::TfrmProdEdit(CatProdTree &tree, qint64 categoryId, prompt::Prompter *prompter, QWidget *parent)
    : QDialog(parent), m_tree(tree), m_categoryId(categoryId), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfrmProdEdit"));
    edtProdCode = new QLineEdit(this);
    edtProdCode->setObjectName(QStringLiteral("edtProdCode"));
    edtProdCode->setMaxLength(10);
    edtProdName = new QLineEdit(this);
    edtProdName->setObjectName(QStringLiteral("edtProdName"));
    edtProdName->setMaxLength(25);
    mmoProdDesc = new QPlainTextEdit(this);
    mmoProdDesc->setObjectName(QStringLiteral("mmoProdDesc"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Product Code"), edtProdCode);
    form->addRow(QStringLiteral("Product &Name"), edtProdName);
    form->addRow(QStringLiteral("Product &Description"), mmoProdDesc);
    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edtProdCode, &QLineEdit::textChanged, this, [this](const QString &t) { btnOK->setEnabled(!t.isEmpty()); });
    connect(edtProdName, &QLineEdit::textChanged, this, [this](const QString &t) { btnOK->setEnabled(!t.isEmpty()); });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    SetProduct({});
}

// The code decides the mode. An empty one means a new product, with an open code field and the
// title "New Product"; with "ABC" the field is locked and the title is "Edit ABC". The code is
// also kept as m_oldCode, so that the check in done() knows which product is being edited.
void TfrmProdEdit::SetProduct(const ProductValues &values)
{
    m_oldCode = values.code;
    edtProdCode->setText(values.code);
    edtProdCode->setReadOnly(!values.code.isEmpty());
    edtProdName->setText(values.name);
    mmoProdDesc->setPlainText(values.notes);
    setWindowTitle(values.code.isEmpty() ? QStringLiteral("New Product") : QStringLiteral("Edit %1").arg(values.code));
}

ProductValues TfrmProdEdit::values() const
{
    return {edtProdCode->text(), edtProdName->text(), mmoProdDesc->toPlainText()};
}

// Both accept() and reject() pass through here. Returning without calling the base keeps the
// dialog open, so exec() yields Accepted only after the check has raised no text; cancelling skips
// the check.
void TfrmProdEdit::done(int result)
{
    if (result == QDialog::Accepted) {
        auto problem = m_tree.checkProduct(m_categoryId, m_oldCode, values());
        // Two kinds of failure are folded into one text: a problem found in the values, and an
        // error of the check itself. No problem gives an empty text, which lets the dialog close.
        // The wording matters below: a text holding "name" in lower case puts the focus on the
        // name field, any other on the code field.
        const QString text = problem ? problem->value_or(QString()) : problem.error();
        if (!text.isEmpty()) {
            (text.contains(QLatin1String("name")) ? edtProdName : edtProdCode)->setFocus();
            if (m_prompter)
                m_prompter->error(messageCaption(), text);
            return;
        }
    }
    QDialog::done(result);
}

CatProdTreeView::CatProdTreeView(QWidget *parent) : QTreeView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
}

void CatProdTreeView::startDrag(Qt::DropActions supported)
{
    // Only products other than "<None>" may be dragged.
    const QModelIndex i = currentIndex().siblingAtColumn(0);
    // The kind and protection roles are read from column 0, whichever column is current. Returning
    // here means that no drag begins at all.
    if (!i.isValid() || i.data(NodeKindRole).toInt() != 1 || i.data(ProtectedRole).toBool())
        return;
    QTreeView::startDrag(supported);
}

// Takes drags that started in this view and turns away those from other widgets or programs.
void CatProdTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

// The base handler is not called, so no position inside the view is refused while dragging. The
// target is judged after the drop, when the window passes it to moveProduct.
void CatProdTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

// The dragged product is still the current index, because startDrag begins from it. The target is
// invalid when the drop lands below the last row, and is passed on as it is.
void CatProdTreeView::dropEvent(QDropEvent *event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    Q_EMIT productDropped(currentIndex(), target);
    // QAbstractItemView removes the dragged rows itself when a drag ends as a move. Reporting
    // IgnoreAction prevents that; the slot on productDropped has already asked the tree to move
    // the product, and a second removal would take out the wrong row or lose it.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

// m_tree is built from the member m_context, not from the parameter, which has been moved from by
// then.
TfrmCatProdTreeEdit::TfrmCatProdTreeEdit(HotTipContext context, QWidget *parent)
    : QDialog(parent), m_context(std::move(context)), m_tree(m_context)
{
    setObjectName(QStringLiteral("TfrmCatProdTreeEdit"));
    setWindowTitle(QStringLiteral("Categories and Products"));
    vstCatProd = new CatProdTreeView(this);
    vstCatProd->setObjectName(QStringLiteral("vstCatProd"));
    vstCatProd->setModel(&m_tree.model());
    vstCatProd->setColumnWidth(0, 263);
    vstCatProd->setColumnWidth(1, 125);
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    btnNewCat = button(QStringLiteral("New &Category"), "btnNewCat");
    btnNewProduct = button(QStringLiteral("New &Product"), "btnNewProduct");
    btnEdit = button(QStringLiteral("&Edit"), "btnEdit");
    btnEdit->setDefault(true);
    btnDelete = button(QStringLiteral("&Delete"), "btnDelete");
    btnClose = button(QStringLiteral("Close"), "btnClose");
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnNewCat, btnNewProduct, btnEdit, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(vstCatProd, 1);
    layout->addLayout(buttons);
    vstCatProd->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu runs the same slots as the buttons. They work on the tree's current index, not on
    // the point that was clicked.
    connect(vstCatProd, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("&Edit"), this, &TfrmCatProdTreeEdit::btnEditClick);
        menu.addAction(QStringLiteral("&Delete Item"), this, &TfrmCatProdTreeEdit::btnDeleteClick);
        menu.addAction(QStringLiteral("New &Category"), this, &TfrmCatProdTreeEdit::btnNewCatClick);
        menu.addAction(QStringLiteral("New &Product"), this, &TfrmCatProdTreeEdit::btnNewProductClick);
        menu.exec(vstCatProd->viewport()->mapToGlobal(at));
    });
    connect(btnNewCat, &QPushButton::clicked, this, &TfrmCatProdTreeEdit::btnNewCatClick);
    connect(btnNewProduct, &QPushButton::clicked, this, &TfrmCatProdTreeEdit::btnNewProductClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmCatProdTreeEdit::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmCatProdTreeEdit::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(vstCatProd, &QTreeView::doubleClicked, this, &TfrmCatProdTreeEdit::btnEditClick);
    // After a successful move the index returned by the tree is focused, which also opens the new
    // category. On an error the selection stays where it is.
    connect(vstCatProd, &CatProdTreeView::productDropped, this, [this](const QModelIndex &product, const QModelIndex &target) {
        auto moved = m_tree.moveProduct(product, target);
        if (!moved)
            error(moved.error());
        else
            focus(*moved);
    });
    // The wait cursor covers the load alone and is restored before the error is shown, so a
    // message does not appear under an hourglass.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto loaded = m_tree.load();
    QApplication::restoreOverrideCursor();
    if (!loaded)
        error(loaded.error());
    // Must follow the load, since expandAll affects only the rows present at that moment. In an
    // empty tree index(0, 0) is invalid and focus() ignores it.
    vstCatProd->expandAll();
    focus(m_tree.model().index(0, 0));
    resize(520, 420);
}

void TfrmCatProdTreeEdit::error(const QString &text)
{
    if (m_context.prompter)
        m_context.prompter->error(messageCaption(), text);
}

// Opens the parent first so that the row can be seen. For a category the parent is the invalid
// root index, and expanding that does nothing.
void TfrmCatProdTreeEdit::focus(const QModelIndex &index)
{
    if (index.isValid()) {
        vstCatProd->expand(index.parent());
        vstCatProd->setCurrentIndex(index);
    }
}

void TfrmCatProdTreeEdit::btnNewCatClick()
{
    if (!m_context.prompter)
        return;
    auto name = m_context.prompter->askText(QStringLiteral("Enter a category name"), QStringLiteral("Category Name"));
    if (!name)
        return;
    auto made = m_tree.newCategory(*name);
    if (!made)
        error(made.error());
    else
        focus(*made);
}

// The dialog has already checked the values against the category when newProduct receives them.
// With nothing selected there is no category to add to, so the click is ignored.
void TfrmCatProdTreeEdit::btnNewProductClick()
{
    const QModelIndex at = vstCatProd->currentIndex();
    if (!at.isValid())
        return;
    // A selected category is used directly, and a selected product stands for the category above
    // it. Column 0 is taken because child rows hang under that column.
    const QModelIndex category = m_tree.isCategory(at) ? at.siblingAtColumn(0) : at.siblingAtColumn(0).parent();
    TfrmProdEdit dialog(m_tree, m_tree.recordId(category), m_context.prompter, this);
    dialog.SetProduct({});
    if (dialog.exec() != QDialog::Accepted)
        return;
    auto made = m_tree.newProduct(category, dialog.values());
    if (!made)
        error(made.error());
    else
        focus(*made);
}

// A category has just a name, so the prompter asks for it with the present one filled in. A
// product goes through the dialog, where its existing code locks the code field.
void TfrmCatProdTreeEdit::btnEditClick()
{
    const QModelIndex at = vstCatProd->currentIndex();
    if (!at.isValid())
        return;
    if (m_tree.isCategory(at)) {
        if (!m_context.prompter)
            return;
        auto name = m_context.prompter->askText(QStringLiteral("Edit Category"), QStringLiteral("Category Name"),
                                                at.siblingAtColumn(0).data().toString());
        if (!name)
            return;
        if (auto done = m_tree.renameCategory(at, *name); !done)
            error(done.error());
        return;
    }
    TfrmProdEdit dialog(m_tree, m_tree.recordId(at.siblingAtColumn(0).parent()), m_context.prompter, this);
    dialog.SetProduct(m_tree.productValues(at));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (auto done = m_tree.editProduct(at, dialog.values()); !done)
        error(done.error());
}

// deleteQuestion has three outcomes: an error forbids the deletion and is shown, an empty text
// deletes at once, and any other text must be confirmed first. Without a prompter nobody can
// confirm, so that counts as a no.
void TfrmCatProdTreeEdit::btnDeleteClick()
{
    const QModelIndex at = vstCatProd->currentIndex();
    if (!at.isValid())
        return;
    auto question = m_tree.deleteQuestion(at);
    if (!question) {
        error(question.error());
        return;
    }
    if (!question->isEmpty() && !(m_context.prompter && m_context.prompter->confirm(messageCaption(), *question)))
        return;
    if (auto done = m_tree.remove(at); !done)
        error(done.error());
}

// Blocks until the window is closed. The window works on its own copy of the context.
void ShowCategoryProductTree(const HotTipContext &context, QWidget *parent)
{
    TfrmCatProdTreeEdit window(context, parent);
    window.exec();
}

} // namespace kv::hottips
