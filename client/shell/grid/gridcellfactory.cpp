/*
 * Turns one column of a row into a prepared grid cell along two paths. For a dataset, Prepare
 * first stores the column indexes and CreateItem then reads the current record through them; for a
 * data-layer record, CreateFrameworkItem looks its fields up by name at each call and needs no
 * Prepare. Read failures travel back as error results, while the strict arguments in
 * makeGridFactory are checked when the factory is built. The subclasses mostly differ in how they
 * map a value to an image index, where -1 stands for no image. All of them take clock and formats
 * from a shared constant context.
 */
#include "gridcellfactory.h"

#include "gridlayout.h"
#include "gridrowsource.h"
#include "gridsortkeys.h"

#include <foundation/dateconvert.h>
#include <foundation/localesettings.h>

#include <cmath>
#include <optional>

namespace kv::grid {

namespace {

kv::Error notAnInteger(const QString &text)
{
    return notConvertible(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// Dataset reads, with the conversions a dataset field makes: a text that is
// not a number fails an integer read.
kv::Result<qint64> dsInteger(const QVariant &v)
{
    // Null counts as 0 and not as an error, so an integer image column treats a null like a stored
    // 0.
    if (!v.isValid() || v.isNull())
        return qint64(0);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return qint64(v.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float:
        // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return qint64(std::llround(v.toDouble()));
    case QMetaType::QString: {
        // As a strict integer conversion: signs allowed, no blanks around.
        const QString text = v.toString();
        bool ok = false;
        // toInt itself ignores blanks at the ends, so the comparison with the trimmed text is what
        // rejects " 7". The text must also fit an int: "3000000000" fails although the result type
        // is 64 bits wide.
        const int value = text.trimmed() == text ? text.toInt(&ok, 10) : 0;
        if (!ok)
            return notAnInteger(text);
        return qint64(value);
    }
    default:
        return qint64(v.toLongLong());
    }
}

// Never fails: whatever cannot be read as true is false. For texts the first letter decides before
// any number is tried, so "yes" and "T" are true, "2" is true, and "0.0" and "no" are false.
bool dsBoolean(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return false;
        const QChar c = t.at(0).toUpper();
        if (c == QLatin1Char('T') || c == QLatin1Char('Y'))
            return true;
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && d != 0;
    }
    default:
        return v.toDouble() != 0;
    }
}

// A date value of a dataset column; invalid when the value holds no date.
QDateTime dsDateTime(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QString: {
        // A column whose type the source could not tell may still hold ISO text.
        const QString t = v.toString();
        // The readings are tried in turn and the first valid one wins. A text that none of them
        // accepts leaves dt invalid, which dsTDateTime turns into 0.
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(t, Qt::ISODate);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        return dt;
    }
    default:
        return {};
    }
}

data::TDateTime dsTDateTime(const QVariant &v)
{
    const QDateTime dt = dsDateTime(v);
    // 0.0 doubles as "no date"; tGridImageDateFactory::imageOf tests for exactly this value.
    return dt.isValid() ? data::toTDateTime(dt) : 0.0;
}

// Text and sort text stay empty; a caller that wants a text beside the image sets it afterwards.
TGridCell imageCell(int index)
{
    TGridCell c;
    c.isImage = true;
    c.imageIndex = index;
    return c;
}

int strictInt(const QStringList &args, int i)
{
    // A missing argument is passed on as an empty text, so the list is never read past its end.
    return kv::StrToIntStrict(i < args.size() ? args.at(i) : QString());
}

// Unlike strictInt, this accepts blanks around the number and replaces a missing or unreadable
// argument by the fallback: " 3 " gives 3, "x" gives the fallback.
int tolerantInt(const QStringList &args, int i, int fallback)
{
    bool ok = false;
    const int v = (i < args.size() ? args.at(i) : QString()).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// Gate for both row paths of tGridImageWhoWhatWhenFactory. Because of it, finish can take every
// status other than S to be W.
bool isScheduleStatus(const QString &status)
{
    return status.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0
        || status.compare(QLatin1String("W"), Qt::CaseInsensitive) == 0;
}

} // namespace

// The formats are read here, when the context is built, and the factories holding this context
// then share them.
TGridContext::TGridContext() : format(CurrentFormatSettings())
{
}

TGridContextPtr defaultGridContext()
{
    return std::make_shared<TGridContext>();
}

// ---- plain

tGridItemFactory::tGridItemFactory(QString fieldName, TGridContextPtr context)
    : m_fieldName(std::move(fieldName)), m_context(context ? std::move(context) : defaultGridContext())
{
}

tGridItemFactory::~tGridItemFactory() = default;

// Must run again before rows of a dataset with another column order are read, since CreateItem
// trusts the stored index.
void tGridItemFactory::Prepare(const IGridRowSource &ds)
{
    m_column = ds.indexOf(m_fieldName);
}

kv::Result<QVariant> tGridItemFactory::valueOf(const IGridRowSource &ds, int column, const QString &name)
{
    // An index is negative both when Prepare has not run and when it did not find the column;
    // either way the caller gets the missing-column error for this name.
    if (column < 0)
        return missingColumn(name);
    return ds.value(column);
}

kv::Result<QVariant> tGridItemFactory::columnValue(const IGridRowSource &ds) const
{
    return valueOf(ds, m_column, m_fieldName);
}

kv::Result<qint64> tGridItemFactory::columnInteger(const IGridRowSource &ds) const
{
    const auto v = columnValue(ds);
    if (!v)
        return v.failure();
    return dsInteger(*v);
}

kv::Result<data::TPDField *> tGridItemFactory::recordField(data::IMetaData &data, const QString &name)
{
    const int index = data.IndexOfField(name);
    if (index < 0)
        return unsupportedField();
    // The pointer refers to a field inside the record. The caller does not own it and must not
    // keep it longer than the record.
    return &data.FieldByIndex(index);
}

TGridCellResult tGridItemFactory::CreateItem(const IGridRowSource &ds) const
{
    const auto v = columnValue(ds);
    if (!v)
        return v.failure();
    TGridCell c;
    c.value = displayText(*v, format());
    // Only dates that are not null get a sort key on this path; for other values sortValue stays
    // empty.
    if (isDateVariant(*v) && !v->isNull())
        c.sortValue = variantSortKey(*v);
    return c;
}

TGridCellResult tGridItemFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    TGridCell c;
    const int index = data.IndexOfField(m_fieldName);
    // A field the record lacks gives an empty cell here, whereas factories that go through
    // recordField report an error.
    if (index < 0)
        return c;
    const data::TPDField &f = data.FieldByIndex(index);
    c.value = displayText(f.Value(), format());
    const data::TFieldType type = data.FieldType(index);
    // Dates need a key of their own because their display text does not sort by time: as text,
    // "10.01.2025" would come before "20.01.2024". Other types sort by what is shown.
    c.sortValue = isDateFieldType(type) ? fieldSortKey(f, type) : c.value;
    return c;
}

