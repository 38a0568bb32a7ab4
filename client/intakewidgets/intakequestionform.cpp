/*
 * Builds the widgets for editing an intake question and moves values between them and the models.
 * The question dialog fills its fields from IntakeQuestionEditModel, passes changes of type and
 * check boxes on at once, and copies the rest back in accept(), where the model decides whether
 * the dialog may close. TFrame1 works on the picker the model hands out, so tree choices need no
 * such copying, and an edited pick list is stored as soon as its own dialog closes. The question
 * dialog connects its signals after the first values are set, because the handlers clear fields.
 */
#include "intakequestionform.h"

#include <client/intake/intakeroles.h>
#include <pickfieldwidgets/fieldpickerdialog.h>
#include <prompter/prompter.h>

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::intake {

// ---- TFrame1 ----

TFrame1::TFrame1(CategoryProductPicker &picker, QWidget *parent) : QWidget(parent), m_picker(picker)
{
    setObjectName(QStringLiteral("TFrame1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(this);
    m_tree->setHeaderHidden(true);
    m_rows = new CategoryProductTreeModel(m_picker, m_tree);
    m_tree->setModel(m_rows);
    layout->addWidget(m_tree);
    // setModel() gives the view a new selection model, so this connection has to follow it.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        if (current.isValid())
            m_picker.select(current.data(CategoryIdRole).toInt(), current.data(ProductIdRole).toInt());
    });
    LoadCategoriesAndProducts();
}

void TFrame1::LoadCategoriesAndProducts()
{
    // The picker's choice is remembered and selected again after the reload, so rebuilding the
    // tree does not lose it. While the signals are blocked, no passing current row can reach the
    // picker.
    const int cat = m_picker.SelectedCategory(), prod = m_picker.SelectedProduct();
    {
        QSignalBlocker block(m_tree->selectionModel());
        m_rows->reload();
    }
    m_picker.select(cat, prod);
    showSelection();
}

void TFrame1::showSelection()
{
    // Without the block, setting the current row would send currentChanged and write the picker's
    // own choice back into it.
    QSignalBlocker block(m_tree->selectionModel());
    const QModelIndex found = m_rows->indexOf(m_picker.SelectedCategory(), m_picker.SelectedProduct());
    m_tree->setCurrentIndex(found);
    m_tree->scrollTo(found, QAbstractItemView::PositionAtCenter);
}

// ---- TfrmPickListEditor ----

TfrmPickListEditor::TfrmPickListEditor(const QString &caption, const QString &text, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmPickListEditor"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("&Enter each pick list item on a separate line"), this));
    m_edit = new QPlainTextEdit(this);
    QString t = text;
    // The editor works with LF, the stored text with CR LF. For example "Red\r\nBlue\r\n" becomes
    // "Red\nBlue", so no empty line shows at the end; text() later gives "Red\r\nBlue".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    m_edit->setPlainText(t);
    // From here on the flag stands for changes made in the dialog, which modified() reports.
    m_edit->document()->setModified(false);
    layout->addWidget(m_edit);
    auto *buttons = new QHBoxLayout;
    auto *sort = new QPushButton(QStringLiteral("&Sort"), this);
    auto *close = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addWidget(sort);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(sort, &QPushButton::clicked, this, &TfrmPickListEditor::btnSortClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(320, 300);
}

QString TfrmPickListEditor::text() const
{
    return m_edit->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n"));
}

bool TfrmPickListEditor::modified() const
{
    return m_edit->document()->isModified();
}

// Sorts without regard to case by the collator's rules, so pear, Apple, fig become Apple, fig,
// pear. Duplicates and blank lines stay in the list.
void TfrmPickListEditor::btnSortClick()
{
    QStringList lines = m_edit->toPlainText().split(QLatin1Char('\n'));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(lines.begin(), lines.end(), [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    m_edit->setPlainText(lines.join(QLatin1Char('\n')));
    // setPlainText() resets the modified flag, so it is set by hand; otherwise a list that was
    // only sorted would not be stored.
    m_edit->document()->setModified(true);
}

// ---- TfrmIntakeQuestionEdit ----

TfrmIntakeQuestionEdit::TfrmIntakeQuestionEdit(IntakeQuestionEditModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("TfrmIntakeQuestionEdit"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtCode = new QLineEdit(m_model.code, this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setMaxLength(20);
    form->addRow(QStringLiteral("Question &ID:"), edtCode);
    memText = new QPlainTextEdit(m_model.text, this);
    memText->setObjectName(QStringLiteral("memText"));
    memText->setMaximumHeight(70);
    form->addRow(QStringLiteral("Question &Text:"), memText);
    auto *typeRow = new QHBoxLayout;
    cbxType = new QComboBox(this);
    cbxType->setObjectName(QStringLiteral("cbxType"));
    cbxType->addItems(IntakeQuestionEditModel::answerTypeNames());
    cbxType->setCurrentIndex(m_model.answerType());
    btnPickList = new QPushButton(QStringLiteral("&Edit Pick List"), this);
    btnPickList->setObjectName(QStringLiteral("btnPickList"));
    typeRow->addWidget(cbxType, 1);
    typeRow->addWidget(btnPickList);
    // addRow() with a text and a layout makes a label without a buddy, so the label is built here
    // to let its shortcut reach the type box.
    auto *typeLabel = new QLabel(QStringLiteral("&Answer Type:"), this);
    typeLabel->setBuddy(cbxType);
    form->addRow(typeLabel, typeRow);
    layout->addLayout(form);

    auto *group = new QGroupBox(QStringLiteral("&Default Values (optional)"), this);
    m_defaults = group;
    auto *g = new QFormLayout(group);
    chkCm = new QCheckBox(QStringLiteral("Contact &Manager Field"), group);
    chkCm->setChecked(m_model.cmChecked);
    edtCmField = new QLineEdit(m_model.cmField, group);
    edtCmField->setPlaceholderText(QStringLiteral("Table.Field"));
    edtCmField->setMaxLength(50);
    edtCmField->setObjectName(QStringLiteral("edtCmField"));
    btnCmField = new QPushButton(QStringLiteral("..."), group);
    btnCmField->setObjectName(QStringLiteral("btnCmField"));
    btnCmField->setToolTip(QStringLiteral("Contact Manager Fields"));
    btnCmField->setFixedWidth(btnCmField->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    auto *cmRow = new QHBoxLayout;
    cmRow->addWidget(edtCmField, 1);
    cmRow->addWidget(btnCmField);
    g->addRow(chkCm, cmRow);
    chkDefault = new QCheckBox(QStringLiteral("Default &Value"), group);
    chkDefault->setChecked(m_model.defaultChecked);
    edtDefault = new QLineEdit(m_model.defaultValue, group);
    g->addRow(chkDefault, edtDefault);
    auto *note = new QLabel(QStringLiteral("* If a contact manager field is checked and is not blank, this value takes precedence over 'default "
                                           "value'.  All default values are optional."),
                            group);
    note->setWordWrap(true);
    g->addRow(note);
    layout->addWidget(group);

    auto *pickerLabel = new QLabel(QStringLiteral("Category/&Product"), this);
    layout->addWidget(pickerLabel);
    m_picker = new TFrame1(m_model.picker(), this);
    pickerLabel->setBuddy(m_picker->tree());
    m_picker->setMinimumHeight(120);
    layout->addWidget(m_picker, 1);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &TfrmIntakeQuestionEdit::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnPickList, &QPushButton::clicked, this, &TfrmIntakeQuestionEdit::btnEditPickListClick);
    connect(btnCmField, &QPushButton::clicked, this, &TfrmIntakeQuestionEdit::btnCmFieldClick);
    // Changing the type drops both defaults. Unchecking a box that was on runs its toggled
    // handler, which updates the model and empties the field; showEnabling() is still needed for
    // when both were already off.
    connect(cbxType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int type) {
        m_model.setAnswerType(type);
        chkCm->setChecked(false);
        chkDefault->setChecked(false);
        showEnabling();
    });
    // Unchecking empties the field at once, so accept() later stores an empty field name instead
    // of the old one.
    connect(chkCm, &QCheckBox::toggled, this, [this](bool on) {
        m_model.setCmChecked(on);
        if (!on)
            edtCmField->clear();
        showEnabling();
    });
    connect(chkDefault, &QCheckBox::toggled, this, [this](bool on) {
        m_model.setDefaultChecked(on);
        if (!on)
            edtDefault->clear();
        showEnabling();
    });
    showEnabling();
    resize(460, 520);
}

// A disabled group also disables the fields in it, so the states of the single fields matter only
// while m_defaults is enabled.
void TfrmIntakeQuestionEdit::showEnabling()
{
    btnPickList->setEnabled(m_model.pickListEnabled());
    m_defaults->setEnabled(m_model.defaultsEnabled());
    edtCmField->setEnabled(chkCm->isChecked());
    btnCmField->setEnabled(chkCm->isChecked());
    edtDefault->setEnabled(chkDefault->isChecked());
}

void TfrmIntakeQuestionEdit::btnEditPickListClick()
{
    // The typed ID goes into the model first, since pickListCaption() is called next and the model
    // would still hold the old one.
    m_model.code = edtCode->text();
    TfrmPickListEditor editor(m_model.pickListCaption(), m_model.pickList, this);
    editor.exec();
    // The result of exec() is not looked at: a changed list is taken over however the editor was
    // closed. An untouched one keeps its stored text, line ends included.
    if (editor.modified())
        m_model.pickList = editor.text();
}

void TfrmIntakeQuestionEdit::btnCmFieldClick()
{
    auto picker = m_model.fieldPicker();
    if (!picker) {
        m_model.services().prompter->error(intakeCaption(), picker.error());
        return;
    }
    cmlinks::TfrmFieldPicker dialog(**picker, cmlinks::TFieldSource::fsContactManager, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // An empty choice leaves the typed field alone. A picked one reaches the model through
    // accept().
    if (const QString field = (*picker)->SelectedField(); !field.isEmpty())
        edtCmField->setText(field);
}

// Copies the fields before Accept() checks them. On refusal the dialog stays open and focus tells
// where to go: "code" and "text" have their own fields, and other values, an empty one included,
// lead to the contact manager field.
void TfrmIntakeQuestionEdit::accept()
{
    m_model.code = edtCode->text();
    m_model.text = memText->toPlainText();
    m_model.cmChecked = chkCm->isChecked();
    m_model.cmField = edtCmField->text();
    m_model.defaultChecked = chkDefault->isChecked();
    m_model.defaultValue = edtDefault->text();
    QString focus;
    if (!m_model.Accept(&focus)) {
        if (focus == QLatin1String("code"))
            edtCode->setFocus();
        else if (focus == QLatin1String("text"))
            memText->setFocus();
        else
            edtCmField->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace kv::intake
