/*
 * Takes an inquiry number as typed and closes with OK only when m_model accepts it; the caller
 * then reads the number from the model through InquiryNumber().
 */
#include "gotodlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::inquiry {

TfrmGoto::TfrmGoto(QWidget *parent) : QDialog(parent), m_edtInqNum(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Goto Inquiry"));
    m_edtInqNum->setObjectName(QStringLiteral("edtInqNum"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Goto Inquiry #:"), m_edtInqNum);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("RzDialogButtons1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmGoto::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmGoto::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TfrmGoto::accept()
{
    if (m_model.accept(m_edtInqNum->text()))
        QDialog::accept();
}

void TfrmGoto::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The choice depends on what the edit holds at the moment of showing, so a caller that fills
    // in a number must do so before. It is made again on each show, also when the same dialog is
    // reused.
    if (GotoModel::focusButtonsOnShow(m_edtInqNum->text())) {
        if (auto *ok = findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok))
            ok->setFocus();
    } else {
        m_edtInqNum->setFocus();
    }
}

} // namespace kv::inquiry
