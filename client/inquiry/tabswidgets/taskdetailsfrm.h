#pragma once

// TTaskDetailsFrm: the task dialog, a thin window over TaskDetailsModel, and
// TTaskReopenDlg, the question before a completed task is opened.

#include <tabs/taskdetails.h>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kv::picklist {
class PickListStore;
class TorvListEdit;
} // namespace kv::picklist

namespace kv::inquiry {

class TTaskDetailsFrm : public QDialog {
    Q_OBJECT
public:
    TTaskDetailsFrm(TaskDetailsModel &model, QWidget *parent = nullptr);
    ~TTaskDetailsFrm() override;

    // Shows the dialog modally over a model: true after OK or Refer.
    static std::function<bool(TaskDetailsModel &)> shower();
    TaskDetailsModel &model() { return m_model; }

public Q_SLOTS:
    void btnOkClick();
    void btnReferClick();
    void btnAddNoteClick();
    void btnEditNotesClick();

private:
    void readFields();
    void showNotes();
    void focusRefused();

    TaskDetailsModel &m_model;
    std::unique_ptr<picklist::PickListStore> m_lists;
    QComboBox *cbxFlag, *cbxPriority, *cbxProgress;
    QLabel *lblInqNo, *lblLastBy, *lblLastDate, *lblOwner;
    picklist::TorvListEdit *edCategory, *edStatus;
    QLineEdit *edSubject, *dtDueDate;
    QCheckBox *chkComplete, *chkLinkToInquiry;
    QPlainTextEdit *memNotes;
    QPushButton *btnOk, *btnRefer, *btnCancel, *btnAddNote, *btnEditNotes;
};

class TTaskReopenDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTaskReopenDlg(QWidget *parent = nullptr);
    ReopenChoice choice() const { return m_choice; }
    static ReopenChoice ask(QWidget *parent = nullptr);

private:
    ReopenChoice m_choice = ReopenChoice::Cancel;
};

} // namespace kv::inquiry
