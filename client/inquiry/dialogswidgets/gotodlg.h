#pragma once

// "Goto Inquiry": an inquiry number typed in full or abbreviated; the caller
// reads InquiryNumber() after OK.

#include <dialogs/gotomodel.h>

#include <QDialog>

class QLineEdit;

namespace kv::inquiry {

class TfrmGoto : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGoto(QWidget *parent = nullptr);
    QLineEdit *edtInqNum() const { return m_edtInqNum; }
    QString InquiryNumber() const { return m_model.InquiryNumber(); }
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    GotoModel m_model;
    QLineEdit *m_edtInqNum;
};

} // namespace kv::inquiry
