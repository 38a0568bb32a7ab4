/*
 * Declares the product dialog, a tree view that reports drops instead of carrying them out, and
 * the window that joins both to one CatProdTree.
 */
#pragma once
// "Categories and Products" (TfrmCatProdTreeEdit) over CatProdTree, with the
// product dialog (TfrmProdEdit). Products move to another category by drag
// and drop; every change is saved at once.
#include <client/hottips/catprodtree.h>

#include <QDialog>
#include <QTreeView>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kv::hottips {

class TfrmProdEdit : public QDialog {
    Q_OBJECT
public:
    TfrmProdEdit(CatProdTree &tree, qint64 categoryId, prompt::Prompter *prompter, QWidget *parent = nullptr);
    void SetProduct(const ProductValues &values);
    ProductValues values() const;

    QLineEdit *edtProdCode, *edtProdName;
    QPlainTextEdit *mmoProdDesc;
    QPushButton *btnOK, *btnCancel;

public Q_SLOTS:
    // Checks the values on acceptance and stays open if they are refused.
    void done(int result) override; // FormCloseQuery

private:
    CatProdTree &m_tree;
    qint64 m_categoryId;
    // May be null; a refused input then keeps the dialog open without a message.
    prompt::Prompter *m_prompter;
    // The code given to SetProduct, empty for a new product.
    QString m_oldCode;
};

// The tree: drops move products, nothing else.
class CatProdTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit CatProdTreeView(QWidget *parent = nullptr);
Q_SIGNALS:
    // Sent on each drop inside the view; the target may be invalid. The receiver has to move the
    // product, as the view leaves the model alone.
    void productDropped(const QModelIndex &product, const QModelIndex &target);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supported) override;
};

class TfrmCatProdTreeEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCatProdTreeEdit(HotTipContext context, QWidget *parent = nullptr);
    CatProdTree &tree() { return m_tree; }

    CatProdTreeView *vstCatProd;
    QPushButton *btnNewCat, *btnNewProduct, *btnEdit, *btnDelete, *btnClose;

public Q_SLOTS:
    void btnNewCatClick();
    void btnNewProductClick();
    void btnEditClick();
    void btnDeleteClick();

private:
    void error(const QString &text);
    void focus(const QModelIndex &index);

    // Must stay declared before m_tree, which is constructed from it.
    HotTipContext m_context;
    CatProdTree m_tree;
};

void ShowCategoryProductTree(const HotTipContext &context, QWidget *parent);

} // namespace kv::hottips
