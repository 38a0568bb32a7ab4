/*
 * Edits a list's caption and two flags in memory; the caller passes them in with setValues(), runs
 * exec() and saves what the getters return. Both ways out of the window, done() and closeEvent(),
 * first run the same caption check, so a failed check keeps the dialog open with the focus in the
 * caption.
 */
#include "listeditcnfgdlg.h"

#include <picklist/listeditcontroller.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kv::picklist {

TListEditCnfgDlg::TListEditCnfgDlg(prompt::Prompter &prompter, QWidget *parent) : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("ListEditCnfgDlg"));
    setWindowTitle(QStringLiteral("List Editor Configuration"));
    m_caption = new QLineEdit(this);
    m_caption->setObjectName(QStringLiteral("edtCaption"));
    m_caption->setMaxLength(50);
    m_allowBlank = new QCheckBox(QStringLiteral("&Allow Blank Entries"), this);
    m_allowBlank->setObjectName(QStringLiteral("chkAllowBlank"));
    m_validEntry = new QCheckBox(QStringLiteral("&Select only from list of items"), this);
    m_validEntry->setObjectName(QStringLiteral("chkValidEntry"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("&List Caption"), m_caption);
    form->addRow(m_allowBlank);
    form->addRow(m_validEntry);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// The caption isn't checked here: a list that comes in with an empty one can't be left, even by
// Cancel, until a caption is typed.
void TListEditCnfgDlg::setValues(const QString &caption, bool allowBlank, bool validEntry)
{
    m_caption->setText(caption);
    m_allowBlank->setChecked(allowBlank);
    m_validEntry->setChecked(validEntry);
}

QString TListEditCnfgDlg::caption() const { return m_caption->text(); }
bool TListEditCnfgDlg::allowBlank() const { return m_allowBlank->isChecked(); }
bool TListEditCnfgDlg::validEntry() const { return m_validEntry->isChecked(); }

// accept() and reject() both end here, so one override covers Ok, Cancel and Esc. Returning
// without the base call leaves the dialog open and exec() running.
void TListEditCnfgDlg::done(int result)
{
    if (!checkListCaption(m_caption->text(), m_prompter)) {
        m_caption->setFocus();
        return;
    }
    QDialog::done(result);
}

void TListEditCnfgDlg::closeEvent(QCloseEvent *event)
{
    if (!checkListCaption(m_caption->text(), m_prompter)) {
        m_caption->setFocus();
        // A close event counts as accepted unless told otherwise, so without ignore() the window
        // would close despite the failed check.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace kv::picklist
