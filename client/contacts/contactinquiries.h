#pragma once

// The contact dialog's Inquiries page (TContactTabInquiries) without widgets:
// the contact's inquiries in the standard list grid, newest change first;
// Open and New through the inquiry rules.

#include <grid/gridsupport.h>

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::client {

struct ContactInquiriesServices {
    std::shared_ptr<db::Connection> connection; // required
    bool addInquiry = false;                    // SEC_ADD_INQUIRY
    bool editInquiry = false;                   // SEC_EDIT_INQUIRY
    // Opens the inquiry in the inquiry window (the rules check access and lock).
    std::function<void(int inquiryId)> openInquiry;
    // A new inquiry for the contact (STATE "N", STATUS "New") with these
    // INQUIRY columns taken from the dialog, opened as new.
    std::function<void(const QString &contactId, const QHash<QString, QString> &values)> newInquiry;
};

class ContactInquiries {
public:
    explicit ContactInquiries(ContactInquiriesServices services);
    ~ContactInquiries();

    // The grid's column definition: entries separated by tab characters.
    static QString columnDefinition();

    grid::tGridSupport &grid() { return *m_grid; }

    // IContactHolder
    QString GetContactId() const { return m_contactId; }
    QString GetAltContactId() const { return {}; }
    Result<void> SetContactId(const QString &id);
    void SetAltContactId(const QString &) {}

    bool openEnabled() const;
    bool newEnabled() const { return m_services.addInquiry && bool(m_services.newInquiry); }
    // Open the focused inquiry, then reload.
    Result<void> Open();
    // A new inquiry filled from the dialog's boxes (`fieldValue`: the
    // dialog's IFieldStringValue), then reload.
    Result<void> New(const std::function<QString(const QString &name)> &fieldValue);
    Result<void> reload();

private:
    ContactInquiriesServices m_services;
    std::unique_ptr<grid::tGridSupport> m_grid;
    QString m_contactId;
};

} // namespace kv::client
