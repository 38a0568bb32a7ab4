/*
 * Builds a small modal dialog for editing one phone line and leaves the decisions to a controller.
 * The caller sets the inquiry on the controller first, then calls showInquiry() to copy its line
 * into the edit, and runs the dialog. Pressing OK passes the text to the controller, which may
 * refuse it. Nothing is saved here; that is left to the caller after the dialog is accepted.
 */
#include "changelinedialog.h"

#include <picklist/listeditcontroller.h>
#include <picklist/widgets/orvlistedit.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::queueswidgets {

Tfrm_ChangeLine::Tfrm_ChangeLine(queues::ChangeLineController &controller, picklist::PickListStore *lists,
                                 prompt::Prompter *prompter, QWidget *parent)
    : QDialog(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("frm_ChangeLine"));
    setWindowTitle(QStringLiteral("Change Line"));
    // The pick-list control takes both by reference, so one missing pointer is enough to fall back
    // to the plain edit. Either way the rest of the dialog works through ORVledLine.
    if (lists && prompter) {
        m_listEdit = new picklist::TorvListEdit(*lists, *prompter, this);
        m_listEdit->setListTable(QStringLiteral("INQUIRY"));
        m_listEdit->setListField(QStringLiteral("LINE"));
        m_listEdit->setListMaxLength(0);
        m_listEdit->setLookupOnRightClick(false);
        ORVledLine = m_listEdit;
    } else {
        ORVledLine = new QLineEdit(this);
    }
    ORVledLine->setObjectName(QStringLiteral("ORVledLine"));
    auto *label = new QLabel(QStringLiteral("&New Phone Line"), this);
    label->setBuddy(ORVledLine);
    btnReject = new QPushButton(QStringLiteral("\u2715"), this);
    btnReject->setObjectName(QStringLiteral("btnReject"));
    btnReject->setToolTip(QStringLiteral("Clear the line"));
    connect(btnReject, &QPushButton::clicked, ORVledLine, &QLineEdit::clear);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &Tfrm_ChangeLine::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *editRow = new QHBoxLayout;
    editRow->addWidget(ORVledLine, 1);
    editRow->addWidget(btnReject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(editRow);
    layout->addLayout(buttons);
    // Has to follow the layout calls, since the size hint comes from them. Only the width has a
    // minimum: a hint of 250 x 110 gives 320 x 110.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
    ORVledLine->setFocus();
}

// The pointer leads into a child control of the dialog, so it must not be used after the dialog is
// gone.
picklist::ListEditController *Tfrm_ChangeLine::listController() const { return m_listEdit ? &m_listEdit->controller() : nullptr; }

void Tfrm_ChangeLine::showInquiry() { ORVledLine->setText(m_controller.line()); }

void Tfrm_ChangeLine::SetLineEditable(bool value)
{
    m_controller.SetLineEditable(value);
    ORVledLine->setEnabled(value);
    // Clearing by code works on a disabled edit too, so the button has to be locked along with it.
    btnReject->setEnabled(value);
}

void Tfrm_ChangeLine::accept()
{
    if (!m_controller.accept(ORVledLine->text())) {
        // Returning without QDialog::accept() keeps the dialog open with the typed text in place.
        ORVledLine->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace kv::queueswidgets
