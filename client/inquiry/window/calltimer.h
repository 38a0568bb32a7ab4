#pragma once

// The call timer's state: seconds counted, running or stopped, and the pane
// text. The window's QTimer calls Tick() every second while Running(); the
// model never waits on a clock, so tests drive it tick by tick.

#include <QString>

namespace kv::inquiry {

class CallTimer {
public:
    // Shows the count, then counts one more second.
    void Tick();
    void Start();
    void Stop();
    // Halts, zeroes, shows one tick at once and returns to the previous state.
    void Reset();
    void SetEnabled(bool on);

    bool Running() const { return m_running; }
    bool Enabled() const { return m_enabled; }
    int Seconds() const { return m_seconds; }
    void SetSeconds(int seconds) { m_seconds = seconds; }
    QString PaneText() const { return m_paneText; }
    // "Current time for this call: %d hours, %d minutes, %d seconds"
    QString ElapsedMessage() const;

private:
    int m_seconds = 0;
    bool m_running = false;
    bool m_enabled = true;
    QString m_paneText = QStringLiteral("00:00:00");
};

} // namespace kv::inquiry
