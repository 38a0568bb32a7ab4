#pragma once

#include "console.h"
#include "schedulerlink.h"

#include <QString>
#include <QStringList>

namespace kv::services {

// The frame every console job program shares: its job-type code, the console,
// the report to the scheduler, numbered error lines and the exit code.
class JobProgramFrame {
public:
    JobProgramFrame(Console &console, SchedulerNotifier notifier);

    Console &console() { return m_console; }
    SchedulerNotifier &notifier() { return m_notifier; }
    void setJobType(quint16 code) { m_notifier.setJobType(code); }

    // A log line to the scheduler (dropped when none listens), then the same
    // text as a console line in the current colour.
    void SendToScheduler(const QString &text, int level);

    // Title and version lines in light cyan, then back to the start colour.
    void banner(const QStringList &lines);

    enum class Notify { Scheduler, ConsoleOnly };
    enum class ExitEffect { Fails, Keeps };
    // "* (<code>) <text>" in light red; the text goes to the scheduler at
    // level 5 (also written once more as a console line, still red); a code
    // above 0 sets the exit code to 1 unless the program exempts it.
    void errorLine(int code, const QString &text, Notify notify = Notify::Scheduler,
                   ExitEffect effect = ExitEffect::Fails);

    int exitCode() const { return m_exitCode; }
    void setExitCode(int code) { m_exitCode = code; }

private:
    Console &m_console;
    SchedulerNotifier m_notifier;
    int m_exitCode = 0;
};

// "þ Version <text>": the version line of the banners.
QString versionLine(const QString &version);
// The program's version text (the project version).
QString programVersion();

} // namespace kv::services
