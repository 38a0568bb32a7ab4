#pragma once

#include "reportmanager.h"
#include "reportmodels.h"
#include <reportstore/reportsengine.h>

#include <QMainWindow>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeView;

namespace kv::reports {

// The window of KvReports: login page, main page with the report tree,
// report page and parameters page (tabs hidden). The rules are in
// ReportManager; the built-in engine's operations in TFastReportsEngine.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(ReportManager &manager, TFastReportsEngine &engine, prompt::Prompter &prompter,
              QWidget *parent = nullptr);

    // Fills the login page and, with a user id, logs in at once.
    void applyCommandLine(const QString &userId);
    // A login proven by a ticket from the client: the report rights are still checked.
    void applyVerifiedLogin(const QString &userId);
    void showMainPage();

    QStackedWidget *pages() const { return m_pages; }
    QTreeView *tree() const { return m_tree; }
    ReportTreeModel *treeModel() const { return m_treeModel; }
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }

    // The toolbar's operations on the focused node.
    void addReportClick();
    void editReportClick();
    void removeReportClick();
    void moveClick(int delta);
    void parametersClick();
    void previewClick();
    void designerClick();
    void loginClick();
    void reportOkClick();
    void paramSaveClick();
    void reloadParamsClick();
    void editParamClick();

    QAction *action(const QString &text) const;
    QPushButton *reportOk() const { return m_reportOk; }
    QComboBox *engineChoice() const { return m_engine; }
    QComboBox *typeChoice() const { return m_type; }
    QLineEdit *reportName() const { return m_name; }
    QLineEdit *reportFile() const { return m_file; }
    QLineEdit *reportTitle() const { return m_title; }
    QTreeView *paramList() const { return m_params; }
    ParameterListModel *paramModel() const { return m_paramModel; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTree();
    void updateButtons();
    void updateReportOk();
    void fillParamList();
    std::pair<int, int> focused() const;
    int currentParameter() const;
    void setCurrentParameter(int row);
    ReportPage pageFromControls() const;

    ReportManager &m_manager;
    TFastReportsEngine &m_engineModule;
    prompt::Prompter &m_prompter;
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QTreeView *m_tree = nullptr;
    ReportTreeModel *m_treeModel = nullptr;
    QList<QAction *> m_actions;
    // report page
    QLabel *m_reportCaption = nullptr;
    QComboBox *m_engine = nullptr;
    QComboBox *m_type = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_file = nullptr;
    QLineEdit *m_title = nullptr;
    QCheckBox *m_private = nullptr;
    QCheckBox *m_enabled = nullptr;
    QPushButton *m_reportOk = nullptr;
    bool m_newReport = true;
    std::pair<int, int> m_editing{-1, -1};
    // parameters page
    QLabel *m_paramHeader = nullptr;
    QTreeView *m_params = nullptr;
    ParameterListModel *m_paramModel = nullptr;
    QDomElement m_paramReport;
};

} // namespace kv::reports
