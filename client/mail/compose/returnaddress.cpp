/*
 * Reads the return-address mode from a settings text and builds the From text with the address
 * that mode selects.
 */
#include "returnaddress.h"

#include <QRegularExpression>

namespace kv::mail {

QString settingItem(const QString &data, const QString &name, int maxLength)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n]+"));
    QString found;
    for (const QString &item : data.split(lineBreak, Qt::SkipEmptyParts)) {
        if (!item.contains(name, Qt::CaseInsensitive))
            continue;
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        // The cut comes before the trim, so leading blanks use up the limit: with maxLength 4, "=
        // USER" gives "US".
        found = eq < 0 ? QString() : item.mid(eq + 1).left(maxLength).trimmed();
    }
    return found;
}

QString returnAddressMode(const QString &emailSettings)
{
    const QString mode = settingItem(emailSettings, QStringLiteral("ReturnAddress")).toUpper();
    return mode.isEmpty() ? QStringLiteral("GLOBAL") : mode;
}

QString composedFrom(const SenderChoice &choice)
{
    QString address = choice.managedAddress;
    if (choice.multipleSmtp)
        address = choice.sendAs;
    // The mode outranks the multiple-SMTP choice. The comparison is case-sensitive, hence the
    // upper-casing in returnAddressMode().
    if (choice.mode == QLatin1String("USER"))
        address = choice.userEmail;
    else if (choice.mode == QLatin1String("DEPT"))
        address = choice.deptEmail;
    return choice.emailIdentity + QLatin1Char('<') + address.trimmed() + QLatin1Char('>');
}

} // namespace kv::mail
