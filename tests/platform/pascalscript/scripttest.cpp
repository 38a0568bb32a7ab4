/*
 * Compiles a script, calls one routine and folds the outcome into one string that table tests can
 * compare, with failures of either stage marked alike.
 */
#include "scripttest.h"

namespace kvtest::ps {

QString show(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("(none)");
    // Fifteen significant digits hide binary rounding noise, so a stored 0.30000000000000004 shows
    // as 0.3.
    if (v.metaType().id() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (v.metaType().id() == QMetaType::QVariantList) {
        QStringList parts;
        // Recursion formats nested arrays by the same rules, so an inner list shows as [1,[2,3]].
        for (const QVariant &e : v.toList())
            parts << show(e);
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return v.toString();
}

QString outcome(kv::pascalscript::Engine &engine, const QString &source, const QString &entry)
{
    kv::Result<void> c = engine.compile(source);
    if (!c.ok())
        return QLatin1Char('!') + c.error();
    kv::Result<QVariant> r = engine.call(entry);
    if (!r.ok())
        return QLatin1Char('!') + r.error();
    return QLatin1Char('=') + show(r.value());
}

QString outcome(const QString &source, const QString &entry)
{
    // A new engine for each call keeps script globals from leaking between table rows.
    kv::pascalscript::Engine engine;
    engine.setClock(fixedNow);
    return outcome(engine, source, entry);
}

QDateTime fixedNow() { return QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 250)); }

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

} // namespace kvtest::ps
