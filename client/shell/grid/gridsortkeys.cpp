/*
 * Builds the texts by which grid cells are ordered and compares them. Integers, floats and dates
 * are padded to a common width, so comparing characters from the left also compares the digits of
 * equal weight. variantSortKey picks the format from the value's own type, while fieldSortKey
 * picks it from the declared column type; both use the same three formatters. Keys are not folded
 * when they are built: compareSortTexts ignores ASCII case as it goes, and foldSortKey gives a
 * folded text where one is needed.
 */
#include "gridsortkeys.h"

#include "gridcelltext.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kv::grid {

QString integerSortKey(qint64 value)
{
    const bool negative = value < 0;
    // Subtracting in unsigned arithmetic gives the magnitude even for the smallest qint64, whose
    // negation would overflow as a signed number.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    char buf[32];
    int pos = 31;
    buf[pos] = 0;
    quint64 v = magnitude;
    // Digits are written from the end of the buffer backwards; the do loop gives 0 one digit. For
    // -42 it writes 42, the padding makes 15 digits, and the sign in front gives -000000000000042.
    do {
        buf[--pos] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (31 - pos < 15)
        buf[--pos] = '0';
    if (negative)
        buf[--pos] = '-';
    return QString::fromLatin1(buf + pos, 31 - pos);
}

QString floatSortKey(double value)
{
    // to_chars is locale-free: the key never depends on the decimal separator.
    char digits[400];
    const auto res = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4);
    const int n = int(res.ptr - digits);
    // A text of 30 or more characters is kept whole rather than cut. A shorter one is padded on
    // the left: 12.5 becomes 12.5000, seven characters after 23 spaces.
    if (n >= 30)
        return QString::fromLatin1(digits, n);
    char buf[30];
    std::memset(buf, ' ', size_t(30 - n));
    std::memcpy(buf + (30 - n), digits, size_t(n));
    return QString::fromLatin1(buf, 30);
}

QString dateSortKey(const QDateTime &value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    char buf[15];
    const int parts[6] = {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
    // The year is held to 0..9999 so that it always fills exactly four digits.
    int y = qBound(0, parts[0], 9999);
    buf[0] = char('0' + y / 1000);
    buf[1] = char('0' + y / 100 % 10);
    buf[2] = char('0' + y / 10 % 10);
    buf[3] = char('0' + y % 10);
    // Part i lands at offsets 2+2i and 3+2i, so the month takes 4 and 5 and the seconds 12 and 13.
    // 5 March 2024, 14:07:09 gives 20240305140709.
    for (int i = 1; i < 6; ++i) {
        buf[2 + 2 * i] = char('0' + parts[i] / 10 % 10);
        buf[3 + 2 * i] = char('0' + parts[i] % 10);
    }
    return QString::fromLatin1(buf, 14);
}

bool isDateVariant(const QVariant &value)
{
    const int id = value.typeId();
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

static QDateTime variantDateTime(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A bare time is put on the zero day of TDateTime, so times differ only in their last six
        // digits.
        return QDateTime(data::fromTDateTime(0).date(), value.toTime());
    default:
        return value.toDateTime();
    }
}

QString variantSortKey(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return integerSortKey(value.isNull() ? 0 : value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return floatSortKey(value.isNull() ? 0.0 : value.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        // A null date sorts as the TDateTime value 0, just as null numbers above sort as zero.
        return value.isNull() ? dateSortKey(data::fromTDateTime(0)) : dateSortKey(variantDateTime(value));
    case QMetaType::QByteArray:
        return QString();
    default:
        // Texts, Booleans and kinds without a key of their own sort by their
        // text, which no format setting changes.
        return displayText(value, FormatSettings());
    }
}

bool isDateFieldType(data::TFieldType type)
{
    using enum data::TFieldType;
    return type == ftDate || type == ftTime || type == ftDateTime;
}

QString fieldSortKey(const data::TPDField &field, data::TFieldType type)
{
    using enum data::TFieldType;
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
        return integerSortKey(field.AsInteger());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return floatSortKey(field.AsFloat());
    case ftDate:
    case ftTime:
    case ftDateTime:
        return dateSortKey(data::fromTDateTime(field.AsDateTime()));
    case ftMemo:
    case ftBytes:
        return QString();
    default:
        return field.AsString();
    }
}

QString foldSortKey(const QString &key)
{
    const QChar *data = key.constData();
    const qsizetype n = key.size();
    qsizetype i = 0;
    while (i < n && !(data[i].unicode() >= 'a' && data[i].unicode() <= 'z'))
        ++i;
    if (i == n)
        return key;
    // Calling data() detaches the copy, so the caller's text stays unchanged; the characters
    // before i need no folding.
    QString out = key;
    QChar *w = out.data();
    for (; i < n; ++i) {
        const char16_t c = w[i].unicode();
        if (c >= 'a' && c <= 'z')
            w[i] = QChar(char16_t(c - 32));
    }
    return out;
}

int compareSortTexts(const QString &a, const QString &b)
{
    const char16_t *pa = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *pb = reinterpret_cast<const char16_t *>(b.constData());
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = pa[i], cb = pb[i];
        if (ca == cb)
            continue;
        // Only differing characters are folded, which keeps equal stretches cheap. For abc and ABD
        // the first two pairs fold to the same letters, then C is below D and the result is -1.
        if (ca >= u'a' && ca <= u'z')
            ca = char16_t(ca - 32);
        if (cb >= u'a' && cb <= u'z')
            cb = char16_t(cb - 32);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace kv::grid
