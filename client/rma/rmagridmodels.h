#pragma once

// The grids of the RMA list and of the inquiry's RMA tab as item models: one
// row per return, the cells as the grid draws them, the sorted column told by
// role. Both show what their source holds after reload().

#include "rmalist.h"
#include "rmaroles.h"
#include "rmatab.h"

#include <QAbstractTableModel>

namespace kv::rma {

// Follows the list's refreshed() signal on its own.
class RmaListGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RmaListGridModel(const RmaListModel &list, QObject *parent = nullptr);

    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant sortRole(int column, int role) const;

    const RmaListModel &m_list;
    int m_rows = 0;
    int m_columns = 0;
};

// The tab's rows after every change of the tab model (reload() by the page).
class RmaTabGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RmaTabGridModel(const RmaTabModel &tab, QObject *parent = nullptr);

    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant sortRole(int column, int role) const;

    const RmaTabModel &m_tab;
    QStringList m_titles;
    int m_rows = 0;
};

} // namespace kv::rma
