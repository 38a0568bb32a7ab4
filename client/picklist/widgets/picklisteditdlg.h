#pragma once

// The list editor of the pick-list registry: the items of one kit in a
// read-only grid ("Value", "Description"), a toolbar whose buttons follow the
// operator's rights (Insert: add, Edit: edit, Delete and Options: supervisor)
// and Ok/Cancel. Changes go through the registry, one row each.

#include <picklist/picklistdata.h>

#include <QDialog>

class QAction;
class QTableView;

namespace kv::prompt {
class Prompter;
}

namespace kv::picklist {

class PickListItemsModel;
class PickListRegistry;

class TPickListEditDlg : public QDialog {
    Q_OBJECT
public:
    // The registry and the prompter must outlive the dialog.
    TPickListEditDlg(PickListRegistry &registry, int kitIndex, prompt::Prompter &prompter, QWidget *parent = nullptr);

    // Enables the toolbar by the operator's rights.
    void SetListId(const PickListRights &rights);
    // Makes the first item that begins with `value` (case-sensitive; the
    // first item for an empty value) current.
    void LocateValue(const QString &value);
    QString GetSelectedValue() const;
    bool optionsChanged() const { return m_optionsChanged; }

    QTableView *grid() const { return m_grid; }
    QAction *insertAction() const { return m_insert; }
    QAction *editAction() const { return m_edit; }
    QAction *deleteAction() const { return m_delete; }
    QAction *optionsAction() const { return m_options; }

public Q_SLOTS:
    void BtnDbinsertClick();
    void BtnDbeditClick();
    void BtnDbdeleteClick();
    void BtnOptionsClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh(int row);
    int currentItemId() const;
    int currentRow() const;
    void selectRow(int row);

    PickListRegistry &m_registry;
    int m_kit;
    prompt::Prompter &m_prompter;
    QTableView *m_grid;
    PickListItemsModel *m_model;
    QAction *m_insert;
    QAction *m_edit;
    QAction *m_delete;
    QAction *m_options;
    bool m_optionsChanged = false;
};

} // namespace kv::picklist
