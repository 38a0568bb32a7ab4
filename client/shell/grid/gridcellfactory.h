#pragma once

// Cell factories: one per layout line, chosen by the line's render token.
// Each turns a row's column values into the prepared cell (text, sort text,
// image) once per load, so painting and sorting never touch the data source
// again. A factory does not raise: a missing column or a value that does not
// convert comes back as an error value with its kind (gridcellresult.h),
// which a load turns into an empty cell. Texts are made in the user's formats
// (gridcelltext.h).

#include "gridcell.h"
#include "gridcellresult.h"
#include "gridcelltext.h"

#include <core/formatsettings.h>
#include <framework/orvdmframework.h>

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kv::grid {

class IGridRowSource;

struct TGridLayoutLine;

// What factories need of the world: the clock (image dates, due states) and
// the user's date, number and currency formats.
struct TGridContext {
    TGridContext();
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    FormatSettings format; // the process's locale settings unless a caller sets others
    QLocale locale;        // currency texts
};
using TGridContextPtr = std::shared_ptr<const TGridContext>;
// A context with the real clock and the formats in force now.
TGridContextPtr defaultGridContext();

class tGridItemFactory {
public:
    tGridItemFactory(QString fieldName, TGridContextPtr context);
    virtual ~tGridItemFactory();

    const QString &FieldName() const { return m_fieldName; }

    // Resolves the dataset's column indexes once before CreateItem runs on its rows.
    virtual void Prepare(const IGridRowSource &ds);
    // The cell of the dataset's current record.
    virtual TGridCellResult CreateItem(const IGridRowSource &ds) const;
    // The cell of a data-layer record.
    virtual TGridCellResult CreateFrameworkItem(data::IMetaData &data) const;

protected:
    // The value of column m_fieldName of the current record.
    kv::Result<QVariant> columnValue(const IGridRowSource &ds) const;
    static kv::Result<QVariant> valueOf(const IGridRowSource &ds, int column, const QString &name);
    // The column's value as a whole number; a text that is none does not convert.
    kv::Result<qint64> columnInteger(const IGridRowSource &ds) const;
    // FieldByIndex(IndexOfField(name)); a name the record lacks is an
    // unsupported field.
    static kv::Result<data::TPDField *> recordField(data::IMetaData &data, const QString &name);
    QDateTime now() const { return m_context->now(); }
    const FormatSettings &format() const { return m_context->format; }

    QString m_fieldName;
    TGridContextPtr m_context;
    int m_column = -1;
};

class tGridImageBoolFactory : public tGridItemFactory {
public:
    tGridImageBoolFactory(QString fieldName, TGridContextPtr context, int falseIndex, int trueIndex);
    TGridCellResult CreateItem(const IGridRowSource &ds) const override;
    TGridCellResult CreateFrameworkItem(data::IMetaData &data) const override;

private:
    int m_trueIndex;
    int m_falseIndex;
};

class tGridImageIntFactory : public tGridItemFactory {
public:
    tGridImageIntFactory(QString fieldName, TGridContextPtr context, QString indexMap);
    TGridCellResult CreateItem(const IGridRowSource &ds) const override;
    TGridCellResult CreateFrameworkItem(data::IMetaData &data) const override;

private:
    int imageOf(int v) const;
    std::vector<int> m_images; // image of value 1, 2, ... (0 where the map's entry is no number)
};

class tGridImageIntZeroFactory : public tGridItemFactory {
public:
    tGridImageIntZeroFactory(QString fieldName, TGridContextPtr context, int startIndex);
    TGridCellResult CreateItem(const IGridRowSource &ds) const override;
    TGridCellResult CreateFrameworkItem(data::IMetaData &data) const override;

private:
    int m_startIndex;
};

class tGridImageSysAlertFactory : public tGridItemFactory {
public:
    tGridImageSysAlertFactory(QString fieldName, TGridContextPtr context, int startIndex);
    TGridCellResult CreateItem(const IGridRowSource &ds) const override;
    TGridCellResult CreateFrameworkItem(data::IMetaData &data) const override;
    int imageOf(int v) const;

private:
    int m_startIndex;
};

class tGridImageDateFactory : public tGridItemFactory {
public:
    tGridImageDateFactory(QString fieldName, TGridContextPtr context, int pastIndex, int currIndex, int futrIndex);
    TGridCellResult CreateItem(const IGridRowSource &ds) const override;
    TGridCellResult CreateFrameworkItem(data::IMetaData &data) const override;

private:
    int imageOf(data::TDateTime d) const;
    int m_currIndex;
    int m_pastIndex;
    int m_futrIndex;
};

class tGridImageWhoWhatWhenFactory : public tGridItemFactory {
public:
    tGridImageWhoWhatWhenFactory(QString fieldName, TGridContextPtr context, int startIndex, QString whoField,
                                 QString whenField);
    void Prepare(const IGridRowSource &ds) override;
    TGridCellResult CreateItem(const IGridRowSource &ds) const override;
    TGridCellResult CreateFrameworkItem(data::IMetaData &data) const override;

private:
    TGridCell finish(const QString &status, const QDateTime &when) const;
    int m_startIndex;
    QString m_whoField;
    QString m_whenField;
    int m_whoColumn = -1;
    int m_whenColumn = -1;
};

class tGridImageNonZeroFactory : public tGridItemFactory {
public:
    tGridImageNonZeroFactory(QString fieldName, TGridContextPtr context, int imageIndex);
    TGridCellResult CreateItem(const IGridRowSource &ds) const override;
    TGridCellResult CreateFrameworkItem(data::IMetaData &data) const override;

private:
    int m_imageIndex;
};

class tGridCurrencyFactory : public tGridItemFactory {
public:
    tGridCurrencyFactory(QString fieldName, TGridContextPtr context, int precision);
    TGridCellResult CreateItem(const IGridRowSource &ds) const override;
    TGridCellResult CreateFrameworkItem(data::IMetaData &data) const override;

private:
    TGridCellResult fromValue(const QVariant &value, const QString &text) const;
    TGridCell fromAmount(double amount) const;
    int m_precision;
};

// Which render kinds a factory set knows: construction knows all of them;
// applying a layout later knows only the image kinds (currency and
// imagenonzero then fall back to plain text).
enum class TFactoryKinds { All, ImageKindsOnly };

// The factory of a layout line. Integer arguments that are not integers raise
// EConvertError (the layout is rejected).
std::unique_ptr<tGridItemFactory> makeGridFactory(const TGridLayoutLine &line, TFactoryKinds kinds,
                                                  TGridContextPtr context);

} // namespace kv::grid
