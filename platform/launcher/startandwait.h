#pragma once

#include <core/result.h>

#include <QByteArray>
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

// What becomes of the started program's output.
enum class Output {
    Discarded, // read and dropped
    Forwarded, // written to this program's own standard output and error as it comes
    Captured,  // standard output kept for the caller (standard error dropped)
};

struct WaitOptions {
    QString workingFolder; // empty: the current one
    WaitMode mode = WaitMode::KeepPainting;
    Output output = Output::Discarded;
    // Milliseconds to wait at most; -1 waits without a limit. A program still
    // running at the limit is killed and the wait fails (kind Failed).
    int timeoutMs = -1;
};

// How a program started by startAndWaitFor ended.
struct Finished {
    int exitCode = 0;
    bool crashed = false; // ended by a signal; exitCode is then not the program's own
    QByteArray output;    // its standard output, with Output::Captured
};

// startAndWait for the callers that need more than the exit code: the
// program's output, a time limit, or whether it crashed. The same errors as
// startAndWait, plus the time limit's.
Result<Finished> startAndWaitFor(const QString &program, const QStringList &arguments, const WaitOptions &options);

} // namespace kv::launch
