/*
 * Builds the contact dialog's boxes from the field catalogue and the custom layout, fills them
 * from ContactEdit and writes them back before the model decides on OK or Cancel. Standard boxes
 * and notes also pass typing to the model at once, while custom controls are read only in
 * syncToModel. Saving, deleting and validating happen in the model; the dialog shows its errors,
 * moves the focus where it asks and closes when it agrees. m_filling stops the first fill from
 * being taken for user input.
 */
#include "contacteditform.h"

#include "contacttabinquiries.h"

#include <picklist/widgets/orvlistedit.h>
#include <prompter/prompter.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::client {

namespace {

// A date box shows its minimum as "no date".
const QDate kNoDate(1899, 12, 30);

// Qt shows the special value text in place of the minimum date, so a box standing at kNoDate looks
// blank. The text is one space because an empty string would switch the feature off.
QDateEdit *makeDateEdit(QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setCalendarPopup(true);
    edit->setMinimumDate(kNoDate);
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(kNoDate);
    return edit;
}

} // namespace

TfrmContactEdit::TfrmContactEdit(ContactEdit &model, ContactInquiriesServices inquiries, ContactLinksPage links,
                                 std::function<void(const QString &, qint64)> sendMail, QWidget *parent)
    : QDialog(parent), m_model(model), m_sendMail(std::move(sendMail)), m_linksPage(std::move(links))
{
    setObjectName(QStringLiteral("TfrmContactEdit"));
    setWindowTitle(m_model.isNew() ? ContactEdit::newCaption() : ContactEdit::editCaption());
    auto *layout = new QVBoxLayout(this);
    buildStandard();
    // buildStandard returns nothing, so its panel is fetched by object name; the name here and the
    // one set there must stay the same.
    layout->addWidget(findChild<QWidget *>(QStringLiteral("pnlStandard")));

    pgFields = new QTabWidget(this);
    pgFields->setObjectName(QStringLiteral("pgFields"));
    buildCustomPages();
    // Without a create function an empty page takes the place of the links, so m_links is set
    // either way and the tab index lookups below stay valid.
    if (m_linksPage.create) {
        m_links = m_linksPage.create(pgFields);
        pgFields->addTab(m_links, QStringLiteral("Links"));
    } else {
        m_links = new QWidget(pgFields);
        pgFields->addTab(m_links, QStringLiteral("Links"));
    }
    // The tab reads fields through GetFieldStringValue, which syncs the controls first, so it sees
    // what is typed and not yet saved.
    m_inquiries = new TContactTabInquiries(std::move(inquiries), [this](const QString &name) { return GetFieldStringValue(name); },
                                           m_model.prompter(), pgFields);
    pgFields->addTab(m_inquiries, QStringLiteral("Inquiries"));
    layout->addWidget(pgFields, 1);

    auto *buttons = new QHBoxLayout;
    btnSendEMail = new QPushButton(QStringLiteral("Send EMail"), this);
    btnSendEMail->setObjectName(QStringLiteral("btnSendEMail"));
    btnDelete = new QPushButton(QStringLiteral("&Delete "), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnOK = new QPushButton(QStringLiteral("&Ok"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnSendEMail);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmContactEdit::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmContactEdit::reject);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmContactEdit::btnDeleteClick);
    connect(btnSendEMail, &QPushButton::clicked, this, &TfrmContactEdit::btnSendEMailClick);
    // Connected only after the tabs are added: the first addTab changes the current page and would
    // run the slot before both the Links and Inquiries pages exist.
    connect(pgFields, &QTabWidget::currentChanged, this, &TfrmContactEdit::pgFieldsChange);

    // Needs every box and custom control in place, since it walks m_edits and m_custom.
    fillFromModel();
    btnOK->setEnabled(m_model.okEnabled());
    btnDelete->setVisible(m_model.deleteVisible());
    btnSendEMail->setEnabled(m_model.sendMailEnabled() && bool(m_sendMail));
    if (!m_sendMail)
        btnSendEMail->setToolTip(QStringLiteral("The e-mail composer is not available."));
    // A new contact has neither links nor inquiries yet.
    const int linksIndex = pgFields->indexOf(m_links);
    const int inquiriesIndex = pgFields->indexOf(m_inquiries);
    pgFields->setTabEnabled(linksIndex, m_model.contactPagesEnabled());
    pgFields->setTabEnabled(inquiriesIndex, m_model.contactPagesEnabled());
    m_links->setVisible(m_model.contactPagesEnabled());
    m_inquiries->setVisible(m_model.contactPagesEnabled());
    pgFields->setCurrentIndex(0);
    resize(640, 560);
    m_edits[size_t(ContactField::FirstName)]->setFocus();
}

