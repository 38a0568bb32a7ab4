#pragma once

// "Time Log Description": the action of a time entry in a pick-list edit
// (BillingPromptModel). "&Ok" writes it, "&No Time Entry" drops the entry
// (only for users who may), "&Cancel" changes nothing.

#include <dialogs/billingpromptmodel.h>

#include <picklist/picklistdata.h>

#include <QDialog>

class QPushButton;

namespace kv::picklist {
class TorvListEdit;
}

namespace kv::inquiry {

class Tfrm_BillingPrompt : public QDialog {
    Q_OBJECT
public:
    // The dialog's result after "&No Time Entry" (Accepted after "&Ok",
    // Rejected after "&Cancel").
    static constexpr int NoTimeEntry = 2;

    explicit Tfrm_BillingPrompt(DialogServices services, QWidget *parent = nullptr);
    ~Tfrm_BillingPrompt() override;
    void SetTimeLog(std::shared_ptr<data::ITIMELOG> log);

    picklist::TorvListEdit *ORVedtAction() const { return m_action; }
    QPushButton *btnOk() const { return m_ok; }
    QPushButton *btnNoTimeEntry() const { return m_noTimeEntry; }
    QPushButton *btnCancel() const { return m_cancel; }

    void accept() override;

private:
    BillingPromptModel m_model;
    picklist::PickListStore m_store;
    picklist::TorvListEdit *m_action;
    QPushButton *m_ok;
    QPushButton *m_noTimeEntry;
    QPushButton *m_cancel;
};

} // namespace kv::inquiry
