#pragma once

// The anchor many benchmarks compare with: the same statements run by the
// database's own command-line shell (sqlite3 or psql) on the same data.

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace kvbench {

// The sqlite3 shell over `database` as a command line; empty when sqlite3 is
// not installed.
QStringList sqlite3Shell(const QString &database);

// Wall time of one run of `shell` (program and arguments) fed `repeat`
// copies of `script` (each copy ends its statements itself). The sqlite3
// shell's output goes to /dev/null. A shell that fails ends the benchmark.
double shellSeconds(const QStringList &shell, const QString &script, int repeat);

// Sets the benchmark's manual iteration time to one copy of `script`:
// `repeat` copies in one run minus one copy in another, over repeat - 1, so
// the shell's own start is not counted. Skips with an error when `shell` is
// empty (not installed).
void timeShellScript(benchmark::State &state, const QStringList &shell, const QString &script, int repeat);

} // namespace kvbench
