#include "textconv.h"

#include "runtime.h"

#include <QRegularExpression>

#include <cmath>

namespace kv::pascalscript {

qint64 parseInteger(const QString &s, bool *ok)
{
    *ok = false;
    qsizetype p = 0;
    // Blanks are skipped only in front; one after the digits makes the text invalid.
    while (p < s.size() && s[p].unicode() <= 32)
        ++p;
    bool neg = false;
    if (p < s.size() && (s[p] == u'+' || s[p] == u'-')) {
        neg = s[p] == u'-';
        ++p;
    }
    int base = 10;
    // The sign comes before the base prefix, so "-$10" is -16.
    if (p < s.size() && s[p] == u'$') {
        base = 16;
        ++p;
    } else if (p + 1 < s.size() && s[p] == u'0' && (s[p + 1] == u'x' || s[p + 1] == u'X')) {
        base = 16;
        p += 2;
    }
    // Nothing is left after the sign or prefix, as with "-", "$" or "0x", so this is no number.
    if (p >= s.size())
        return 0;
    quint64 v = 0;
    for (; p < s.size(); ++p) {
        const int d = s[p].isDigit() ? s[p].unicode() - '0'
                      : (base == 16 && s[p].toLower() >= u'a' && s[p].toLower() <= u'f') ? s[p].toLower().unicode() - 'a' + 10
                                                                                              : -1;
        if (d < 0)
            return 0;
        // Tested before multiplying, because unsigned arithmetic would wrap without notice. The
        // division gives the largest v for which v * base + d still fits in 64 bits.
        if (v > (~quint64(0) - quint64(d)) / quint64(base))
            return 0;
        v = v * quint64(base) + quint64(d);
    }
    // A decimal number must fit qint64, whose negative side reaches one further:
    // 9223372036854775808 passes only with a minus. Hexadecimal may use all 64 bits, so
    // $FFFFFFFFFFFFFFFF gives -1.
    if (base == 10 && v > quint64(std::numeric_limits<qint64>::max()) + (neg ? 1 : 0))
        return 0;
    *ok = true;
    // Negating while still unsigned also works for the smallest qint64, whose magnitude has no
    // positive qint64.
    return neg ? qint64(0 - v) : qint64(v);
}

double parseFloat(const QString &text, bool *ok)
{
    *ok = false;
    const QString s = text.trimmed();
    qsizetype p = 0;
    if (p < s.size() && (s[p] == u'+' || s[p] == u'-'))
        ++p;
    qsizetype digits = 0;
    while (p < s.size() && s[p].isDigit())
        ++p, ++digits;
    if (p < s.size() && s[p] == u'.') {
        ++p;
        while (p < s.size() && s[p].isDigit())
            ++p, ++digits;
    }
    // One digit on either side of the point is enough: ".5" and "5." get past this test, "." does
    // not.
    if (!digits)
        return 0;
    if (p < s.size() && (s[p] == u'e' || s[p] == u'E')) {
        ++p;
        if (p < s.size() && (s[p] == u'+' || s[p] == u'-'))
            ++p;
        qsizetype e = 0;
        while (p < s.size() && s[p].isDigit())
            ++p, ++e;
        if (!e)
            return 0;
    }
    if (p != s.size())
        return 0;
    // This has the last word on ok, so a well-formed number out of range, such as "1e999", still
    // fails.
    return s.toDouble(ok);
}

namespace {

// "1.5e-05" -> "1.5E-5"; "1e+20" -> "1E20"
QString tidyExponent(QString s, int minDigits, bool plus)
{
    const qsizetype e = s.indexOf(u'e');
    if (e < 0)
        return s;
    QString mant = s.left(e);
    QString exp = s.mid(e + 1);
    QChar sign = u'+';
    if (exp.startsWith(u'+') || exp.startsWith(u'-')) {
        sign = exp[0];
        exp = exp.mid(1);
    }
    // Zeros are stripped down to one digit and then padded to minDigits, so the width does not
    // depend on what Qt wrote: "e-05" with three digits becomes "E-005".
    while (exp.size() > 1 && exp.startsWith(u'0'))
        exp = exp.mid(1);
    exp = exp.rightJustified(minDigits, u'0');
    return mant + QLatin1Char('E') + (sign == u'-' ? QStringLiteral("-") : (plus ? QStringLiteral("+") : QString())) + exp;
}

QString groupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype k = 0; k < n; ++k) {
        // Expects bare digits without sign or point. For "1234567" commas go in where 6 and 3
        // digits remain, giving "1,234,567".
        if (k > 0 && (n - k) % 3 == 0)
            out += u',';
        out += digits[k];
    }
    return out;
}

