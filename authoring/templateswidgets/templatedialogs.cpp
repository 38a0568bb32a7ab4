/*
 * Lets the user edit document properties, the default style of new documents and a picture
 * address, and shows the first two on behalf of the template manager. Values are copied in with
 * setData() or setStyle(), edited in the widgets and read back with data() or style(). The
 * properties dialog has three outcomes, which QDialog's accepted or rejected cannot express, so it
 * keeps its own answer beside them. WidgetManagerDialogs creates a fresh dialog for each call and
 * translates the outcome into a prompt::Answer.
 */
#include "templatedialogs.h"

#include <templates/picturefetcher.h>
#include <templates/styletext.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::authoring {

TfrmTempProperties::TfrmTempProperties(DocumentKind kind, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_prompter(prompter)
{
    setWindowTitle(kind == DocumentKind::Template ? tr("Template Properties") : tr("Signature Properties"));
    auto *layout = new QVBoxLayout(this);
    auto *general = new QGroupBox(tr("General Information"), this);
    auto *form = new QFormLayout(general);
    m_createdBy = new QLabel(general);
    m_createdOn = new QLabel(general);
    m_modifiedBy = new QLabel(general);
    m_modifiedOn = new QLabel(general);
    form->addRow(tr("Created By:"), m_createdBy);
    form->addRow(tr("Created On:"), m_createdOn);
    form->addRow(tr("Modified By:"), m_modifiedBy);
    form->addRow(tr("Modified On:"), m_modifiedOn);
    auto *details = new QGroupBox(tr("Details"), this);
    auto *detailForm = new QFormLayout(details);
    m_group = new QLineEdit(details);
    // The limit cuts text set from code as well as typed text, so a group of 30 letters comes back
    // with 25. The limits are repeated in the labels below and have to be changed together with
    // them.
    m_group->setMaxLength(25);
    m_group->setObjectName(kind == DocumentKind::Template ? QStringLiteral("edTemplateGroup") : QStringLiteral("edSignatureGroup"));
    m_name = new QLineEdit(details);
    m_name->setMaxLength(50);
    m_name->setObjectName(kind == DocumentKind::Template ? QStringLiteral("edTemplateName") : QStringLiteral("edSignatureName"));
    auto *groupRow = new QHBoxLayout;
    groupRow->addWidget(m_group);
    groupRow->addWidget(new QLabel(tr("(max 25 letters)"), details));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name);
    nameRow->addWidget(new QLabel(tr("(max 50 letters)"), details));
    detailForm->addRow(tr("Group Name:"), groupRow);
    detailForm->addRow(tr("Description:"), nameRow);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    auto *cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    // Both buttons go to the dialog's own slots and not straight to accept() and reject(), because
    // the answer has to be set before the dialog closes.
    connect(ok, &QPushButton::clicked, this, &TfrmTempProperties::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmTempProperties::btnCancelClick);
    layout->addWidget(general);
    layout->addWidget(details);
    layout->addWidget(buttons);
    m_group->setFocus();
}

// Keeps the whole structure, so that data() can also return the fields the user cannot edit. An
// empty caption leaves the title chosen by the document kind.
void TfrmTempProperties::setData(const PropertiesDialogData &data)
{
    m_data = data;
    if (!data.caption.isEmpty())
        setWindowTitle(data.caption);
    m_createdBy->setText(data.createdBy);
    m_createdOn->setText(data.createdOn);
    m_modifiedBy->setText(data.modifiedBy);
    m_modifiedOn->setText(data.modifiedOn);
    m_group->setText(data.group);
    m_name->setText(data.name);
}

// The data as it was set, with only the group and the name taken from the fields.
PropertiesDialogData TfrmTempProperties::data() const
{
    PropertiesDialogData d = m_data;
    d.group = m_group->text();
    d.name = m_name->text();
    return d;
}

// Complete data closes with Yes. Otherwise the user is asked: agreeing to leave closes with No,
// any other reply keeps the dialog open for the missing entries.
void TfrmTempProperties::btnOKClick()
{
    if (propertiesComplete(data())) {
        m_answer = prompt::Answer::Yes;
        accept();
        return;
    }
    const auto answer = m_prompter.message(prompt::Kind::Confirmation, windowTitle(),
                                           tr("Are you sure you want to exit without filling out all required information?"),
                                           prompt::Buttons::YesNo);
    if (answer == prompt::Answer::Yes) {
        m_answer = prompt::Answer::No;
        reject();
        return;
    }
    if (m_kind == DocumentKind::Template)
        m_group->setFocus();
}

