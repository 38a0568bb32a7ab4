/*
 * Shows the company name, six address lines and the fax number of a ContactDetailsModel for
 * editing. The constructor copies the model's texts into the edits, and accept() copies them back
 * before it closes the dialog. Cancel goes straight to reject(), so the model then keeps its old
 * values. The model is held by reference and must outlive the dialog.
 */
#include "contactdetailsfrm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::inquiry {

TfrmContactDetails::TfrmContactDetails(ContactDetailsModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("frmContactDetails"));
    setWindowTitle(QStringLiteral("Extended Company Information"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    RzedtCompanyName = new QLineEdit(m_model.company, this);
    RzedtCompanyName->setObjectName(QStringLiteral("RzedtCompanyName"));
    RzedtCompanyName->setReadOnly(true);
    RzedtCompanyName->setEnabled(false);
    RzedtCompanyName->setFocusPolicy(Qt::NoFocus);
    form->addRow(QStringLiteral("Company &Name"), RzedtCompanyName);
    // Runs parallel to m_address and to the model's address list: entry 0 is "Address 1", entry 5
    // the country. A change of order here must be made in the model too, or texts land in the
    // wrong field.
    const struct {
        const char *label, *name;
    } fields[] = {{"Address &1", "RzedtAddress1"}, {"Address &2", "RzedtAddress2"}, {"Cit&y", "RzedtCity"},
                  {"&State", "RzedtState"},       {"&Zip", "RzedtZip"},           {"Co&untry", "RzedtCountry"}};
    for (size_t i = 0; i < m_address.size(); ++i) {
        m_address[i] = new QLineEdit(m_model.address[i], this);
        m_address[i]->setObjectName(QLatin1String(fields[i].name));
        m_address[i]->setEnabled(!m_model.ReadOnly());
        form->addRow(QLatin1String(fields[i].label), m_address[i]);
    }
    edFaxNumber = new QLineEdit(m_model.fax, this);
    edFaxNumber->setObjectName(QStringLiteral("edFaxNumber"));
    form->addRow(QStringLiteral("&Fax Number"), edFaxNumber);
    root->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    // accept() is virtual, so this connection reaches the override below and the texts are stored
    // on Ok.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
}

void TfrmContactDetails::accept()
{
    // The texts are stored before QDialog::accept() ends the dialog, so the caller finds them in
    // the model as soon as it sees the accepted result.
    for (size_t i = 0; i < m_address.size(); ++i)
        m_model.address[i] = m_address[i]->text();
    m_model.fax = edFaxNumber->text();
    QDialog::accept();
}

} // namespace kv::inquiry
