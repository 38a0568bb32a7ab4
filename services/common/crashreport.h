#pragma once

#include "console.h"

#include <QString>

#include <functional>

namespace kv::services {

// The folder of the running program's executable.
QString programFolder();

// Where a job program leaves its crash report: "bugreport.txt" in its own
// folder, from where the scheduler collects and renames it.
QString bugReportPath();

enum class CrashReport { None, BugReportFile };

// Runs a job program's body. An exception that escapes it ends the program:
// its message is written to the console and the exit code is 1; with
// BugReportFile a report is also written. With BugReportFile a fatal signal
// (a crash) writes the report too before the program dies. The report holds
// the program, the time, the message and a stack trace; never the
// environment, whose values may include secrets.
int runJobProgram(Console &console, const std::function<int()> &body, CrashReport report,
                  const QString &reportPath = bugReportPath());

// Appends one report to `path` (used by runJobProgram; exposed for tests).
void writeBugReport(const QString &path, const QString &message);

} // namespace kv::services
