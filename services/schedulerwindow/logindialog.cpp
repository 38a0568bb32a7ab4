/*
 * Asks for a user name and password and hands them back as typed; it checks neither, so accepting
 * the dialog proves nothing about the login.
 */
#include "logindialog.h"

#include <pageswidgets/loginfields.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kv::scheduler {

TLoginDialog::TLoginDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Administrative Login Required"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Changing configuration for the Quenlix Kelvaro\n"
                                                "Scheduling system requires administrative access."),
                                 this));
    auto *fields = new pages::LoginFields(
        m_login, {QStringLiteral("Please enter your user name"), QStringLiteral("Please enter your password"), pages::LoginFields::Captions::Above},
        this);
    // Both edits come from the fields widget, a child of this dialog, so the pointers stay valid
    // as long as the dialog exists.
    m_user = fields->userEdit();
    m_password = fields->passwordEdit();
    layout->addWidget(fields);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Reads the edit itself, so the text is still available after the dialog has closed, until it is
// destroyed.
QString TLoginDialog::userName() const { return m_user->text(); }
QString TLoginDialog::password() const { return m_password->text(); }

} // namespace kv::scheduler
