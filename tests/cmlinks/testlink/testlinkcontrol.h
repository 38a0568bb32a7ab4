#pragma once

// The test link module: a contact manager with two levels (people and the
// company records linked to them), several databases, secondary contacts and
// activities, written from the link contract alone. It keeps its contacts in
// memory; tests reach them through ITestLinkControl.
//
// Field ids: "Contact1.<Name>" on the contact, "Company.<Name>" on the linked
// company record (the alternate level), and the pseudo field
// "KVGMLINK.PRIEMAIL" (readable, never writable).

#include <contract/linkinterfaces.h>

#include <QMap>
#include <QString>
#include <QStringList>

namespace kvtest {

inline QUuid testLinkClassId() { return QUuid::fromString(u"{7D3E2A51-0C4B-4F6A-9B1E-3C5D7A8E9F10}"); }

struct TestContact {
    QMap<QString, QString> fields;   // field name (without table) -> value
    QStringList companies;           // ids of linked company records
};

// What a test can see and change inside the test link.
class ITestLinkControl {
public:
    static QUuid iid() { return QUuid::fromString(u"{2B8F6C11-5E4D-4A3B-8C7D-1E2F3A4B5C6D}"); }
    virtual ~ITestLinkControl() = default;

    virtual QMap<QString, TestContact> &contacts() = 0;
    virtual QMap<QString, QMap<QString, QString>> &companies() = 0;
    // Every UpdateContact call, as "id|field|value".
    virtual QStringList &updates() = 0;
    // Every LoadContact call, as "id|field".
    virtual QStringList &loads() = 0;
    virtual QString configuration() const = 0;
    virtual QString selectedDatabase() const = 0;
    virtual QStringList &activities() = 0;
};

} // namespace kvtest