TfrmContactEdit::~TfrmContactEdit() = default;

// Creates the standard boxes and stores each in m_edits under its field's number. Notes is not in
// the order list, so its m_edits slot stays null and loops over the array must test for that.
void TfrmContactEdit::buildStandard()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlStandard"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    // Two columns of boxes; the notes below them.
    const std::array<ContactField, 15> order = {ContactField::FirstName, ContactField::LastName, ContactField::Contact,
                                                ContactField::Title,     ContactField::Company,  ContactField::Addr1,
                                                ContactField::Addr2,     ContactField::City,     ContactField::State,
                                                ContactField::Zip,       ContactField::Country,  ContactField::Phone,
                                                ContactField::Ext,       ContactField::Fax,      ContactField::Email};
    int i = 0;
    for (ContactField f : order) {
        const ContactFieldInfo &info = contactFieldInfo(f);
        QLineEdit *edit;
        // A field with a pick field gets a list edit bound to CONTACTS. It is a QLineEdit too, so
        // the rest of the dialog handles both sorts alike.
        if (!info.pickField.isEmpty()) {
            auto *pick = new picklist::TorvListEdit(m_model.pickLists(), *m_model.prompter(), panel);
            pick->setListTable(QStringLiteral("CONTACTS"));
            pick->setListField(info.pickField);
            edit = pick;
        } else {
            edit = new QLineEdit(panel);
        }
        edit->setObjectName(QStringLiteral("edt") + info.column);
        // A length of 0 or less leaves Qt's own limit in place.
        if (m_model.maxLength(f) > 0)
            edit->setMaxLength(m_model.maxLength(f));
        auto *label = new QLabel(info.caption, panel);
        label->setBuddy(edit);
        // Eight rows per column pair: Zip, at i = 9, lands in row 1 with its label in column 2 and
        // its box in column 3. Row 8 stays free for the notes.
        const int row = i % 8, column = (i / 8) * 2;
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
        m_edits[size_t(f)] = edit;
        // textEdited fires for typing but not for setText, so text set by code does not come
        // through here. After a name edit the Contact box is rewritten from the model, which may
        // have changed that field in setText; its signals are blocked meanwhile.
        connect(edit, &QLineEdit::textEdited, this, [this, f](const QString &text) {
            if (m_filling)
                return;
            m_model.setText(f, text);
            if (f == ContactField::FirstName || f == ContactField::LastName) {
                const QSignalBlocker block(m_edits[size_t(ContactField::Contact)]);
                m_edits[size_t(ContactField::Contact)]->setText(m_model.text(ContactField::Contact));
            }
        });
        ++i;
    }
    // The model is told when the Contact box gains focus, which eventFilter can see only through
    // this installation. It has to follow the loop that creates the box.
    m_edits[size_t(ContactField::Contact)]->installEventFilter(this);
    memNotes = new QPlainTextEdit(panel);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    memNotes->setMaximumHeight(90);
    grid->addWidget(new QLabel(QStringLiteral("Notes"), panel), 8, 0);
    grid->addWidget(memNotes, 8, 1, 1, 3);
    // Unlike textEdited, textChanged also fires for setPlainText, so here m_filling really is what
    // keeps the fill from writing back.
    connect(memNotes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            m_model.setText(ContactField::Notes, memNotes->toPlainText());
    });
}

