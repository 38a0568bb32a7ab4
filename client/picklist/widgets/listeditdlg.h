#pragma once

// The pick list's look-up dialog: the items of one list in a two-column tree,
// a toolbar that adds, edits, deletes, marks the default and changes the
// list's options as the permission bits allow, and Ok/Cancel. A thin window
// over ListEditDlgController.

#include <QDialog>

class QAction;
class QTreeView;

namespace kv::picklist {

class ListEditDlgController;
class PickListItemsModel;

class TListEditDlg : public QDialog {
    Q_OBJECT
public:
    // The controller must outlive the dialog.
    explicit TListEditDlg(ListEditDlgController &controller, QWidget *parent = nullptr);

    // Shows the controller's list and items (after every change of them).
    void refresh();
    QTreeView *tree() const { return m_tree; }
    QAction *insertAction() const { return m_insert; }
    QAction *editAction() const { return m_edit; }
    QAction *deleteAction() const { return m_delete; }
    QAction *optionsAction() const { return m_options; }
    QAction *defaultAction() const { return m_default; }

public Q_SLOTS:
    void BtnDbinsertClick();
    void BtnDbeditClick();
    void BtnDbdeleteClick();
    void BtnOptionsClick();
    void rzBtnDefaultClick();

private:
    void currentChanged();
    void doubleClicked();
    void updateActions();
    void showFailure(const QString &message);

    ListEditDlgController &m_controller;
    QTreeView *m_tree;
    PickListItemsModel *m_model;
    QAction *m_insert;
    QAction *m_edit;
    QAction *m_delete;
    QAction *m_options;
    QAction *m_default;
    bool m_filling = false;
};

} // namespace kv::picklist
