#pragma once
// The info base's tree: every category with its products, and under each
// product its hot tips and its known issues in folders, sorted by text at
// every level. Products without a category, and tips and issues without a
// product, do not appear.
#include <core/result.h>
#include <itemmodels/nodetreemodel.h>

#include <QList>
#include <QString>

namespace kv::db {
class Connection;
}

namespace kv::bugs {

struct InfoBaseNode {
    enum Kind { Folder = 0, Category = 2, Product = 3, HotTip = 4, KnownIssue = 5 };
    Kind kind = Folder;
    QString key;  // CATEGORY_ID, PROD_ID, TIPID or BUGS_ID as text; empty for folders
    QString text;
    int image = -1; // known issues: 4 + ISSUETYPE for types 0..5, else none
    QList<InfoBaseNode> children;

    bool opens() const { return kind == HotTip || kind == KnownIssue; }
};

[[nodiscard]] Result<QList<InfoBaseNode>> loadInfoBase(db::Connection &connection);

// The info base as a tree model, with the roles of bugsroles.h.
class InfoBaseTreeModel : public models::NodeTreeModel {
    Q_OBJECT
public:
    explicit InfoBaseTreeModel(QObject *parent = nullptr);
    void setNodes(const QList<InfoBaseNode> &nodes);

protected:
    QVariant nodeData(int node, int column, int role) const override;

private:
    QList<InfoBaseNode> m_nodes; // flattened, without their children
};

} // namespace kv::bugs
