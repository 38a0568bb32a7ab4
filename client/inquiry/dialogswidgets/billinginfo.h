#pragma once

// "Billing Information": one time entry in full (BillingInfoModel): user,
// action, notes, logged and billed minutes, billable, the start and end with
// "&Edit Time", and the billing rate and cost when rates are in use. "&OK"
// writes the entry when every check passed, "No &Time Entry" drops it,
// "&Cancel" changes nothing.

#include <dialogs/billinginfomodel.h>

#include <picklist/picklistdata.h>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace kv::picklist {
class TorvListEdit;
}

namespace kv::inquiry {

class Tfrm_BillingInfo : public QDialog {
    Q_OBJECT
public:
    // The dialog's result after "No &Time Entry" (Accepted after "&OK",
    // Rejected after "&Cancel").
    static constexpr int NoTimeEntry = 2;

    explicit Tfrm_BillingInfo(DialogServices services, QWidget *parent = nullptr);
    ~Tfrm_BillingInfo() override;

    void SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry);
    void SetContract(std::shared_ptr<cmlinks::IContract> contract);
    void SetTimeLog(std::shared_ptr<data::ITIMELOG> log);
    void SetFieldMappingProvider(IFieldMappingProvider *provider);
    void SetReadOnly(bool on);

    BillingInfoModel &model() { return m_model; }
    QComboBox *cbxUserList() const { return m_user; }
    picklist::TorvListEdit *ORVledAction() const { return m_action; }
    QPlainTextEdit *memBillNotes() const { return m_notes; }
    QLineEdit *edtLogMins() const { return m_logged; }
    QLineEdit *edtBillMins() const { return m_billed; }
    QCheckBox *cbxBillable() const { return m_billable; }
    QComboBox *edBillingAction() const { return m_rateBox; }
    QLineEdit *edRate() const { return m_rate; }
    QLabel *lblTotalCost() const { return m_cost; }
    QPushButton *btnOk() const { return m_ok; }
    QPushButton *btnNoTimeEntry() const { return m_noTimeEntry; }
    QPushButton *btnCancel() const { return m_cancel; }
    QPushButton *btnEditTime() const { return m_editTime; }

    void accept() override;
    // "&Edit Time": the start and end in their own dialog.
    void btnEditTimeClick();

private:
    void showEntry();
    void showRates();

    BillingInfoModel m_model;
    picklist::PickListStore m_store;
    QLabel *m_contact, *m_company, *m_phone, *m_fax;
    QComboBox *m_user;
    picklist::TorvListEdit *m_action;
    QPlainTextEdit *m_notes;
    QLineEdit *m_logged, *m_billed;
    QLabel *m_billedLabel;
    QCheckBox *m_billable;
    QLabel *m_start, *m_end, *m_raw;
    QPushButton *m_editTime;
    QLabel *m_billingLabel;
    QComboBox *m_rateBox;
    QWidget *m_ratePanel;
    QLineEdit *m_rate;
    QLabel *m_cost;
    QPushButton *m_ok, *m_noTimeEntry, *m_cancel;
    bool m_showing = false;
};

} // namespace kv::inquiry
