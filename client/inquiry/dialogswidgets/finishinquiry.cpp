/*
 * Collects the three values that finish an inquiry and lets m_model check them before the window
 * may close. SetInquiry passes the inquiry to the model first and then fills the edits from it.
 * accept() sends all three texts back in one call and uses the answer either to close or to move
 * the focus to the field concerned. Both pick-list edits are built on the one m_store.
 */
#include "finishinquiry.h"

#include "dialogparts.h"

#include <maindata/globaldata.h>

#include <picklist/widgets/orvlistedit.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::inquiry {

Tfrm_FinishInquiry::Tfrm_FinishInquiry(DialogServices services, QWidget *parent)
    : QDialog(parent), m_model(services), m_store(services.mainData->Connection()),
      m_status(new picklist::TorvListEdit(m_store, *services.prompter, this)),
      m_prevent(new picklist::TorvListEdit(m_store, *services.prompter, this)), m_notes(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Finish Inquiry"));
    setSizeGripEnabled(true);
    setMinimumSize(350, 300);
    m_status->setObjectName(QStringLiteral("ORVledStatus"));
    m_status->setListTable(QStringLiteral("INQUIRY"));
    m_status->setListField(QStringLiteral("STATUS"));
    m_prevent->setObjectName(QStringLiteral("ORVledPrevent"));
    m_prevent->setListTable(QStringLiteral("INQUIRY"));
    m_prevent->setListField(QStringLiteral("PREVENT"));
    // Set for the reason only; the status edit keeps its default.
    m_prevent->setAutoCreate(false);
    const auto rights = services.mainData->ListEditRightsOfCurrentUser();
    const int flags = picklist::permissionFlags({rights.add, rights.edit, rights.remove});
    for (auto *edit : {m_status, m_prevent}) {
        edit->setLookupOnRightClick(false);
        edit->setListMaxLength(0);
        edit->SetPermissions(flags);
    }
    m_notes->setObjectName(QStringLiteral("memPrevNotes"));
    // Shows the model's reason before an inquiry is set; SetInquiry overwrites it later.
    m_prevent->setText(m_model.reason());

    // The buddy lets the letter after & in a caption move the focus to that edit. The captions
    // come from the model, so their shortcuts do too.
    auto label = [this](const QString &name, const QString &caption, QWidget *buddy) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(name);
        l->setBuddy(buddy);
        return l;
    };
    auto *buttons = okCancelRow(*this, QStringLiteral("&Ok"), QStringLiteral("Button1"), QStringLiteral("&Cancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label(QStringLiteral("lbl_Status"), m_model.statusCaption(), m_status));
    layout->addWidget(m_status);
    layout->addWidget(label(QStringLiteral("lbl_Reason"), m_model.reasonCaption(), m_prevent));
    layout->addWidget(m_prevent);
    layout->addWidget(label(QStringLiteral("lbl_PreventNotes"), m_model.notesCaption(), m_notes));
    layout->addWidget(m_notes, 1);
    layout->addLayout(buttons);
    m_status->setFocus();
}

Tfrm_FinishInquiry::~Tfrm_FinishInquiry() = default;

void Tfrm_FinishInquiry::SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry)
{
    m_model.SetInquiry(std::move(inquiry));
    m_status->setText(m_model.status());
    m_prevent->setText(m_model.reason());
    m_notes->setPlainText(m_model.notes());
}

void Tfrm_FinishInquiry::accept()
{
    // None is the only answer here that closes the dialog. On Status or Reason it stays open with
    // the typed texts kept; the notes are passed along, but no case sends the focus to them.
    switch (m_model.accept(m_status->text(), m_prevent->text(), m_notes->toPlainText())) {
    case FinishModel::Field::None: QDialog::accept(); break;
    case FinishModel::Field::Status: m_status->setFocus(); break;
    case FinishModel::Field::Reason: m_prevent->setFocus(); break;
    }
}

} // namespace kv::inquiry
