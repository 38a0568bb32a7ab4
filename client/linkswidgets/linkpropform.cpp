/*
 * Builds a modal dialog whose widgets start from a LinkPropModel and write each edit straight back
 * to it. The constructor fills the widgets first and connects their signals last, so the starting
 * values are not sent back to the model as edits. After that, typing, choosing a type or browsing
 * updates the model, and a change of file name also recolours the file edit. OK asks the model
 * whether the dialog may close, and Show() turns the outcome into a bool for the caller.
 */
#include "linkpropform.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::links {

TLinkPropFrm::TLinkPropFrm(LinkPropModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("LinkPropFrm"));
    setWindowTitle(QStringLiteral("Link Properties"));
    auto *root = new QVBoxLayout(this);

    auto *creation = new QGroupBox(QStringLiteral("Creation Information"), this);
    auto *cl = new QFormLayout(creation);
    lblDate = new QLabel(model.DateText(), creation);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    lblUser = new QLabel(model.UserText(), creation);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    cl->addRow(QStringLiteral("Date:"), lblDate);
    cl->addRow(QStringLiteral("User:"), lblUser);
    root->addWidget(creation);

    auto *fields = new QFormLayout;
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    // The box keeps the order of Types(), because TypeIndex() and SetTypeIndex() exchange
    // positions in the box, not ids.
    for (const auto &item : model.Types())
        cbType->addItem(item.description, item.id);
    cbType->setCurrentIndex(model.TypeIndex());
    edDescription = new QLineEdit(model.Description(), this);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    auto *typeLabel = new QLabel(QStringLiteral("&Type"), this);
    typeLabel->setBuddy(cbType);
    auto *descLabel = new QLabel(QStringLiteral("&Description"), this);
    descLabel->setBuddy(edDescription);
    fields->addRow(typeLabel, cbType);
    fields->addRow(descLabel, edDescription);
    root->addLayout(fields);

    auto *fileGroup = new QGroupBox(QStringLiteral("Link &FileName"), this);
    auto *fl = new QHBoxLayout(fileGroup);
    edFileName = new QLineEdit(model.FileName(), fileGroup);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    btnBrowse = new QPushButton(QStringLiteral("&Browse"), fileGroup);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    fl->addWidget(edFileName, 1);
    fl->addWidget(btnBrowse);
    root->addWidget(fileGroup);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(model.CancelCaption(), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    // These states are read from the model once, while the dialog is built; the edit handlers
    // below do not ask for them again.
    cbType->setEnabled(model.TypeEnabled());
    edDescription->setEnabled(model.DescriptionEnabled());
    edFileName->setEnabled(model.FileEnabled());
    btnBrowse->setEnabled(model.BrowseEnabled());
    btnOK->setEnabled(model.OkEnabled());
    btnOK->setVisible(model.OkVisible());

    connect(btnOK, &QPushButton::clicked, this, &TLinkPropFrm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBrowse, &QPushButton::clicked, this, &TLinkPropFrm::btnBrowseClick);
    // The model must have the new name before showFileColour() runs, because the colour comes from
    // its FileMissing() answer.
    connect(edFileName, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model.SetFileName(text);
        showFileColour();
    });
    connect(edDescription, &QLineEdit::textChanged, this, [this](const QString &text) { m_model.SetDescription(text); });
    connect(cbType, &QComboBox::currentIndexChanged, this, [this](int index) { m_model.SetTypeIndex(index); });
    showFileColour();
    resize(420, sizeHint().height());
}

// Reads the colour back from the edit's palette, so it reports what showFileColour() last applied
// and does not ask the model again.
bool TLinkPropFrm::fileShownMissing() const
{
    return edFileName->palette().color(QPalette::Text) == QColor(Qt::red);
}

void TLinkPropFrm::showFileColour()
{
    // Starting from the dialog's own palette drops an earlier red, so the normal colour returns
    // once the file is no longer missing.
    QPalette p = palette();
    if (m_model.FileMissing())
        p.setColor(QPalette::Text, Qt::red);
    edFileName->setPalette(p);
}

// Closes with Accepted only when the model's Ok() agrees. Otherwise the dialog stays open with the
// cursor in the file name.
void TLinkPropFrm::btnOKClick()
{
    if (m_model.Ok()) {
        accept();
        return;
    }
    edFileName->setFocus();
}

void TLinkPropFrm::btnBrowseClick()
{
    // Setting the text fires textChanged, which passes the name to the model and renews the
    // colour, so neither is done here.
    if (m_model.Browse())
        edFileName->setText(m_model.FileName());
}

// The dialog lives on the stack and exec() blocks until it closes, so the model has to last only
// for this call. Edits reach the model as they are made and Cancel does not take them back here,
// so callers must go by the result.
bool TLinkPropFrm::Show(LinkPropModel &model, QWidget *parent)
{
    TLinkPropFrm dialog(model, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kv::links
