/*
 * Runs three modal dialogs that set up the tabs of the inquiry window: the captions of the
 * user-defined status fields, the field list of a view tab, and the properties of one field in
 * that list. The status dialog works directly on the settings, reading in its constructor and
 * writing on OK. The view dialog hands a chosen row to the field dialog through two session
 * values, and the field dialog loads its record from them while being constructed. After an edit
 * or a clear the view dialog reads its list again, so what it shows comes from a new load and not
 * from local changes.
 */
#include "tabdialogs.h"

#include <config/cmpages/inquirytabpages.h>
#include <config/core/kelvarodata.h>
#include <db/connection.h>
#include <prompter/prompter.h>
#include <settings/kelvarosettings.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::config {

namespace {

const QString kPrompts = QStringLiteral("PROMPTS");

// Returns the OK button so that the dialogs can disable it while their input is incomplete.
// QDialog::accept is virtual, so the connection made here reaches the accept() overrides below,
// which is where values are stored.
QPushButton *okCancel(QDialog *dialog, QBoxLayout *layout, const QString &okText = QString())
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // An empty okText keeps Qt's standard caption for the button.
    if (!okText.isEmpty())
        buttons->button(QDialogButtonBox::Ok)->setText(okText);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons->button(QDialogButtonBox::Ok);
}

} // namespace

// ---------------------------------------------------------------------------

QStringList TInquiryTabStatusFields::keys()
{
    // The order is fixed: entry i here belongs to entry i of defaults(), to label i in the
    // constructor and to m_edits[i]. Index 2, for example, ties InquiryUserString1 to "Field 1"
    // and "String Field 1:". Index 0 has to stay the tab caption, because TabCaption() reads
    // m_edits[0]. A new entry must go into each list, and the loops' bound of 8 must follow.
    return {QStringLiteral("InquiryUserTab"),     QStringLiteral("InquiryUserMemo"),    QStringLiteral("InquiryUserString1"),
            QStringLiteral("InquiryUserString2"), QStringLiteral("InquiryUserString3"), QStringLiteral("InquiryUserString4"),
            QStringLiteral("InquiryUserString5"), QStringLiteral("InquiryUserString6")};
}

// Fallback texts for GetSettingDef, in the order of keys().
QStringList TInquiryTabStatusFields::defaults()
{
    return {QStringLiteral("User Fields"), QStringLiteral("Memo"),    QStringLiteral("Field 1"), QStringLiteral("Field 2"),
            QStringLiteral("Field 3"),     QStringLiteral("Field 4"), QStringLiteral("Field 5"), QStringLiteral("Field 6")};
}

