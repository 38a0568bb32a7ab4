/*
 * Lets the user edit a text in a modal dialog without touching the caller's copy. The constructor
 * fills the box, and the caller fetches the result with text().
 */
#include "captioneditdlg.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kv::screenview {

TCaptionEditDlg::TCaptionEditDlg(const QString &text, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CaptionEditDlg"));
    setWindowTitle(QStringLiteral("Edit Screen Caption"));
    auto *layout = new QVBoxLayout(this);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("memCaption"));
    m_edit->setPlainText(text);
    layout->addWidget(m_edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 240);
}

// Returns what the box holds however the dialog was closed, so the caller must check for
// acceptance before using it.
QString TCaptionEditDlg::text() const { return m_edit->toPlainText(); }

} // namespace kv::screenview