// ---- imagebool

tGridImageBoolFactory::tGridImageBoolFactory(QString fieldName, TGridContextPtr context, int falseIndex, int trueIndex)
    : tGridItemFactory(std::move(fieldName), std::move(context)), m_trueIndex(trueIndex), m_falseIndex(falseIndex)
{
}

TGridCellResult tGridImageBoolFactory::CreateItem(const IGridRowSource &ds) const
{
    const auto v = columnValue(ds);
    if (!v)
        return v.failure();
    // Null reads as false, so an empty column shows the false image and not a blank cell.
    return imageCell(dsBoolean(*v) ? m_trueIndex : m_falseIndex);
}

TGridCellResult tGridImageBoolFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    const auto f = recordField(data, m_fieldName);
    if (!f)
        return f.failure();
    return imageCell((*f)->AsBoolean() ? m_trueIndex : m_falseIndex);
}

// ---- imageint

tGridImageIntFactory::tGridImageIntFactory(QString fieldName, TGridContextPtr context, QString indexMap)
    : tGridItemFactory(std::move(fieldName), std::move(context))
{
    // Read once: the map is asked for every row of a load.
    for (const QString &entry : indexMap.split(QLatin1Char(','))) {
        // An unreadable entry is stored as 0 and not skipped, because the position in the list is
        // the value it belongs to. The map "5,x,9" gives 5, 0, 9, so value 3 still finds 9.
        bool ok = false;
        const int image = entry.trimmed().toInt(&ok);
        m_images.push_back(ok ? image : 0);
    }
}

// Values count from 1. With the images 5, 0, 9, value 1 gives 5, value 0 or below gives no image,
// and value 4, past the end of the map, gives image 0.
int tGridImageIntFactory::imageOf(int v) const
{
    if (v < 1)
        return -1;
    // The cast to size_t relies on the test above, since a negative value would become a huge one.
    if (size_t(v) > m_images.size())
        return 0;
    return m_images[size_t(v - 1)];
}