// Makes one tab per layout page and places its controls at the layout's fixed geometry, without a
// Qt layout. The pages are kept in m_customPages in model order, because focusRequested uses the
// model's page number as an index into that list.
void TfrmContactEdit::buildCustomPages()
{
    const QList<ContactLayoutPage> &pages = m_model.pages();
    for (int p = 0; p < pages.size(); ++p) {
        auto *page = new QWidget(pgFields);
        page->setObjectName(QStringLiteral("tsCustom%1").arg(p));
        for (const ContactLayoutItem &item : pages.at(p).items) {
            QWidget *control = nullptr;
            // A new control kind needs its own case, since the code after the switch uses the
            // control unconditionally.
            switch (item.kind) {
            case ContactControlKind::Label:
                control = new QLabel(item.caption, page);
                break;
            case ContactControlKind::PickList: {
                auto *pick = new picklist::TorvListEdit(m_model.pickLists(), *m_model.prompter(), page);
                pick->setListTable(QStringLiteral("CONTACTS"));
                pick->setListField(item.fieldName);
                control = pick;
                break;
            }
            case ContactControlKind::Date:
                control = makeDateEdit(page);
                break;
            case ContactControlKind::Memo:
                control = new QPlainTextEdit(page);
                break;
            case ContactControlKind::Line: {
                auto *line = new QLineEdit(page);
                if (item.fieldSize > 0)
                    line->setMaxLength(item.fieldSize);
                control = line;
                break;
            }
            case ContactControlKind::YesNo: {
                auto *check = new QCheckBox(QStringLiteral(" "), page);
                control = check;
                break;
            }
            }
            control->setGeometry(item.geometry);
            // Labels hold no value and stay out of the map, so filling and syncing skip them. Keys
            // are lower case to make lookups ignore case; a second item for the same field would
            // replace the first in the map.
            if (item.kind != ContactControlKind::Label) {
                control->setObjectName(item.fieldName);
                m_custom.insert(item.fieldName.toLower(), control);
            }
        }
        pgFields->addTab(page, pages.at(p).caption);
        m_customPages << page;
    }
}

QWidget *TfrmContactEdit::customControl(const QString &fieldName) const { return m_custom.value(fieldName.toLower()); }

void TfrmContactEdit::fillFromModel()
{
    m_filling = true;
    for (int f = 0; f < kContactFieldCount; ++f)
        if (m_edits[size_t(f)])
            m_edits[size_t(f)]->setText(m_model.text(ContactField(f)));
    memNotes->setPlainText(m_model.text(ContactField::Notes));
    // The control's class, not the layout kind, selects the setter, so pick lists take the
    // QLineEdit branch. A missing or invalid date becomes kNoDate and shows blank.
    for (auto it = m_custom.cbegin(); it != m_custom.cend(); ++it) {
        const QVariant v = m_model.customValue(it.key());
        if (auto *line = qobject_cast<QLineEdit *>(it.value()))
            line->setText(v.toString());
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(it.value()))
            memo->setPlainText(v.toString());
        else if (auto *date = qobject_cast<QDateEdit *>(it.value()))
            date->setDate(v.toDate().isValid() ? v.toDate() : kNoDate);
        else if (auto *check = qobject_cast<QCheckBox *>(it.value()))
            check->setChecked(v.toBool());
    }
    m_filling = false;
}

// Runs before OK, Cancel and each field lookup. Notes need no copy here, as their textChanged
// handler has already passed them on.
void TfrmContactEdit::syncToModel()
{
    // The boxes that do not follow typing (pick-list completion) are taken as they stand.
    for (int f = 0; f < kContactFieldCount; ++f) {
        const ContactField field = ContactField(f);
        // Fields marked setsChanged are left out: their boxes reach the model only through the
        // textEdited handler.
        if (m_edits[size_t(f)] && !contactFieldInfo(field).setsChanged)
            m_model.setText(field, m_edits[size_t(f)]->text());
    }
    // No signal ties the custom controls to the model, so without this loop their edits would be
    // lost. A date box at 1899-12-30 is stored as a null date, while 1899-12-31 counts as a real
    // one.
    for (auto it = m_custom.cbegin(); it != m_custom.cend(); ++it) {
        if (auto *line = qobject_cast<QLineEdit *>(it.value()))
            m_model.setCustomValue(it.key(), line->text());
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(it.value()))
            m_model.setCustomValue(it.key(), memo->toPlainText());
        else if (auto *date = qobject_cast<QDateEdit *>(it.value()))
            m_model.setCustomValue(it.key(), date->date() > kNoDate ? QVariant(date->date()) : QVariant(QDate()));
        else if (auto *check = qobject_cast<QCheckBox *>(it.value()))
            m_model.setCustomValue(it.key(), check->isChecked());
    }
}

