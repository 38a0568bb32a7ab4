#pragma once

#include <QList>
#include <QString>

namespace kv::mime {

// One mailbox of an address header: the display name (decoded, may be empty)
// and the bare address. Groups are flattened into their members.
struct MailAddress {
    QString name;
    QString address;

    // "Name <addr>" with the name quoted when it needs it, or the bare address
    // when there is no name. This is the form shown to users and written back
    // into companion files such as a blind-copy list.
    QString toString() const;
    bool isEmpty() const { return address.isEmpty() && name.isEmpty(); }
    bool operator==(const MailAddress &) const = default;
};

// Parses an address list as it appears in a header or a line of a blind-copy
// file ("A <a@x>, b@y"). RFC 2047 words in names are decoded. Unparseable text
// yields what could be read; never fails.
QList<MailAddress> parseAddressList(const QString &text);

// The bare address of one header value: the text between "<" and ">" when
// present, otherwise the whole value; trimmed either way.
QString bareAddress(const QString &value);

// Entries joined by ", " in their toString() form.
QString joinAddresses(const QList<MailAddress> &addresses);

} // namespace kv::mime
