#pragma once

// Item models of the inquiry dialogs' lists: the "Find Inquiry" result grid
// over InquiryLookupModel's rows and the "Refer to" tree over ReferModel's
// departments and users.

#include "dialogroles.h"
#include "lookupmodel.h"
#include "refermodel.h"

#include <itemmodels/nodetreemodel.h>

#include <QAbstractTableModel>

namespace kv::inquiry {

// The columns of InquiryLookupModel::gridColumns(); FINISHED shows "Yes" or
// nothing, dates as yyyy-MM-dd.
class LookupResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LookupResultsModel(const InquiryLookupModel &lookup, QObject *parent = nullptr);

    // After a search: the lookup's rows again.
    void reload();
    // The starting width of each column, in the columns' order.
    static QList<int> columnWidths();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const InquiryLookupModel &m_lookup;
    QStringList m_names;
    QStringList m_captions;
    int m_rows = 0;
};

// Departments with their users; in online-only mode only the nodes that are
// on line. A node's path is where it sits in the ReferModel.
class ReferTreeModel : public models::NodeTreeModel {
    Q_OBJECT
public:
    explicit ReferTreeModel(const ReferModel &refer, QObject *parent = nullptr);

    ReferNodePath path(const QModelIndex &index) const;
    // The shown node at `path`; invalid when it is not shown.
    QModelIndex indexOf(const ReferNodePath &path) const;

protected:
    QVariant nodeData(int node, int column, int role) const override;

private:
    const ReferModel &m_refer;
    QList<ReferNodePath> m_paths; // per node
};

} // namespace kv::inquiry
