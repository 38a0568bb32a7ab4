#pragma once

#include <pages/loginpage.h>

#include <QDialog>

class QLineEdit;

namespace kv::scheduler {

// "Administrative Login Required": user name and password (shown as '*').
class TLoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit TLoginDialog(QWidget *parent = nullptr);
    QString userName() const;
    QString password() const;
    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }

private:
    pages::LoginPage m_login{pages::LoginRules{false, 0}};
    QLineEdit *m_user;
    QLineEdit *m_password;
};

} // namespace kv::scheduler
