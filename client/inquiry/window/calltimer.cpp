/*
 * Counts a call's seconds by ticks and formats them for the pane and a message.
 */
#include "calltimer.h"

#include "timearithmetic.h"

namespace kv::inquiry {

void CallTimer::Tick()
{
    m_paneText = FormatTimerText(m_seconds);
    ++m_seconds;
}

void CallTimer::Start()
{
    if (m_enabled)
        m_running = true;
}

void CallTimer::Stop() { m_running = false; }

void CallTimer::Reset()
{
    const bool was = m_running;
    m_running = false;
    m_seconds = 0;
    // Shows zero and leaves the count at 1, as a normal tick does.
    Tick();
    m_running = was;
}

void CallTimer::SetEnabled(bool on)
{
    m_enabled = on;
    if (!on)
        m_running = false;
}

QString CallTimer::ElapsedMessage() const
{
    // 3725 seconds give 1 hour, 2 minutes, 5 seconds.
    return QStringLiteral("Current time for this call: %1 hours, %2 minutes, %3 seconds")
        .arg(m_seconds / 3600)
        .arg((m_seconds / 60) % 60)
        .arg(m_seconds % 60);
}

} // namespace kv::inquiry
