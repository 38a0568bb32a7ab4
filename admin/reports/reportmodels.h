#pragma once

// The lists of the report manager's main and parameters pages as item models:
// the report tree over ReportManager's groups and reports, and the parameter
// rows being edited. Both show what the manager holds after reload().

#include "reportsroles.h"

#include <itemmodels/nodetreemodel.h>
#include <itemmodels/rowtablemodel.h>
#include <reportcatalogue/reportcatalogue.h>

namespace kv::reports {

class ReportManager;

// Groups at the top level, each with its reports as children.
class ReportTreeModel : public models::NodeTreeModel {
    Q_OBJECT
public:
    explicit ReportTreeModel(ReportManager &manager, QObject *parent = nullptr);

    // Rebuilds the tree from the manager's groups and reports.
    void reload();
    // (group, report or -1) of an index; (-1, -1) for none.
    std::pair<int, int> position(const QModelIndex &index) const;
    QModelIndex indexOf(int group, int report = -1) const;

protected:
    QVariant nodeData(int node, int column, int role) const override;

private:
    ReportManager &m_manager;
    QList<std::pair<int, int>> m_positions; // per node
    QList<int> m_groupNodes;
};

// The parameter rows: name, caption, data type caption, default, fixed ("True"/"False").
class ParameterListModel : public models::RowTableModel<ReportParameter> {
    Q_OBJECT
public:
    explicit ParameterListModel(QObject *parent = nullptr);

protected:
    QVariant cell(const ReportParameter &row, int column, int role) const override;
};

} // namespace kv::reports
