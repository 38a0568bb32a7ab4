/*
 * Evaluates one condition of a report design to true or false. evaluateCondition strips the
 * negations, splits the rest at its first unquoted operator and has operand turn each side into a
 * value, asking the caller's lookup for names. An operand alone is judged by isTruthy; two are
 * compared. Failures travel through the shared error string, which must be empty on entry because
 * any text in it counts as a failure.
 */
#include "condition.h"

#include <QRegularExpression>

namespace kv::report {

bool isTruthy(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double: return value.toDouble() != 0;
    default: break;
    }
    // Text is trimmed first, so blanks alone count as empty. "FALSE" is false too, but the text
    // "0.0" is true.
    const QString text = value.toString().trimmed();
    return !text.isEmpty() && text != QLatin1String("0") && text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

namespace {

QVariant operand(const QString &text, const NameLookup &lookup, QString *error)
{
    const QString t = text.trimmed();
    // Quotes are tried before numbers, so '5' stays text here. A doubled quote inside stands for
    // one: 'it''s' gives it's.
    if (t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\''))
        return t.mid(1, t.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    bool isNumber = false;
    const double d = t.toDouble(&isNumber);
    if (isNumber)
        return d;
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (!name.match(t).hasMatch()) {
        *error = QStringLiteral("\"%1\" is not a name, a number or a quoted text").arg(t);
        return {};
    }
    bool found = false;
    QVariant v = lookup(t, &found);
    if (!found)
        *error = QStringLiteral("unknown name \"%1\"").arg(t);
    return v;
}

} // namespace

bool evaluateCondition(const QString &condition, const NameLookup &lookup, QString *error)
{
    QString c = condition.trimmed();
    bool negate = false;
    // The negation covers the whole rest: !A = 1 means not (A = 1), and two marks cancel out.
    while (c.startsWith(u'!')) {
        negate = !negate;
        c = c.mid(1).trimmed();
    }
    // The operator is looked for outside quoted text.
    static const QStringList ops = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                    QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")};
    qsizetype at = -1;
    QString op;
    bool quoted = false;
    for (qsizetype i = 0; i < c.size() && at < 0; ++i) {
        if (c[i] == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        // The two-character operators stand first in the list: in "A <= 5" a match of "<" would
        // leave "= 5" as the right operand, which is no name.
        for (const QString &o : ops)
            if (c.mid(i, o.size()) == o) {
                at = i;
                op = o;
                break;
            }
    }
    bool result = false;
    if (at < 0) {
        result = isTruthy(operand(c, lookup, error));
    } else {
        const QVariant a = operand(c.left(at), lookup, error);
        const QVariant b = operand(c.mid(at + op.size()), lookup, error);
        // Quoted numbers count as numbers here, so '10' > '9' holds; 10 against '9a' is compared
        // as text.
        bool na = false, nb = false;
        const double da = a.toString().toDouble(&na);
        const double db = b.toString().toDouble(&nb);
        int cmp = 0;
        if (na && nb)
            cmp = da < db ? -1 : (da > db ? 1 : 0);
        else
            cmp = a.toString().compare(b.toString(), Qt::CaseInsensitive);
        if (op == QLatin1String("="))
            result = cmp == 0;
        else if (op == QLatin1String("<>"))
            result = cmp != 0;
        else if (op == QLatin1String("<"))
            result = cmp < 0;
        else if (op == QLatin1String(">"))
            result = cmp > 0;
        else if (op == QLatin1String("<="))
            result = cmp <= 0;
        else
            result = cmp >= 0;
    }
    if (!error->isEmpty())
        *error = QStringLiteral("Condition \"%1\": %2").arg(condition, *error);
    return negate ? !result : result;
}

} // namespace kv::report