TInquiryTabStatusFields::TInquiryTabStatusFields(TConfigureKelvaroSettings &settings, QWidget *parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("TInquiryTabStatusFields"));
    setWindowTitle(QStringLiteral("User Defined Inquiry Status Fields"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const QStringList labels = {QStringLiteral("Tab Caption:"),     QStringLiteral("Memo Field:"),      QStringLiteral("String Field 1:"),
                                QStringLiteral("String Field 2:"), QStringLiteral("String Field 3:"), QStringLiteral("String Field 4:"),
                                QStringLiteral("String Field 5:"), QStringLiteral("String Field 6:")};
    for (int i = 0; i < 8; ++i) {
        m_edits[i] = new QLineEdit(m_settings.GetSettingDef(kPrompts, keys().at(i), defaults().at(i)), this);
        m_edits[i]->setObjectName(keys().at(i));
        form->addRow(labels.at(i), m_edits[i]);
    }
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Note:  Blank captions will set that field to not be used."), this));
    m_ok = okCancel(this, layout);
    // Only the tab caption is required; the other seven may be blank. A caption of spaces counts
    // as blank because it is trimmed for the test.
    const auto update = [this] { m_ok->setEnabled(!TabCaption().trimmed().isEmpty()); };
    connect(m_edits[0], &QLineEdit::textChanged, this, update);
    // The stored caption was set before the connection existed, so the first state of OK has to be
    // worked out by hand.
    update();
}

// The text is returned as typed. Trimming is used just to decide about the OK button, so " Notes "
// keeps its spaces here and in the setting.
QString TInquiryTabStatusFields::TabCaption() const
{
    return m_edits[0]->text();
}

void TInquiryTabStatusFields::accept()
{
    // Blank texts are written too, which is how a field is marked as not used. Cancel never gets
    // here, so it leaves the settings as they were.
    for (int i = 0; i < 8; ++i)
        m_settings.SetSetting(kPrompts, keys().at(i), m_edits[i]->text());
    QDialog::accept();
}

// ---------------------------------------------------------------------------

TInquiryTabViewOptions::TInquiryTabViewOptions(TKelvaroData &data, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_data(data), m_prompter(prompter), m_fieldsOfView(data.KelvaroDB(), data.ModuleDataKey())
{
    setObjectName(QStringLiteral("TInquiryTabViewOptions"));
    setWindowTitle(QStringLiteral("System Inquiry View Options"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_caption = new QLineEdit(this);
    m_caption->setObjectName(QStringLiteral("edTabCaption"));
    form->addRow(QStringLiteral("Tab Caption:"), m_caption);
    layout->addLayout(form);
    m_model = new ViewFieldListModel(this);
    m_fields = new QTreeView(this);
    m_fields->setObjectName(QStringLiteral("lvFields"));
    m_fields->setModel(m_model);
    m_fields->setRootIsDecorated(false);
    m_fields->setAllColumnsShowFocus(true);
    // Several rows can be selected for clearing, while editing asks for exactly one.
    m_fields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fields->setSelectionBehavior(QAbstractItemView::SelectRows);
    // In-place editing is off so that a double click opens the field dialog instead of a cell
    // editor.
    m_fields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_fields, 1);
    auto *row = new QHBoxLayout;
    m_edit = new QPushButton(QStringLiteral("&Edit Selected Field"), this);
    m_edit->setObjectName(QStringLiteral("btnEditField"));
    m_edit->setEnabled(false);
    m_clear = new QPushButton(QStringLiteral("&Clear Selected Field(s)"), this);
    m_clear->setObjectName(QStringLiteral("btnClearFields"));
    m_clear->setEnabled(false);
    row->addWidget(m_edit);
    row->addWidget(m_clear);
    row->addStretch(1);
    layout->addLayout(row);
    m_ok = okCancel(this, layout, QStringLiteral("Ok"));
    connect(m_caption, &QLineEdit::textChanged, this, [this] { m_ok->setEnabled(!TabCaption().trimmed().isEmpty()); });
    connect(m_fields->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TInquiryTabViewOptions::selectionChanged);
    connect(m_fields, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            EditSelectedClick();
    });
    connect(m_edit, &QPushButton::clicked, this, &TInquiryTabViewOptions::EditSelectedClick);
    connect(m_clear, &QPushButton::clicked, this, &TInquiryTabViewOptions::ClearSelectedClick);
    // The caption box starts empty, so OK stays off until text is typed or setTabCaption()
    // supplies some.
    m_ok->setEnabled(false);
    LoadValidators();
    resize(620, 380);
}

// The constructor loads no fields; the list is filled from here, so the id must be set before the
// dialog is of use.
void TInquiryTabViewOptions::setViewId(int id)
{
    m_viewId = id;
    LoadFields();
}

QString TInquiryTabViewOptions::TabCaption() const
{
    return m_caption->text();
}

void TInquiryTabViewOptions::setTabCaption(const QString &caption)
{
    m_caption->setText(caption);
    // textChanged is not emitted when the new text equals the old one, so the button is also set
    // directly.
    m_ok->setEnabled(!caption.trimmed().isEmpty());
}

// The rows are handed to the model even if loading failed, and the error is shown last, once the
// wait cursor is gone and the list and buttons are up to date.
void TInquiryTabViewOptions::LoadFields()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto loaded = m_fieldsOfView.LoadFields(m_viewId);
    m_model->setRows(m_fieldsOfView.rows());
    QApplication::restoreOverrideCursor();
    // Qt sends no selectionChanged when a model reset drops the selection, so the buttons are
    // refreshed explicitly.
    selectionChanged();
    if (!loaded)
        m_prompter.error(windowTitle(), loaded.error());
}

QList<int> TInquiryTabViewOptions::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_fields->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model promises no order. Rows picked as 4 and then 1 come back as 1, 4.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A row outside the list is ignored. With add the earlier selection stays, otherwise it is
// replaced; the Rows flag extends the single index to its whole row.
void TInquiryTabViewOptions::selectRow(int row, bool add)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const auto flags = (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows;
    m_fields->selectionModel()->setCurrentIndex(m_model->index(row, 0), flags);
}

void TInquiryTabViewOptions::selectionChanged()
{
    const int selected = int(selectedRows().size());
    m_edit->setEnabled(selected == 1);
    // Once a row was selected, clearing stays offered.
    if (selected > 0)
        m_clear->setEnabled(true);
}

void TInquiryTabViewOptions::EditSelectedClick()
{
    const QList<int> rows = selectedRows();
    // A double click arrives here without passing the button's enabled state, so the count is
    // checked again.
    if (rows.size() != 1)
        return;
    // Both values must be set before the dialog is constructed, since its constructor reads the
    // selected field id.
    m_data.SetSession(tabsession::viewIndex(), QString::number(ViewId()));
    m_data.SetSession(tabsession::selectedFieldId(), QString::number(m_model->row(rows.first()).id));
    {
        TInquiryTabViewFieldDetails details(m_data, m_prompter, this);
        // A set fieldDetails hook takes the place of the modal run and is given only a dialog that
        // loaded; a load error is reported here instead. On the other path Execute() reports it.
        if (fieldDetails) {
            if (details.loaded())
                fieldDetails(details);
            else
                m_prompter.error(details.windowTitle(), details.loaded().error());
        } else {
            details.Execute();
        }
    }
    // The values only carried the field to the dialog.
    m_data.SetSession(tabsession::viewIndex(), QString());
    m_data.SetSession(tabsession::selectedFieldId(), QString());
    // Reloads after Cancel as well, as the result of the dialog is not looked at.
    LoadFields();
}

void TInquiryTabViewOptions::ClearSelectedClick()
{
    QList<qint64> ids;
    for (int row : selectedRows())
        ids << m_model->row(row).id;
    // The clear button can be enabled with nothing selected, so an empty selection ends here
    // before the question is asked.
    if (ids.isEmpty())
        return;
    if (m_prompter.message(prompt::Kind::Confirmation, windowTitle(), QStringLiteral("Clear the selected field(s)?"), prompt::Buttons::YesNo)
        != prompt::Answer::Yes)
        return;
    if (const auto cleared = m_fieldsOfView.clearFields(ids); !cleared)
        m_prompter.error(windowTitle(), cleared.error());
    // The list is read again even when clearing failed, so it shows what is stored at that point.
    LoadFields();
}

// ---------------------------------------------------------------------------

TInquiryTabViewFieldDetails::TInquiryTabViewFieldDetails(TKelvaroData &data, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_data(data), m_prompter(prompter), m_details(data.KelvaroDB(), data.ModuleDataKey())
{
    setObjectName(QStringLiteral("TInquiryTabViewFieldDetails"));
    setWindowTitle(QStringLiteral("Inquiry Center View Tab Field Properties"));
    auto *layout = new QVBoxLayout(this);
    m_contact = new QRadioButton(QStringLiteral("Use Contact Manager Field"), this);
    m_contact->setObjectName(QStringLiteral("rbContactManager"));
    m_inquiry = new QRadioButton(QStringLiteral("Use Additional Inquiry Field"), this);
    m_inquiry->setObjectName(QStringLiteral("rbInquiry"));
    layout->addWidget(m_contact);
    layout->addWidget(m_inquiry);
    auto *form = new QFormLayout;
    m_mapping = new QLineEdit(this);
    m_mapping->setObjectName(QStringLiteral("edFieldMapping"));
    // The mapping changes only through the picker, which keeps the shown text in step with
    // m_details.
    m_mapping->setReadOnly(true);
    m_pick = new QPushButton(QStringLiteral("..."), this);
    m_pick->setObjectName(QStringLiteral("btnPickField"));
    m_pick->setMaximumWidth(40);
    auto *mappingRow = new QHBoxLayout;
    mappingRow->addWidget(m_mapping, 1);
    mappingRow->addWidget(m_pick);
    form->addRow(QStringLiteral("Field Mapping:"), mappingRow);
    m_prompt = new QLineEdit(this);
    m_prompt->setObjectName(QStringLiteral("edPrompt"));
    form->addRow(QStringLiteral("Prompt:"), m_prompt);
    m_allowEdit = new QCheckBox(this);
    m_allowEdit->setObjectName(QStringLiteral("cbAllowEditing"));
    form->addRow(QStringLiteral("Allow Editing:"), m_allowEdit);
    m_validator = new QComboBox(this);
    m_validator->setObjectName(QStringLiteral("cbValidator"));
    form->addRow(QStringLiteral("Validate Field As:"), m_validator);
    layout->addLayout(form);
    m_ok = okCancel(this, layout);
    connect(m_contact, &QRadioButton::clicked, this, &TInquiryTabViewFieldDetails::kindClicked);
    connect(m_inquiry, &QRadioButton::clicked, this, &TInquiryTabViewFieldDetails::kindClicked);
    connect(m_pick, &QPushButton::clicked, this, &TInquiryTabViewFieldDetails::PickClick);

    // A constructor cannot return the failure, so it is kept in m_loaded for Execute(), accept()
    // and the caller to check.
    m_loaded = m_details.load(m_data.GetSession(tabsession::selectedFieldId()));
    if (m_loaded) {
        m_mapping->setText(m_details.mapping());
        m_prompt->setText(m_details.prompt());
    }
    showDetails();
    resize(440, 240);
}

// Combo entries follow the order of m_details.validators(), so the combo index can be passed to
// and from m_details unchanged. The box is cleared first because this runs again on each change of
// field kind.
void TInquiryTabViewFieldDetails::LoadValidators()
{
    m_details.LoadValidators();
    m_validator->clear();
    for (const auto &[code, text] : m_details.validators())
        m_validator->addItem(text, code);
}

// Checking a radio button from code emits toggled but not clicked, so kindClicked() is not entered
// again. The validators must be filled before the index is set, because refilling the box resets
// its current entry.
void TInquiryTabViewFieldDetails::showDetails()
{
    (m_details.inquiryField() ? m_inquiry : m_contact)->setChecked(true);
    LoadValidators();
    m_allowEdit->setEnabled(m_details.allowEditEnabled());
    m_allowEdit->setChecked(m_details.allowEdit());
    m_validator->setCurrentIndex(m_details.validatorIndex());
}

void TInquiryTabViewFieldDetails::kindClicked()
{
    // The mapping box keeps its text; editing and validation start again from the row.
    m_details.setInquiryField(m_inquiry->isChecked());
    showDetails();
}

bool TInquiryTabViewFieldDetails::Execute()
{
    if (!m_loaded) {
        m_prompter.error(windowTitle(), m_loaded.error());
        return false;
    }
    return exec() == QDialog::Accepted;
}

// There are three outcomes: an error is shown, a picker closed without a choice changes nothing,
// and a chosen field updates mapping and prompt.
void TInquiryTabViewFieldDetails::PickClick()
{
    const auto picked = runFieldPicker(m_data, m_details.pickMode());
    if (!picked) {
        m_prompter.error(windowTitle(), picked.error());
        return;
    }
    if (!picked.value())
        return;
    // The typed prompt goes into m_details first, because the box is rewritten from there below;
    // otherwise unsaved typing would be replaced by the older prompt.
    m_details.setPrompt(m_prompt->text());
    m_details.picked(*picked.value());
    m_mapping->setText(m_details.mapping());
    m_prompt->setText(m_details.prompt());
}

void TInquiryTabViewFieldDetails::accept()
{
    // Without a loaded record there is nothing to save to, so OK does nothing and the dialog stays
    // open.
    if (!m_loaded)
        return;
    m_details.setPrompt(m_prompt->text());
    m_details.setAllowEdit(m_allowEdit->isChecked());
    m_details.setValidatorIndex(m_validator->currentIndex());
    if (const auto saved = m_details.save(); !saved) {
        m_prompter.error(windowTitle(), saved.error());
        // A failed save keeps the dialog open with the entries intact, so the user can try again
        // or cancel.
        return;
    }
    QDialog::accept();
}

} // namespace kv::config
