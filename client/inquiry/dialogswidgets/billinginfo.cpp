/*
 * Shows and edits the time, billing and rate data of a time log entry, with the values and rules
 * kept in m_model. The setters pass an inquiry, contract or time log to the model and then refresh
 * the widgets from it. Edits to minutes, the billable box and rates go to the model at once, and
 * showEntry writes the recalculated values back. User, action and notes are handed over when OK is
 * pressed, and the model's answer decides whether the dialog closes.
 */
#include "billinginfo.h"

#include "dialogparts.h"

#include "timelogtimeedit.h"

#include <maindata/globaldata.h>
#include <tables/kelvarodminterfaces.h>

#include <framework/orvdmframework.h>
#include <picklist/widgets/orvlistedit.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace kv::inquiry {

// m_action is built on m_store, and m_rate has m_ratePanel as its parent, so those two have to be
// initialised before their users.
Tfrm_BillingInfo::Tfrm_BillingInfo(DialogServices services, QWidget *parent)
    : QDialog(parent), m_model(services), m_store(services.mainData->Connection()), m_contact(new QLabel(this)),
      m_company(new QLabel(this)), m_phone(new QLabel(this)), m_fax(new QLabel(this)), m_user(new QComboBox(this)),
      m_action(new picklist::TorvListEdit(m_store, *services.prompter, this)), m_notes(new QPlainTextEdit(this)),
      m_logged(new QLineEdit(this)), m_billed(new QLineEdit(this)), m_billedLabel(new QLabel(QStringLiteral("B&illed"), this)),
      m_billable(new QCheckBox(QStringLiteral("&Billable"), this)), m_start(new QLabel(this)), m_end(new QLabel(this)),
      m_raw(new QLabel(this)), m_editTime(new QPushButton(QStringLiteral("&Edit Time"), this)),
      m_billingLabel(new QLabel(QStringLiteral("Billing"), this)), m_rateBox(new QComboBox(this)), m_ratePanel(new QWidget(this)),
      m_rate(new QLineEdit(m_ratePanel)), m_cost(new QLabel(this)), m_ok(new QPushButton(QStringLiteral("&OK"), this)),
      m_noTimeEntry(new QPushButton(QStringLiteral("No &Time Entry"), this)), m_cancel(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setWindowTitle(QStringLiteral("Billing Information"));
    setSizeGripEnabled(true);
    m_user->setObjectName(QStringLiteral("cbxUserList"));
    m_user->addItems(m_model.users());
    m_action->setObjectName(QStringLiteral("ORVledAction"));
    setUpTimeLogActionEdit(*m_action, *services.mainData);
    m_notes->setObjectName(QStringLiteral("memBillNotes"));
    m_logged->setObjectName(QStringLiteral("edtLogMins"));
    m_billed->setObjectName(QStringLiteral("edtBillMins"));
    m_billable->setObjectName(QStringLiteral("cbxBillable"));
    m_start->setObjectName(QStringLiteral("lblStartTime"));
    m_end->setObjectName(QStringLiteral("lblEndTime"));
    m_raw->setObjectName(QStringLiteral("lblRaw"));
    m_editTime->setObjectName(QStringLiteral("btnEditTime"));
    m_billingLabel->setObjectName(QStringLiteral("lblAction"));
    m_rateBox->setObjectName(QStringLiteral("edBillingAction"));
    m_ratePanel->setObjectName(QStringLiteral("pnlRateCost"));
    m_rate->setObjectName(QStringLiteral("edRate"));
    // The pattern limits which characters can be typed, not their arrangement: "1-2," passes, as
    // does an empty field. Making a number of the text is left to the model.
    m_rate->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,.\\-]*")), m_rate));
    m_cost->setObjectName(QStringLiteral("lblTotalCost"));
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_noTimeEntry->setObjectName(QStringLiteral("btnNoTimeEntry"));
    m_cancel->setObjectName(QStringLiteral("btnCancel"));

    m_billedLabel->setBuddy(m_billed);
    // These visibility settings are read once, here. Later refreshes do not change them.
    m_billedLabel->setVisible(m_model.billedVisible());
    m_billed->setVisible(m_model.billedVisible());
    m_billable->setVisible(m_model.billedVisible());
    m_billable->setEnabled(m_model.billableEnabled());
    m_noTimeEntry->setEnabled(m_model.noTimeEntryEnabled());
    m_rateBox->setEnabled(m_model.rateBoxEnabled());
    m_rate->setEnabled(m_model.rateEditEnabled());
    m_editTime->setVisible(m_model.editTimeVisible());
    // The rate widgets stay hidden until showRates has asked the model. The casts give the list a
    // single element type, which the loop needs.
    for (QWidget *w : {static_cast<QWidget *>(m_billingLabel), static_cast<QWidget *>(m_rateBox), m_ratePanel,
                       static_cast<QWidget *>(m_cost)})
        w->setVisible(false);

    // Typing runs the minute rules; values shown by the dialog itself do not.
    connect(m_logged, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Without an entry the typed text changes nothing in the model. With one, the rules may
        // alter other fields as well, so the whole entry is shown again.
        if (auto *entry = m_model.entry()) {
            entry->TypeLogged(text);
            showEntry();
        }
    });
    connect(m_billed, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (auto *entry = m_model.entry()) {
            entry->TypeBilled(text);
            showEntry();
        }
    });
    connect(m_billable, &QCheckBox::toggled, this, [this](bool on) {
        // Unlike textEdited, toggled also fires when setChecked changes the box from code. Without
        // this guard, showEntry would send the shown value back as if the user had clicked.
        if (m_showing)
            return;
        if (auto *entry = m_model.entry()) {
            entry->SetBillable(on);
            showEntry();
        }
    });
    connect(m_rate, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_model.SetRateText(text);
        showEntry();
    });
    // activated fires for a choice by the user and not for setCurrentIndex, so refilling the box
    // in showRates does not select a rate in the model.
    connect(m_rateBox, &QComboBox::activated, this, [this](int index) {
        m_model.SelectRate(index);
        showEntry();
    });
    connect(m_editTime, &QPushButton::clicked, this, &Tfrm_BillingInfo::btnEditTimeClick);
    connect(m_ok, &QPushButton::clicked, this, &Tfrm_BillingInfo::accept);
    // Closes with a result code of its own, so the caller can tell it from OK and Cancel. The
    // field checks in accept do not run on this path.
    connect(m_noTimeEntry, &QPushButton::clicked, this, [this] { done(NoTimeEntry); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *contact = new QGroupBox(this);
    auto *contactForm = new QFormLayout(contact);
    contactForm->addRow(QStringLiteral("Contact"), m_contact);
    contactForm->addRow(QStringLiteral("Company"), m_company);
    contactForm->addRow(QStringLiteral("Phone"), m_phone);
    contactForm->addRow(QStringLiteral("Fax"), m_fax);

    auto *form = new QFormLayout;
    // The buddy gives the "&" letter in the caption its effect: Alt with that letter moves the
    // focus to the field.
    auto label = [this](const QString &caption, QWidget *buddy) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label(QStringLiteral("&User"), m_user), m_user);
    form->addRow(label(QStringLiteral("&Action"), m_action), m_action);
    form->addRow(label(QStringLiteral("&Notes"), m_notes), m_notes);

    auto *minutes = new QGroupBox(QStringLiteral("Time Logged (mins)"), this);
    auto *minutesRow = new QHBoxLayout(minutes);
    minutesRow->addWidget(label(QStringLiteral("&Logged"), m_logged));
    minutesRow->addWidget(m_logged);
    minutesRow->addWidget(m_billedLabel);
    minutesRow->addWidget(m_billed);
    minutesRow->addWidget(m_billable);

    auto *times = new QFormLayout;
    times->addRow(QStringLiteral("Started"), m_start);
    times->addRow(QStringLiteral("Ended"), m_end);
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(m_raw, 1);
    timeRow->addWidget(m_editTime);

    auto *rateRow = new QHBoxLayout(m_ratePanel);
    rateRow->setContentsMargins(0, 0, 0, 0);
    rateRow->addWidget(label(QStringLiteral("&Rate"), m_rate));
    rateRow->addWidget(m_rate);
    auto *rates = new QHBoxLayout;
    rates->addWidget(m_billingLabel);
    rates->addWidget(m_rateBox, 1);
    rates->addWidget(m_ratePanel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_noTimeEntry);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(contact);
    layout->addLayout(form);
    layout->addWidget(minutes);
    layout->addLayout(times);
    layout->addLayout(timeRow);
    layout->addLayout(rates);
    layout->addWidget(m_cost);
    layout->addLayout(buttons);
    m_action->setFocus();
}