TGridCellResult tGridImageIntFactory::CreateItem(const IGridRowSource &ds) const
{
    const auto n = columnInteger(ds);
    if (!n)
        return n.failure();
    return imageCell(imageOf(int(*n)));
}

TGridCellResult tGridImageIntFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    const int index = data.IndexOfField(m_fieldName);
    // A missing field is not an error for this kind: the cell has no image and sorts as "0".
    if (index < 0) {
        TGridCell c = imageCell(-1);
        c.sortValue = QStringLiteral("0");
        return c;
    }
    return imageCell(imageOf(data.FieldByIndex(index).AsInteger()));
}

// ---- imageint0

tGridImageIntZeroFactory::tGridImageIntZeroFactory(QString fieldName, TGridContextPtr context, int startIndex)
    : tGridItemFactory(std::move(fieldName), std::move(context)), m_startIndex(startIndex)
{
}

// The value is a plain offset with no range check: with start index 10, value 3 gives image 13,
// and null, read as 0, gives image 10.
TGridCellResult tGridImageIntZeroFactory::CreateItem(const IGridRowSource &ds) const
{
    const auto n = columnInteger(ds);
    if (!n)
        return n.failure();
    return imageCell(int(*n) + m_startIndex);
}

TGridCellResult tGridImageIntZeroFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    const auto f = recordField(data, m_fieldName);
    if (!f)
        return f.failure();
    return imageCell((*f)->AsInteger() + m_startIndex);
}

// ---- sysalert

tGridImageSysAlertFactory::tGridImageSysAlertFactory(QString fieldName, TGridContextPtr context, int startIndex)
    : tGridItemFactory(std::move(fieldName), std::move(context)), m_startIndex(startIndex)
{
}

// The value must match exactly; it is not tested bit by bit. The last four cases are combinations
// of the first three: 0xA000 is 0x8000 with 0x2000, so with start index 20 it gives 23, while
// 0x2000 alone gives 21. One further bit set leads to -1. The order of the offsets follows the
// order of the images, not that of the numbers.
int tGridImageSysAlertFactory::imageOf(int v) const
{
    switch (v) {
    case 0x8000: return m_startIndex;
    case 0x2000: return m_startIndex + 1;
    case 0x4000: return m_startIndex + 2;
    case 0xA000: return m_startIndex + 3;
    case 0xC000: return m_startIndex + 4;
    case 0x6000: return m_startIndex + 5;
    case 0xE000: return m_startIndex + 6;
    default: return -1;
    }
}

TGridCellResult tGridImageSysAlertFactory::CreateItem(const IGridRowSource &ds) const
{
    const auto n = columnInteger(ds);
    if (!n)
        return n.failure();
    return imageCell(imageOf(int(*n)));
}

TGridCellResult tGridImageSysAlertFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    const auto f = recordField(data, m_fieldName);
    if (!f)
        return f.failure();
    return imageCell(imageOf((*f)->AsInteger()));
}

// ---- imagedate

tGridImageDateFactory::tGridImageDateFactory(QString fieldName, TGridContextPtr context, int pastIndex, int currIndex,
                                             int futrIndex)
    : tGridItemFactory(std::move(fieldName), std::move(context)),
      m_currIndex(currIndex), m_pastIndex(pastIndex), m_futrIndex(futrIndex)
{
}

int tGridImageDateFactory::imageOf(data::TDateTime d) const
{
    // Must come before the comparison, or a cell without a date would count as past.
    if (d == 0)
        return -1;
    // The whole part of a TDateTime is the day and the fraction the time. Cutting both sides makes
    // 45000.25 and 45000.9 the same day, so a time earlier today still gives the current image.
    const double day = std::trunc(d);
    const double today = std::trunc(data::toTDateTime(now()));
    if (day < today)
        return m_pastIndex;
    if (day == today)
        return m_currIndex;
    return m_futrIndex;
}

TGridCellResult tGridImageDateFactory::CreateItem(const IGridRowSource &ds) const
{
    const auto v = columnValue(ds);
    if (!v)
        return v.failure();
    // Image and text are made from the value separately, so a text that cannot be read as a date
    // gets no image but is still passed to displayText.
    TGridCell c = imageCell(imageOf(dsTDateTime(*v)));
    c.value = displayText(*v, format());
    return c;
}

