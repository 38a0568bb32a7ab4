/*
 * Cuts address text into a list of trimmed pieces and maps a setting's text to a back end, keeping
 * no state.
 */
#include "emailsystem.h"

namespace kv::mail {

namespace {
// Takes in U+0000 to U+0020 and, by category, DEL and the C1 controls.
bool isBlankOrControl(QChar c) { return c.unicode() <= 0x20 || c.category() == QChar::Other_Control; }
}

QStringList splitAddressList(const QString &text)
{
    QStringList result;
    // " a ;; b,c" gives "a" and "b,c": the piece between the two semicolons is empty and dropped.
    for (const QString &piece : text.split(QLatin1Char(';'))) {
        qsizetype from = 0, to = piece.size();
        while (from < to && isBlankOrControl(piece.at(from)))
            ++from;
        while (to > from && isBlankOrControl(piece.at(to - 1)))
            --to;
        if (to > from)
            result.append(piece.mid(from, to - from));
    }
    return result;
}

SendMethod sendMethodFromSetting(const QString &value)
{
    const QString v = value.trimmed().toUpper();
    if (v == QLatin1String("POSTOFFICE"))
        return SendMethod::PostOffice;
    if (v == QLatin1String("MAPI") || v == QLatin1String("OUTLOOK8") || v == QLatin1String("OUTLOOK2K"))
        return SendMethod::Mapi;
    return SendMethod::NotConfigured;
}

QString notConfiguredMessage() { return QStringLiteral("Quenlix Kelvaro's e-mail options are not configured"); }

} // namespace kv::mail
