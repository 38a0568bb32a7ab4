#pragma once

// The users pages' lists as item models: the users and departments tree, the
// rights check tree and the check lists (a template's users, a user's e-mail
// accounts). Each shows what its page holds; changes go through the page.

#include "rightstree.h"
#include "usersdeptsmain.h"
#include "usersroles.h"

#include <itemmodels/checklistmodel.h>
#include <itemmodels/nodetreemodel.h>

#include <QAbstractListModel>

#include <functional>

namespace kv::config {

// Departments with their users, the template group and the sales group; a
// node's number is its row in TUsersDeptsMain::rows().
class UsersDeptsModel : public models::NodeTreeModel {
    Q_OBJECT
public:
    explicit UsersDeptsModel(const TUsersDeptsMain &page, QObject *parent = nullptr);
    void reload();

protected:
    QVariant nodeData(int node, int column, int role) const override;

private:
    const TUsersDeptsMain &m_page;
};

// The rights tree with three-state checks. The user cannot tick a check
// directly: toggle() asks the page, which applies the tree's rules (or
// refuses while the rights are read-only), and the checks then show the
// tree again.
class RightsTreeModel : public models::NodeTreeModel {
    Q_OBJECT
public:
    RightsTreeModel(const RightsTree &tree, std::function<void(int)> toggle, QObject *parent = nullptr);

    void toggle(const QModelIndex &index);
    // Shows the tree's states again.
    void refresh();

protected:
    QVariant nodeData(int node, int column, int role) const override;

private:
    const RightsTree &m_tree;
    std::function<void(int)> m_toggle;
};

// The users' check lists (attached users, allowed accounts).
using CheckListModel = models::CheckListModel;

} // namespace kv::config
