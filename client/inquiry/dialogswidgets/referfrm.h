#pragma once

// "Refer to": departments with their active users, who is on line, a new
// priority and the e-mail notice (ReferModel). ReferInquiry and ReferTask
// run it through shower().

#include <dialogs/dialoglists.h>
#include <dialogs/refermodel.h>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QTreeView;

namespace kv::inquiry {

class TReferFrm : public QDialog {
    Q_OBJECT
public:
    explicit TReferFrm(ReferModel &model, QWidget *parent = nullptr);

    QTreeView *vstUsers() const { return m_tree; }
    QComboBox *cbxPriority() const { return m_priority; }
    QCheckBox *chkNotifyEmail() const { return m_notify; }
    // Focuses the node at `path` (and expands its department).
    void focusNode(const ReferNodePath &path);
    void accept() override;

    // The ReferShower that runs this window modally.
    static ReferShower shower(QWidget *parent = nullptr);

private:
    ReferModel &m_model;
    QTreeView *m_tree;
    ReferTreeModel *m_nodes;
    QWidget *m_pnlOptions;
    QComboBox *m_priority;
    QCheckBox *m_notify;
};

} // namespace kv::inquiry
