/*
 * Keeps a two-level tree of categories and their products in step with the CATEGORY and PROD
 * tables. Column 0 holds the name and, in item roles, the node kind, the record id and a product's
 * notes; column 1 holds the product code. Each change is checked, then written to the database,
 * and only then made in m_model, so a failed statement leaves the tree as it was. Adding,
 * renaming, editing and moving end in sortChildren, which takes the rows out and puts them back,
 * so indexes held from before are stale and the methods that return an index take it afterwards.
 */
#include "catprodtree.h"

#include "hottiproles.h"

#include <db/connection.h>
#include <db/recordset.h>

#include <algorithm>

namespace kv::hottips {

namespace {
// Notes have no column of their own, so they travel on the name item under this role.
constexpr int kNotesRole = Qt::UserRole + 100;
}

CatProdTree::CatProdTree(HotTipContext context) : m_context(std::move(context))
{
    m_model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Product Code")});
}

// Kind 0 is a category and 1 a product. The isValid test matters: an invalid index yields an empty
// value, which toInt turns into 0, and it would pass for a category.
bool CatProdTree::isCategory(const QModelIndex &index) const
{
    return index.isValid() && index.siblingAtColumn(0).data(NodeKindRole).toInt() == 0;
}

// The id sits on column 0 only, so an index on the code column is moved there first.
qint64 CatProdTree::recordId(const QModelIndex &index) const { return index.siblingAtColumn(0).data(RecordIdRole).toLongLong(); }

// Builds the two items of a product row. They belong to no model yet; the caller has to append
// them to a category item, which then owns them.
QList<QStandardItem *> CatProdTree::productRow(qint64 id, const QString &code, const QString &name, const QString &notes)
{
    auto *nameItem = new QStandardItem(name);
    nameItem->setData(1, NodeKindRole);
    nameItem->setData(id, RecordIdRole);
    // The product whose code equals noneCode() is marked here, and moveProduct refuses it by this
    // mark.
    nameItem->setData(code == noneCode(), ProtectedRole);
    nameItem->setData(notes, kNotesRole);
    nameItem->setEditable(false);
    auto *codeItem = new QStandardItem(code);
    codeItem->setEditable(false);
    return {nameItem, codeItem};
}

Result<void> CatProdTree::load()
{
    // removeRows keeps the header labels set in the constructor, which clear would drop as well.
    m_model.removeRows(0, m_model.rowCount());
    auto cats = m_context.connection->query(QStringLiteral("SELECT CATEGORY_ID, CATNAME FROM CATEGORY ORDER BY CATNAME"));
    if (!cats)
        return cats.failure();
    for (; !(*cats)->eof(); (*cats)->next()) {
        auto *item = new QStandardItem((*cats)->value(1).toString());
        item->setData(0, NodeKindRole);
        item->setData((*cats)->value(0).toLongLong(), RecordIdRole);
        item->setEditable(false);
        auto *codeItem = new QStandardItem();
        codeItem->setEditable(false);
        // Appended before its products are read, so the model already owns the item if the next
        // query fails. A load that fails midway returns the error and leaves the rows read so far
        // in the tree.
        m_model.appendRow({item, codeItem});
        // One query runs for each category, so 5 categories take 6 queries with the one above.
        auto prods = m_context.connection->query(
            QStringLiteral("SELECT PROD_ID, PRODCODE, PRODDESC, PRODNOTES FROM PROD WHERE CATEGORY_ID = :c ORDER BY PRODCODE"),
            {{QStringLiteral(":c"), (*cats)->value(0)}});
        if (!prods)
            return prods.failure();
        for (; !(*prods)->eof(); (*prods)->next())
            item->appendRow(productRow((*prods)->value(0).toLongLong(), (*prods)->value(1).toString(), (*prods)->value(2).toString(),
                                       (*prods)->value(3).toString()));
        // The query's ORDER BY follows the database's own collation; sorting again gives the same
        // order, ignoring case, that later changes produce.
        sortChildren(item);
    }
    sortChildren(m_model.invisibleRootItem());
    return {};
}

void CatProdTree::sortChildren(QStandardItem *parent)
{
    // Categories by name, products by code, both ignoring case.
    QList<QList<QStandardItem *>> rows;
    // takeRow hands the items over without deleting them, and a category keeps its products as
    // children. Between here and the last loop only `rows` refers to the items, so there must be
    // no return in between.
    while (parent->rowCount() > 0)
        rows << parent->takeRow(0);
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        // Siblings are of one kind, so looking at `a` is enough to choose the key for both. The
        // codes "b1" and "A2" come out as A2, b1; "ab" and "AB" compare equal and keep their order
        // because the sort is stable.
        const bool category = a.at(0)->data(NodeKindRole).toInt() == 0;
        const QString ka = category ? a.at(0)->text() : a.at(1)->text();
        const QString kb = category ? b.at(0)->text() : b.at(1)->text();
        return ka.compare(kb, Qt::CaseInsensitive) < 0;
    });
    for (auto &row : rows)
        parent->appendRow(row);
}

