#pragma once

// TfrmContactDetails: "Extended Company Information", over ContactDetailsModel.

#include <tabs/companydetails.h>

#include <QDialog>

#include <array>

class QLineEdit;

namespace kv::inquiry {

class TfrmContactDetails : public QDialog {
    Q_OBJECT
public:
    TfrmContactDetails(ContactDetailsModel &model, QWidget *parent = nullptr);
    // OK: the edits' texts go to the model; the caller applies them.
    void accept() override;

private:
    ContactDetailsModel &m_model;
    QLineEdit *RzedtCompanyName, *edFaxNumber;
    std::array<QLineEdit *, 6> m_address{};
};

} // namespace kv::inquiry