QString fixed(double v, int prec, bool thousands)
{
    // Sign and digits are handled apart, so that grouping sees only digits.
    QString s = QString::number(std::fabs(v), 'f', prec);
    if (thousands) {
        const qsizetype dot = s.indexOf(u'.');
        s = groupThousands(dot < 0 ? s : s.left(dot)) + (dot < 0 ? QString() : s.mid(dot));
    }
    bool zero = true;
    for (QChar ch : s)
        if (ch.isDigit() && ch != u'0')
            zero = false;
    // The minus is dropped when rounding leaves only zeros: -0.001 with two decimals is "0.00".
    return (v < 0 && !zero ? QStringLiteral("-") : QString()) + s;
}

} // namespace

QString formatFloatGeneral(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NAN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 reads "0.3".
    return tidyExponent(QString::number(d, 'g', 15), 1, false);
}

QString formatFloatPattern(const QString &pattern, double d)
{
    // Sections: positive;negative;zero.
    QStringList sections;
    {
        QString cur;
        QChar quote;
        for (QChar ch : pattern) {
            // A semicolon inside quotes does not split. The quotes stay in the section because the
            // later passes need them to recognise literal text.
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
                cur += ch;
            } else if (ch == u'"' || ch == u'\'') {
                quote = ch;
                cur += ch;
            } else if (ch == u';') {
                sections << cur;
                cur.clear();
            } else {
                cur += ch;
            }
        }
        sections << cur;
    }
    // There is at least one section, even for an empty pattern, because the last piece is always
    // added.
    QString fmt = sections[0];
    bool dropSign = false;
    if (d < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        fmt = sections[1];
        // The negative section shows the sign in its own way: "0.00;(0.00)" turns -5 into
        // "(5.00)". If that section is empty, the first is used with a minus.
        dropSign = true;
    }
    if (fmt.isEmpty())
        return formatFloatGeneral(d);
    // Locate the placeholder block.
    qsizetype first = -1, last = -1;
    {
        QChar quote;
        for (qsizetype k = 0; k < fmt.size(); ++k) {
            const QChar ch = fmt[k];
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
                continue;
            }
            if (ch == u'"' || ch == u'\'') {
                quote = ch;
                continue;
            }
            if (ch == u'0' || ch == u'#' || ch == u'.' || ch == u',') {
                if (first < 0)
                    first = k;
                // Moves on with each placeholder, so first and last end up enclosing the whole
                // number block; what lies outside becomes prefix and suffix.
                last = k;
            } else if ((ch == u'E' || ch == u'e') && first >= 0 && k + 1 < fmt.size() && (fmt[k + 1] == u'+' || fmt[k + 1] == u'-')) {
                // An E counts as an exponent only after a placeholder and with a sign behind it.
                // Its zeros are taken into the block, and k jumps past them.
                qsizetype j = k + 2;
                while (j < fmt.size() && fmt[j] == u'0')
                    ++j;
                last = j - 1;
                k = j - 1;
            }
        }
    }
    auto literal = [](const QString &t) {
        QString out;
        QChar quote;
        for (QChar ch : t) {
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
                else
                    out += ch;
            } else if (ch == u'"' || ch == u'\'') {
                quote = ch;
            } else {
                out += ch;
            }
        }
        return out;
    };
    // Without a placeholder the number does not appear at all, only the literal text.
    if (first < 0)
        return literal(fmt);
    const QString prefix = literal(fmt.left(first));
    const QString suffix = literal(fmt.mid(last + 1));
    QString block = fmt.mid(first, last - first + 1);
    int expDigits = -1;
    bool expPlus = false;
    const qsizetype epos = block.indexOf(QRegularExpression(QStringLiteral("[eE][+-]")));
    if (epos >= 0) {
        expPlus = block[epos + 1] == u'+';
        // The zeros after the sign set the least number of exponent digits: "0.00E+00" gives 2. A
        // value of -1 means plain notation.
        expDigits = int(block.size() - epos - 2);
        block = block.left(epos);
    }
    const qsizetype dot = block.indexOf(u'.');
    const QString intPart = dot < 0 ? block : block.left(dot);
    const QString fracPart = dot < 0 ? QString() : block.mid(dot + 1);
    const bool thousands = intPart.contains(u',');
    // A 0 is a digit that must appear and a # one that may: "#,##0.0#" gives minInt 1, minFrac 1
    // and maxFrac 2.
    const int minInt = int(intPart.count(u'0'));
    const int minFrac = int(fracPart.count(u'0'));
    const int maxFrac = int(fracPart.count(u'0') + fracPart.count(u'#'));
    QString body;
    double v = std::fabs(d);
    if (expDigits >= 0) {
        // Zero has no logarithm and gets exponent 0. For 12345 and "0.00E+00" the exponent is 4
        // and the mantissa 1.2345, which ends as "1.23E+04".
        int exp = v == 0 ? 0 : int(std::floor(std::log10(v)));
        const int intDigits = std::max(1, minInt);
        // More integer digits lower the exponent: "00.0E+0" shows 12345 as "12.3E+3".
        exp -= intDigits - 1;
        double mant = v / std::pow(10.0, exp);
        QString m = QString::number(mant, 'f', maxFrac);
        // Rounding can carry into an extra digit: 9.999 becomes "10.00" with two decimals. The
        // exponent then goes up by one and the mantissa is made again, giving "1.00E+01".
        if (m.startsWith(QString::number(std::pow(10.0, intDigits), 'f', 0))) {
            ++exp;
            m = QString::number(v / std::pow(10.0, exp), 'f', maxFrac);
        }
        while (maxFrac > minFrac && m.contains(u'.') && m.endsWith(u'0') && m.size() - m.indexOf(u'.') - 1 > minFrac)
            m.chop(1);
        if (m.endsWith(u'.'))
            m.chop(1);
        QString e = QString::number(std::abs(exp)).rightJustified(std::max(expDigits, 1), u'0');
        body = m + QLatin1Char('E') + (exp < 0 ? QStringLiteral("-") : (expPlus ? QStringLiteral("+") : QString())) + e;
    } else {
        // Round half away from zero at maxFrac digits.
        const double scale = std::pow(10.0, maxFrac);
        // v is already a magnitude, so 0.125 at two digits goes through 12.5 and 13 to 0.13.
        v = std::round(v * scale) / scale;
        QString s = QString::number(v, 'f', maxFrac);
        QString ip = s, fp;
        const qsizetype sd = s.indexOf(u'.');
        if (sd >= 0) {
            ip = s.left(sd);
            fp = s.mid(sd + 1);
        }
        // Only zeros in optional places are removed: 2.5 under "0.0#" is first "2.50" and then
        // "2.5".
        while (fp.size() > minFrac && fp.endsWith(u'0'))
            fp.chop(1);
        // Without a 0 before the point the leading zero is left out: "#.##" shows 0.5 as ".5".
        if (ip == QLatin1String("0") && minInt == 0)
            ip.clear();
        // Padding has to come before grouping, so that the added zeros are grouped too: "0,000"
        // shows 7 as "0,007".
        ip = ip.rightJustified(minInt, u'0');
        if (thousands)
            ip = groupThousands(ip);
        body = ip + (fp.isEmpty() ? QString() : QStringLiteral(".") + fp);
        if (body.isEmpty())
            body = QStringLiteral("0");
        bool zero = true;
        for (QChar ch : body)
            if (ch.isDigit() && ch != u'0')
                zero = false;
        // A negative number that rounds to zero loses its minus: -0.01 under "0.0" is "0.0".
        if (zero)
            dropSign = true;
    }
    // The minus goes in front of the prefix: "$0.00" shows -5 as "-$5.00".
    return (d < 0 && !dropSign ? QStringLiteral("-") : QString()) + prefix + body + suffix;
}

