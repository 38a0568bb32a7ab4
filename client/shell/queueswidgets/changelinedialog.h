#pragma once

// Tfrm_ChangeLine: the modal "Change Line" dialog over
// queues::ChangeLineController. The edit is the line pick list's control when
// a pick-list store is given, a plain edit otherwise; OK is refused while the
// list's rules refuse the text.

#include <queues/changeline.h>

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kv::picklist {
class PickListStore;
class TorvListEdit;
}

namespace kv::queueswidgets {

class Tfrm_ChangeLine : public QDialog {
    Q_OBJECT
public:
    Tfrm_ChangeLine(queues::ChangeLineController &controller, picklist::PickListStore *lists, prompt::Prompter *prompter,
                    QWidget *parent = nullptr);

    // SetInquiry was called on the controller: shows its line.
    void showInquiry();
    void SetLineEditable(bool value);

    QLineEdit *ORVledLine = nullptr;
    QPushButton *btnReject = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

    // The list rules of the control, when it is a pick-list control.
    picklist::ListEditController *listController() const;

public Q_SLOTS:
    void accept() override;

private:
    queues::ChangeLineController &m_controller;
    picklist::TorvListEdit *m_listEdit = nullptr;
};

} // namespace kv::queueswidgets
