/*
 * Binds a tree widget to a model over the caller's rights tree: clicks reach the model's toggle,
 * and refresh() is handed on to it.
 */
#include "rightstreeview.h"

namespace kv::config {

RightsTreeView::RightsTreeView(const RightsTree &tree, std::function<void(int)> toggle, QWidget *parent)
    : QTreeView(parent), m_model(new RightsTreeModel(tree, std::move(toggle), this))
{
    setObjectName(QStringLiteral("ctUserRights"));
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(m_model);
    expandAll();
    connect(this, &QTreeView::clicked, m_model, &RightsTreeModel::toggle);
}

void RightsTreeView::refresh()
{
    m_model->refresh();
}

void RightsTreeView::setReadOnlyLook(bool readOnly)
{
    QPalette p = palette();
    // Leaving read-only takes the default palette's base, since this widget's own may already hold
    // the button colour.
    p.setColor(QPalette::Base, readOnly ? p.color(QPalette::Button) : QPalette().color(QPalette::Base));
    setPalette(p);
}

} // namespace kv::config
