#pragma once

// A new database of this version (SQLite or PostgreSQL) with contacts, for
// the built-in contact manager and the link client.

#include <dbfixture.h>

#include <QMap>
#include <QString>
#include <QVariant>

#include <ostream>

// Readable QString and QStringList values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{';
    for (const QString &s : list)
        *os << " \"" << s.toStdString() << '"';
    *os << " }";
}

namespace kvtest {

// The mappings of the built-in manager over the standard Contacts columns,
// as "Name=Value" lines joined by CR LF.
QString standardStandAloneConfig();

class ContactsDbTest : public DbTest {
protected:
    void SetUp() override;

    // Inserts a contact and returns its CONTACTS_ID.
    qint64 addContact(const QMap<QString, QVariant> &columns);
    void putSettingsGroup(const QString &group, const QString &text);
    QVariant contactColumn(qint64 id, const QString &column);
};

} // namespace kvtest
