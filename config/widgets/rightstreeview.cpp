#include "rightstreewidget.h"

#include <users/rightstree.h>

#include <QKeyEvent>

namespace kv::config {

RightsTreeWidget::RightsTreeWidget(const RightsTree &tree, std::function<void(int)> toggle, QWidget *parent)
    : QTreeWidget(parent), m_tree(tree), m_toggle(std::move(toggle))
{
    setObjectName(QStringLiteral("ctUserRights"));
    setHeaderHidden(true);
    setColumnCount(1);
    for (int i = 0; i < tree.count(); ++i) {
        const auto &node = tree.node(i);
        QTreeWidgetItem *item = node.parent < 0 ? new QTreeWidgetItem(this) : new QTreeWidgetItem(m_items.at(node.parent));
        item->setText(0, node.caption);
        item->setData(0, Qt::UserRole, i);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_items << item;
    }
    expandAll();
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (m_toggle)
            m_toggle(item->data(0, Qt::UserRole).toInt());
        refresh();
    });
    refresh();
}

void RightsTreeWidget::refresh()
{
    for (int i = 0; i < m_items.size(); ++i) {
        const auto state = m_tree.node(i).state;
        m_items.at(i)->setCheckState(0, state == RightsTree::State::Checked   ? Qt::Checked
                                        : state == RightsTree::State::Partial ? Qt::PartiallyChecked
                                                                              : Qt::Unchecked);
    }
}

void RightsTreeWidget::setReadOnlyLook(bool readOnly)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, readOnly ? p.color(QPalette::Button) : QPalette().color(QPalette::Base));
    setPalette(p);
}

} // namespace kv::config
