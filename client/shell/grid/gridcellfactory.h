#pragma once

// Cell factories: one per layout line, chosen by the line's render token.
// Each turns a row's raw column values into the prepared cell (text, sort
// text, image) once per load, so painting and sorting never touch the data
// source again. Factories raise (kv::Exception and its kinds) when a column is
// missing or a value does not convert; the grid turns that into an empty cell.

#include <core/formatsettings.h>
#include <framework/orvdmframework.h>

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>
#include <memory>

namespace kv::grid {

class IGridRowSource;

struct TGridLayoutLine;

// tGridItem / tGridImageItem in one value type: isImage marks image cells.
struct TGridCell {
    QString value;
    QString sortValue;
    int imageIndex = -1;
    bool isImage = false;
};

// What factories need of the world: the clock (image dates, due states) and
// the user's date and number formats.
struct TGridContext {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    FormatSettings format = FormatSettings::system();
    QLocale locale;
};
using TGridContextPtr = std::shared_ptr<const TGridContext>;
TGridContextPtr defaultGridContext();

// Short date, a blank, long time; the time left out when it is midnight.
QString defaultDateTimeText(const FormatSettings &fs, const QDateTime &moment);

class tGridItemFactory {
public:
    tGridItemFactory(QString fieldName, TGridContextPtr context);
    virtual ~tGridItemFactory();

    const QString &FieldName() const { return fFieldName; }

    // Resolves the dataset's column indexes once before CreateItem runs on its rows.
    virtual void Prepare(const IGridRowSource &ds);
    // The cell of the dataset's current record.
    virtual TGridCell CreateItem(const IGridRowSource &ds) const;
    // The cell of a data-layer record.
    virtual TGridCell CreateFrameworkItem(data::IMetaData &data) const;

protected:
    // The value of column fFieldName of the current record; raises when the
    // dataset has no such column.
    QVariant columnValue(const IGridRowSource &ds) const;
    static QVariant valueOf(const IGridRowSource &ds, int column, const QString &name);
    // FieldByIndex(IndexOfField(fFieldName)): raises "Unsupported field" when absent.
    static data::TPDField &recordField(data::IMetaData &data, const QString &name);
    QDateTime now() const { return fContext->now(); }

    QString fFieldName;
    TGridContextPtr fContext;
    int fColumn = -1;
};

class tGridImageBoolFactory : public tGridItemFactory {
public:
    tGridImageBoolFactory(QString fieldName, TGridContextPtr context, int falseIndex, int trueIndex);
    TGridCell CreateItem(const IGridRowSource &ds) const override;
    TGridCell CreateFrameworkItem(data::IMetaData &data) const override;

private:
    int fTrueIndex;
    int fFalseIndex;
};

class tGridImageIntFactory : public tGridItemFactory {
public:
    tGridImageIntFactory(QString fieldName, TGridContextPtr context, QString indexMap);
    TGridCell CreateItem(const IGridRowSource &ds) const override;
    TGridCell CreateFrameworkItem(data::IMetaData &data) const override;

private:
    int imageOf(int v) const;
    QString fIndexMap;
};

class tGridImageIntZeroFactory : public tGridItemFactory {
public:
    tGridImageIntZeroFactory(QString fieldName, TGridContextPtr context, int startIndex);
    TGridCell CreateItem(const IGridRowSource &ds) const override;
    TGridCell CreateFrameworkItem(data::IMetaData &data) const override;

private:
    int fStartIndex;
};

class tGridImageSysAlertFactory : public tGridItemFactory {
public:
    tGridImageSysAlertFactory(QString fieldName, TGridContextPtr context, int startIndex);
    TGridCell CreateItem(const IGridRowSource &ds) const override;
    TGridCell CreateFrameworkItem(data::IMetaData &data) const override;
    int imageOf(int v) const;

private:
    int fStartIndex;
};

class tGridImageDateFactory : public tGridItemFactory {
public:
    tGridImageDateFactory(QString fieldName, TGridContextPtr context, int pastIndex, int currIndex, int futrIndex);
    TGridCell CreateItem(const IGridRowSource &ds) const override;
    TGridCell CreateFrameworkItem(data::IMetaData &data) const override;

private:
    int imageOf(data::TDateTime d) const;
    int fCurrIndex;
    int fPastIndex;
    int fFutrIndex;
};

class tGridImageWhoWhatWhenFactory : public tGridItemFactory {
public:
    tGridImageWhoWhatWhenFactory(QString fieldName, TGridContextPtr context, int startIndex, QString whoField,
                                 QString whenField);
    void Prepare(const IGridRowSource &ds) override;
    TGridCell CreateItem(const IGridRowSource &ds) const override;
    TGridCell CreateFrameworkItem(data::IMetaData &data) const override;

private:
    TGridCell finish(const QString &status, const QDateTime &when) const;
    int fStartIndex;
    QString fWhoField;
    QString fWhenField;
    int fWhoColumn = -1;
    int fWhenColumn = -1;
};

class tGridImageNonZeroFactory : public tGridItemFactory {
public:
    tGridImageNonZeroFactory(QString fieldName, TGridContextPtr context, int imageIndex);
    TGridCell CreateItem(const IGridRowSource &ds) const override;
    TGridCell CreateFrameworkItem(data::IMetaData &data) const override;

private:
    int FImageIndex;
};

class tGridCurrencyFactory : public tGridItemFactory {
public:
    tGridCurrencyFactory(QString fieldName, TGridContextPtr context, int precision);
    TGridCell CreateItem(const IGridRowSource &ds) const override;
    TGridCell CreateFrameworkItem(data::IMetaData &data) const override;

private:
    TGridCell fromText(const QString &text) const;
    int fPrecision;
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
