/*
 * Converts field values between QVariant, the typed getters and setters, and day-count dates.
 * Filling a field from a row may leave it in a short pending form; the typed getters first settle
 * that form into a real value and then convert it. Setters go through SetValue, which drops the
 * pending form and marks the field modified, while the Init methods drop or replace it and mark
 * the field unmodified. Every method that writes m_value must therefore keep m_pending in step
 * with it.
 */
#include "orvdmframework.h"

#include <QDate>

#include <cmath>
#include <limits>
#include <new>

namespace kv::data {

namespace {

const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();
constexpr double kMsecsPerDay = 86400000.0;

// Rounds half to even, as the variant conversions of the stored values did.
bool roundToInt(double value, int &out)
{
    if (!std::isfinite(value))
        return false;
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value); // default rounding mode: half to even
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined behaviour.
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(rounded);
    return true;
}

bool isDateTimeKind(const QVariant &v)
{
    const int id = v.typeId();
    return id == QMetaType::QDateTime || id == QMetaType::QDate;
}

QDateTime asQDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

bool textToFloat(const QString &text, double &out)
{
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(out);
}

// Accepts hexadecimal text with a leading $, decimal integers, and as a last resort any finite
// number, which is rounded: "$1F" gives 31, "2.5" gives 2 and "1e3" gives 1000. On false, out must
// not be used.
bool textToInt(const QString &text, int &out)
{
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(QLatin1Char('$')))
        out = t.mid(1).toInt(&ok, 16);
    else
        out = t.toInt(&ok, 10);
    if (ok)
        return true;
    double d = 0;
    return textToFloat(t, d) && roundToInt(d, out);
}

bool variantToFloat(const QVariant &v, double &out)
{
    // An unassigned value converts to 0 with success, while NULL reports failure; AsFloat returns
    // 0 for both.
    if (!v.isValid()) {
        out = 0;
        return true;
    }
    if (v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        // True counts as -1 here and in AsInteger, so the two getters agree.
        out = v.toBool() ? -1.0 : 0.0;
        return true;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        out = toTDateTime(asQDateTime(v));
        return true;
    case QMetaType::QString:
        return textToFloat(v.toString(), out);
    case QMetaType::QByteArray:
        return textToFloat(QString::fromLatin1(v.toByteArray()), out);
    default: {
        bool ok = false;
        out = v.toDouble(&ok);
        return ok;
    }
    }
}

QString floatToString(double value)
{
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
    QString text = QString::number(value, 'g', 15);
    // Exponents are written without '+' and leading zeros: 1E20, 1.5E-7.
    const int e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        exponent.remove(0, exponent.startsWith(QLatin1Char('+')) || negative ? 1 : 0);
        // Stops at the last digit, so the exponent never becomes empty.
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = mantissa + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    return text;
}

} // namespace

TDateTime toTDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    // Example: 29 December 1899 18:00 is day -1 with fraction 0.75 and gives -1.75; 31 December
    // 1899 06:00 gives 1.25.
    const double days = double(value.date().toJulianDay() - kEpochJulianDay);
    const double fraction = value.time().msecsSinceStartOfDay() / kMsecsPerDay;
    // Before the epoch the fraction still counts forward from midnight.
    return days < 0 ? days - fraction : days + fraction;
}

