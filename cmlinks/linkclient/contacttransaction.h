#pragma once

#include <contract/linkinterfaces.h>

#include <QHash>
#include <QString>
#include <QStringList>

namespace kv::cmlinks {

// The buffered view of one contact while an inquiry of it is open: each field
// is read from the link once, writes stay here until the commit writes the
// changed fields in the order of their first change, each with its last value.
// Field names match without regard to case.
class TContactTransaction {
public:
    // `link` must answer for IOrvContactManager; it is kept for the
    // transaction's life.
    TContactTransaction(const QString &contactId, const QString &altContactId, LinkRef link);

    QString ContactId() const { return m_contactId; }
    QString AltContactId() const { return m_altContactId; }
    const QStringList &ModifiedFields() const { return m_modifiedFields; }
    bool isCached(const QString &fieldName) const { return m_cache.contains(fieldName.toLower()); }

    QString GetContactField(const QString &fieldName);
    // A value of the contact read together with others, kept as if
    // GetContactField had read it (a field already read or written stays).
    void KeepReadValue(const QString &fieldName, const QString &value);
    void PutContactField(const QString &fieldName, const QString &value);
    // Writes every modified field; a refused write raises and leaves the
    // list of modified fields as it was.
    void SaveModifiedContactData();

private:
    bool isAlternateMapping(const QString &fieldName);

    QString m_contactId;
    QString m_altContactId;
    LinkRef m_link;
    IOrvContactManager *m_manager = nullptr;
    QHash<QString, QString> m_cache; // lower-case field name -> value
    QStringList m_modifiedFields;
};

} // namespace kv::cmlinks
