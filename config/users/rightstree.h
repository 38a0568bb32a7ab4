#pragma once

// The user rights tree: 93 nodes over 75 Boolean SEC_ columns of USERS, as a
// three-state check tree (unchecked, checked, partially checked). Setting a
// node sets everything below it; a parent's state always follows its
// children. The user page and the template page read and write it with
// different rules, and the results differ where a column sits on a parent
// and on its first child (SEC_EDIT_TIME, SEC_EDIT_TMBILL, SEC_FEA_KISS,
// SEC_FEA_RMA):
//
//  - user writing: from the last node to the first, partial counts as true,
//    so such a parent decides its column (true when any right below it is);
//  - template writing: from the first node to the last, partial counts as
//    false, so the first child decides.

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace kv::config {

// A row's rights by column name (upper case); a column not present reads false.
using RightsRow = QHash<QString, bool>;

class RightsTree {
public:
    enum class State { Unchecked, Checked, Partial };
    struct Node {
        int level = 0;
        QString caption;
        QString column; // empty: a pure group
        int parent = -1;
        std::vector<int> children;
        State state = State::Unchecked;
    };

    RightsTree(); // BuildRightsTree: the 93 nodes, all unchecked

    int count() const { return int(m_nodes.size()); }
    const Node &node(int i) const { return m_nodes.at(size_t(i)); }
    // The first node with that caption, or -1.
    int find(const QString &caption) const;
    // The 75 distinct columns in tree order.
    static QStringList columns();

    // Checked or unchecked: also every node below it; ancestors re-evaluated.
    void setChecked(int node, bool checked);
    // The user's toggle: checked becomes unchecked, any other state checked.
    void toggle(int node);
    void checkAll(bool checked);

    void readLeaves(const RightsRow &row); // the user page's reading
    void readFull(const RightsRow &row);   // the template page's reading
    RightsRow writeUser() const;
    RightsRow writeTemplate() const;

private:
    void setSubtree(int node, State state);
    void updateAncestors(int node);

    std::vector<Node> m_nodes;
};

} // namespace kv::config
