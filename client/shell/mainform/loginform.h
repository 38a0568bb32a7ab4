#pragma once

// TLoginFrm: the operator login. A thin window over LoginController (the
// template of the client's windows: see logincontroller.h); its handlers only
// forward to the controller and place the focus as it answers.

#include <client/shell/start/logincontroller.h>

#include <pages/loginpage.h>

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::client {

class TLoginFrm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginFrm(LoginController &controller, QWidget *parent = nullptr);

    QLineEdit *edt_UserName = nullptr;
    QLineEdit *edt_Password = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *VerPnl = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *RzURLLabel1 = nullptr;

    // The texts of the fields go to the controller when the dialog is shown
    // and when it is about to close.
    void setVersionText(const QString &text);

public Q_SLOTS:
    void FormShow();
    void btnOKClick();
    void btnCancelClick();
    void RzURLLabel1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void focusField(LoginController::Field field);
    LoginController &m_controller;
    pages::LoginPage m_fields{pages::LoginRules{true, LoginController::kMaxPasswordLength}};
};

} // namespace kv::client
