/*
 * Asks for the action of one time entry and ends with one of three results. The constructor builds
 * the window once; SetTimeLog then hands the entry to m_model and shows its action in the edit. On
 * OK the typed text goes back to the model, which decides whether the dialog may close.
 */
#include "billingprompt.h"

#include "dialogparts.h"

#include <maindata/globaldata.h>

#include <picklist/widgets/orvlistedit.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::inquiry {

Tfrm_BillingPrompt::Tfrm_BillingPrompt(DialogServices services, QWidget *parent)
    : QDialog(parent), m_model(services), m_store(services.mainData->Connection()),
      m_action(new picklist::TorvListEdit(m_store, *services.prompter, this)), m_ok(new QPushButton(QStringLiteral("&Ok"), this)),
      m_noTimeEntry(new QPushButton(QStringLiteral("&No Time Entry"), this)), m_cancel(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setWindowTitle(QStringLiteral("Time Log Description"));
    setMinimumWidth(360);
    m_action->setObjectName(QStringLiteral("ORVedtAction"));
    m_action->setToolTip(QStringLiteral("Action for Time Entry"));
    setUpTimeLogActionEdit(*m_action, *services.mainData);
    auto *label = new QLabel(QStringLiteral("&Action"), this);
    label->setObjectName(QStringLiteral("lblAction"));
    label->setBuddy(m_action);

    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setDefault(true);
    m_noTimeEntry->setObjectName(QStringLiteral("btnNoTimeEntry"));
    // Asked once, while the window is built; a hidden button takes no room in the row.
    m_noTimeEntry->setVisible(m_model.noTimeEntryAllowed());
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(m_ok, &QPushButton::clicked, this, &Tfrm_BillingPrompt::accept);
    // Closes with 2, distinct from Accepted (1) and Rejected (0), and bypasses accept(), so the
    // typed action is not handed to the model.
    connect(m_noTimeEntry, &QPushButton::clicked, this, [this] { done(NoTimeEntry); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_noTimeEntry);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_action);
    layout->addLayout(buttons);
    m_action->setFocus();
}

Tfrm_BillingPrompt::~Tfrm_BillingPrompt() = default;

void Tfrm_BillingPrompt::SetTimeLog(std::shared_ptr<data::ITIMELOG> log)
{
    m_model.SetTimeLog(std::move(log));
    m_action->setText(m_model.action());
}

// When the model refuses the text, the base accept() is not called: the dialog stays open with the
// text kept and the focus back in the action edit.
void Tfrm_BillingPrompt::accept()
{
    if (m_model.accept(m_action->text()))
        QDialog::accept();
    else
        m_action->setFocus();
}

} // namespace kv::inquiry
