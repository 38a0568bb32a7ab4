#pragma once

// The launch-pad and link list editor (TListLinksDlg) and its item dialog
// (TLinkPropsDlg): thin windows over ListLinksController and
// LinkPropsController.

#include <launch/launchmodels.h>
#include <launch/linkpropscontroller.h>
#include <launch/listlinkscontroller.h>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTreeView;

namespace kv::launchpad {

class TLinkPropsDlg : public QDialog {
    Q_OBJECT
public:
    // The controller must outlive the dialog.
    explicit TLinkPropsDlg(LinkPropsController &controller, QWidget *parent = nullptr);

    // Set the dialog up for the controller's mode (after EditLaunchItem or
    // EditLinkItem on it).
    void applyMode();
    QLineEdit *edDescription;
    QLineEdit *edUrl;
    QLineEdit *edParams;
    QPushButton *okButton() const { return m_ok; }

    void done(int result) override;

public Q_SLOTS:
    void btnBrowseClick();

private:
    void updateOk();

    LinkPropsController &m_controller;
    QLabel *m_targetLabel;
    QLabel *m_paramsLabel;
    QPushButton *m_browse;
    QPushButton *m_ok;
};

class TListLinksDlg : public QDialog {
    Q_OBJECT
public:
    // The controller and the prompter must outlive the dialog. Call one of
    // the controller's set-ups first, then show().
    TListLinksDlg(ListLinksController &controller, prompt::Prompter &prompter, QWidget *parent = nullptr);

    // Shows the controller's set-up (captions, tabs, items).
    void setUp();
    QTreeView *list() const { return m_list; }
    QTabBar *tabs() const { return m_tabs; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *upButton() const { return m_up; }
    QPushButton *downButton() const { return m_down; }
    QPushButton *deleteButton() const { return m_delete; }

    void done(int result) override;

public Q_SLOTS:
    void btnAddClick();
    void btnEditClick();
    void btnUpClick();
    void btnDownClick();
    void btnDeleteClick();

private:
    void showItems();
    void updateButtons();
    bool editItem(LinkItem &item);

    ListLinksController &m_controller;
    prompt::Prompter &m_prompter;
    QTabBar *m_tabs;
    QTreeView *m_list;
    LinkItemsModel *m_model;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_up;
    QPushButton *m_down;
    QPushButton *m_delete;
    bool m_filling = false;
};

} // namespace kv::launchpad
