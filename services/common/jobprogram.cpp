#include "jobprogram.h"

namespace kv::services {

JobProgramFrame::JobProgramFrame(Console &console, SchedulerNotifier notifier)
    : m_console(console), m_notifier(std::move(notifier))
{
}

void JobProgramFrame::SendToScheduler(const QString &text, int level)
{
    (void)m_notifier.sendLog(text, level); // a missing scheduler is not the job's failure
    m_console.writeLine(text);
}

void JobProgramFrame::banner(const QStringList &lines)
{
    m_console.setColour(ConsoleColour::LightCyan);
    for (const QString &line : lines)
        m_console.writeLine(line);
    m_console.restore();
}

void JobProgramFrame::errorLine(int code, const QString &text, Notify notify, ExitEffect effect)
{
    m_console.setColour(ConsoleColour::LightRed);
    m_console.writeLine(QStringLiteral("* (%1) %2").arg(code).arg(text));
    if (notify == Notify::Scheduler)
        SendToScheduler(text, LogLevelError);
    m_console.restore();
    m_console.flush(); // an error is seen at once, also where lines wait to be written together
    if (code > 0 && effect == ExitEffect::Fails)
        m_exitCode |= 1;
}

QString versionLine(const QString &version) { return QString::fromUtf8("þ Version ") + version; }

QString programVersion() { return QStringLiteral(KV_SERVICES_VERSION); }

} // namespace kv::services
