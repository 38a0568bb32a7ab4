/*
 * Reads the info base from four tables into a tree of nodes and serves that tree to views. Loading
 * works from the leaves up: tips and issues are gathered by product id, products pick theirs up
 * and are gathered by category id, and categories pick up the products. The finished tree is
 * sorted once. The model then flattens it into a list in which a node's number is its position,
 * with a matching list of parent numbers for the base class.
 */
#include "infobase.h"

#include "bugsroles.h"

#include <db/connection.h>
#include <db/recordset.h>

#include <QHash>

#include <algorithm>
#include <functional>

namespace kv::bugs {

namespace {
// Sorts one level by the user's locale and then descends, so folders are ordered like other nodes.
// Nodes with equal text keep the order they were read in.
void sortTree(QList<InfoBaseNode> &nodes)
{
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const InfoBaseNode &a, const InfoBaseNode &b) { return QString::localeAwareCompare(a.text, b.text) < 0; });
    for (InfoBaseNode &n : nodes)
        sortTree(n.children);
}
} // namespace

// The order of the four steps matters: lists are copied into their parent node, so anything added
// to a hash after that copy would not reach the tree.
Result<QList<InfoBaseNode>> loadInfoBase(db::Connection &connection)
{
    QHash<qint64, QList<InfoBaseNode>> tips;
    auto tipRows = connection.query(QStringLiteral("SELECT PROD_ID, TIPID, TIPDESC FROM HOTTIPS WHERE PROD_ID IS NOT NULL"));
    if (!tipRows)
        return tipRows.failure();
    for (db::RecordSet &r = **tipRows; !r.eof(); r.next()) {
        InfoBaseNode n;
        n.kind = InfoBaseNode::HotTip;
        n.key = r.value(1).toString();
        n.text = r.value(1).toString() + QStringLiteral(" - ") + r.value(2).toString();
        n.image = 2;
        tips[r.value(0).toLongLong()] << n;
    }
    QHash<qint64, QList<InfoBaseNode>> issues;
    auto bugRows = connection.query(QStringLiteral("SELECT PROD_ID, BUGS_ID, DESCR, ISSUETYPE FROM BUGS WHERE PROD_ID IS NOT NULL"));
    if (!bugRows)
        return bugRows.failure();
    for (db::RecordSet &r = **bugRows; !r.eof(); r.next()) {
        InfoBaseNode n;
        n.kind = InfoBaseNode::KnownIssue;
        n.key = QString::number(r.value(1).toLongLong());
        n.text = r.value(2).toString();
        // NULL becomes -1, since toInt() would turn it into type 0 and give it that type's image.
        // Type 3 gets image 7; type 6 gets none.
        const int type = r.value(3).isNull() ? -1 : r.value(3).toInt();
        n.image = type >= 0 && type <= 5 ? 4 + type : -1;
        issues[r.value(0).toLongLong()] << n;
    }
    QHash<qint64, QList<InfoBaseNode>> products;
    auto prodRows = connection.query(QStringLiteral("SELECT CATEGORY_ID, PROD_ID, PRODCODE, PRODDESC FROM PROD WHERE CATEGORY_ID IS NOT NULL"));
    if (!prodRows)
        return prodRows.failure();
    for (db::RecordSet &r = **prodRows; !r.eof(); r.next()) {
        const qint64 id = r.value(1).toLongLong();
        InfoBaseNode n;
        n.kind = InfoBaseNode::Product;
        n.key = QString::number(id);
        n.text = r.value(2).toString() + QStringLiteral(" - ") + r.value(3).toString();
        n.image = 1;
        // A product without tips gets no empty folder. The folder node keeps the default kind and
        // an empty key, so opens() is false for it.
        if (tips.contains(id)) {
            InfoBaseNode folder;
            folder.text = QStringLiteral("Hot Tips");
            folder.image = 3;
            folder.children = tips.value(id);
            n.children << folder;
        }
        if (issues.contains(id)) {
            InfoBaseNode folder;
            folder.text = QStringLiteral("Known Issues");
            folder.image = 3;
            folder.children = issues.value(id);
            n.children << folder;
        }
        products[r.value(0).toLongLong()] << n;
    }
    QList<InfoBaseNode> tree;
    auto catRows = connection.query(QStringLiteral("SELECT CATEGORY_ID, CATNAME FROM CATEGORY"));
    if (!catRows)
        return catRows.failure();
    for (db::RecordSet &r = **catRows; !r.eof(); r.next()) {
        InfoBaseNode n;
        n.kind = InfoBaseNode::Category;
        n.key = QString::number(r.value(0).toLongLong());
        n.text = r.value(1).toString();
        n.image = 0;
        // A category without products gets an empty list and still appears. Products filed under
        // an id that has no CATEGORY row are not picked up here and so stay out of the tree.
        n.children = products.value(r.value(0).toLongLong());
        tree << n;
    }
    // None of the queries asks for an order, so this call alone decides it.
    sortTree(tree);
    return tree;
}

InfoBaseTreeModel::InfoBaseTreeModel(QObject *parent) : NodeTreeModel({QStringLiteral("InfoBase")}, parent) {}

void InfoBaseTreeModel::setNodes(const QList<InfoBaseNode> &nodes)
{
    QList<int> parents;
    QList<InfoBaseNode> flat;
    // A std::function because the lambda has to call itself by name for the children.
    std::function<void(const QList<InfoBaseNode> &, int)> add = [&](const QList<InfoBaseNode> &list, int parent) {
        for (const InfoBaseNode &n : list) {
            // The number is taken before the append, so it is the position the node is about to
            // get. A parent is added before its children: a category, its product and a folder
            // below that get the parents -1, 0 and 1.
            const int node = int(flat.size());
            InfoBaseNode own = n;
            own.children.clear();
            flat.append(std::move(own));
            parents.append(parent);
            add(n.children, node);
        }
    };
    add(nodes, -1);
    // Parents and nodes are handed over in one call because a node number indexes both; changing
    // m_nodes elsewhere would leave the two out of step.
    resetNodes(parents, [&] { m_nodes = std::move(flat); });
}

// The node number is the position that setNodes() gave the node in m_nodes.
QVariant InfoBaseTreeModel::nodeData(int node, int column, int role) const
{
    if (column != 0)
        return {};
    const InfoBaseNode &n = m_nodes.at(node);
    switch (role) {
    case Qt::DisplayRole:
        return n.text;
    case InfoBaseKindRole:
        return int(n.kind);
    case InfoBaseKeyRole:
        return n.key;
    default:
        return {};
    }
}

} // namespace kv::bugs
