/*
 * Gives dialogs common parts: one function configures a pick-list edit that already exists, the
 * other builds a button row and hands it to the caller.
 */
#include "dialogparts.h"

#include <maindata/globaldata.h>

#include <picklist/picklistdata.h>
#include <picklist/widgets/orvlistedit.h>

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace kv::inquiry {

void setUpTimeLogActionEdit(picklist::TorvListEdit &action, const maindata::TMainData &mainData)
{
    action.setListTable(QStringLiteral("TIMELOG"));
    action.setListField(QStringLiteral("ACTION"));
    // The rights are read once, here; permissionFlags gets them in the order add, edit, remove.
    const auto rights = mainData.ListEditRightsOfCurrentUser();
    action.setLookupOnRightClick(false);
    action.setListMaxLength(0);
    action.SetPermissions(picklist::permissionFlags({rights.add, rights.edit, rights.remove}));
}

QHBoxLayout *okCancelRow(QDialog &dialog, const QString &okCaption, const QString &okName,
                         const QString &cancelCaption)
{
    auto *ok = new QPushButton(okCaption, &dialog);
    ok->setObjectName(okName);
    ok->setDefault(true);
    auto *cancel = new QPushButton(cancelCaption, &dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // accept() is virtual: each dialog's own accept runs.
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The row has no parent yet: the caller must add it to the dialog's layout, which then takes
    // ownership. The buttons already belong to the dialog.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return buttons;
}

} // namespace kv::inquiry
