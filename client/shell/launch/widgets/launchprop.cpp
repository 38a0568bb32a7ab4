/*
 * Edits a private copy of one launch item. The constructor fills the fields from m_row, and the
 * fields are copied back only in done(), once OK has passed the controller's validation. The
 * caller then fetches the result through row(); after Cancel, that still returns the values passed
 * in.
 */
#include "launchprop.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace kv::launchpad {

// The row is moved into m_row before the body runs, so the fields must be filled from m_row and
// not from the parameter.
Tfrm_LaunchItemProperties::Tfrm_LaunchItemProperties(LaunchItemPropsController &controller, LaunchRow row, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_row(std::move(row))
{
    setObjectName(QStringLiteral("frm_LaunchItemProperties"));
    setWindowTitle(QStringLiteral("Launch Item Properties"));
    auto *form = new QFormLayout(this);
    m_description = new QLineEdit(m_row.description, this);
    m_description->setObjectName(QStringLiteral("edDescription"));
    // The limit also applies to text already set: a description of 60 characters is cut to its
    // first 50.
    m_description->setMaxLength(50);
    m_file = new QLineEdit(m_row.file, this);
    m_file->setObjectName(QStringLiteral("edFileName"));
    m_file->setMaxLength(175);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    connect(browse, &QPushButton::clicked, this, &Tfrm_LaunchItemProperties::btnBrowseClick);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file);
    fileRow->addWidget(browse);
    m_parameters = new QLineEdit(m_row.parameters, this);
    m_parameters->setObjectName(QStringLiteral("edParameters"));
    m_parameters->setMaxLength(175);
    form->addRow(QStringLiteral("&Description"), m_description);
    form->addRow(QStringLiteral("&File Name"), fileRow);
    form->addRow(QStringLiteral("Command &Line Parameters"), m_parameters);
    form->addRow(QStringLiteral("Created:"), new QLabel(QLocale().toString(m_row.created, QLocale::ShortFormat), this));
    form->addRow(QStringLiteral("Created By:"), new QLabel(m_row.createdBy, this));
    m_inquiry = new QCheckBox(QStringLiteral("Inquiry Launch Item"), this);
    m_inquiry->setObjectName(QStringLiteral("chkInquiryItem"));
    m_inquiry->setVisible(m_controller.inquiryItemOffered());
    m_inquiry->setChecked(m_row.inquiryItem);
    form->addRow(m_inquiry);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void Tfrm_LaunchItemProperties::btnBrowseClick()
{
    const auto chosen = m_controller.prompter().openFileName(QStringLiteral("Select Launch Item File"),
                                                             LaunchItemPropsController::browseFolder(m_file->text()),
                                                             QStringLiteral("All Files (*)"));
    // Without a chosen file the field keeps its text.
    if (chosen)
        m_file->setText(*chosen);
}

// Both OK and Cancel arrive here. Returning without calling QDialog::done() keeps the dialog open,
// which is how a rejected entry sends the user back to the field concerned.
void Tfrm_LaunchItemProperties::done(int result)
{
    if (result == QDialog::Accepted) {
        switch (m_controller.validate(m_description->text(), m_file->text())) {
        case LaunchItemPropsController::Field::Description:
            m_description->setFocus();
            return;
        case LaunchItemPropsController::Field::File:
            m_file->setFocus();
            return;
        case LaunchItemPropsController::Field::None:
            break;
        }
        // Reached only after validation, so a refused OK leaves m_row untouched.
        m_row.description = m_description->text();
        m_row.file = m_file->text();
        m_row.parameters = m_parameters->text();
        // Where the option is not offered the check box is hidden, and the row keeps the flag it
        // came with.
        if (m_controller.inquiryItemOffered())
            m_row.inquiryItem = m_inquiry->isChecked();
    }
    QDialog::done(result);
}

} // namespace kv::launchpad
