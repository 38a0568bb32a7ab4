/*
 * Edits the seven user-defined texts of an inquiry in a form built from UserFieldsModel. The
 * constructor fills the edits, and accept copies them back to the model before the dialog closes,
 * so Cancel drops what was typed.
 */
#include "userfieldsdlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kv::inquiry {

TInquiryUserFields::TInquiryUserFields(UserFieldsModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("InquiryUserFields"));
    setWindowTitle(QStringLiteral("User Defined Fields"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    for (int i = 0; i < 7; ++i) {
        m_labels[i] = new QLabel(m_model.fields[i].label, this);
        m_edits[i] = new QLineEdit(m_model.fields[i].text, this);
        m_edits[i]->setObjectName(QStringLiteral("edtUser%1").arg(i + 1));
        m_edits[i]->setMaxLength(30);
        form->addRow(m_labels[i], m_edits[i]);
        // A hidden field keeps its edit, so accept can copy all seven by index.
        m_labels[i]->setVisible(m_model.fields[i].visible);
        m_edits[i]->setVisible(m_model.fields[i].visible);
    }
    root->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
    // Comes last because it passes the state to the edits, which must exist by then.
    SetReadOnly(m_model.ReadOnly());
}

void TInquiryUserFields::SetReadOnly(bool value)
{
    m_model.SetReadOnly(value);
    for (QLineEdit *e : m_edits)
        e->setReadOnly(value);
}

void TInquiryUserFields::accept()
{
    for (int i = 0; i < 7; ++i)
        m_model.fields[i].text = m_edits[i]->text();
    QDialog::accept();
}

} // namespace kv::inquiry
