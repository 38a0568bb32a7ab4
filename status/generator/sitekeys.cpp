#include "sitekeys.h"

namespace kv::status {

namespace {
bool isAsciiAlnum(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
} // namespace

QString inquiryKey(const QString &inquiryNumber, const QString &company)
{
    if (inquiryNumber.isEmpty() || company.isEmpty())
        return {};
    QString digits;
    for (QChar c : inquiryNumber) {
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digits += c;
    }
    const qsizetype at = std::clamp<qsizetype>(inquiryNumber.size() - 5, 0, digits.size());
    digits.insert(at, QLatin1Char('-'));
    QString letters;
    for (QChar c : company) {
        if (letters.size() == 5)
            break;
        if (isAsciiAlnum(c))
            letters += c.toUpper();
    }
    return digits + letters;
}

QString emailKey(const QString &address)
{
    QString out = address;
    for (QChar &c : out) {
        switch (c.unicode()) {
        case '@': case '.': case '/': case '\\': case '?': case '*': c = QLatin1Char('_'); break;
        default: break;
        }
    }
    return out;
}

QString markerEmailKey(const QString &address)
{
    QString out = address;
    for (QChar &c : out) {
        if (c == QLatin1Char('@') || c == QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    return out;
}

QString phoneKey(const QString &phone)
{
    QString digits;
    for (QChar c : phone) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9') {
            if (digits.isEmpty() && u == '1')
                continue;
            digits += c;
        } else if (u == ' ' && digits.size() > 7) {
            break;
        }
    }
    if (digits.startsWith(QLatin1String("011")))
        digits.remove(0, 3);
    return digits;
}

QString companyKey(const QString &company)
{
    QString out;
    for (QChar c : company) {
        if (isAsciiAlnum(c) || c == QLatin1Char('-') || c == QLatin1Char('_'))
            out += c;
    }
    return out;
}

} // namespace kv::status