TGridCellResult tGridImageDateFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    const auto f = recordField(data, m_fieldName);
    if (!f)
        return f.failure();
    TGridCell c = imageCell(imageOf((*f)->AsDateTime()));
    c.value = displayText((*f)->Value(), format());
    return c;
}

// ---- whowhatwhen

tGridImageWhoWhatWhenFactory::tGridImageWhoWhatWhenFactory(QString fieldName, TGridContextPtr context, int startIndex,
                                                           QString whoField, QString whenField)
    : tGridItemFactory(std::move(fieldName), std::move(context)),
      m_startIndex(startIndex), m_whoField(std::move(whoField)), m_whenField(std::move(whenField))
{
}

void tGridImageWhoWhatWhenFactory::Prepare(const IGridRowSource &ds)
{
    // The base call resolves the status column. Without it m_column would stay -1, and each row
    // with an empty who field would fail.
    tGridItemFactory::Prepare(ds);
    m_whoColumn = ds.indexOf(m_whoField);
    m_whenColumn = ds.indexOf(m_whenField);
}

TGridCell tGridImageWhoWhatWhenFactory::finish(const QString &status, const QDateTime &when) const
{
    TGridCell c = imageCell(-1);
    c.value = defaultDateTimeText(format(), when);
    // The comparison is strict, so a moment equal to now already counts as reached. With start
    // index 10, status S gives 11 before the time and 12 from then on; W gives 13 and 14.
    const bool before = now() < when;
    if (status.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0)
        c.imageIndex = before ? m_startIndex + 1 : m_startIndex + 2;
    else
        c.imageIndex = before ? m_startIndex + 3 : m_startIndex + 4;
    return c;
}

TGridCellResult tGridImageWhoWhatWhenFactory::CreateItem(const IGridRowSource &ds) const
{
    const auto whoValue = valueOf(ds, m_whoColumn, m_whoField);
    if (!whoValue)
        return whoValue.failure();
    const QString who = displayText(*whoValue, format());
    // A filled who field settles the cell. Status and time are then not read, so a missing status
    // or time column causes an error only for rows that get further.
    if (!who.isEmpty()) {
        TGridCell c = imageCell(m_startIndex);
        c.value = who;
        return c;
    }
    const auto statusValue = columnValue(ds);
    if (!statusValue)
        return statusValue.failure();
    const QString status = displayText(*statusValue, format());
    if (!isScheduleStatus(status))
        return imageCell(-1);
    const auto when = valueOf(ds, m_whenColumn, m_whenField);
    if (!when)
        return when.failure();
    // Tested before finish, which would otherwise choose a due image for a row that has no time.
    if (!when->isValid() || when->isNull())
        return imageCell(-1);
    return finish(status, dsDateTime(*when));
}

// Follows the same order as CreateItem: who first, then status, then time. A change to the rules
// in one must be made in the other, or the same row would look different depending on its source.
TGridCellResult tGridImageWhoWhatWhenFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    const auto who = recordField(data, m_whoField);
    if (!who)
        return who.failure();
    if (const QString text = (*who)->AsString(); !text.isEmpty()) {
        TGridCell c = imageCell(m_startIndex);
        c.value = text;
        return c;
    }
    const auto status = recordField(data, m_fieldName);
    if (!status)
        return status.failure();
    const QString statusText = (*status)->AsString();
    if (!isScheduleStatus(statusText))
        return imageCell(-1);
    const auto when = recordField(data, m_whenField);
    if (!when)
        return when.failure();
    // On this path an absent time is recognised by its empty text, before AsDateTime turns the
    // field into a number.
    if ((*when)->AsString().isEmpty())
        return imageCell(-1);
    return finish(statusText, data::fromTDateTime((*when)->AsDateTime()));
}

// ---- imagenonzero

tGridImageNonZeroFactory::tGridImageNonZeroFactory(QString fieldName, TGridContextPtr context, int imageIndex)
    : tGridItemFactory(std::move(fieldName), std::move(context)), m_imageIndex(imageIndex)
{
}

TGridCellResult tGridImageNonZeroFactory::CreateItem(const IGridRowSource &ds) const
{
    const auto n = columnInteger(ds);
    if (!n)
        return n.failure();
    // Negative numbers count as nonzero too; null reads as 0 and shows no image.
    return imageCell(*n != 0 ? m_imageIndex : -1);
}

TGridCellResult tGridImageNonZeroFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    const auto f = recordField(data, m_fieldName);
    if (!f)
        return f.failure();
    return imageCell((*f)->AsInteger() != 0 ? m_imageIndex : -1);
}

