/*
 * Turns a typed inquiry number into its full form and keeps the last accepted one; it does not
 * check for digits.
 */
#include "gotomodel.h"

namespace kv::inquiry {

QString NormaliseInquiryNumber(const QString &text)
{
    QString s = text.trimmed();
    if (!s.contains(QLatin1Char('-'))) {
        // Four characters put the dash first: "1234" becomes "-1234", and the last step makes it
        // "1-1234".
        if (s.length() > 3) {
            s.insert(s.length() - 4, QLatin1Char('-'));
        } else {
            while (s.length() < 4)
                s.prepend(QLatin1Char('0'));
            s.prepend(QStringLiteral("1-"));
        }
    }
    if (s.startsWith(QLatin1Char('-')))
        s.prepend(QLatin1Char('1'));
    return s;
}

bool GotoModel::accept(const QString &text)
{
    // Blanks alone would become "1-0000", a number nobody typed.
    if (text.trimmed().isEmpty())
        return false;
    m_inquiryNumber = NormaliseInquiryNumber(text);
    return true;
}

} // namespace kv::inquiry
