#pragma once

// The rights tree shown as a three-state check tree. The widget never changes
// a check by itself: a click on a right asks `toggle`, which applies the tree's
// rules in the model (or refuses while the rights are read-only), and the
// widget then shows the model again.

#include <QTreeWidget>

#include <functional>

namespace kv::config {

class RightsTree;

class RightsTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    RightsTreeWidget(const RightsTree &tree, std::function<void(int)> toggle, QWidget *parent = nullptr);
    // Shows the model's states again.
    void refresh();
    void setReadOnlyLook(bool readOnly);
    QTreeWidgetItem *itemForNode(int node) const { return m_items.value(node); }

private:
    const RightsTree &m_tree;
    std::function<void(int)> m_toggle;
    QList<QTreeWidgetItem *> m_items;
};

} // namespace kv::config
