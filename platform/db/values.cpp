#include "values.h"

#include <QDate>
#include <QRegularExpression>

namespace kv::db {

QDateTime toDateTime(const QVariant &value)
{
    if (isNullOrUnassigned(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    default:
        break;
    }
    const QString text = value.toString().trimmed();
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?$)"));
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int ms = 0;
    if (m.hasCaptured(7)) {
        QString frac = m.captured(7).left(3);
        while (frac.size() < 3)
            frac += QLatin1Char('0');
        ms = frac.toInt();
    }
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QString dateTimeToStorageText(const QDateTime &value)
{
    const QTime t = value.time();
    return value.toString(t.msec() != 0 ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                        : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace kv::db
