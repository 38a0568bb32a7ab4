/*
 * Shows a small form for the two texts of one item and saves nothing itself. The caller sets the
 * limit, fills the fields, runs exec() and reads value() and description() only after Accepted.
 */
#include "itemeditdlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kv::picklist {

TItemEditDlg::TItemEditDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ItemEditDlg"));
    setWindowTitle(QStringLiteral("Add/Edit Item"));
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("edtValue"));
    m_value->setMaxLength(80);
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("edtDescription"));
    m_description->setMaxLength(80);
    auto *form = new QFormLayout(this);
    // The form layout makes the label the field's buddy, so the & letter, here Alt+V, moves the
    // focus into the edit.
    form->addRow(QStringLiteral("Item &Value:"), m_value);
    form->addRow(QStringLiteral("Item &Description:"), m_description);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QString TItemEditDlg::value() const { return m_value->text(); }
QString TItemEditDlg::description() const { return m_description->text(); }

void TItemEditDlg::setValues(const QString &value, const QString &description)
{
    m_value->setText(value);
    m_description->setText(description);
}

// Call it before setValues(): QLineEdit cuts text to the limit in force, so a 100-character value
// set under 80 loses 20 characters that a later limit of 120 can't bring back.
void TItemEditDlg::setValueMaxLength(int length)
{
    if (length > 0)
        m_value->setMaxLength(length);
}

} // namespace kv::picklist
