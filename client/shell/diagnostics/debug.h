#pragma once

// The indented trace: off unless a marker file named like the program with the
// extension ".debug" exists. A message starting with '+' indents the following
// lines by two more blanks, '-' ends that level after its own line, '=' starts
// again at the margin and '|' adds one blank to its own line.

#include <QString>

#include <functional>

namespace kv::diagnostics {

// Where trace lines go (the debugger channel on the original platform).
using TraceSink = std::function<void(const QString &line)>;

class Trace {
public:
    // Enabled when `markerFile` exists; lines go to stderr unless a sink is set.
    static void initialise(const QString &markerFile);
    static void setEnabled(bool enabled);
    static bool enabled();
    static void setSink(TraceSink sink);
    static void finalise();
};

// The marker file of a program: its path with the extension ".debug".
QString debugMarkerFile(const QString &programPath);

// Writes one trace line when tracing is on; one flag test otherwise.
void DebugTrace(const QString &msg);

// Masks the values of password-like "name=value" pairs, so a secret never
// reaches a trace or log line.
QString redactSecrets(const QString &text);

} // namespace kv::diagnostics
