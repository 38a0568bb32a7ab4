#pragma once

// A cell that could not be made, as a value: what went wrong (its kind) and
// the message the data layer would have raised. A load shows such a cell
// empty and goes on with the next one; a refresh stops with it. Factories and
// the loader hand these on instead of raising, so nothing has to catch
// whatever a cell might throw.

#include "gridcell.h"

#include <QString>

#include <utility>
#include <variant>

namespace kv::grid {

enum class TGridCellFailureKind {
    MissingColumn,    // the dataset has no column of that name
    UnsupportedField, // the record has no field of that name
    NotConvertible,   // the value does not read as what the render kind needs
};

struct TGridCellFailure {
    TGridCellFailureKind kind;
    QString message;
};

// A T or the failure that kept it from being made.
template <typename T>
class [[nodiscard]] TGridOutcome {
public:
    TGridOutcome(T value) : m_data(std::move(value)) {}
    TGridOutcome(TGridCellFailure failure) : m_data(std::move(failure)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }
    T &operator*() & { return std::get<0>(m_data); }
    const T &operator*() const & { return std::get<0>(m_data); }
    T &&operator*() && { return std::get<0>(std::move(m_data)); }
    T *operator->() { return &std::get<0>(m_data); }
    const T *operator->() const { return &std::get<0>(m_data); }
    const TGridCellFailure &failure() const { return std::get<1>(m_data); }
    // The value, or `fallback` when this is a failure.
    T valueOr(T fallback) && { return ok() ? std::get<0>(std::move(m_data)) : std::move(fallback); }

private:
    std::variant<T, TGridCellFailure> m_data;
};

using TGridCellResult = TGridOutcome<TGridCell>;

inline TGridCellFailure missingColumn(const QString &name)
{
    return {TGridCellFailureKind::MissingColumn, QStringLiteral("Field '%1' not found").arg(name)};
}

inline TGridCellFailure unsupportedField()
{
    return {TGridCellFailureKind::UnsupportedField, QStringLiteral("Unsupported field")};
}

} // namespace kv::grid