// Lets the model react when the user enters the Contact box, then shows its text. The box is set
// only when the text differs, since setText moves the cursor and clears the undo history. The
// event still goes on to the base class.
bool TfrmContactEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == m_edits[size_t(ContactField::Contact)]) {
        m_model.contactEntered();
        if (m_edits[size_t(ContactField::Contact)]->text() != m_model.text(ContactField::Contact))
            m_edits[size_t(ContactField::Contact)]->setText(m_model.text(ContactField::Contact));
    }
    return QDialog::eventFilter(watched, event);
}

// More than a getter: it first writes the controls into the model, so the answer matches the
// screen.
QString TfrmContactEdit::GetFieldStringValue(const QString &name)
{
    syncToModel();
    return m_model.GetFieldStringValue(name);
}

// Reduces a model result to a yes or no and shows a failure as a message. The callers here pass
// false as the fallback, so an error leaves the dialog open.
bool TfrmContactEdit::report(const Result<bool> &result, bool fallback)
{
    if (result)
        return *result;
    if (m_model.prompter())
        m_model.prompter()->message(prompt::Kind::Error, windowTitle(), result.error());
    return fallback;
}

// Moves the focus to the field the model names after it refused to close. A page number within the
// custom pages opens that tab and looks the control up by field name; any other number, such as
// -1, means a standard box, which is matched by its caption and not its column.
void TfrmContactEdit::focusRequested()
{
    const auto focus = m_model.focusRequest();
    if (!focus)
        return;
    if (focus->page >= 0 && focus->page < m_customPages.size()) {
        pgFields->setCurrentWidget(m_customPages.at(focus->page));
        if (QWidget *control = customControl(focus->field))
            control->setFocus();
        return;
    }
    for (int f = 0; f < kContactFieldCount; ++f)
        if (m_edits[size_t(f)] && contactFieldInfo(ContactField(f)).caption == focus->field)
            m_edits[size_t(f)]->setFocus();
}

// The model must have the current values before it checks and saves them. QDialog::accept is
// called only on its yes; otherwise the dialog stays open.
void TfrmContactEdit::accept()
{
    syncToModel();
    if (report(m_model.accept(), false)) {
        QDialog::accept();
        return;
    }
    focusRequested();
}

// Escape and the window's close button arrive here as well as Cancel, so the model's cancel step
// decides for all of them whether the dialog may close.
void TfrmContactEdit::reject()
{
    syncToModel();
    const bool close = report(m_model.cancel(), false);
    if (!close) {
        focusRequested();
        return;
    }
    // A Yes to "save changes" that saved closes as OK does.
    if (m_model.savedId() > 0 && !m_model.changed())
        QDialog::accept();
    else
        QDialog::reject();
}

void TfrmContactEdit::btnDeleteClick()
{
    // Calls the base class directly: the reject above would sync the boxes and run the model's
    // cancel step for a contact that has just been deleted.
    if (report(m_model.remove(), false))
        QDialog::reject();
}

void TfrmContactEdit::btnSendEMailClick()
{
    if (!m_sendMail || m_model.isNew())
        return;
    // The address comes from the box, so one that was just typed is used even before it is saved.
    m_sendMail(m_edits[size_t(ContactField::Email)]->text(), m_model.contactId());
}

// Hands the contact's id to Links or Inquiries when its tab becomes current, and again on each
// return to it. A new contact has no id to pass, so nothing happens for it.
void TfrmContactEdit::pgFieldsChange(int index)
{
    if (m_model.isNew())
        return;
    const QString id = QString::number(m_model.contactId());
    if (pgFields->widget(index) == m_links && m_linksPage.setContactId)
        m_linksPage.setContactId(m_links, id);
    else if (pgFields->widget(index) == m_inquiries)
        m_inquiries->SetContactId(id);
}

} // namespace kv::client
