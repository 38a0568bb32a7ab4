#include "referfrm.h"

#include "dialogparts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv::inquiry {

namespace {

constexpr int pathRole = Qt::UserRole + 1;

QIcon nodeIcon(const ReferNode &node)
{
    QStyle *style = QApplication::style();
    if (node.kind == ReferNode::Department)
        return style->standardIcon(QStyle::SP_DirIcon);
    return style->standardIcon(node.online ? QStyle::SP_DialogApplyButton : QStyle::SP_DialogCancelButton);
}

} // namespace

TReferFrm::TReferFrm(ReferModel &model, QWidget *parent)
    : QDialog(parent), m_model(model), m_tree(new QTreeWidget(this)), m_pnlOptions(new QWidget(this)), m_priority(new QComboBox(this)),
      m_notify(new QCheckBox(QStringLiteral("&Notify by E-Mail"), this))
{
    setWindowTitle(m_model.caption());
    m_tree->setObjectName(QStringLiteral("vstUsers"));
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int d = 0; d < m_model.departments().size(); ++d) {
        const ReferDepartment &dept = m_model.departments().at(d);
        if (m_model.onlineOnly() && !dept.node.online)
            continue;
        auto *deptItem = new QTreeWidgetItem(m_tree, {dept.node.name});
        deptItem->setIcon(0, nodeIcon(dept.node));
        deptItem->setData(0, pathRole, QPoint(d, -1));
        for (int u = 0; u < dept.users.size(); ++u) {
            if (m_model.onlineOnly() && !dept.users.at(u).online)
                continue;
            auto *userItem = new QTreeWidgetItem(deptItem, {dept.users.at(u).name});
            userItem->setIcon(0, nodeIcon(dept.users.at(u)));
            userItem->setData(0, pathRole, QPoint(d, u));
        }
    }
    m_pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
    m_priority->setObjectName(QStringLiteral("cbxPriority"));
    m_priority->addItem(ReferModel::noChangeText());
    for (const PriorityItem &item : m_model.priorities())
        m_priority->addItem(item.description, item.id);
    m_priority->setEnabled(m_model.priorityEnabled());
    m_notify->setObjectName(QStringLiteral("chkNotifyEmail"));
    auto *options = new QFormLayout(m_pnlOptions);
    options->setContentsMargins(0, 0, 0, 0);
    options->addRow(QStringLiteral("&Set Priority To"), m_priority);
    options->addRow(m_notify);
    m_pnlOptions->setVisible(m_model.optionsVisible());

    auto *buttons = okCancelRow(*this, QStringLiteral("&Ok"), QStringLiteral("btnOK"), QStringLiteral("&Cancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_pnlOptions);
    layout->addLayout(buttons);
    if (m_model.preselected.valid())
        focusNode(m_model.preselected);
}

void TReferFrm::focusNode(const ReferNodePath &path)
{
    const QPoint wanted(path.department, path.user);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if ((*it)->data(0, pathRole).toPoint() == wanted) {
            if ((*it)->parent())
                (*it)->parent()->setExpanded(true);
            m_tree->setCurrentItem(*it);
            return;
        }
    }
}

void TReferFrm::accept()
{
    QTreeWidgetItem *current = m_tree->currentItem();
    if (!current)
        return;
    const QPoint p = current->data(0, pathRole).toPoint();
    m_model.priorityChoice = m_priority->currentIndex() > 0 ? std::optional<int>(m_priority->currentData().toInt()) : std::nullopt;
    m_model.notifyByEmail = m_notify->isChecked();
    if (m_model.accept({p.x(), p.y()}))
        QDialog::accept();
}

ReferShower TReferFrm::shower(QWidget *parent)
{
    return [parent](ReferModel &model) {
        TReferFrm dialog(model, parent);
        return dialog.exec() == QDialog::Accepted;
    };
}

} // namespace kv::inquiry
