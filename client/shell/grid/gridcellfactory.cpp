#include "gridcellfactory.h"

#include "gridlayout.h"
#include "gridsortkeys.h"

#include "gridrowsource.h"
#include <foundation/dateconvert.h>

#include <cmath>

namespace kv::grid {

namespace {

// Dataset reads, with the conversions a dataset field makes: a text that is
// not a number fails an integer read.
qint64 dsInteger(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return qint64(std::llround(v.toDouble()));
    case QMetaType::QString:
        return kv::StrToIntStrict(v.toString());
    default:
        return v.toLongLong();
    }
}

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
        // Engines without a date type hand back ISO text.
        const QString t = v.toString();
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
    return dt.isValid() ? data::toTDateTime(dt) : 0.0;
}

TGridCell imageCell(int index)
{
    TGridCell c;
    c.isImage = true;
    c.imageIndex = index;
    return c;
}

int strictInt(const QStringList &args, int i)
{
    return kv::StrToIntStrict(i < args.size() ? args.at(i) : QString());
}

int tolerantInt(const QStringList &args, int i, int fallback)
{
    bool ok = false;
    const int v = (i < args.size() ? args.at(i) : QString()).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

TGridContextPtr defaultGridContext()
{
    static const TGridContextPtr context = std::make_shared<TGridContext>();
    return context;
}

QString defaultDateTimeText(const FormatSettings &fs, const QDateTime &moment)
{
    QString out = fs.formatDateTime(fs.shortDateFormat, moment);
    if (moment.time() != QTime(0, 0))
        out += QLatin1Char(' ') + fs.formatDateTime(fs.longTimeFormat, moment);
    return out;
}

// ---- plain

tGridItemFactory::tGridItemFactory(QString fieldName, TGridContextPtr context)
    : fFieldName(std::move(fieldName)), fContext(context ? std::move(context) : defaultGridContext())
{
}

tGridItemFactory::~tGridItemFactory() = default;

void tGridItemFactory::Prepare(const IGridRowSource &ds)
{
    fColumn = ds.indexOf(fFieldName);
}

QVariant tGridItemFactory::valueOf(const IGridRowSource &ds, int column, const QString &name)
{
    if (column < 0)
        throw kv::Exception(QStringLiteral("Field '%1' not found").arg(name));
    return ds.value(column);
}

QVariant tGridItemFactory::columnValue(const IGridRowSource &ds) const
{
    return valueOf(ds, fColumn, fFieldName);
}

data::TPDField &tGridItemFactory::recordField(data::IMetaData &data, const QString &name)
{
    return data.FieldByIndex(data.IndexOfField(name));
}

TGridCell tGridItemFactory::CreateItem(const IGridRowSource &ds) const
{
    const QVariant v = columnValue(ds);
    TGridCell c;
    c.value = variantText(v);
    if (isDateVariant(v) && !v.isNull())
        c.sortValue = variantSortKey(v);
    return c;
}

TGridCell tGridItemFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    TGridCell c;
    const int index = data.IndexOfField(fFieldName);
    if (index < 0)
        return c;
    const data::TPDField &f = data.FieldByIndex(index);
    c.value = f.AsString();
    const data::TFieldType type = data.FieldType(index);
    c.sortValue = isDateFieldType(type) ? fieldSortKey(f, type) : c.value;
    return c;
}

// ---- imagebool

tGridImageBoolFactory::tGridImageBoolFactory(QString fieldName, TGridContextPtr context, int falseIndex, int trueIndex)
    : tGridItemFactory(std::move(fieldName), std::move(context)), fTrueIndex(trueIndex), fFalseIndex(falseIndex)
{
}

TGridCell tGridImageBoolFactory::CreateItem(const IGridRowSource &ds) const
{
    return imageCell(dsBoolean(columnValue(ds)) ? fTrueIndex : fFalseIndex);
}

TGridCell tGridImageBoolFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    return imageCell(recordField(data, fFieldName).AsBoolean() ? fTrueIndex : fFalseIndex);
}

// ---- imageint

tGridImageIntFactory::tGridImageIntFactory(QString fieldName, TGridContextPtr context, QString indexMap)
    : tGridItemFactory(std::move(fieldName), std::move(context)), fIndexMap(std::move(indexMap))
{
}

int tGridImageIntFactory::imageOf(int v) const
{
    if (v < 1)
        return -1;
    const QStringList entries = fIndexMap.split(QLatin1Char(','));
    if (v > entries.size())
        return 0;
    bool ok = false;
    const int image = entries.at(v - 1).trimmed().toInt(&ok);
    return ok ? image : 0;
}

TGridCell tGridImageIntFactory::CreateItem(const IGridRowSource &ds) const
{
    return imageCell(imageOf(int(dsInteger(columnValue(ds)))));
}

