/*
 * Builds a modal-style form with two masked fields and hands both texts back unchanged. Nothing is
 * compared or stored here: the caller runs the dialog, then reads password() and confirmation().
 */
#include "changepassworddlg.h"

#include <config/core/loginpage.h>
#include <users/userdetails.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kv::config {

TChangePasswordDlg::TChangePasswordDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChangePasswordDlg"));
    setWindowTitle(userdetailtexts::passwordDialogCaption());
    auto *form = new QFormLayout(this);
    m_password = new QLineEdit(this);
    m_confirm = new QLineEdit(this);
    for (QLineEdit *e : {m_password, m_confirm}) {
        e->setEchoMode(QLineEdit::Password);
        // The limit is the login page's own constant, so a password typed here cannot exceed what
        // that page allows.
        e->setMaxLength(TfrmLoginKelvaro::kMaxPasswordLength);
    }
    form->addRow(QStringLiteral("New Password:"), m_password);
    form->addRow(QStringLiteral("Confirm Password:"), m_confirm);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    form->addRow(buttons);
    // OK accepts even when the fields are empty or differ, so an accepted result says nothing
    // about their content.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TChangePasswordDlg::password() const { return m_password->text(); }
QString TChangePasswordDlg::confirmation() const { return m_confirm->text(); }

} // namespace kv::config
