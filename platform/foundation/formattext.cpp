/*
 * Fills printf-like templates from a list of variants. formatText copies plain characters and, at
 * a placeholder, lets readSpec take the flag, width and precision before the kind letter chooses
 * the conversion. Arguments are used up in order, one for each placeholder that is filled.
 * formatTextLimitProblem walks a template with the same readSpec but formats nothing, so both
 * apply the same bound.
 */
#include "formattext.h"

namespace kv {

namespace {

// Only widens: a text longer than the width stays whole.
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
    // The sign is not counted: -7 with precision 2 gives "-07", and -255 in base 16 gives "-FF".
    if (precision > digits.size())
        digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
    return negative ? QLatin1Char('-') + digits : digits;
}

// Reads the digits at `p` (moving past them) as a count; a count above
// kFormatTextMaxField gives the bound and sets `tooLarge`. The digits as
// written are kept in `written` for messages.
int readCount(const QString &format, qsizetype &p, bool *tooLarge, QString *written = nullptr)
{
    const qsizetype start = p;
    int value = 0;
    while (p < format.size() && format.at(p).isDigit()) {
        const int digit = format.at(p++).digitValue();
        // Tested before multiplying, so the value cannot overflow: after 25 a 5 passes, as 25 is
        // not above (255 - 5) / 10, but a 6 lowers that limit to 24. Later digits are still
        // consumed, so the position ends up behind the whole count.
        if (digit < 0 || value > (kFormatTextMaxField - digit) / 10) {
            value = kFormatTextMaxField;
            *tooLarge = true;
        } else if (!*tooLarge) {
            value = value * 10 + digit;
        }
    }
    if (written)
        *written = format.mid(start, p - start);
    return value;
}

// One placeholder's flags, width and precision, read from just after its '%'.
struct Spec {
    bool leftAlign = false;
    int width = 0;
    // -1 means no precision was written; a dot without digits gives 0, so "%.f" prints no
    // decimals.
    int precision = -1;
    bool widthTooLarge = false;
    bool precisionTooLarge = false;
    QString widthText;
    QString precisionText;
};

Spec readSpec(const QString &format, qsizetype &p)
{
    Spec s;
    const qsizetype n = format.size();
    if (p < n && format.at(p) == QLatin1Char('-')) {
        s.leftAlign = true;
        ++p;
    }
    s.width = readCount(format, p, &s.widthTooLarge, &s.widthText);
    if (p < n && format.at(p) == QLatin1Char('.')) {
        ++p;
        s.precision = readCount(format, p, &s.precisionTooLarge, &s.precisionText);
    }
    return s;
}

} // namespace

QString formatTextLimitProblem(const QString &format)
{
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (format.at(i) != QLatin1Char('%'))
            continue;
        if (i + 1 < n && format.at(i + 1) == QLatin1Char('%')) {
            ++i;
            continue;
        }
        qsizetype p = i + 1;
        const Spec s = readSpec(format, p);
        if (s.widthTooLarge)
            return QStringLiteral("the width %1 is larger than %2").arg(s.widthText).arg(kFormatTextMaxField);
        if (s.precisionTooLarge)
            return QStringLiteral("the precision %1 is larger than %2").arg(s.precisionText).arg(kFormatTextMaxField);
        // One short of p, because the loop's own step then lands on the character after the
        // counts.
        i = p - 1;
    }
    return {};
}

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
        const Spec spec = readSpec(format, p);
        const bool leftAlign = spec.leftAlign;
        const int width = spec.width;
        const int precision = spec.precision;
        // The text ended or the arguments ran out: the placeholder is copied, with its kind letter
        // if there is one, so "%5d" stays "%5d".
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
            // For text the precision is a maximum length: "%.3s" of "Monday" gives "Mon".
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
        // An unknown kind leaves before argIndex is advanced, so the next placeholder gets this
        // argument.
        default:
            out += format.mid(i, p - i + 1);
            i = p;
            continue;
        }
        ++argIndex;
        // Width comes after precision: 7 under "%5.2d" is "07" first and then gets three blanks in
        // front.
        out += pad(piece, width, leftAlign);
        i = p;
    }
    return out;
}

} // namespace kv
