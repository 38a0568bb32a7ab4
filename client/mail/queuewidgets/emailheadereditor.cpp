/*
 * Shows a modal dialog for correcting the recipients of a message, with its log below them. ask()
 * builds the dialog from a HeaderEdit, runs it and, on OK, returns what edited() assembles from
 * the three address boxes and the stored original.
 */
#include "emailheadereditor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kv::mail {

TEmailHeaderEditor::TEmailHeaderEditor(const HeaderEdit &edit, QWidget *parent) : QDialog(parent), m_edit(edit)
{
    setWindowTitle(QStringLiteral("Edit EMail Message Header"));
    setObjectName(QStringLiteral("EmailHeaderEditor"));
    auto *layout = new QVBoxLayout(this);
    auto *header = new QGroupBox(QStringLiteral("EMail Header"), this);
    auto *form = new QFormLayout(header);
    edtTo = new QLineEdit(edit.to, header);
    edtCc = new QLineEdit(edit.cc, header);
    edtBcc = new QLineEdit(edit.bcc, header);
    form->addRow(QStringLiteral("To:"), edtTo);
    form->addRow(QStringLiteral("Cc:"), edtCc);
    form->addRow(QStringLiteral("Bcc:"), edtBcc);
    layout->addWidget(header);
    auto *logBox = new QGroupBox(QStringLiteral("EMail Message Log"), this);
    auto *logLayout = new QVBoxLayout(logBox);
    // The log can be scrolled and even typed in, but edited() does not read this box back.
    memLog = new QPlainTextEdit(edit.log, logBox);
    logLayout->addWidget(memLog);
    layout->addWidget(logBox, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 420);
}

// Starts from the original and overwrites the three addresses, so every other member, the log
// included, returns exactly as it was passed in. The addresses are taken as typed, without
// trimming or checking.
HeaderEdit TEmailHeaderEditor::edited() const
{
    HeaderEdit e = m_edit;
    e.to = edtTo->text();
    e.cc = edtCc->text();
    e.bcc = edtBcc->text();
    return e;
}

std::optional<HeaderEdit> TEmailHeaderEditor::ask(const HeaderEdit &edit, QWidget *parent)
{
    TEmailHeaderEditor dialog(edit, parent);
    // exec() runs its own event loop, so timers of the page behind keep firing while the dialog is
    // open. The empty optional tells a cancel apart from an OK with nothing changed.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.edited();
}

} // namespace kv::mail
