/*
 * Builds the pieces that the two list editors have in common, so that object names, icons and the
 * closing row match. A dialog creates the tool bar first, then its own list widget, then the
 * button row, since each piece is appended to the same vertical layout.
 */
#include "listeditparts.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace kv::picklist {

// This object is only a handle: the QToolBar is a child of the dialog and can outlive it, as can
// the actions.
ListEditToolbar::ListEditToolbar(QDialog &dialog, QVBoxLayout &layout) : m_dialog(dialog), m_toolbar(new QToolBar(&dialog))
{
    insert = addCommand(QStringLiteral("BtnDbinsert"), QStringLiteral("Insert"), QStyle::SP_FileIcon);
    edit = addCommand(QStringLiteral("BtnDbedit"), QStringLiteral("Edit"), QStyle::SP_FileDialogDetailedView);
    remove = addCommand(QStringLiteral("BtnDbdelete"), QStringLiteral("Delete"), QStyle::SP_TrashIcon);
    options = addCommand(QStringLiteral("BtnOptions"), QStringLiteral("Options"), QStyle::SP_FileDialogInfoView);
    layout.addWidget(m_toolbar);
}

QAction *ListEditToolbar::addCommand(const QString &name, const QString &hint, QStyle::StandardPixmap icon)
{
    QAction *a = m_toolbar->addAction(m_dialog.style()->standardIcon(icon), hint);
    a->setObjectName(name);
    a->setToolTip(hint);
    // The dialog must enable the command itself once it knows the rights.
    a->setEnabled(false);
    return a;
}

void addOkCancelButtons(QDialog &dialog, QVBoxLayout &layout)
{
    auto *buttons = new QDialogButtonBox(&dialog);
    auto *ok = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addWidget(buttons);
}

} // namespace kv::picklist
