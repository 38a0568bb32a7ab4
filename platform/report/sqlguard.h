#pragma once

#include <core/result.h>

#include <QString>
#include <QStringList>

namespace kv::report {

// A design's SQL must be one SELECT that only reads: no second statement, no
// statement keyword that writes, ends the transaction or changes the session
// (INSERT, UPDATE, DELETE, CREATE, DROP, ATTACH, PRAGMA, COMMIT, SELECT ...
// INTO, ...) and no call of a function that acts beyond a rolled-back
// read-only transaction (setval, nextval, set_config, pg_sleep, advisory
// locks, pg_terminate_backend, pg_read_file, dblink, lo_*, query_to_xml,
// load_extension, ...), all outside quoted text or comments. The text is
// read the way each engine reads it and must pass both readings: '...',
// E'...' with backslash escapes, $$...$$ and $tag$...$tag$, "..." (a quoted
// function name counts as a call too) on both; [...] and `...` as names on
// SQLite but as symbols on PostgreSQL, whose "--" comments also end at a
// carriage return. A text that leaves a quote or comment open, nests
// comments, uses U& escapes or glues letters or a quote to a number is refused.
// Everything it needs from outside comes in as :name parameters.
// This is the first line only: the engine runs every dataset as one statement
// in a read-only scope with a time limit (db::Connection::queryReadOnly).
[[nodiscard]] Result<void> checkSelectOnly(const QString &sql);

// The :name parameters of a statement, in order of first use (without the
// colon); quoted text, comments and "::" casts are skipped.
QStringList sqlParameterNames(const QString &sql);

} // namespace kv::report
