#pragma once

// The known-issue list's grid as a tree model: the rows flat, or grouped by
// category and then product (groups in name order, the rows keeping their
// order within a group). Roles in bugsroles.h.

#include "buglist.h"

#include <itemmodels/nodetreemodel.h>

namespace kv::bugs {

class BugListTreeModel : public models::NodeTreeModel {
    Q_OBJECT
public:
    struct Column {
        const char *name;
        const char *caption;
        int width;
    };
    static const QList<Column> &columns();

    explicit BugListTreeModel(QObject *parent = nullptr);

    // Shows the rows; returns them in the order shown (the printout follows it).
    QList<BugRow> setRows(const QList<BugRow> &rows, bool grouped);
    bool grouped() const { return m_grouped; }
    // The BUGS_ID a row stands for; 0 for a group node or an invalid index.
    qint64 bugAt(const QModelIndex &index) const;
    QModelIndex indexOfBug(qint64 bugsId, int column = 0) const;

protected:
    QVariant nodeData(int node, int column, int role) const override;

private:
    struct Node {
        QString group; // a group node's caption; empty for a row
        BugRow row;
    };
    QList<Node> m_nodes;
    bool m_grouped = false;
};

} // namespace kv::bugs
