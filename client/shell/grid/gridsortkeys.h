#pragma once

// Sort texts of grid cells. Numbers and dates become fixed-width texts so that
// one plain text comparison orders every column; the comparison folds ASCII
// a-z to upper case and then compares character codes, a proper prefix first.
// The fold happens inside the comparison, so a text cell's sort key can share
// its display text (no copy per cell at load time).

#include <framework/orvdmframework.h>

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace kv::grid {

// "%15.15d": at least 15 digits, a minus sign in front of negative numbers.
QString integerSortKey(qint64 value);
// "%30.4f": four decimals, right-aligned in 30 characters.
QString floatSortKey(double value);
// "yyyymmddhhnnss".
QString dateSortKey(const QDateTime &value);

// The sort key of a dataset value by the kind of its value: integers, floats,
// dates as above, binary data empty, anything else its text.
QString variantSortKey(const QVariant &value);
bool isDateVariant(const QVariant &value);

// The sort key of a record's field by the declared column type.
QString fieldSortKey(const data::TPDField &field, data::TFieldType type);
bool isDateFieldType(data::TFieldType type);

// ASCII a-z to A-Z; returns the same (shared) text when nothing changes.
QString foldSortKey(const QString &key);
// Compares two texts the way the grid orders them (no allocation).
int compareSortTexts(const QString &a, const QString &b);

} // namespace kv::grid
