/*
 * Lets the user edit one report parameter, with a second dialog that picks a default date.
 * setParameter() loads a row into the widgets, the change signals keep the dependent widgets in
 * step, and parameter() reads the row back. The slots take a snapshot through state() and ask its
 * rules what to show, enable or list. The default value sits in either a line edit or an editable
 * combo, depending on the type, so it is read through state().
 */
#include "paramedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::reports {

// The options are created in the order of defaultDateCaptions(), and DateStr() hands that index to
// defaultDateString(), so both must keep the same order.
TDefaultDateDlg::TDefaultDateDlg(const FormatSettings &formats, QWidget *parent)
    : QDialog(parent), m_formats(formats)
{
    setWindowTitle(QStringLiteral("Select Default Date"));
    setFixedSize(258, 195 + 40);
    // One x, y pair per caption: a tenth caption needs a tenth pair, or the loop reads past the
    // array.
    static const int positions[][2] = {{16, 16},  {144, 16}, {16, 39}, {144, 39}, {16, 62},
                                       {144, 62}, {16, 85},  {16, 108}, {16, 131}};
    const QStringList captions = defaultDateCaptions();
    auto *area = new QWidget(this);
    area->setFixedSize(258, 195);
    for (int i = 0; i < captions.size(); ++i) {
        auto *option = new QRadioButton(captions[i], area);
        option->move(positions[i][0], positions[i][1]);
        option->setAutoExclusive(true);
        m_options.append(option);
    }
    m_date = new QDateEdit(QDate::currentDate(), area);
    m_date->setCalendarPopup(true);
    m_date->setGeometry(111, 129, 120, 21);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->addWidget(area);
    layout->addWidget(buttons);
}

QString TDefaultDateDlg::DateStr() const
{
    for (int i = 0; i < m_options.size(); ++i)
        if (m_options[i]->isChecked())
            return defaultDateString(i, m_date->date(), m_formats);
    return {};
}

TfrmParamEdit::TfrmParamEdit(const FormatSettings &formats, QWidget *parent) : QDialog(parent), m_formats(formats)
{
    setWindowTitle(QStringLiteral("Modify Report Parameter"));
    resize(282, 285);
    auto *form = new QFormLayout;
    edParamName = new QLineEdit(this);
    edParamName->setEnabled(false);
    edParamCaption = new QLineEdit(this);
    edParamType = new QComboBox(this);
    const QStringList entries = ParamEditState::typeEntries();
    const QStringList values = ParamEditState::typeValues();
    // Row i must be the same type in both lists, because state() identifies the type by its row
    // number alone.
    for (int i = 0; i < entries.size(); ++i)
        edParamType->addItem(entries[i], values[i]);
    auto *defaultBox = new QWidget(this);
    auto *defaultLayout = new QHBoxLayout(defaultBox);
    defaultLayout->setContentsMargins(0, 0, 0, 0);
    edParamDefaultEdit = new QLineEdit(defaultBox);
    edParamDefaultButton = new QToolButton(defaultBox);
    edParamDefaultButton->setText(QStringLiteral("..."));
    edParamDefaultCombo = new QComboBox(defaultBox);
    edParamDefaultCombo->setEditable(true);
    defaultLayout->addWidget(edParamDefaultEdit);
    defaultLayout->addWidget(edParamDefaultButton);
    defaultLayout->addWidget(edParamDefaultCombo);
    edParamFixed = new QCheckBox(QStringLiteral("Fixed to default value"), this);
    edParamFixed->setLayoutDirection(Qt::RightToLeft);
    valuesPanel = new QWidget(this);
    auto *valuesLayout = new QVBoxLayout(valuesPanel);
    valuesLayout->setContentsMargins(0, 0, 0, 0);
    valuesLayout->addWidget(new QLabel(QStringLiteral("Values (one per line)"), valuesPanel));
    edParamValues = new QPlainTextEdit(valuesPanel);
    edParamValues->setLineWrapMode(QPlainTextEdit::NoWrap);
    edParamValues->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    valuesLayout->addWidget(edParamValues);
    form->addRow(QStringLiteral("Name"), edParamName);
    form->addRow(QStringLiteral("Caption"), edParamCaption);
    form->addRow(QStringLiteral("Data Type"), edParamType);
    form->addRow(QStringLiteral("Default Value"), defaultBox);
    form->addRow(edParamFixed);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(valuesPanel, 1);
    layout->addWidget(buttons);

    connect(edParamType, &QComboBox::currentIndexChanged, this, [this] { typeChanged(); });
    connect(edParamValues, &QPlainTextEdit::textChanged, this, [this] { valuesChanged(); });
    connect(edParamDefaultEdit, &QLineEdit::textChanged, this, [this] { defaultChanged(); });
    connect(edParamDefaultCombo, &QComboBox::editTextChanged, this, [this] { defaultChanged(); });
    connect(edParamDefaultButton, &QToolButton::clicked, this, [this] { pickDefaultDate(); });
}

