#pragma once

// TInquiryUserFields: the "User Defined Fields" dialog over UserFieldsModel.

#include <tabs/systemview.h>

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;

namespace kv::inquiry {

class TInquiryUserFields : public QDialog {
    Q_OBJECT
public:
    TInquiryUserFields(UserFieldsModel &model, QWidget *parent = nullptr);
    void SetReadOnly(bool value);
    // OK: the edits' texts go to the model (which writes them on Apply).
    void accept() override;

private:
    UserFieldsModel &m_model;
    std::array<QLabel *, 7> m_labels{};
    std::array<QLineEdit *, 7> m_edits{};
};

} // namespace kv::inquiry
