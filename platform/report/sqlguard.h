#pragma once

#include <core/result.h>

#include <QString>
#include <QStringList>

namespace kv::report {

// A design's SQL must be one SELECT that only reads: no second statement, no
// statement keyword that writes or changes the session (INSERT, UPDATE,
// DELETE, CREATE, DROP, ATTACH, PRAGMA, SELECT ... INTO, ...) outside quoted
// text or comments. Everything it needs from outside comes in as :name
// parameters. The engine also runs every dataset inside a transaction that
// it rolls back, so a function with side effects changes nothing either.
[[nodiscard]] Result<void> checkSelectOnly(const QString &sql);

// The :name parameters of a statement, in order of first use (without the
// colon); quoted text, comments and "::" casts are skipped.
QStringList sqlParameterNames(const QString &sql);

} // namespace kv::report
