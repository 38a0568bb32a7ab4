/*
 * Edits one criterion by moving values between the controls and a CriterionModel by hand:
 * showState copies the model into the controls and collect copies the controls back. A change of
 * field runs collect, selectField and showState in that order, while a change of operation only
 * shows or hides the value box. m_updating marks the time in which code, not the user, changes the
 * combos. SetFields comes before load or Execute, and the caller's criterion is written only by
 * writeTo.
 */
#include "editfilteritemdialog.h"

#include <filters/filtertypes.h>
#include <prompter/prompter.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kv::filters {

TEditFilterItemDialog::TEditFilterItemDialog(prompt::Prompter *prompter, QWidget *parent)
    : QDialog(parent), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TEditFilterItemDialog"));
    setWindowTitle(QStringLiteral("Filter Criteria"));
    m_fieldLabel = new QLabel(QStringLiteral("Field"), this);
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("cbField"));
    m_operation = new QComboBox(this);
    m_operation->setObjectName(QStringLiteral("cbOperation"));

    m_pages = new QStackedWidget(this);
    auto *standard = new QWidget(m_pages);
    auto *standardLayout = new QHBoxLayout(standard);
    standardLayout->setContentsMargins(0, 0, 0, 0);
    m_valueLabel = new QLabel(QStringLiteral("Value"), standard);
    m_value = new QLineEdit(standard);
    m_value->setObjectName(QStringLiteral("edValue"));
    m_value->setMaxLength(128);
    standardLayout->addWidget(m_valueLabel);
    standardLayout->addWidget(m_value, 1);
    auto *datePage = new QWidget(m_pages);
    auto *dateLayout = new QGridLayout(datePage);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    m_rbVariable = new QRadioButton(QStringLiteral("Variable Date"), datePage);
    m_rbSpecific = new QRadioButton(QStringLiteral("Specific Date"), datePage);
    m_variable = new QComboBox(datePage);
    m_variable->setObjectName(QStringLiteral("cbVariableDate"));
    // Entries go in by number from 0, so the combo's row and the model's variableIndex are the
    // same value.
    for (int i = 0; i < VariableDateCount; ++i)
        m_variable->addItem(variableDateName(i), i);
    m_date = new QDateEdit(datePage);
    m_date->setObjectName(QStringLiteral("edDate"));
    m_date->setCalendarPopup(true);
    m_date->setDate(QDate::currentDate());
    dateLayout->addWidget(m_rbVariable, 0, 0);
    dateLayout->addWidget(m_variable, 0, 1);
    dateLayout->addWidget(m_rbSpecific, 1, 0);
    dateLayout->addWidget(m_date, 1, 1);
    auto *pickPage = new QWidget(m_pages);
    auto *pickLayout = new QHBoxLayout(pickPage);
    pickLayout->setContentsMargins(0, 0, 0, 0);
    m_pick = new QComboBox(pickPage);
    m_pick->setObjectName(QStringLiteral("cbPickList"));
    m_pick->setEditable(true);
    pickLayout->addWidget(new QLabel(QStringLiteral("Value"), pickPage));
    pickLayout->addWidget(m_pick, 1);
    // The order fixes the page numbers: 0 standard, 1 date, 2 pick list. showState casts
    // m_model.page() straight to such a number, so the pages must stay in step with its values.
    m_pages->addWidget(standard);
    m_pages->addWidget(datePage);
    m_pages->addWidget(pickPage);

    m_open = new QCheckBox(QStringLiteral("Open Parentheses"), this);
    m_close = new QCheckBox(QStringLiteral("Close Parentheses"), this);
    m_join = new QComboBox(this);
    m_join->setObjectName(QStringLiteral("cbJoin"));
    m_join->addItem(QStringLiteral("And"), 0);
    m_join->addItem(QStringLiteral("Or"), 1);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *form = new QFormLayout;
    form->addRow(m_fieldLabel, m_field);
    form->addRow(new QLabel(QStringLiteral("Operation"), this), m_operation);
    auto *parens = new QHBoxLayout;
    parens->addWidget(m_open);
    parens->addWidget(m_close);
    parens->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pages);
    layout->addLayout(parens);
    auto *join = new QFormLayout;
    join->addRow(new QLabel(QStringLiteral("Join Method"), this), m_join);
    layout->addLayout(join);
    layout->addWidget(m_buttons);

    connect(m_field, &QComboBox::currentIndexChanged, this, &TEditFilterItemDialog::cbFieldChange);
    connect(m_operation, &QComboBox::currentIndexChanged, this, &TEditFilterItemDialog::cbOperationChange);
    // The two radio buttons share a parent and so exclude each other; watching one is enough to
    // switch both date controls.
    connect(m_rbVariable, &QRadioButton::toggled, this, [this] {
        m_variable->setEnabled(m_rbVariable->isChecked());
        m_date->setEnabled(!m_rbVariable->isChecked());
    });
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(440, 260);
}

