#pragma once

// The rights tree shown as a three-state check tree. The view never changes a
// check by itself: a click on a right asks the model to toggle it, which
// applies the tree's rules in the page (or is refused while the rights are
// read-only), and the checks then show the tree again.

#include <users/usersmodels.h>

#include <QTreeView>

#include <functional>

namespace kv::config {

class RightsTreeView : public QTreeView {
    Q_OBJECT
public:
    RightsTreeView(const RightsTree &tree, std::function<void(int)> toggle, QWidget *parent = nullptr);
    // Shows the model's states again.
    void refresh();
    void setReadOnlyLook(bool readOnly);
    RightsTreeModel *rightsModel() const { return m_model; }

private:
    RightsTreeModel *m_model;
};

} // namespace kv::config
