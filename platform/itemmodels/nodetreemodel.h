#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QStringList>

#include <functional>

namespace kv::models {

// A tree model over numbered nodes 0..n-1, each naming its parent node (-1:
// top level); a parent comes before its children and children keep the order
// of their numbers. A subclass keeps what the nodes stand for and answers their
// data; the base does the index and parent bookkeeping, so a node's number is
// its handle in both directions (nodeOf, indexOfNode).
class NodeTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit NodeTreeModel(QStringList headers, QObject *parent = nullptr);

    int nodeCount() const { return int(m_parents.size()); }
    // -1 for an invalid index or one of another model.
    int nodeOf(const QModelIndex &index) const;
    QModelIndex indexOfNode(int node, int column = 0) const;
    int parentOf(int node) const;
    // The children of a node in order; -1: the top-level nodes.
    QList<int> childrenOf(int node) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

protected:
    // Replaces every node in one model reset: `change` swaps the subclass's
    // own data while the views hold no index. Parents that do not come
    // before their child are taken as top level.
    void resetNodes(const QList<int> &parents, const std::function<void()> &change = {});
    // The same with new column headers (a tree whose columns change with its view).
    void resetNodes(const QList<int> &parents, const QStringList &headers, const std::function<void()> &change = {});
    // Tells the views that a node's row changed.
    void nodeChanged(int node);

    virtual QVariant nodeData(int node, int column, int role) const = 0;
    virtual Qt::ItemFlags nodeFlags(int node, int column) const;
    virtual bool setNodeData(int node, int column, const QVariant &value, int role);

private:
    const QList<int> &children(int node) const;

    QStringList m_headers;
    QList<int> m_parents;
    QList<int> m_rows;              // a node's row under its parent
    QList<QList<int>> m_children;   // [0]: top level, [n + 1]: children of node n
};

} // namespace kv::models
