#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace kv::report {

// Looks a name up in the rows and variables that a band sees; `found` tells
// whether the name is known at all.
using NameLookup = std::function<QVariant(const QString &name, bool *found)>;

// The small condition language of designs (no code runs): an operand alone is
// true when it is neither empty, null, zero nor false; "!" negates; a
// comparison is operand, one of = <> < > <= >=, operand. An operand is a name
// ([dataset.]FIELD or a variable), a number or a text in single quotes.
// Numbers compare as numbers, everything else as text ignoring case.
// An unknown name or a malformed condition is an error, reported through `error`.
bool evaluateCondition(const QString &condition, const NameLookup &lookup, QString *error);

// True for a value that counts as "set": not null, not empty, not 0, not false.
bool isTruthy(const QVariant &value);

} // namespace kv::report