Tfrm_BillingInfo::~Tfrm_BillingInfo() = default;

void Tfrm_BillingInfo::SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry)
{
    // The model has to take the inquiry first, since the four labels are filled from it. They are
    // copies and follow later changes only through another call.
    m_model.SetInquiry(std::move(inquiry));
    m_contact->setText(m_model.contact());
    m_company->setText(m_model.company());
    m_phone->setText(m_model.phone());
    m_fax->setText(m_model.fax());
}

void Tfrm_BillingInfo::SetContract(std::shared_ptr<cmlinks::IContract> contract)
{
    m_model.SetContract(std::move(contract));
    showRates();
}

void Tfrm_BillingInfo::SetTimeLog(std::shared_ptr<data::ITIMELOG> log)
{
    m_model.SetTimeLog(std::move(log));
    // A user who is not in the list gives index -1, which leaves the box without a selection, and
    // accept then receives an empty name.
    m_user->setCurrentIndex(m_user->findText(m_model.user()));
    m_action->setText(m_model.action());
    m_notes->setPlainText(m_model.notes());
    // The present state is kept in the test, so loading a log does not reopen a field that
    // SetReadOnly(true) has locked. Only SetReadOnly(false) can unlock it, and then just when the
    // model does not hold it read-only.
    m_logged->setReadOnly(m_model.loggedReadOnly() || m_logged->isReadOnly());
    showRates();
}

