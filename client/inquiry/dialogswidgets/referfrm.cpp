/*
 * Lets the user pick a department or a user in a tree, with an optional new priority and an e-mail
 * notice, and hands the choice to a ReferModel owned by the caller. The constructor fills the
 * widgets from the model and focuses the preselected node. accept writes the options back and
 * closes the dialog if the model agrees. shower wraps this in a function, so code that knows just
 * the model can run the window.
 */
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
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::inquiry {

namespace {

// A department shows a folder, a user whether he is on line.
class ReferNodeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call comes first because it fills the option from the index and would overwrite
        // an icon set earlier. HasDecoration is added by hand, since the base sets it only when
        // the model itself supplies a decoration.
        QStyledItemDelegate::initStyleOption(option, index);
        const QStyle *style = option->widget ? option->widget->style() : QApplication::style();
        const bool department = index.data(int(ReferTreeRole::Kind)).toInt() == ReferNode::Department;
        const bool online = index.data(int(ReferTreeRole::Online)).toBool();
        option->icon = style->standardIcon(department ? QStyle::SP_DirIcon
                                           : online   ? QStyle::SP_DialogApplyButton
                                                      : QStyle::SP_DialogCancelButton);
        option->features |= QStyleOptionViewItem::HasDecoration;
    }
};

} // namespace

// The dialog keeps a reference to the model, not a copy, so the model must outlive it.
TReferFrm::TReferFrm(ReferModel &model, QWidget *parent)
    : QDialog(parent), m_model(model), m_tree(new QTreeView(this)), m_nodes(new ReferTreeModel(model, m_tree)), m_pnlOptions(new QWidget(this)), m_priority(new QComboBox(this)),
      m_notify(new QCheckBox(QStringLiteral("&Notify by E-Mail"), this))
{
    setWindowTitle(m_model.caption());
    m_tree->setObjectName(QStringLiteral("vstUsers"));
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setModel(m_nodes);
    m_tree->setItemDelegate(new ReferNodeDelegate(m_tree));
    m_pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
    m_priority->setObjectName(QStringLiteral("cbxPriority"));
    // The "no change" entry has to stay at index 0, since accept takes that position to mean that
    // no priority was chosen. It carries no id.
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

// A path that is not in the tree leaves the current node alone. A user's department is expanded
// first so that the row can be seen, while a top-level node has no parent to expand.
void TReferFrm::focusNode(const ReferNodePath &path)
{
    const QModelIndex index = m_nodes->indexOf(path);
    if (!index.isValid())
        return;
    if (index.parent().isValid())
        m_tree->expand(index.parent());
    m_tree->setCurrentIndex(index);
}

void TReferFrm::accept()
{
    const ReferNodePath path = m_nodes->path(m_tree->currentIndex());
    // With no node focused, OK does nothing and the dialog stays open.
    if (!path.valid())
        return;
    // Index 0 gives no value, and index 2 gives the id stored with the second priority. Both
    // options go into the model before its accept is called, so they are in place when it runs.
    m_model.priorityChoice = m_priority->currentIndex() > 0 ? std::optional<int>(m_priority->currentData().toInt()) : std::nullopt;
    m_model.notifyByEmail = m_notify->isChecked();
    if (m_model.accept(path))
        QDialog::accept();
}

ReferShower TReferFrm::shower(QWidget *parent)
{
    // The parent is captured as a plain pointer and must still exist when the function is called.
    // The dialog lives for one call, and the user's choices remain in the model.
    return [parent](ReferModel &model) {
        TReferFrm dialog(model, parent);
        return dialog.exec() == QDialog::Accepted;
    };
}

} // namespace kv::inquiry