// Finds the category an index belongs to: the item itself for a category, its parent for a
// product, null for an invalid index. This lets newProduct and moveProduct accept either kind of
// node as the place.
QStandardItem *CatProdTree::categoryItem(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    const QModelIndex first = index.siblingAtColumn(0);
    if (isCategory(first))
        return m_model.itemFromIndex(first);
    return m_model.itemFromIndex(first.parent());
}

Result<QModelIndex> CatProdTree::newCategory(const QString &name)
{
    if (name.isEmpty())
        return makeError(ErrorKind::InvalidInput, QStringLiteral("The category name must not be blank."));
    // The names are compared by the database, not in the tree, so a category missing from the
    // loaded tree is found too.
    auto n = m_context.connection->scalar(QStringLiteral("SELECT COUNT(*) FROM CATEGORY WHERE CATNAME = :n"), {{QStringLiteral(":n"), name}});
    if (!n)
        return n.failure();
    if (n->toInt() > 0)
        return makeError(ErrorKind::Conflict, QStringLiteral("The category name must not be a duplicate of an existing category."));
    // The insert returns the new key, which the item needs for later updates and deletes.
    auto id = m_context.connection->insert(QStringLiteral("CATEGORY"), QStringLiteral("CATEGORY_ID"), {{QStringLiteral("CATNAME"), name}});
    if (!id)
        return id.failure();
    auto *item = new QStandardItem(name);
    item->setData(0, NodeKindRole);
    item->setData(*id, RecordIdRole);
    item->setEditable(false);
    auto *codeItem = new QStandardItem();
    codeItem->setEditable(false);
    m_model.appendRow({item, codeItem});
    sortChildren(m_model.invisibleRootItem());
    // Asked of the item after sorting, since the row it was appended at may no longer be its own.
    return item->index();
}

Result<void> CatProdTree::renameCategory(const QModelIndex &category, const QString &name)
{
    if (!isCategory(category))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("No category is chosen."));
    if (auto done = m_context.connection->execute(QStringLiteral("UPDATE CATEGORY SET CATNAME = :n WHERE CATEGORY_ID = :id"),
                                                  {{QStringLiteral(":n"), name}, {QStringLiteral(":id"), recordId(category)}});
        !done)
        return done.failure();
    // The text has to be set before the sort, both because the sort reads it and because
    // `category` no longer points reliably at its row afterwards.
    m_model.itemFromIndex(category.siblingAtColumn(0))->setText(name);
    sortChildren(m_model.invisibleRootItem());
    return {};
}

// Reads the values from the tree, not from the database, in the order code, name, notes.
ProductValues CatProdTree::productValues(const QModelIndex &product) const
{
    const QModelIndex first = product.siblingAtColumn(0);
    return {product.siblingAtColumn(1).data().toString(), first.data().toString(), first.data(kNotesRole).toString()};
}