QString formatString(const QString &fmt, const std::vector<Value> &args)
{
    QString out;
    size_t next = 0;
    // throwError() never returns, so code after a bad() may rely on the condition that was tested.
    auto bad = [&]() -> void {
        throwError(QStringLiteral("EConvertError"), QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
    };
    auto arg = [&]() -> const Value & {
        if (next >= args.size())
            bad();
        const Value &v = args[next++];
        // References are resolved here, so the type tests below see the value itself.
        return v.t == VT::Ref ? *v.ref : v;
    };
    for (qsizetype p = 0; p < fmt.size(); ++p) {
        if (fmt[p] != u'%') {
            out += fmt[p];
            continue;
        }
        if (++p >= fmt.size())
            bad();
        if (fmt[p] == u'%') {
            out += u'%';
            continue;
        }
        auto number = [&](int &target) -> bool {
            if (p >= fmt.size())
                return false;
            if (fmt[p] == u'*') {
                const qint64 v = toInt(arg());
                if (v > 1000000)
                    bad();
                target = int(v);
                ++p;
                return true;
            }
            qsizetype b = p;
            while (p < fmt.size() && fmt[p].isDigit())
                ++p;
            // No digits: p has not moved and the caller treats the part as absent.
            if (b == p)
                return false;
            bool ok = false;
            target = fmt.mid(b, p - b).toInt(&ok);
            // Also catches digits that overflow an int. The cap bounds how much padding a
            // directive can ask for.
            if (!ok || target > 1000000)
                bad();
            return true;
        };
        // -1 stands for not given; for a missing precision each type below picks its own default.
        int index = -1, width = -1, prec = -1;
        bool left = false;
        {
            const qsizetype save = p;
            int n = -1;
            if (number(n) && p < fmt.size() && fmt[p] == u':') {
                index = n;
                ++p;
            } else {
                p = save;
            }
        }
        if (p < fmt.size() && fmt[p] == u'-') {
            left = true;
            ++p;
        }
        if (p < fmt.size())
            number(width);
        if (p < fmt.size() && fmt[p] == u'.') {
            ++p;
            // A point without a number means precision 0, not the default.
            if (!number(prec))
                prec = 0;
        }
        if (p >= fmt.size())
            bad();
        // Indexes count from 0, and later directives go on from there: "%1:s %s" uses arguments 1
        // and 2.
        if (index >= 0)
            next = size_t(index);
        const QChar type = fmt[p].toLower();
        const Value &v = arg();
        const bool isInt = v.t == VT::Int;
        const bool isNum = isInt || v.t == VT::Float;
        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            if (!isInt)
                bad();
            qint64 i = v.i;
            // A negative number is shown by its low 32 bits, so -1 becomes 4294967295.
            if (type == u'u' && i < 0)
                i = qint64(quint32(i));
            piece = QString::number(i < 0 ? -i : i);
            if (prec > 0)
                piece = piece.rightJustified(prec, u'0');
            // Added after the zero padding so that it stays in front: "%.5d" shows -42 as
            // "-00042".
            if (i < 0)
                piece.prepend(u'-');
            break;
        }
        case 'x':
            if (!isInt)
                bad();
            // Negative numbers keep only their low 32 bits, so -1 gives "FFFFFFFF"; others may use
            // all 64.
            piece = QString::number(v.i < 0 ? quint64(quint32(v.i)) : quint64(v.i), 16).toUpper();
            if (prec > 0)
                piece = piece.rightJustified(prec, u'0');
            break;
        case 'f':
        case 'n':
        case 'm':
            if (!isNum)
                bad();
            piece = fixed(toFloat(v), prec < 0 ? 2 : prec, type != u'f');
            break;
        case 'e':
            if (!isNum)
                bad();
            // Precision counts significant digits here, while Qt counts decimals, hence the minus
            // 1. "%.3e" shows 1234.5 as "1.23E+003".
            piece = tidyExponent(QString::number(toFloat(v), 'e', (prec < 0 ? 15 : std::max(prec, 1)) - 1), 3, true);
            break;
        case 'g':
            if (!isNum)
                bad();
            piece = tidyExponent(QString::number(toFloat(v), 'g', prec < 0 ? 15 : std::max(prec, 1)), 1, false);
            break;
        case 's':
            if (v.t != VT::Str && v.t != VT::Char && v.t != VT::Empty)
                bad();
            piece = toStr(v);
            // For text the precision is a maximum length: "%.2s" cuts "abc" to "ab".
            if (prec >= 0)
                piece = piece.left(prec);
            break;
        default:
            bad();
        }
        // The width is a minimum; a longer piece is never cut.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width, u' ') : piece.rightJustified(width, u' ');
        out += piece;
    }
    return out;
}

} // namespace kv::pascalscript
