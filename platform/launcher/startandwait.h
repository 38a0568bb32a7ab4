#pragma once

#include <core/result.h>

#include <QString>
#include <QStringList>

namespace kv::launch {

// How a program waits for one it started.
enum class WaitMode {
    // A local event loop runs meanwhile, so the windows keep painting (a plain
    // wait where the process has no application object).
    KeepPainting,
    // A plain wait: nothing of the caller runs until the program ends.
    Blocking,
};

// Starts `program` with `arguments` (no shell) in `workingFolder` (empty: the
// current one) and waits until it ends; its exit code. A program that cannot
// be started is an error of kind Failed whose message is the system's reason
// (callers name the program in their own words).
Result<int> startAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder = {},
                         WaitMode mode = WaitMode::KeepPainting);

} // namespace kv::launch
