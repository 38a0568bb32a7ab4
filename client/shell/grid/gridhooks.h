#pragma once

// What a grid's owner may plug into its loads: a filter of dataset records,
// a listener for grouping switches, and the calculated columns of record grids.

#include <framework/orvdmframework.h>

#include <QString>

namespace kv::grid {

class IGridRowSource;

// Asked for each record of a load from a dataset; False skips the record.
class IGridFilter {
public:
    virtual ~IGridFilter() = default;
    virtual bool AcceptRecord(const IGridRowSource &ds) = 0;
};

// Told whenever grouping is switched on or off.
class IGridGroupNotify {
public:
    virtual ~IGridGroupNotify() = default;
    virtual void GroupingChanged(bool grouped) = 0;
};

// Offered by the grid's owner for calculated columns of record grids.
class IGridCalcField {
public:
    static constexpr const char *Iid = "{DBE5CAA5-4D44-4358-9F59-09B0D13F514A}";
    virtual ~IGridCalcField() = default;
    virtual void CalcField(const QString &fieldName, data::IMetaData &data, int key, QString &value,
                           QString &sortValue) = 0;
};

} // namespace kv::grid
