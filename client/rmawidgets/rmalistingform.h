#pragma once

// TfrmRMAListingConfig: the "Filter printed RMA's" dialog, a thin window over
// RmaListingModel. Preview shows the listing in the report preview (which
// prints it and writes it as PDF); Print sends it to the default printer.

#include <rma/rmalisting.h>

#include <QDialog>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv::prompt {
class Prompter;
}
namespace kv::report {
class ReportPreviewWindow;
}

namespace kv::rma {

class TfrmRMAListingConfig : public QDialog {
    Q_OBJECT
public:
    TfrmRMAListingConfig(RmaListingModel &model, prompt::Prompter &prompter, QWidget *parent = nullptr);

    RmaListingModel &model() { return m_model; }
    QLineEdit *fieldEdit(ListingField f) const { return m_edits[size_t(f)]; }
    QLineEdit *shipDateEdit() const { return edShipDate; }
    QLineEdit *receivedEdit() const { return edReceived; }
    QComboBox *orderByBox() const { return cbxOrderBy; }
    QPushButton *previewButton() const { return btnPreview; }
    QPushButton *printButton() const { return btnPrint; }
    // The preview the last Preview opened (it closes with this dialog).
    report::ReportPreviewWindow *preview() const { return m_preview; }

public Q_SLOTS:
    void btnPreviewClick();
    void btnPrintClick();

private:
    void readFilter();

    RmaListingModel &m_model;
    prompt::Prompter &m_prompter;
    std::array<QLineEdit *, kListingFields> m_edits{};
    QLineEdit *edShipDate, *edReceived;
    QComboBox *cbxOrderBy;
    QRadioButton *rbType[3];
    QPushButton *btnPreview, *btnPrint, *btnClose;
    report::ReportPreviewWindow *m_preview = nullptr;
};

} // namespace kv::rma
