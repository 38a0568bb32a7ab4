#pragma once

// The designer's merge field tree as an item model: the keyword groups at the
// top level, each with its keywords as "[Keyword]" children.

#include "designermodel.h"
#include "templatesroles.h"

#include <itemmodels/nodetreemodel.h>

namespace kv::authoring {

class MergeTreeModel : public models::NodeTreeModel {
    Q_OBJECT
public:
    explicit MergeTreeModel(QObject *parent = nullptr);

    void setGroups(QList<MergeGroup> groups);
    const QList<MergeGroup> &groups() const { return m_groups; }

protected:
    QVariant nodeData(int node, int column, int role) const override;

private:
    QList<MergeGroup> m_groups;
    QList<std::pair<int, int>> m_positions; // per node: (group, keyword or -1)
};

} // namespace kv::authoring