// ---- currency

tGridCurrencyFactory::tGridCurrencyFactory(QString fieldName, TGridContextPtr context, int precision)
    : tGridItemFactory(std::move(fieldName), std::move(context)), m_precision(precision)
{
}

TGridCell tGridCurrencyFactory::fromAmount(double amount) const
{
    TGridCell c;
    // The null symbol makes QLocale use the currency symbol of its own locale.
    c.value = m_context->locale.toCurrencyString(amount, QString(), m_precision);
    // Padding on the left makes a character-by-character comparison follow the length of the
    // amount: unpadded, "$10.00" would sort before "$9.00", but with the blanks in front "$9.00"
    // comes first. Texts of 25 characters or more are kept whole.
    c.sortValue = c.value.size() >= 25 ? c.value : c.value.rightJustified(25, QLatin1Char(' '));
    return c;
}

TGridCellResult tGridCurrencyFactory::fromValue(const QVariant &value, const QString &text) const
{
    switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return fromAmount(value.toDouble());
    default:
        break;
    }
    // A text: read in the user's number format, else as the database writes numbers.
    bool ok = false;
    // The order matters for a text both formats accept: where the dot groups thousands, "1.234" is
    // read as 1234, and the database reading is used only if the locale rejects the text.
    double amount = m_context->locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        amount = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        return notConvertible(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return fromAmount(amount);
}

TGridCellResult tGridCurrencyFactory::CreateItem(const IGridRowSource &ds) const
{
    const auto v = columnValue(ds);
    if (!v)
        return v.failure();
    // The value and its display text both go along: number types are formatted from the value
    // without a detour through text, and other types are parsed from the text.
    return fromValue(*v, displayText(*v, format()));
}

TGridCellResult tGridCurrencyFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    const auto f = recordField(data, m_fieldName);
    if (!f)
        return f.failure();
    return fromValue((*f)->Value(), (*f)->AsString());
}

// ---- choosing a factory

std::unique_ptr<tGridItemFactory> makeGridFactory(const TGridLayoutLine &line, TFactoryKinds kinds,
                                                  TGridContextPtr context)
{
    // The context may be null, since the base constructor then puts a default one in its place.
    const QString kind = line.renderKind();
    const QStringList args = line.renderArgs();
    const QString &field = line.field;
    // The token names the false image first and the true image second, in the order of the
    // constructor's parameters.
    if (kind == QLatin1String("imagebool"))
        return std::make_unique<tGridImageBoolFactory>(field, context, strictInt(args, 0), strictInt(args, 1));
    // The arguments are joined again because this factory takes its whole map as one
    // comma-separated text and tolerates bad entries, so no strict check is made here.
    if (kind == QLatin1String("imageint"))
        return std::make_unique<tGridImageIntFactory>(field, context, args.join(QLatin1Char(',')));
    if (kind == QLatin1String("imageint0"))
        return std::make_unique<tGridImageIntZeroFactory>(field, context, strictInt(args, 0));
    if (kind == QLatin1String("sysalert"))
        return std::make_unique<tGridImageSysAlertFactory>(field, context, strictInt(args, 0));
    if (kind == QLatin1String("imagedate"))
        return std::make_unique<tGridImageDateFactory>(field, context, strictInt(args, 0), strictInt(args, 1),
                                                       strictInt(args, 2));
    // Only the start index is checked. The two field names are read with value(), which gives an
    // empty string when the argument is missing.
    if (kind == QLatin1String("whowhatwhen"))
        return std::make_unique<tGridImageWhoWhatWhenFactory>(field, context, strictInt(args, 0), args.value(1),
                                                              args.value(2));
    // These two kinds read their argument tolerantly, so a bad one does not reject the layout:
    // imagenonzero falls back to no image and currency to two decimals.
    if (kinds == TFactoryKinds::All) {
        if (kind == QLatin1String("imagenonzero"))
            return std::make_unique<tGridImageNonZeroFactory>(field, context, tolerantInt(args, 0, -1));
        if (kind == QLatin1String("currency"))
            return std::make_unique<tGridCurrencyFactory>(field, context, tolerantInt(args, 0, 2));
    }
    // Reached for an unknown kind as well as for the two kinds above when only image kinds are
    // allowed, so a layout line that does not raise always gets a factory.
    return std::make_unique<tGridItemFactory>(field, context);
}

} // namespace kv::grid
