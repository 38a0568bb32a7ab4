#pragma once

// A cell that could not be made, as an error value: its kind (NotFound for a
// column or field the row lacks, InvalidInput for a value that does not read
// as what the render kind needs) and the message the data layer would have
// raised. A load shows such a cell empty and goes on with the next one; a
// refresh stops with it. Factories and the loader hand these on instead of
// raising, so nothing has to catch whatever a cell might throw.

#include "gridcell.h"

#include <core/result.h>

#include <QString>

namespace kv::grid {

using TGridCellResult = kv::Result<TGridCell>;

// The dataset has no column of that name.
inline kv::Error missingColumn(const QString &name)
{
    return kv::makeError(kv::ErrorKind::NotFound, QStringLiteral("Field '%1' not found").arg(name));
}

// The record has no field of that name.
inline kv::Error unsupportedField()
{
    return kv::makeError(kv::ErrorKind::NotFound, QStringLiteral("Unsupported field"));
}

// The value does not convert to what the render kind needs.
inline kv::Error notConvertible(const QString &message)
{
    return kv::makeError(kv::ErrorKind::InvalidInput, message);
}

} // namespace kv::grid
