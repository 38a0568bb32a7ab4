/*
 * Fills an RMA mask one tag at a time. BuildRmaNumber passes the text through replaceTag once per
 * tag, each pass working on the result of the one before, so the order of the calls is part of the
 * outcome. replaceTag splits the text around the tag, reads the width and joins the parts around
 * the shaped value.
 */
#include "rmamask.h"

namespace kv::inquiry {

namespace {

enum class TagKind { Text, Number };

// Upper case for the letters a to z only, as the stored numbers expect.
QString asciiUpper(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return result;
}

QString replaceTag(const QString &text, const QString &name, const QString &value, TagKind kind)
{
    const QString open = QLatin1Char('<') + name;
    const qsizetype at = text.indexOf(open);
    if (at < 0)
        return text;
    const QString prefix = text.left(at);
    const QString after = text.mid(at + open.size());
    const qsizetype close = after.indexOf(QLatin1Char('>'));
    // Without a closing bracket, everything after the tag name is read as the width and nothing is
    // left as suffix.
    const QString digits = close < 0 ? after : after.left(close);
    const QString suffix = close < 0 ? QString() : after.mid(close + 1);
    bool ok = false;
    int width = digits.toInt(&ok);
    if (!ok)
        width = 0;
    if (width == 0)
        return prefix + value + suffix;
    if (width < 0)
        return prefix + suffix;
    if (kind == TagKind::Number) {
        QString padded = value;
        while (padded.size() < width)
            padded.prepend(QLatin1Char('0'));
        // Taking the right part also shortens values that are too long: with width 5, 42 becomes
        // 00042 and 1234567 becomes 34567.
        return prefix + padded.right(width) + suffix;
    }
    return prefix + value.left(width) + suffix;
}

} // namespace

QString BuildRmaNumber(const QString &contactName, const QString &company, const QString &inquiryNo, const QString &product,
                       const QString &recordId, const QString &mask, const QDate &today)
{
    QString text = mask;
    text = replaceTag(text, QStringLiteral("CON"), asciiUpper(contactName), TagKind::Text);
    text = replaceTag(text, QStringLiteral("COM"), asciiUpper(company), TagKind::Text);
    text = replaceTag(text, QStringLiteral("INQ"), inquiryNo, TagKind::Number);
    text = replaceTag(text, QStringLiteral("PRD"), asciiUpper(product), TagKind::Text);
    text = replaceTag(text, QStringLiteral("RID"), recordId, TagKind::Number);
    text = replaceTag(text, QStringLiteral("DAY"), QString::number(today.day()), TagKind::Number);
    text = replaceTag(text, QStringLiteral("MTH"), QString::number(today.month()), TagKind::Number);
    text = replaceTag(text, QStringLiteral("YER"), QString::number(today.year()), TagKind::Number);
    return text;
}

} // namespace kv::inquiry
