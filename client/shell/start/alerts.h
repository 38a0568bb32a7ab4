#pragma once

// The main window's alerts without widgets: the check that the 30-second
// timer runs (is the background scheduler running, did outgoing mail fail)
// and the pages of the alerts window that shows them.

#include <fs/storedpath.h>

#include <QList>
#include <QString>

namespace kv {
class IKelvaroSettings;
}
namespace kv::fs {
class FileResolver;
}

namespace kv::client {

// Bits of the alert flags.
enum AlertFlag : int {
    alertScheduler = 1, // the background scheduler does not appear to be running
    alertEmail = 2,     // at least one outgoing message failed (*.KVF in the Out folder)
};

class AlertMonitor {
public:
    // The settings store and the resolver must outlive the monitor.
    // `mapper` maps a stored OUTBOX folder ("\\server\kelvaro\Out\") to a
    // local one, by the installation's path rules.
    explicit AlertMonitor(IKelvaroSettings &settings, fs::StoredPathMapper mapper = fs::StoredPathMapper());
    AlertMonitor(IKelvaroSettings &settings, const fs::FileResolver &resolver, fs::StoredPathMapper mapper);

    // Runs the check; true when the flags changed.
    bool check();
    int flags() const { return m_flags; }

    // The scheduler's files in the server folder: it writes the INI file and
    // holds the lock for as long as it runs.
    static QString schedulerIniName() { return QStringLiteral("KVSCHEDULER.INI"); }
    static QString schedulerLockName() { return QStringLiteral("KVSCHEDULER.LCK"); }
    // The folder of failed outgoing messages: POSTOFFICE's OUTBOX, else
    // PostOfficeBoxes/Out of the server folder; ends with '/'.
    QString outFolder();

private:
    bool schedulerMissing(const QString &serverFolder) const;
    bool failedMail();

    IKelvaroSettings &m_settings;
    const fs::FileResolver &m_resolver;
    fs::StoredPathMapper m_mapper;
    int m_flags = 0;
};

// The pages of the alerts window (TAlarmDialog): one per set flag, the
// scheduler's first.
class AlarmPages {
public:
    explicit AlarmPages(int flags);

    bool isEmpty() const { return m_kinds.isEmpty(); }
    int count() const { return int(m_kinds.size()); }
    int index() const { return m_index; }
    // Previous and Next are shown only with more than one page.
    bool showNavigation() const { return m_kinds.size() > 1; }
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index + 1 < m_kinds.size(); }
    void previous();
    void next();

    QString title() const;
    QString text() const;

    static QString caption() { return QStringLiteral("Quenlix Kelvaro Alerts"); }

private:
    QList<AlertFlag> m_kinds;
    int m_index = 0;
};

namespace alerttexts {
inline QString schedulerTitle() { return QStringLiteral("Kelvaro Scheduler was not found running"); }
inline QString schedulerText()
{
    return QStringLiteral("The Quenlix Kelvaro Scheduler does not appear to be running.  This may impact sending/receiving "
                          "e-mail and priority escalation.");
}
inline QString emailTitle() { return QStringLiteral("Error Sending Outbound EMail Messages"); }
inline QString emailText()
{
    return QStringLiteral("There was a problem sending one or more EMail messages.  These messages are now in the outbox with an "
                          "error status.  Please have these messages corrected to clear this alert.");
}
} // namespace alerttexts

} // namespace kv::client