void Tfrm_BillingInfo::SetFieldMappingProvider(IFieldMappingProvider *provider)
{
    m_model.SetFieldMappingProvider(provider);
    showEntry();
}

void Tfrm_BillingInfo::SetReadOnly(bool on)
{
    // The model is told first, because the enabled states at the end are read back from it. The No
    // Time Entry and Cancel buttons are left as they are.
    m_model.SetReadOnly(on);
    m_notes->setReadOnly(on);
    m_logged->setReadOnly(on || m_model.loggedReadOnly());
    m_billed->setReadOnly(on);
    m_action->setEnabled(!on);
    m_user->setEnabled(!on);
    m_editTime->setEnabled(!on);
    m_ok->setVisible(!on);
    m_billable->setEnabled(m_model.billableEnabled());
    m_rateBox->setEnabled(m_model.rateBoxEnabled());
    m_rate->setEnabled(m_model.rateEditEnabled());
}

void Tfrm_BillingInfo::showRates()
{
    const bool shown = m_model.ratesShown();
    m_billingLabel->setVisible(shown);
    m_billingLabel->setText(m_model.billingLabel());
    m_rateBox->setVisible(m_model.rateBoxShown());
    m_ratePanel->setVisible(shown);
    m_cost->setVisible(shown);
    // The items are added in the order of rates(), and both selectedRate and the index given to
    // SelectRate count in that order. Sorting or filtering the box on its own would pick the wrong
    // rate.
    m_rateBox->clear();
    for (const BillingRateItem &item : m_model.rates())
        m_rateBox->addItem(item.text, item.ratesId);
    m_rateBox->setCurrentIndex(m_model.selectedRate());
    m_rateBox->setEnabled(m_model.rateBoxEnabled());
    showEntry();
}

void Tfrm_BillingInfo::showEntry()
{
    // The flag covers the whole refresh, so the billable handler ignores changes made here.
    // Without an entry, minutes, cost and the box keep what they show, while the times and the
    // rate are still refreshed.
    m_showing = true;
    if (auto *entry = m_model.entry()) {
        // While the user types in this field it is rewritten only if the model's text differs,
        // since setText moves the cursor to the end. The billed minutes and the rate are compared
        // for the same effect.
        if (!m_logged->hasFocus() || m_logged->text() != entry->LoggedText())
            m_logged->setText(entry->LoggedText());
        if (m_billed->text() != entry->BilledText())
            m_billed->setText(entry->BilledText());
        m_billable->setChecked(entry->Billable());
        m_raw->setText(entry->RawText());
        m_cost->setText(entry->CostText());
    }
    m_start->setText(m_model.startText());
    m_end->setText(m_model.endText());
    if (m_rate->text() != m_model.rateText())
        m_rate->setText(m_model.rateText());
    m_showing = false;
}

void Tfrm_BillingInfo::btnEditTimeClick()
{
    if (!m_model.entry())
        return;
    // The editor works on the start and end passed to it. The model gets new times only after
    // acceptance, so cancelling changes nothing.
    TfrmTimeLogTimeEdit edit(m_model.services(), m_model.startAt(), m_model.endAt(), this);
    if (edit.exec() != QDialog::Accepted)
        return;
    m_model.EditTime(edit.start(), edit.end());
    showEntry();
}

void Tfrm_BillingInfo::accept()
{
    // The result names the field that needs attention. Logged, for example, keeps the dialog open
    // and puts the cursor in the logged minutes; Other keeps it open without moving the focus.
    // Only None reaches QDialog::accept and closes it.
    switch (m_model.accept(m_user->currentText(), m_action->text(), m_notes->toPlainText())) {
    case BillingInfoModel::Field::None: QDialog::accept(); break;
    case BillingInfoModel::Field::Action: m_action->setFocus(); break;
    case BillingInfoModel::Field::Logged: m_logged->setFocus(); break;
    case BillingInfoModel::Field::Billed: m_billed->setFocus(); break;
    case BillingInfoModel::Field::Other: break;
    }
}

} // namespace kv::inquiry
