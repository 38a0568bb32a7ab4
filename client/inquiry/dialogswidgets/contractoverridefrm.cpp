/*
 * Puts a TContractOverride on screen and lets it decide whether OK may close the window.
 * ContractOverride builds the dialog over the caller's model, runs it modally and turns the result
 * into a bool. The dialog reads the question, the caption and the need for credentials once, in
 * its constructor. It holds the model by reference, so the model must outlive the window.
 */
#include "contractoverridefrm.h"

#include <rules/prompterdialogs.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::inquiry {

TfrmContractOverride::TfrmContractOverride(TContractOverride &model, QWidget *parent)
    : QDialog(parent), m_model(model), m_question(new QLabel(model.Question(), this)),
      m_credentials(new QGroupBox(QStringLiteral("Override(requires supervisor credentials)?"), this)),
      m_userName(new QLineEdit(this)), m_password(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmContractOverride"));
    setWindowTitle(model.Caption());
    m_question->setObjectName(QStringLiteral("Panel1"));
    m_question->setWordWrap(true);
    m_credentials->setObjectName(QStringLiteral("rzgbxoverride"));
    m_userName->setObjectName(QStringLiteral("rzedtUserName"));
    m_password->setObjectName(QStringLiteral("rzedtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout(m_credentials);
    form->addRow(QStringLiteral("&User Name:"), m_userName);
    form->addRow(QStringLiteral("&Password:"), m_password);
    // The form layout makes both edits children of the group, so hiding the group hides them too;
    // accept() then passes two empty strings unless code has filled them.
    m_credentials->setVisible(model.CredentialsShown());

    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmContractOverride::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_question);
    layout->addWidget(m_credentials);
    layout->addWidget(buttons);
    if (model.CredentialsShown())
        m_userName->setFocus();
}

void TfrmContractOverride::accept()
{
    if (m_model.Accept(m_userName->text(), m_password->text())) {
        QDialog::accept();
        return;
    }
    // Refused: the dialog stays, the password is typed again.
    m_password->clear();
    m_password->setFocus();
}

ConfirmOpenAnswer WidgetInquiryDialogs::ConfirmOpen(const ConfirmOpenRequest &request)
{
    return AskConfirmOpen(m_prompter, request);
}

bool WidgetInquiryDialogs::ContractOverride(TContractOverride &dialog)
{
    // The parent is asked for on each call, so the dialog opens over the window of the moment. The
    // active window is used only when no function was given, not when the function returns null.
    QWidget *parent = m_parent ? m_parent() : QApplication::activeWindow();
    TfrmContractOverride window(dialog, parent);
    // Cancel, Escape and closing the window all end as Rejected and give false.
    return window.exec() == QDialog::Accepted;
}

} // namespace kv::inquiry
