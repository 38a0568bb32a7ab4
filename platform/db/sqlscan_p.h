#pragma once

#include <QString>
#include <QStringList>

namespace kv::db::detail {

// A statement text with its ":name" parameters replaced by positional markers.
struct PositionalSql {
    QString text;
    QStringList names; // parameter names without colon, in order of occurrence (repeats included)
};

// Replaces ":name" parameters by "?". Not parameters: anything inside '...'
// literals, "..." or [...] names, -- and /* */ comments, $$ / $tag$ strings,
// and "::" casts.
PositionalSql toPositional(const QString &sql);
// The same with PostgreSQL's numbered markers "$1", "$2", ... (one per occurrence).
PositionalSql toNumbered(const QString &sql);

// Replaces [name] by name (or "name" when it is not a plain identifier)
// outside literals and comments. [n] with a leading digit is left alone.
QString unbracketNames(const QString &sql);

// True for a plain SQL identifier: a letter or underscore, then letters, digits, underscores.
bool isPlainIdentifier(const QString &name);

} // namespace kv::db::detail
