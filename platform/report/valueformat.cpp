/*
 * Turns one report value into text, trying the cases in a fixed order. A null gives empty text, a
 * format starting with "%" treats the value as a number, and otherwise the value is tried as a
 * moment. With a mask only a moment is formatted; without one the value's type picks the form.
 */
#include "valueformat.h"

#include <foundation/formattext.h>

#include <QDateTime>

namespace kv::report {

namespace {

// Text columns of SQLite hold moments as ISO text.
QDateTime asMoment(const QVariant &value, bool *dateOnly)
{
    *dateOnly = false;
    switch (value.typeId()) {
    case QMetaType::QDate:
        *dateOnly = true;
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime: return value.toDateTime();
    case QMetaType::QString: {
        const QString t = value.toString().trimmed();
        // The size test comes first, since t[4] and t[7] need at least eight characters.
        if (t.size() < 10 || t[4] != u'-' || t[7] != u'-')
            return {};
        if (t.size() == 10) {
            *dateOnly = true;
            return QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
        }
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        // Second try with every blank turned into "T": "2024-03-05 14:30:00" becomes
        // "2024-03-05T14:30:00".
        if (!dt.isValid())
            dt = QDateTime::fromString(QString(t).replace(u' ', u'T'), Qt::ISODateWithMs);
        return dt;
    }
    default: return {};
    }
}

} // namespace

QString formatValue(const QVariant &value, const QString &format, const FormatSettings &fs)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (format.startsWith(u'%')) {
        bool ok = false;
        const double d = value.toString().toDouble(&ok);
        if (!ok)
            return value.toString();
        const bool integral = format.endsWith(u'd') || format.endsWith(u'u') || format.endsWith(u'x');
        // Integer formats get a qint64, cut towards zero: 3.7 under "%d" becomes 3.
        return formatText(format, {integral ? QVariant(qint64(d)) : QVariant(d)});
    }
    bool dateOnly = false;
    const QDateTime moment = asMoment(value, &dateOnly);
    if (!format.isEmpty()) {
        if (moment.isValid())
            return fs.formatDateTime(format, moment);
        return value.toString();
    }
    if (moment.isValid()) {
        if (dateOnly || moment.time() == QTime(0, 0))
            return fs.formatDateTime(fs.shortDateFormat, moment);
        return fs.formatDateTime(fs.shortDateFormat + u' ' + fs.longTimeFormat, moment);
    }
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". From 1e15 on, the
    // text has an exponent.
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', 15);
    default: return value.toString();
    }
}

} // namespace kv::report
