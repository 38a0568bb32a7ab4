#pragma once

// "Finish Inquiry": the final status, the reason for the call and the
// prevention notes (FinishModel). The two pick-list edits open their lists
// with F2; the values reach the inquiry only when every check passed.

#include <dialogs/finishmodel.h>

#include <picklist/picklistdata.h>

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace kv::picklist {
class TorvListEdit;
}

namespace kv::inquiry {

class Tfrm_FinishInquiry : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_FinishInquiry(DialogServices services, QWidget *parent = nullptr);
    ~Tfrm_FinishInquiry() override;
    void SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry);

    picklist::TorvListEdit *ORVledStatus() const { return m_status; }
    picklist::TorvListEdit *ORVledPrevent() const { return m_prevent; }
    QPlainTextEdit *memPrevNotes() const { return m_notes; }

    void accept() override;

private:
    FinishModel m_model;
    picklist::PickListStore m_store;
    picklist::TorvListEdit *m_status;
    picklist::TorvListEdit *m_prevent;
    QPlainTextEdit *m_notes;
};

} // namespace kv::inquiry
