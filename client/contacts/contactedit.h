#pragma once

// The contact dialog (TfrmContactEdit) without widgets: one row of table
// Contacts with its standard fields, the custom pages of the administrator's
// layout, the changed flag and the close check, the pick-list checks, saving
// (only the columns this dialog changed, refused with a clear message when
// another workstation changed one of them meanwhile), delete and the values
// a new inquiry takes from the dialog.

#include "contactlayout.h"

#include <core/result.h>

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace kv::db {
class Connection;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::picklist {
class PickListStore;
}

namespace kv::client {

enum class ContactField {
    FirstName,
    LastName,
    Contact,
    Company,
    Addr1,
    Addr2,
    City,
    State,
    Zip,
    Country,
    Title,
    Phone,
    Ext,
    Fax,
    Email,
    Notes,
};
constexpr int kContactFieldCount = 16;

struct ContactFieldInfo {
    QString caption;    // the box's label
    QString column;     // the Contacts column
    int length = 0;     // maximum length (0: none)
    QString pickField;  // pick list CONTACTS / pickField; empty: none
    QString checkName;  // the name in the pick-list message
    QString inquiryName; // GetFieldStringValue's name; empty: none
    bool setsChanged = false;
};
const ContactFieldInfo &contactFieldInfo(ContactField field);

struct ContactEditRights {
    bool add = false;         // SEC_ADD_CONTACT
    bool edit = false;        // SEC_EDIT_CONTACT
    bool remove = false;      // SEC_DEL_CONTACT
};

struct ContactEditServices {
    std::shared_ptr<db::Connection> connection; // required
    QString operId;                             // STARTUSER / LASTUSER
    ContactEditRights rights;
    prompt::Prompter *prompter = nullptr;
    QString layoutText;                         // the SACFLAYOUT group's text
    std::function<QDateTime()> clock;           // none: now
};

class ContactEdit {
public:
    explicit ContactEdit(ContactEditServices services);
    ~ContactEdit();

    static QString newCaption() { return QStringLiteral("Create New Contact"); }
    static QString editCaption() { return QStringLiteral("Edit Contact"); }

    // Loads the dialog: below 1 a new contact, else the contact of that id.
    // A missing contact fails with the message the user sees.
    Result<void> PrepareContact(qint64 contactId);
    bool isNew() const { return m_contactId < 1; }
    qint64 contactId() const { return m_contactId; }

    const QList<ContactLayoutPage> &pages() const { return m_pages; }

    // ---- values
    QString text(ContactField field) const { return m_texts[size_t(field)]; }
    // A change (none when the text is the same): sets the changed flag for the boxes that do so; First
    // or Last Name also make the Contact name.
    void setText(ContactField field, const QString &text);
    // Entering the Contact box while it is empty fills it from the names.
    void contactEntered();
    // Custom controls: text for boxes, QDate (or null) for date boxes, bool for check boxes.
    QVariant customValue(const QString &fieldName) const;
    void setCustomValue(const QString &fieldName, const QVariant &value);
    bool changed() const { return m_changed; }
    // The maximum length of a standard box (the smaller of its own length and the column's).
    int maxLength(ContactField field) const;

    // ---- commands and their state
    bool okEnabled() const;
    bool deleteVisible() const { return !isNew() && m_services.rights.remove; }
    bool sendMailEnabled() const { return !isNew(); }
    bool contactPagesEnabled() const { return !isNew(); }

    // Where the dialog puts the focus after a refused OK: the page (custom
    // page index, -1 the standard fields) and the field (column or ContactField caption).
    struct Focus {
        int page = -1;
        QString field;
    };
    std::optional<Focus> focusRequest() const { return m_focus; }

    // OK: writes, checks and saves; true when the dialog may close.
    Result<bool> accept();
    // Cancel (or the window's close): true when the dialog may close; asks
    // about unsaved changes first.
    Result<bool> cancel();
    // Delete: after the question, the row goes and the dialog closes (true).
    Result<bool> remove();

    // The pick lists of the dialog's boxes.
    picklist::PickListStore &pickLists() { return *m_pickLists; }
    prompt::Prompter *prompter() const { return m_services.prompter; }

    // The saved contact's id (after accept); -1 before.
    qint64 savedId() const { return m_savedId; }

    // IFieldStringValue: the current text of a box by inquiry-style name.
    QString GetFieldStringValue(const QString &name) const;

private:
    QDateTime now() const;
    // The pick-list check of one value; the title to name in the message
    // when it is refused.
    Result<std::optional<QString>> refusedBy(const QString &pickField, const QString &text, const QString &checkName);
    // Values of the custom controls as the columns take them; a refused
    // one-line value fails with its message and sets the focus request.
    Result<QHash<QString, QVariant>> customColumnValues();
    Result<bool> validateAndPost();
    Result<void> post(const QHash<QString, QVariant> &values);
    Result<void> checkConcurrentChanges(const QHash<QString, QVariant> &changed);
    QString columnOf(const QString &name) const; // the live spelling; empty when absent
    int columnType(const QString &column) const;

    ContactEditServices m_services;
    qint64 m_contactId = -1;
    qint64 m_savedId = -1;
    std::array<QString, kContactFieldCount> m_texts;
    QHash<QString, QVariant> m_custom;       // by lower-case field name
    QHash<QString, QVariant> m_loaded;       // by upper-case column: the values as read
    QHash<QString, int> m_columnTypes;       // by upper-case column
    QHash<QString, int> m_columnSizes;
    QHash<QString, QString> m_columnNames;   // upper-case -> live spelling
    QList<ContactLayoutPage> m_pages;
    std::unique_ptr<picklist::PickListStore> m_pickLists;
    bool m_changed = false;
    std::optional<Focus> m_focus;
};

} // namespace kv::client