void TEditFilterItemDialog::SetFields(const QString &setTitle, const QString &fieldList)
{
    m_model.SetFields(setTitle, fieldList);
    m_fieldLabel->setText(m_model.fieldLabel());
    showFields();
    showState();
}

void TEditFilterItemDialog::showFields()
{
    // clear and the first addItem change the combo's current index, and without the flag
    // cbFieldChange would run on a half-filled list.
    m_updating = true;
    m_field->clear();
    for (const FilterField &f : m_model.fields())
        m_field->addItem(f.caption, f.name);
    m_field->setCurrentIndex(m_model.fieldIndex());
    m_updating = false;
}

// Ends by setting m_updating to false, so it must not be called from inside another guarded
// stretch: that would lift the guard too early. SetFields therefore calls it after showFields, not
// within it.
void TEditFilterItemDialog::showState()
{
    m_updating = true;
    m_field->setCurrentIndex(m_model.fieldIndex());
    m_operation->clear();
    for (const auto &o : m_model.operations())
        m_operation->addItem(o.text, o.code);
    m_operation->setCurrentIndex(m_model.operationIndex());
    m_pick->clear();
    for (const auto &e : m_model.pickEntries())
        m_pick->addItem(e.text, e.value);
    // With an index of -1 no entry is chosen and pickTyped holds the text. The text is put in
    // after the index, since choosing an index can change the edit line too.
    m_pick->setCurrentIndex(m_model.pickIndex);
    if (m_model.pickIndex < 0)
        m_pick->setEditText(m_model.pickTyped);
    m_pages->setCurrentIndex(int(m_model.page()));
    m_value->setText(m_model.valueText);
    m_rbVariable->setChecked(m_model.variableDate);
    m_rbSpecific->setChecked(!m_model.variableDate);
    m_variable->setEnabled(m_model.variableDate);
    m_date->setEnabled(!m_model.variableDate);
    m_variable->setCurrentIndex(m_model.variableIndex);
    // Without a valid date in the model the control keeps the date it shows, which is today's at
    // first.
    if (m_model.specificDate.isValid())
        m_date->setDate(m_model.specificDate);
    m_open->setChecked(m_model.openParen);
    m_close->setChecked(m_model.closeParen);
    m_join->setCurrentIndex(m_model.joinIndex);
    m_value->setVisible(m_model.valueVisible());
    m_valueLabel->setVisible(m_model.valueVisible());
    m_updating = false;
}

void TEditFilterItemDialog::reportError(const Result<void> &result)
{
    // Without a prompter a failure goes unreported.
    if (!result.ok() && m_prompter)
        m_prompter->error(windowTitle(), result.error());
}

void TEditFilterItemDialog::cbFieldChange(int index)
{
    if (m_updating)
        return;
    // showState below overwrites the controls, so the user's entries have to be in the model
    // first.
    collect();
    const auto result = m_model.selectField(index);
    // Runs whether or not selectField succeeded, so the controls match the model before a message
    // appears.
    showState();
    reportError(result);
}

void TEditFilterItemDialog::cbOperationChange(int index)
{
    if (m_updating)
        return;
    // showState is not used here: the controls may hold entries that collect has not yet taken,
    // and it would replace them with the model's older values.
    m_model.selectOperation(index);
    m_value->setVisible(m_model.valueVisible());
    m_valueLabel->setVisible(m_model.valueVisible());
}

void TEditFilterItemDialog::collect()
{
    m_model.openParen = m_open->isChecked();
    m_model.closeParen = m_close->isChecked();
    m_model.valueText = m_value->text();
    m_model.variableDate = m_rbVariable->isChecked();
    m_model.variableIndex = m_variable->currentIndex();
    m_model.specificDate = m_date->date();
    // An editable combo keeps its index while the user types. If entry 2 reads "Open" and the line
    // is changed to "Opened", currentIndex is still 2 but the texts differ, so the index becomes
    // -1 and pickTyped carries "Opened".
    m_model.pickIndex = m_pick->currentIndex();
    if (m_model.pickIndex >= 0 && m_pick->currentText() != m_pick->itemText(m_model.pickIndex))
        m_model.pickIndex = -1; // typed over the chosen entry
    m_model.pickTyped = m_pick->currentText();
    m_model.joinIndex = m_join->currentIndex();
    // The combo was filled in the order of m_model.operations(), so its row can be passed on as it
    // is.
    m_model.selectOperation(m_operation->currentIndex());
}

void TEditFilterItemDialog::load(const TCriteriaItem &criterion)
{
    const auto result = m_model.load(criterion);
    // A failed load still refreshes the controls, and it does not stop Execute from opening the
    // dialog.
    showState();
    reportError(result);
}

void TEditFilterItemDialog::writeTo(TCriteriaItem &criterion)
{
    collect();
    m_model.write(criterion);
}

bool TEditFilterItemDialog::Execute(TCriteriaItem &criterion)
{
    load(criterion);
    // load takes the criterion as const and the edits stay in m_model, so returning here leaves
    // the caller's object as it came in.
    if (exec() != QDialog::Accepted)
        return false;
    writeTo(criterion);
    return true;
}

} // namespace kv::filters
