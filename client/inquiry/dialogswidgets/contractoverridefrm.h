#pragma once

// "This contract has expired" (TfrmContractOverride): the question whether to
// go on with an expired or missing contract and, for an operator who is not
// a supervisor, one group asking a supervisor's user name and password (the
// password hidden), checked by TContractOverride before the dialog closes
// with OK. WidgetInquiryDialogs hands the rule book this dialog and the
// confirm-open question of the prompter.

#include <rules/contractoverride.h>
#include <rules/inquiryseams.h>

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;

namespace kv::prompt {
class Prompter;
}

namespace kv::inquiry {

class TfrmContractOverride : public QDialog {
    Q_OBJECT
public:
    TfrmContractOverride(TContractOverride &model, QWidget *parent = nullptr);

    QLabel *Panel1() const { return m_question; }
    QGroupBox *rzgbxoverride() const { return m_credentials; }
    QLineEdit *rzedtUserName() const { return m_userName; }
    QLineEdit *rzedtPassword() const { return m_password; }

    void accept() override;

private:
    TContractOverride &m_model;
    QLabel *m_question;
    QGroupBox *m_credentials;
    QLineEdit *m_userName;
    QLineEdit *m_password;
};

// The rule book's dialogs in the desktop client: the confirm-open question
// through the prompter, the contract override as TfrmContractOverride over
// the window in front (`parent` gives it; none: the active window).
class WidgetInquiryDialogs final : public IInquiryDialogs {
public:
    WidgetInquiryDialogs(prompt::Prompter &prompter, std::function<QWidget *()> parent = {})
        : m_prompter(prompter), m_parent(std::move(parent))
    {
    }
    ConfirmOpenAnswer ConfirmOpen(const ConfirmOpenRequest &request) override;
    bool ContractOverride(TContractOverride &dialog) override;

private:
    prompt::Prompter &m_prompter;
    std::function<QWidget *()> m_parent;
};

} // namespace kv::inquiry