QDateTime fromTDateTime(TDateTime value)
{
    if (!std::isfinite(value))
        return {};
    // Truncating toward zero undoes the encoding on both sides of the epoch: -1.75 splits into day
    // -1 and 0.75, which is 18:00.
    const double whole = std::trunc(value);
    double fraction = std::fabs(value - whole);
    qint64 msecs = std::llround(fraction * kMsecsPerDay);
    qint64 day = qint64(whole);
    // Rounding to milliseconds can reach a full day, which QTime cannot hold: 1.999999999999
    // rounds to 86400000 ms and becomes midnight of day 2.
    if (msecs >= qint64(kMsecsPerDay)) {
        msecs -= qint64(kMsecsPerDay);
        day += value < 0 ? -1 : 1;
    }
    return QDateTime(QDate::fromJulianDay(kEpochJulianDay + day), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

namespace {
// Made once: a copy of it is a plain copy of its bytes.
const QVariant &theNullVariant()
{
    // A variant of type nullptr_t is valid yet null, which tells SQL NULL apart from an unassigned
    // value.
    static const QVariant null(QMetaType::fromType<std::nullptr_t>());
    return null;
}
} // namespace

QVariant nullVariant() { return theNullVariant(); }

bool isNullOrUnassigned(const QVariant &value) { return !value.isValid() || value.isNull(); }

bool TPDField::AsBoolean() const
{
    settle();
    // Only a real bool can read as true; the number 1 or the text "True" reads as false.
    return m_value.typeId() == QMetaType::Bool && !m_value.isNull() && m_value.toBool();
}

TDateTime TPDField::AsDateTime() const
{
    settle();
    // Dates held as text or as numbers are not parsed and read as 0.
    if (!isDateTimeKind(m_value) || m_value.isNull())
        return 0;
    return toTDateTime(asQDateTime(m_value));
}

double TPDField::AsFloat() const
{
    settle();
    double out = 0;
    return variantToFloat(m_value, out) ? out : 0.0;
}

int TPDField::AsInteger() const
{
    settle();
    if (!m_value.isValid() || m_value.isNull())
        return 0;
    int out = 0;
    switch (m_value.typeId()) {
    case QMetaType::Bool:
        return m_value.toBool() ? -1 : 0;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return m_value.toInt();
    case QMetaType::QString:
        return textToInt(m_value.toString(), out) ? out : 0;
    case QMetaType::QByteArray:
        return textToInt(QString::fromLatin1(m_value.toByteArray()), out) ? out : 0;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong: {
        bool ok = false;
        // Goes through 64 bits so that a value too large for int, such as 3000000000, reads as 0
        // instead of being cut down.
        const qlonglong v = m_value.toLongLong(&ok);
        if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return 0;
        return int(v);
    }
    default: {
        double d = 0;
        // Floating-point values and dates are rounded, not truncated: 31 December 1899 18:00 is
        // 1.75 and reads as 2.
        return variantToFloat(m_value, d) && roundToInt(d, out) ? out : 0;
    }
    }
}

QString TPDField::AsString() const
{
    settle();
    if (!m_value.isValid() || m_value.isNull())
        return QString();
    switch (m_value.typeId()) {
    case QMetaType::Bool:
        return m_value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return floatToString(m_value.toDouble());
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const QDateTime dt = asQDateTime(m_value);
        // A time of exactly midnight is left out of the text, so a date-time at 00:00 looks the
        // same as a plain date.
        if (dt.time().msecsSinceStartOfDay() == 0)
            return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QByteArray:
        return QString::fromLatin1(m_value.toByteArray());
    default:
        return m_value.canConvert<QString>() ? m_value.toString() : QString();
    }
}

void TPDField::SetAsBoolean(bool value) { SetValue(QVariant(value)); }
void TPDField::SetAsDateTime(TDateTime value) { SetValue(QVariant(fromTDateTime(value))); }
void TPDField::SetAsFloat(double value) { SetValue(QVariant(value)); }
void TPDField::SetAsInteger(int value) { SetValue(QVariant(value)); }
void TPDField::SetAsString(const QString &value)
{
    // Empty text is a value, not NULL: a null QString would bind as NULL.
    SetValue(QVariant(value.isNull() ? QStringLiteral("") : value));
}

void TPDField::SetValue(const QVariant &value)
{
    // Without this reset the next read would settle the old pending form over the new value.
    m_pending = Pending::None;
    m_value = value;
    m_modified = true;
}

void TPDField::Clear()
{
    m_pending = Pending::None;
    // The field becomes unassigned, not a null variant: afterwards IsUnassigned is true and IsNull
    // is false. Code that treats both as empty should test with isNullOrUnassigned.
    m_value = QVariant();
    m_modified = true;
}

void TPDField::InitValue(const QVariant &newValue, bool isLoaded)
{
    m_pending = Pending::None;
    m_value = newValue;
    m_loaded = isLoaded;
    m_modified = false;
}

bool TPDField::InitFromRow(const db::RowValues &values, int i)
{
    m_pending = Pending::None;
    m_loaded = true;
    m_modified = false;
    if (values.valueUnlessNull(i, m_value))
        return true;
    // A field that already holds a value gets the null variant at once. Pending::Null is used only
    // over an unassigned m_value, because settlePending later constructs over it without
    // destroying anything.
    if (m_value.isValid())
        m_value = theNullVariant();
    else
        m_pending = Pending::Null; // made when first asked for
    return false;
}

void TPDField::InitValue(QVariant &&newValue, bool isLoaded)
{
    m_pending = Pending::None;
    m_value = std::move(newValue);
    m_loaded = isLoaded;
    m_modified = false;
}

void TPDField::InitDateTime(const db::DateTimeParts &parts)
{
    // Kept as a qlonglong because settlePending reads exactly that type back through constData.
    const qlonglong packed = parts.packed();
    if (m_value.isValid())
        m_value = QVariant(packed);
    else
        new (&m_value) QVariant(packed); // an unassigned value holds nothing to release
    m_pending = Pending::Date;
    m_loaded = true;
    m_modified = false;
}

// Runs only while a form is pending, so the else branch always means Pending::Null. It is const
// because it changes just the representation, through mutable members.
void TPDField::settlePending() const
{
    if (m_pending == Pending::Date) {
        // The parts are taken out before the assignment, which replaces the number they are read
        // from.
        const auto parts = db::DateTimeParts::unpacked(*static_cast<const qlonglong *>(m_value.constData()));
        m_value = QVariant(db::toDateTime(parts));
    } else {
        new (&m_value) QVariant(theNullVariant()); // an unassigned value holds nothing to release
    }
    m_pending = Pending::None;
}

} // namespace kv::data
