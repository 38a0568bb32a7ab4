#include "logindialog.h"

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
    layout->addWidget(new QLabel(QStringLiteral("Please enter your user name"), this));
    m_user = new QLineEdit(this);
    layout->addWidget(m_user);
    layout->addWidget(new QLabel(QStringLiteral("Please enter your password"), this));
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString TLoginDialog::userName() const { return m_user->text(); }
QString TLoginDialog::password() const { return m_password->text(); }

} // namespace kv::scheduler
