/*
 * Lets the user edit the filter of a listing and then preview or print the result. The controls
 * start from the model's filter and are not connected to it; readFilter() copies them back when
 * Preview or Print is clicked. Both buttons then ask the model for the report pages and show its
 * error if there are none. Preview hands the pages to a separate window, while Print sends them
 * straight to the default printer.
 */
#include "rmalistingform.h"

#include <prompter/prompter.h>
#include <reportpreview/reportpreviewwindow.h>
#include <reportpreview/reportprinting.h>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::rma {

// The model and the prompter are kept as references and not owned, so both must outlive the
// dialog. The filter that the user sets stays in the model after the dialog has closed.
TfrmRMAListingConfig::TfrmRMAListingConfig(RmaListingModel &model, prompt::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_model(model), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmRMAListingConfig"));
    setWindowTitle(QStringLiteral("Filter printed RMA's"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // One line edit is made for each entry of listingFields(), filled from the filter. The two
    // user fields take their captions from the model instead of the table.
    for (const ListingFieldInfo &f : listingFields()) {
        auto *edit = new QLineEdit(m_model.Filter().text(f.field), this);
        edit->setObjectName(QLatin1String(f.control));
        QString caption = QLatin1String(f.caption);
        if (f.field == ListingField::User1)
            caption = m_model.UserCaption(1);
        else if (f.field == ListingField::User2)
            caption = m_model.UserCaption(2);
        form->addRow(caption, edit);
        // The enum value is the array index, so the values must lie below kListingFields.
        // readFilter() and fieldEdit() find the edit by the same index.
        m_edits[size_t(f.field)] = edit;
    }
    edShipDate = new QLineEdit(m_model.Filter().shipDate, this);
    edShipDate->setObjectName(QStringLiteral("edShipDate"));
    form->addRow(QStringLiteral("D&ate Shipped"), edShipDate);
    edReceived = new QLineEdit(m_model.Filter().dateReceived, this);
    edReceived->setObjectName(QStringLiteral("edDateReceived"));
    form->addRow(QStringLiteral("&Date Received"), edReceived);
    cbxOrderBy = new QComboBox(this);
    cbxOrderBy->setObjectName(QStringLiteral("cbxOrderBy"));
    for (const OrderByItem &o : orderByItems())
        cbxOrderBy->addItem(QLatin1String(o.caption));
    cbxOrderBy->setCurrentIndex(m_model.Filter().orderBy);
    form->addRow(QStringLiteral("Order &By"), cbxOrderBy);
    root->addLayout(form);

    auto *typeBox = new QGroupBox(QStringLiteral("Show RMA Type"), this);
    auto *typeLayout = new QHBoxLayout(typeBox);
    const char *captions[] = {"Open", "Closed", "All"};
    const char *names[] = {"rbOpen", "rbClosed", "rbAll"};
    // The position in these arrays is the RmaType value, which readFilter() relies on when it
    // casts the index back. The buttons exclude each other because they share typeBox as parent,
    // so no button group is needed.
    for (int i = 0; i < 3; ++i) {
        rbType[i] = new QRadioButton(QLatin1String(captions[i]), typeBox);
        rbType[i]->setObjectName(QLatin1String(names[i]));
        typeLayout->addWidget(rbType[i]);
    }
    rbType[int(m_model.Filter().type)]->setChecked(true);
    root->addWidget(typeBox);

    auto *buttons = new QHBoxLayout;
    btnPreview = new QPushButton(QStringLiteral("Pre&view"), this);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnPreview->setDefault(true);
    btnPrint = new QPushButton(QStringLiteral("&Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch(1);
    buttons->addWidget(btnPreview);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    connect(btnPreview, &QPushButton::clicked, this, &TfrmRMAListingConfig::btnPreviewClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmRMAListingConfig::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Must run before Report(), or the report would use the filter as it was before the user's latest
// edits. Closing the dialog does not call it, so edits made after the last Preview or Print are
// dropped.
void TfrmRMAListingConfig::readFilter()
{
    ListingFilter &f = m_model.Filter();
    for (const ListingFieldInfo &info : listingFields())
        f.text(info.field) = m_edits[size_t(info.field)]->text();
    f.shipDate = edShipDate->text();
    f.dateReceived = edReceived->text();
    // A combo box without a selection returns -1, which is stored as 0, the first order.
    f.orderBy = qMax(0, cbxOrderBy->currentIndex());
    // If no button were checked, the filter would keep its previous type.
    for (int i = 0; i < 3; ++i)
        if (rbType[i]->isChecked())
            f.type = RmaType(i);
}

void TfrmRMAListingConfig::btnPreviewClick()
{
    readFilter();
    auto pages = m_model.Report();
    // The pages may be taken out of the result only after this test; on failure it holds the
    // message to show, and no window is opened.
    if (!pages) {
        m_prompter.error(QStringLiteral("Error"), pages.error());
        return;
    }
    if (m_preview)
        m_preview->close();
    m_preview = new report::ReportPreviewWindow(m_prompter, this);
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks the filter dialog while the preview is open.
    m_preview->setWindowModality(Qt::ApplicationModal);
    m_preview->setWindowTitle(QStringLiteral("RMA List"));
    connect(m_preview, &QObject::destroyed, this, [this] { m_preview = nullptr; });
    // The pages are moved into the preview, so the local result must not be read after this call.
    m_preview->setReport(std::move(*pages), {QStringLiteral("RMA List"), QStringLiteral("Kelvaro"), {}});
    m_preview->show();
}

// Takes the same path as the preview up to the pages, so both use what the controls show at the
// click. Building the report and printing it can fail separately, and each has its own message.
void TfrmRMAListingConfig::btnPrintClick()
{
    readFilter();
    auto pages = m_model.Report();
    if (!pages) {
        m_prompter.error(QStringLiteral("Error"), pages.error());
        return;
    }
    if (auto printed = report::printToDefaultPrinter(*pages); !printed)
        m_prompter.error(QStringLiteral("Error"), printed.error());
}

} // namespace kv::rma
