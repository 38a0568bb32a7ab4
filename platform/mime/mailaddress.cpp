/*
 * Converts between header text and lists of MailAddress. GMime parses the text and appendAddresses
 * copies its result into plain values, so no GMime object leaves parseAddressList. In the other
 * direction joinAddresses relies on toString to quote names, which keeps a comma inside a name
 * apart from the commas between entries.
 */
#include "mailaddress.h"

#include "gmimeglue_p.h"

namespace kv::mime {

using namespace detail;

QString MailAddress::toString() const
{
    if (name.isEmpty())
        return address;
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    bool quote = false;
    for (const QChar c : name) {
        if (specials.contains(c)) {
            quote = true;
            break;
        }
    }
    QString shown = name;
    if (quote) {
        // Backslashes are doubled first; the other way round, those just added before quotes would
        // be doubled too. The name a"b becomes "a\"b".
        shown.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        shown.replace(QLatin1Char('"'), QLatin1String("\\\""));
        shown = QLatin1Char('"') + shown + QLatin1Char('"');
    }
    if (address.isEmpty())
        return shown;
    return shown + QLatin1String(" <") + address + QLatin1Char('>');
}

namespace detail {
// A group is replaced by its members through recursion, at its place in the list, so the order of
// the header is kept. Entries already in out stay.
void appendAddresses(InternetAddressList *list, QList<MailAddress> &out)
{
    if (!list)
        return;
    const int n = internet_address_list_length(list);
    for (int i = 0; i < n; ++i) {
        InternetAddress *ia = internet_address_list_get_address(list, i);
        if (INTERNET_ADDRESS_IS_GROUP(ia)) {
            appendAddresses(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(ia)), out);
            continue;
        }
        if (!INTERNET_ADDRESS_IS_MAILBOX(ia))
            continue;
        MailAddress a;
        a.name = fromUtf8(internet_address_get_name(ia)).trimmed();
        a.address = fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(ia))).trimmed();
        // A name without an address (damaged header) is nobody to write to.
        if (!a.address.isEmpty())
            out.append(a);
    }
}
} // namespace detail

QList<MailAddress> parseAddressList(const QString &text)
{
    QList<MailAddress> out;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.trimmed().isEmpty())
        return out;
    // A text that does not parse gives a null list, which appendAddresses takes as empty.
    GPtr<InternetAddressList> list(internet_address_list_parse(parserOptions(), utf8.constData()));
    appendAddresses(list.get(), out);
    return out;
}

// In "Ann <x>" open is 4 and close is 6, so mid(5, 1) gives x. Without a closing bracket the whole
// value is returned trimmed, and "<>" gives an empty text.
QString bareAddress(const QString &value)
{
    const qsizetype open = value.indexOf(QLatin1Char('<'));
    if (open >= 0) {
        const qsizetype close = value.indexOf(QLatin1Char('>'), open + 1);
        if (close > open)
            return value.mid(open + 1, close - open - 1).trimmed();
    }
    return value.trimmed();
}

QString joinAddresses(const QList<MailAddress> &addresses)
{
    QStringList parts;
    for (const MailAddress &a : addresses)
        parts.append(a.toString());
    return parts.join(QLatin1String(", "));
}

} // namespace kv::mime