// Cancel is also the initial value of the answer, so closing the dialog with Esc gives the same
// result as this button.
void TfrmTempProperties::btnCancelClick()
{
    m_answer = prompt::Answer::Cancel;
    reject();
}

TfrmDefaults::TfrmDefaults(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Global Options"));
    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(tr("Default Options"), this);
    auto *form = new QFormLayout(box);
    m_font = new QFontComboBox(box);
    m_size = new QComboBox(box);
    // Filled from the same list in which setStyle() looks up a size, so a position there is the
    // index here.
    m_size->addItems(styleFontSizes());
    m_color = new QComboBox(box);
    // Each entry shows the identifier without its first two characters and keeps the full one as
    // its data: "clRed" would appear as "Red". setStyle() and style() work with the data, not with
    // the visible name.
    for (const QString &id : namedColorIdentifiers()) {
        ColorValue v = 0;
        colorFromIdentifier(id, &v);
        QPixmap swatch(14, 14);
        // webColor() is given a leading "#" here, which QColor needs to read the text as
        // hexadecimal digits.
        swatch.fill(QColor(QLatin1Char('#') + webColor(v)));
        m_color->addItem(QIcon(swatch), id.mid(2), id);
    }
    form->addRow(tr("Font"), m_font);
    form->addRow(tr("Font Size"), m_size);
    form->addRow(tr("Font Color"), m_color);
    auto *buttons = new QDialogButtonBox(this);
    connect(buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole), &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole), &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(box);
    layout->addWidget(buttons);
}

// Selects the entries for a style; an empty font family leaves the font as it is.
void TfrmDefaults::setStyle(const TemplateStyle &style)
{
    if (!style.fontFamily.isEmpty())
        m_font->setCurrentFont(QFont(style.fontFamily));
    // An empty size selects the first entry. A size missing from the list gives -1, which leaves
    // the box without a selection, and style() then returns an empty size.
    m_size->setCurrentIndex(style.fontSize.isEmpty() ? 0 : int(styleFontSizes().indexOf(style.fontSize)));
    ColorValue v = 0;
    // Converting the identifier to a value and back gives the form that is compared with the
    // entries' data. An unreadable colour gives 0 and one missing from the list gives -1, which
    // the next line turns into 0, so both end at the first entry.
    const int color = colorFromIdentifier(style.fontColor, &v) ? m_color->findData(colorToIdentifier(v)) : 0;
    m_color->setCurrentIndex(color < 0 ? 0 : color);
}

TemplateStyle TfrmDefaults::style() const
{
    return {m_font->currentFont().family(), m_size->currentText(), m_color->currentData().toString()};
}

TfrmInsertImage::TfrmInsertImage(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Insert Image"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(tr("Quenlix Kelvaro e-mail templates/signatures only supports images which are available "
                               "online using the HTTP protocol.  Please specify the complete URL to the image below:"),
                            this);
    note->setWordWrap(true);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("HTTP://"), this));
    m_address = new QLineEdit(this);
    row->addWidget(m_address);
    auto *buttons = new QDialogButtonBox(this);
    auto *insert = buttons->addButton(tr("&Insert"), QDialogButtonBox::AcceptRole);
    insert->setDefault(true);
    // Closes without checking the field, so an empty address is accepted too.
    connect(insert, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons->addButton(tr("&Cancel"), QDialogButtonBox::RejectRole), &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(note);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

// Completes the address on every call and leaves the field as typed.
QString TfrmInsertImage::address() const { return completeHttpAddress(m_address->text()); }

// The data is written back after every answer, even Cancel or No, so the caller has to go by the
// answer before using it. The result of exec() is ignored because it is the same for No and
// Cancel.
prompt::Answer WidgetManagerDialogs::properties(DocumentKind kind, bool isNew, PropertiesDialogData &data)
{
    Q_UNUSED(isNew);
    TfrmTempProperties dialog(kind, m_prompter, m_parent);
    dialog.setData(data);
    dialog.exec();
    data = dialog.data();
    return dialog.answer();
}

// Unlike properties(), changes the caller's style only after OK, and answers only Yes or Cancel.
prompt::Answer WidgetManagerDialogs::defaults(TemplateStyle &style)
{
    TfrmDefaults dialog(m_parent);
    dialog.setStyle(style);
    if (dialog.exec() != QDialog::Accepted)
        return prompt::Answer::Cancel;
    style = dialog.style();
    return prompt::Answer::Yes;
}

} // namespace kv::authoring