ParamEditState TfrmParamEdit::state() const
{
    ParamEditState s;
    s.type = edParamType->currentIndex();
    s.valuesText = edParamValues->toPlainText();
    // type and valuesText are filled in first, since comboShown() is asked of this same
    // half-filled object.
    s.defaultText = s.comboShown() ? edParamDefaultCombo->currentText() : edParamDefaultEdit->text();
    return s;
}

// Loads a row with the type and values signals blocked, so their slots do not run on a half-filled
// dialog, then calls both once by hand.
void TfrmParamEdit::setParameter(const ReportParameter &p)
{
    m_parameter = p;
    edParamName->setText(p.name);
    edParamCaption->setText(p.caption);
    edParamFixed->setChecked(p.fixed);
    edParamValues->blockSignals(true);
    // The last value also gets a line break, so A and B become "A\nB\n"; parameter() strips it
    // again.
    edParamValues->setPlainText(p.values.isEmpty() ? QString() : p.values.join(QStringLiteral("\n")) + u'\n');
    edParamValues->blockSignals(false);
    edParamType->blockSignals(true);
    edParamType->setCurrentIndex(ParamEditState::typeIndex(p.dataType));
    edParamType->blockSignals(false);
    const int type = edParamType->currentIndex();
    // Types 2 and 3 (Boolean and String) take the default in the combo; any other index, including
    // -1 for an unknown type, uses the line edit.
    if (type == 2 || type == 3)
        edParamDefaultCombo->setEditText(p.defaultValue);
    else
        edParamDefaultEdit->setText(p.defaultValue);
    typeChanged();
    valuesChanged();
    if (type == 2 || type == 3)
        edParamDefaultCombo->setEditText(p.defaultValue);
}

void TfrmParamEdit::typeChanged()
{
    const ParamEditState s = state();
    edParamDefaultCombo->setVisible(s.comboShown());
    edParamDefaultEdit->setVisible(!s.comboShown());
    edParamDefaultEdit->setEnabled(s.editEnabled());
    edParamDefaultButton->setVisible(s.dateButtonShown());
    valuesPanel->setEnabled(s.valuesEnabled());
    if (s.comboShown()) {
        // clear() and addItems() change the edit text, so it is saved and put back: a typed
        // default that is not in the list survives. Signals are blocked to keep defaultChanged()
        // from running on the texts in between.
        const QString text = edParamDefaultCombo->currentText();
        edParamDefaultCombo->blockSignals(true);
        edParamDefaultCombo->clear();
        edParamDefaultCombo->addItems(s.comboEntries());
        edParamDefaultCombo->setEditText(text);
        edParamDefaultCombo->blockSignals(false);
    }
    // A type change can switch the default between line edit and combo, and the refill above ran
    // with signals blocked, so the flag is updated here.
    edParamFixed->setEnabled(state().fixedEnabled());
}

// Only the String type (3) takes its combo entries from the values box. With default "C" and
// values changed to A and B, the list becomes A, B and the text stays "C".
void TfrmParamEdit::valuesChanged()
{
    const ParamEditState s = state();
    if (s.type != 3)
        return;
    const QString text = edParamDefaultCombo->currentText();
    edParamDefaultCombo->blockSignals(true);
    edParamDefaultCombo->clear();
    edParamDefaultCombo->addItems(s.comboEntries());
    edParamDefaultCombo->setEditText(text);
    edParamDefaultCombo->blockSignals(false);
}

void TfrmParamEdit::defaultChanged()
{
    // Clearing the default disables the flag but keeps its check state.
    edParamFixed->setEnabled(state().fixedEnabled());
}

void TfrmParamEdit::pickDefaultDate()
{
    // The method is public, so hiding the button does not by itself keep other types out.
    if (!state().dateButtonShown())
        return;
    TDefaultDateDlg dialog(m_formats, this);
    if (dialog.exec() == QDialog::Accepted)
        edParamDefaultEdit->setText(dialog.DateStr());
}

ReportParameter TfrmParamEdit::parameter() const
{
    // Starting from the loaded row keeps its name and whatever else the dialog does not edit.
    ReportParameter p = m_parameter;
    const ParamEditState s = state();
    p.caption = edParamCaption->text();
    // With no type selected the index is -1, which must not reach the list; the data type is then
    // empty.
    p.dataType = s.type >= 0 ? ParamEditState::typeValues()[s.type] : QString();
    QString values = s.valuesText;
    values.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    p.values = values.isEmpty() ? QStringList() : values.split(u'\n');
    // Empty lines are dropped only from the end: "A\n\nB\n\n" gives A, an empty entry and B.
    while (!p.values.isEmpty() && p.values.last().isEmpty())
        p.values.removeLast();
    p.fixed = edParamFixed->isChecked();
    p.defaultValue = s.defaultText;
    p.hasDefault = true;
    return p;
}

} // namespace kv::reports
