#pragma once
// The category and product tree (TfrmCatProdTreeEdit without widgets): every
// category with its products as a two-level item model, and the rules for
// adding, renaming, deleting and moving. Every change is saved at once.
// Names are bound, never spliced.
#include "hottipcontext.h"

#include <core/result.h>

#include <QStandardItemModel>
#include <QString>

#include <optional>

namespace kv::hottips {

struct ProductValues {
    QString code;
    QString name;
    QString notes;
};

class CatProdTree {
public:
    explicit CatProdTree(HotTipContext context);

    QStandardItemModel &model() { return m_model; }
    [[nodiscard]] Result<void> load();

    // Errors carry the text the user sees; kind InvalidInput or Conflict.
    [[nodiscard]] Result<QModelIndex> newCategory(const QString &name);
    [[nodiscard]] Result<void> renameCategory(const QModelIndex &category, const QString &name);
    // `category` or a product of it.
    [[nodiscard]] Result<QModelIndex> newProduct(const QModelIndex &at, const ProductValues &values);
    [[nodiscard]] Result<void> editProduct(const QModelIndex &product, const ProductValues &values);
    ProductValues productValues(const QModelIndex &product) const;
    // The product dialog's checks (FormCloseQuery): nothing when acceptable.
    [[nodiscard]] Result<std::optional<QString>> checkProduct(qint64 categoryId, const QString &oldCode,
                                                              const ProductValues &values) const;

    // Delete: what to ask first (empty: nothing), or the refusal as error.
    [[nodiscard]] Result<QString> deleteQuestion(const QModelIndex &index) const;
    [[nodiscard]] Result<void> remove(const QModelIndex &index);
    // Moves a product under another category (dropped on it or on one of its products).
    [[nodiscard]] Result<QModelIndex> moveProduct(const QModelIndex &product, const QModelIndex &target);

    static QString noneCode() { return QStringLiteral("<None>"); }
    bool isCategory(const QModelIndex &index) const;
    qint64 recordId(const QModelIndex &index) const;

private:
    void sortChildren(QStandardItem *parent);
    QStandardItem *categoryItem(const QModelIndex &index) const;
    QList<QStandardItem *> productRow(qint64 id, const QString &code, const QString &name, const QString &notes);

    HotTipContext m_context;
    QStandardItemModel m_model;
};

} // namespace kv::hottips
