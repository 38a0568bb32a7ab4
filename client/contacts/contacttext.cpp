/*
 * Turns one column value into display text. The column's type decides yes/no values first, then
 * the variant's own type picks the date, number or plain form.
 */
#include "contacttext.h"

#include "contactcatalogue.h"

#include <core/formatsettings.h>

#include <QDateTime>

namespace kv::client {

QString contactCellText(const QVariant &value, int fieldType)
{
    if (!value.isValid() || value.isNull())
        return {};
    // Read once, at the first non-null value, so later changes to the system formats show only
    // after a restart.
    static const FormatSettings fs = FormatSettings::system();
    if (fieldType == contactfieldtype::Boolean)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
        const QDateTime moment = value.toDateTime();
        if (!moment.isValid())
            return {};
        if (moment.time() == QTime(0, 0))
            return fs.formatDateTime(fs.shortDateFormat, moment);
        return fs.formatDateTime(fs.shortDateFormat, moment) + QLatin1Char(' ') + fs.formatDateTime(fs.longTimeFormat, moment);
    }
    // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

} // namespace kv::client