// The result has two layers: a failure means that the query itself failed, a string inside it is a
// message about the values, and an empty optional means they are acceptable. The first problem
// found is the one returned.
Result<std::optional<QString>> CatProdTree::checkProduct(qint64 categoryId, const QString &oldCode, const ProductValues &values) const
{
    using R = std::optional<QString>;
    if (values.code.isEmpty())
        return R(QStringLiteral("A product must have a product code"));
    // A code of 10 characters passes and one of 11 is refused.
    if (values.code.size() > 10)
        return R(QStringLiteral("A product code holds at most 10 characters."));
    // An unchanged code is not looked up, as the product would find its own row and count as a
    // duplicate. A new product passes an empty old code; since empty codes were turned away above,
    // its code is looked up each time.
    if (values.code != oldCode) {
        auto n = m_context.connection->scalar(QStringLiteral("SELECT COUNT(*) FROM PROD WHERE CATEGORY_ID = :c AND PRODCODE = :p"),
                                              {{QStringLiteral(":c"), categoryId}, {QStringLiteral(":p"), values.code}});
        if (!n)
            return n.failure();
        if (n->toInt() > 0)
            return R(QStringLiteral("A product must have a unique code within each category"));
    }
    if (values.name.isEmpty())
        return R(QStringLiteral("A product must have a name"));
    // A name of 25 characters passes and one of 26 is refused.
    if (values.name.size() > 25)
        return R(QStringLiteral("A product name holds at most 25 characters."));
    return R();
}

Result<QModelIndex> CatProdTree::newProduct(const QModelIndex &at, const ProductValues &values)
{
    // `at` may be the category or any product in it.
    QStandardItem *category = categoryItem(at);
    if (!category)
        return makeError(ErrorKind::InvalidInput, QStringLiteral("No category is chosen."));
    const qint64 categoryId = category->data(RecordIdRole).toLongLong();
    auto problem = checkProduct(categoryId, QString(), values);
    if (!problem)
        return problem.failure();
    if (*problem)
        return makeError(ErrorKind::InvalidInput, **problem);
    // Empty notes are stored as NULL rather than as an empty string; editProduct does the same.
    auto id = m_context.connection->insert(QStringLiteral("PROD"), QStringLiteral("PROD_ID"),
                                           {{QStringLiteral("CATEGORY_ID"), categoryId},
                                            {QStringLiteral("PRODCODE"), values.code},
                                            {QStringLiteral("PRODDESC"), values.name},
                                            {QStringLiteral("PRODNOTES"), values.notes.isEmpty() ? QVariant() : QVariant(values.notes)}});
    if (!id)
        return id.failure();
    const auto row = productRow(*id, values.code, values.name, values.notes);
    category->appendRow(row);
    sortChildren(category);
    // `row` still points at the same items after the sort, which only moves them, so the index is
    // correct for the new place.
    return row.at(0)->index();
}

Result<void> CatProdTree::editProduct(const QModelIndex &product, const ProductValues &values)
{
    const QModelIndex first = product.siblingAtColumn(0);
    if (!first.isValid() || isCategory(first))
        return makeError(ErrorKind::InvalidInput, QStringLiteral("No product is chosen."));
    // Read before anything is changed, as the old code decides both the duplicate check and the
    // code that is written.
    const ProductValues old = productValues(first);
    auto problem = checkProduct(recordId(first.parent()), old.code, values);
    if (!problem)
        return problem.failure();
    if (*problem)
        return makeError(ErrorKind::InvalidInput, **problem);
    // A saved product keeps its code.
    const QString code = old.code.isEmpty() ? values.code : old.code;
    // With a stored code of "A1" and "B2" in `values`, A1 is written again; the code in `values`
    // is used only while the stored one is empty.
    if (auto done = m_context.connection->execute(
            QStringLiteral("UPDATE PROD SET PRODCODE = :c, PRODDESC = :d, PRODNOTES = :n WHERE PROD_ID = :id"),
            {{QStringLiteral(":c"), code},
             {QStringLiteral(":d"), values.name},
             {QStringLiteral(":n"), values.notes.isEmpty() ? QVariant() : QVariant(values.notes)},
             {QStringLiteral(":id"), recordId(first)}});
        !done)
        return done.failure();
    // The item pointer stays good through the sort, but `first` does not, so both columns are
    // updated before sortChildren runs.
    QStandardItem *item = m_model.itemFromIndex(first);
    item->setText(values.name);
    item->setData(values.notes, kNotesRole);
    m_model.itemFromIndex(first.siblingAtColumn(1))->setText(code);
    sortChildren(item->parent());
    return {};
}

