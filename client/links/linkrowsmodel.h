#pragma once

// The rows of a links list (the Links dialog, the inquiry and contact links
// tabs) as an item model: one row per link with the list's texts, shown as
// the list holds them after reload().

#include "linklists.h"
#include "linksroles.h"

#include <QAbstractTableModel>

namespace kv::links {

class LinkRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LinkRowsModel(QStringList titles, QObject *parent = nullptr);

    // Shows `rows` (kept by reference; none: an empty list) as they are now.
    void reload(const LinkRowList *rows);
    void reload() { reload(m_list); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant sortRole(int column, int role) const;

    QStringList m_titles;
    const LinkRowList *m_list = nullptr;
    int m_rows = 0;
};

} // namespace kv::links
