#pragma once

// TContactTabInquiries: the contact dialog's Inquiries page, a thin widget
// over ContactInquiries (the list grid with Open and New).

#include <contacts/contactinquiries.h>

#include <QWidget>

#include <functional>

class QPushButton;

namespace kv::prompt {
class Prompter;
}
namespace kv::gridwidgets {
class TGridView;
}

namespace kv::client {

class TContactTabInquiries : public QWidget {
    Q_OBJECT
public:
    // `fieldValue`: the holding dialog's IFieldStringValue.
    TContactTabInquiries(ContactInquiriesServices services, std::function<QString(const QString &)> fieldValue,
                         prompt::Prompter *prompter, QWidget *parent = nullptr);
    ~TContactTabInquiries() override;

    ContactInquiries &model() { return m_model; }
    // IContactHolder
    QString GetContactId() const { return m_model.GetContactId(); }
    void SetContactId(const QString &id);

    gridwidgets::TGridView *grid() const { return m_grid; }
    QPushButton *openButton() const { return btnOpen; }
    QPushButton *newButton() const { return btnNew; }

public Q_SLOTS:
    void btnOpenClick();
    void btnNewClick();
    void updateButtons();

private:
    void report(const Result<void> &result);

    ContactInquiries m_model;
    std::function<QString(const QString &)> m_fieldValue;
    prompt::Prompter *m_prompter;
    gridwidgets::TGridView *m_grid;
    QPushButton *btnOpen;
    QPushButton *btnNew;
};

} // namespace kv::client