TGridCell tGridImageIntFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    const int index = data.IndexOfField(fFieldName);
    if (index < 0) {
        TGridCell c = imageCell(-1);
        c.sortValue = QStringLiteral("0");
        return c;
    }
    return imageCell(imageOf(data.FieldByIndex(index).AsInteger()));
}

// ---- imageint0

tGridImageIntZeroFactory::tGridImageIntZeroFactory(QString fieldName, TGridContextPtr context, int startIndex)
    : tGridItemFactory(std::move(fieldName), std::move(context)), fStartIndex(startIndex)
{
}

TGridCell tGridImageIntZeroFactory::CreateItem(const IGridRowSource &ds) const
{
    return imageCell(int(dsInteger(columnValue(ds))) + fStartIndex);
}

TGridCell tGridImageIntZeroFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    return imageCell(recordField(data, fFieldName).AsInteger() + fStartIndex);
}

// ---- sysalert

tGridImageSysAlertFactory::tGridImageSysAlertFactory(QString fieldName, TGridContextPtr context, int startIndex)
    : tGridItemFactory(std::move(fieldName), std::move(context)), fStartIndex(startIndex)
{
}

int tGridImageSysAlertFactory::imageOf(int v) const
{
    switch (v) {
    case 0x8000: return fStartIndex;
    case 0x2000: return fStartIndex + 1;
    case 0x4000: return fStartIndex + 2;
    case 0xA000: return fStartIndex + 3;
    case 0xC000: return fStartIndex + 4;
    case 0x6000: return fStartIndex + 5;
    case 0xE000: return fStartIndex + 6;
    default: return -1;
    }
}

TGridCell tGridImageSysAlertFactory::CreateItem(const IGridRowSource &ds) const
{
    return imageCell(imageOf(int(dsInteger(columnValue(ds)))));
}

TGridCell tGridImageSysAlertFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    return imageCell(imageOf(recordField(data, fFieldName).AsInteger()));
}

// ---- imagedate

tGridImageDateFactory::tGridImageDateFactory(QString fieldName, TGridContextPtr context, int pastIndex, int currIndex,
                                             int futrIndex)
    : tGridItemFactory(std::move(fieldName), std::move(context)),
      fCurrIndex(currIndex), fPastIndex(pastIndex), fFutrIndex(futrIndex)
{
}

int tGridImageDateFactory::imageOf(data::TDateTime d) const
{
    if (d == 0)
        return -1;
    const double day = std::trunc(d);
    const double today = std::trunc(data::toTDateTime(now()));
    if (day < today)
        return fPastIndex;
    if (day == today)
        return fCurrIndex;
    return fFutrIndex;
}

TGridCell tGridImageDateFactory::CreateItem(const IGridRowSource &ds) const
{
    const QVariant v = columnValue(ds);
    TGridCell c = imageCell(imageOf(dsTDateTime(v)));
    c.value = variantText(v);
    return c;
}

TGridCell tGridImageDateFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    const data::TPDField &f = recordField(data, fFieldName);
    TGridCell c = imageCell(imageOf(f.AsDateTime()));
    c.value = f.AsString();
    return c;
}

// ---- whowhatwhen

tGridImageWhoWhatWhenFactory::tGridImageWhoWhatWhenFactory(QString fieldName, TGridContextPtr context, int startIndex,
                                                           QString whoField, QString whenField)
    : tGridItemFactory(std::move(fieldName), std::move(context)),
      fStartIndex(startIndex), fWhoField(std::move(whoField)), fWhenField(std::move(whenField))
{
}

void tGridImageWhoWhatWhenFactory::Prepare(const IGridRowSource &ds)
{
    tGridItemFactory::Prepare(ds);
    fWhoColumn = ds.indexOf(fWhoField);
    fWhenColumn = ds.indexOf(fWhenField);
}

TGridCell tGridImageWhoWhatWhenFactory::finish(const QString &status, const QDateTime &when) const
{
    TGridCell c = imageCell(-1);
    c.value = defaultDateTimeText(fContext->format, when);
    const bool before = now() < when;
    if (status.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0)
        c.imageIndex = before ? fStartIndex + 1 : fStartIndex + 2;
    else
        c.imageIndex = before ? fStartIndex + 3 : fStartIndex + 4;
    return c;
}

static bool isScheduleStatus(const QString &status)
{
    return status.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0
        || status.compare(QLatin1String("W"), Qt::CaseInsensitive) == 0;
}

