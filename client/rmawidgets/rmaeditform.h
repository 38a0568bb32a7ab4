#pragma once

// TfrmRMAEdit: the RMA dialog, a thin window over RmaEditModel. OK runs the
// model's checks and closes only when they pass; Print previews the single-RMA
// report of the values shown.

#include <rma/rmaedit.h>

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kv::prompt {
class Prompter;
}
namespace kv::picklist {
class TorvListEdit;
}
namespace kv::maindata {
class TMainData;
}

namespace kv::rma {

class TfrmRMAEdit : public QDialog {
    Q_OBJECT
public:
    TfrmRMAEdit(RmaEditModel &model, prompt::Prompter &prompter, maindata::TMainData *mainData, QWidget *parent = nullptr);

    RmaEditModel &model() { return m_model; }
    picklist::TorvListEdit *pickEdit(PickField f) const { return m_picks[size_t(f)]; }
    QPushButton *okButton() const { return btnOk; }
    QPushButton *printButton() const { return btnPrint; }
    QComboBox *categoryBox() const { return cbxCategory; }
    QComboBox *productBox() const { return cbxProduct; }

public Q_SLOTS:
    void btnOkClick();
    void btnPrintClick();

private:
    void showValues();
    void readValues();
    void fillProducts();
    QDateEdit *dateEdit(const QString &name);

    RmaEditModel &m_model;
    prompt::Prompter &m_prompter;
    bool m_filling = false;
    std::array<picklist::TorvListEdit *, kPickFields> m_picks{};
    QLabel *lblInqNo;
    QLineEdit *edRmaNo, *edCreated, *edCustName, *edCustCom, *edSerialNo, *edUser1, *edUser2;
    QComboBox *cbxCategory, *cbxProduct;
    QCheckBox *ckComplete;
    QPlainTextEdit *memNotes, *memShipNotes;
    QDateEdit *dtReceived, *dtShipped, *dtUser1, *dtUser2;
    QLabel *lblUser[4];
    QPushButton *btnOk, *btnCancel, *btnPrint;
};

// The empty value of the dialog's date fields.
QDate emptyDate();

} // namespace kv::rma
