#pragma once

// The rows of a list page as an item model (a flat list, or a two-level
// tree), with the roles of settingsroles.h. It follows the page: when the
// page's rows change, the model is reset; a change of the selection alone
// leaves it as it is.

#include <QAbstractItemModel>
#include <QList>

namespace kv::config {

class ListPage;

class ListRowsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ListRowsModel(ListPage &page, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The index of a page row (column 0); invalid for -1.
    QModelIndex indexOfRow(int pageRow) const;
    int pageRow(const QModelIndex &index) const;

private:
    void rebuild();
    ListPage &m_page;
    int m_version = -1;
    QList<int> m_top;              // page rows without a parent
    QList<QList<int>> m_children;  // per page row
    QList<int> m_position;         // per page row: its row under its parent
};

} // namespace kv::config
