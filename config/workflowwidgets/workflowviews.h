#pragma once

// The views of the workflow pages: the settings form view for all three, and
// the dialog an action is added or edited in.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;

namespace kv::config {

class TfrmMainForm;
class WorkflowActionDialog;

// TWorkflowAddKVUserDlg and TWorkflowAddSalespesonDLg in one window: the
// recipient list shows only for actions to a user or department.
class TWorkflowActionDlg : public QDialog {
    Q_OBJECT
public:
    TWorkflowActionDlg(WorkflowActionDialog &model, QWidget *parent = nullptr);

private:
    void sync();

    WorkflowActionDialog &m_model;
    QComboBox *m_templates = nullptr;
    QComboBox *m_users = nullptr;
    QLineEdit *m_subject = nullptr;
    QCheckBox *m_ask = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

void registerWorkflowPageViews(TfrmMainForm &window);

} // namespace kv::config