// Three outcomes: a failure says why the node may not be deleted or that a query failed, an empty
// string means that there is nothing to ask, and any other text is the question to put to the
// user.
Result<QString> CatProdTree::deleteQuestion(const QModelIndex &index) const
{
    const QModelIndex first = index.siblingAtColumn(0);
    if (!first.isValid())
        return QString();
    if (isCategory(first)) {
        // The products are counted in the loaded tree; the database is not asked.
        if (m_model.itemFromIndex(first)->rowCount() > 0)
            return makeError(ErrorKind::Refused, QStringLiteral("Unable to delete a category that still has products attached to it.\r\n"
                                                                "Please remove the products before deleting this category."));
        return QString();
    }
    const ProductValues p = productValues(first);
    if (p.code == noneCode())
        return makeError(ErrorKind::Refused, QStringLiteral("You are not allowed to remove the \"%1\" category.").arg(noneCode()));
    // A table name cannot be bound like a value, so it is put into the SQL from this fixed pair,
    // while the id is bound. HOTTIPS comes first, so a product with rows in both tables gets the
    // hot tips message.
    for (const auto &[table, text] : {std::pair{"HOTTIPS", "Unable to delete a product that has hot tips"},
                                      std::pair{"BUGS", "Unable to delete a product that has known issues"}}) {
        auto n = m_context.connection->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE PROD_ID = :id").arg(QLatin1String(table)),
                                              {{QStringLiteral(":id"), recordId(first)}});
        if (!n)
            return n.failure();
        if (n->toInt() > 0)
            return makeError(ErrorKind::Refused, QLatin1String(text));
    }
    return QStringLiteral("Are you certain you wish to delete product %1 ?").arg(p.code);
}

Result<void> CatProdTree::remove(const QModelIndex &index)
{
    // Runs the refusals again, so they hold even if the caller never asked. The question text is
    // ignored here; getting the user's answer is up to the caller.
    auto question = deleteQuestion(index);
    if (!question)
        return question.failure();
    const QModelIndex first = index.siblingAtColumn(0);
    const bool category = isCategory(first);
    auto done = m_context.connection->execute(category ? QStringLiteral("DELETE FROM CATEGORY WHERE CATEGORY_ID = :id")
                                                       : QStringLiteral("DELETE FROM PROD WHERE PROD_ID = :id"),
                                              {{QStringLiteral(":id"), recordId(first)}});
    if (!done)
        return done.failure();
    // Removing the row also deletes its items, so the index passed in must not be used after this.
    m_model.removeRow(first.row(), first.parent());
    return {};
}

Result<QModelIndex> CatProdTree::moveProduct(const QModelIndex &product, const QModelIndex &target)
{
    const QModelIndex first = product.siblingAtColumn(0);
    if (!first.isValid() || isCategory(first) || first.data(ProtectedRole).toBool())
        return makeError(ErrorKind::Refused, QStringLiteral("Only products may be moved."));
    // Dropping on a product means dropping into its category; null is left for a target outside
    // the nodes.
    QStandardItem *to = categoryItem(target);
    if (!to)
        return makeError(ErrorKind::Refused, QStringLiteral("Unable to convert a product to a category. \r\n"
                                                            "Please drop products to existing categories only."));
    QStandardItem *from = m_model.itemFromIndex(first.parent());
    // A drop within the same category changes nothing and writes nothing, so the old index is
    // still good.
    if (from == to)
        return first;
    if (auto done = m_context.connection->execute(QStringLiteral("UPDATE PROD SET CATEGORY_ID = :c WHERE PROD_ID = :id"),
                                                  {{QStringLiteral(":c"), to->data(RecordIdRole)}, {QStringLiteral(":id"), recordId(first)}});
        !done)
        return done.failure();
    // takeRow passes the items on without deleting them. Only the receiving category is sorted,
    // since taking a row out leaves the others in order.
    const auto row = from->takeRow(first.row());
    to->appendRow(row);
    sortChildren(to);
    return row.at(0)->index();
}

} // namespace kv::hottips