TGridCell tGridImageWhoWhatWhenFactory::CreateItem(const IGridRowSource &ds) const
{
    const QString who = variantText(valueOf(ds, fWhoColumn, fWhoField));
    if (!who.isEmpty()) {
        TGridCell c = imageCell(fStartIndex);
        c.value = who;
        return c;
    }
    const QString status = variantText(columnValue(ds));
    if (!isScheduleStatus(status))
        return imageCell(-1);
    const QVariant when = valueOf(ds, fWhenColumn, fWhenField);
    if (!when.isValid() || when.isNull())
        return imageCell(-1);
    return finish(status, dsDateTime(when));
}

TGridCell tGridImageWhoWhatWhenFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    const QString who = data.FieldByName(fWhoField).AsString();
    if (!who.isEmpty()) {
        TGridCell c = imageCell(fStartIndex);
        c.value = who;
        return c;
    }
    const QString status = recordField(data, fFieldName).AsString();
    if (!isScheduleStatus(status))
        return imageCell(-1);
    const data::TPDField &when = data.FieldByName(fWhenField);
    if (when.AsString().isEmpty())
        return imageCell(-1);
    return finish(status, data::fromTDateTime(when.AsDateTime()));
}

// ---- imagenonzero

tGridImageNonZeroFactory::tGridImageNonZeroFactory(QString fieldName, TGridContextPtr context, int imageIndex)
    : tGridItemFactory(std::move(fieldName), std::move(context)), FImageIndex(imageIndex)
{
}

TGridCell tGridImageNonZeroFactory::CreateItem(const IGridRowSource &ds) const
{
    return imageCell(dsInteger(columnValue(ds)) != 0 ? FImageIndex : -1);
}

TGridCell tGridImageNonZeroFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    return imageCell(recordField(data, fFieldName).AsInteger() != 0 ? FImageIndex : -1);
}

// ---- currency

tGridCurrencyFactory::tGridCurrencyFactory(QString fieldName, TGridContextPtr context, int precision)
    : tGridItemFactory(std::move(fieldName), std::move(context)), fPrecision(precision)
{
}

TGridCell tGridCurrencyFactory::fromText(const QString &text) const
{
    bool ok = false;
    double amount = fContext->locale.toDouble(text.trimmed(), &ok);
    if (!ok)
        amount = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    TGridCell c;
    c.value = fContext->locale.toCurrencyString(amount, QString(), fPrecision);
    c.sortValue = c.value.size() >= 25 ? c.value : c.value.rightJustified(25, QLatin1Char(' '));
    return c;
}

TGridCell tGridCurrencyFactory::CreateItem(const IGridRowSource &ds) const
{
    const QVariant v = columnValue(ds);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return fromText(fContext->locale.toString(v.toDouble(), 'f', 10));
    return fromText(variantText(v));
}

TGridCell tGridCurrencyFactory::CreateFrameworkItem(data::IMetaData &data) const
{
    const data::TPDField &f = recordField(data, fFieldName);
    const QVariant &v = f.Value();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return fromText(fContext->locale.toString(v.toDouble(), 'f', 10));
    return fromText(f.AsString());
}

// ---- choosing a factory

std::unique_ptr<tGridItemFactory> makeGridFactory(const TGridLayoutLine &line, TFactoryKinds kinds,
                                                  TGridContextPtr context)
{
    const QString kind = line.renderKind();
    const QStringList args = line.renderArgs();
    const QString &field = line.field;
    if (kind == QLatin1String("imagebool"))
        return std::make_unique<tGridImageBoolFactory>(field, context, strictInt(args, 0), strictInt(args, 1));
    if (kind == QLatin1String("imageint"))
        return std::make_unique<tGridImageIntFactory>(field, context, args.join(QLatin1Char(',')));
    if (kind == QLatin1String("imageint0"))
        return std::make_unique<tGridImageIntZeroFactory>(field, context, strictInt(args, 0));
    if (kind == QLatin1String("sysalert"))
        return std::make_unique<tGridImageSysAlertFactory>(field, context, strictInt(args, 0));
    if (kind == QLatin1String("imagedate"))
        return std::make_unique<tGridImageDateFactory>(field, context, strictInt(args, 0), strictInt(args, 1),
                                                       strictInt(args, 2));
    if (kind == QLatin1String("whowhatwhen"))
        return std::make_unique<tGridImageWhoWhatWhenFactory>(field, context, strictInt(args, 0), args.value(1),
                                                              args.value(2));
    if (kinds == TFactoryKinds::All) {
        if (kind == QLatin1String("imagenonzero"))
            return std::make_unique<tGridImageNonZeroFactory>(field, context, tolerantInt(args, 0, -1));
        if (kind == QLatin1String("currency"))
            return std::make_unique<tGridCurrencyFactory>(field, context, tolerantInt(args, 0, 2));
    }
    return std::make_unique<tGridItemFactory>(field, context);
}

} // namespace kv::grid
