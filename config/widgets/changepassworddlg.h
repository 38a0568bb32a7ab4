#pragma once

// TChangePasswordDlg: "Set User Password" with the new password and its
// confirmation, both masked. The user page's model checks that they match.

#include <QDialog>

class QLineEdit;

namespace kv::config {

class TChangePasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TChangePasswordDlg(QWidget *parent = nullptr);
    QString password() const;
    QString confirmation() const;
    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *confirmationEdit() const { return m_confirm; }

private:
    QLineEdit *m_password;
    QLineEdit *m_confirm;
};

} // namespace kv::config
