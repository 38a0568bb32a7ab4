#include "formattext.h"

namespace kv {

namespace {

QString pad(QString text, int width, bool leftAlign)
{
    if (width > text.size()) {
        const QString fill(width - text.size(), QLatin1Char(' '));
        text = leftAlign ? text + fill : fill + text;
    }
    return text;
}

// Digits of an integer padded with zeros to `precision` digits (sign kept in front).
QString integerText(qlonglong value, int base, int precision)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value, base);
    if (base == 16)
        digits = digits.toUpper();
    if (precision > digits.size())
        digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
    return negative ? QLatin1Char('-') + digits : digits;
}

} // namespace

QString formatText(const QString &format, const QVariantList &args)
{
    QString out;
    qsizetype argIndex = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < n && format.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype p = i + 1;
        bool leftAlign = false;
        if (p < n && format.at(p) == QLatin1Char('-')) {
            leftAlign = true;
            ++p;
        }
        int width = 0;
        while (p < n && format.at(p).isDigit())
            width = width * 10 + format.at(p++).digitValue();
        int precision = -1;
        if (p < n && format.at(p) == QLatin1Char('.')) {
            ++p;
            precision = 0;
            while (p < n && format.at(p).isDigit())
                precision = precision * 10 + format.at(p++).digitValue();
        }
        if (p >= n || argIndex >= args.size()) {
            out += format.mid(i, p - i + (p < n ? 1 : 0));
            i = p;
            continue;
        }
        const QVariant &arg = args.at(argIndex);
        QString piece;
        switch (format.at(p).toLower().unicode()) {
        case 's':
            piece = arg.toString();
            if (precision >= 0)
                piece.truncate(precision);
            break;
        case 'd':
            piece = integerText(arg.toLongLong(), 10, precision);
            break;
        case 'u':
            piece = integerText(qlonglong(arg.toULongLong()), 10, precision);
            break;
        case 'x':
            piece = integerText(arg.toLongLong(), 16, precision);
            break;
        case 'f':
            piece = QString::number(arg.toDouble(), 'f', precision < 0 ? 2 : precision);
            break;
        default:
            out += format.mid(i, p - i + 1);
            i = p;
            continue;
        }
        ++argIndex;
        out += pad(piece, width, leftAlign);
        i = p;
    }
    return out;
}

} // namespace kv
