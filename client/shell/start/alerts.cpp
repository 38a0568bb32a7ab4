/*
 * Keeps a bit set of alerts up to date by probing a lock file and a mail folder, and turns such a
 * bit set into pages to browse. check() runs both probes and sets or clears one bit for each.
 * AlarmPages works from the flags passed to its constructor, so a later check() does not change
 * pages already built.
 */
#include "alerts.h"

#include <filelock/netfilelock.h>
#include <fs/fileresolver.h>
#include <fs/storedpath.h>
#include <settings/ikelvarosettings.h>

#include <QDir>
#include <QFileInfo>

namespace kv::client {

AlertMonitor::AlertMonitor(IKelvaroSettings &settings, fs::StoredPathMapper mapper)
    : AlertMonitor(settings, fs::defaultFileResolver(), std::move(mapper))
{
}

AlertMonitor::AlertMonitor(IKelvaroSettings &settings, const fs::FileResolver &resolver, fs::StoredPathMapper mapper)
    : m_settings(settings), m_resolver(resolver), m_mapper(std::move(mapper))
{
}

bool AlertMonitor::check()
{
    // Kept for the comparison at the end: flags going from 1 to 3 report a change, while a second
    // check that finds 3 again reports none.
    const int before = m_flags;
    if (m_settings.GetSettingDef(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD"), QString()) ==
        QLatin1String("POSTOFFICE")) {
        try {
            m_settings.LoadSettings(QStringLiteral("PO_COMP"));
        } catch (const std::exception &) {
            // A missing group is no alert.
        }
    }
    const QString server = m_settings.GetServerPath();
    if (schedulerMissing(server))
        m_flags |= alertScheduler;
    else
        m_flags &= ~alertScheduler;
    if (failedMail())
        m_flags |= alertEmail;
    else
        m_flags &= ~alertEmail;
    return m_flags != before;
}

bool AlertMonitor::schedulerMissing(const QString &serverFolder) const
{
    // Without the INI file no scheduler has run on this folder, so its absence raises no alert.
    if (!m_resolver.find(serverFolder, schedulerIniName()))
        return false;
    const QString lockPath =
        m_resolver.find(serverFolder, schedulerLockName()).value_or(fs::withTrailingSeparator(serverFolder) + schedulerLockName());
    // The running scheduler holds the lock: a lock this check can take means
    // no scheduler, and it is given back at once.
    TFileLockAttempt attempt = NetFileLockTry(lockPath);
    // A lock that cannot be taken, for whatever reason, counts as a running scheduler.
    if (!attempt.lock)
        return false;
    attempt.lock->Release();
    return true;
}

QString AlertMonitor::outFolder()
{
    const QString outbox = m_settings.GetSettingDef(QStringLiteral("POSTOFFICE"), QStringLiteral("OUTBOX"), QString());
    if (!outbox.isEmpty())
        return fs::withTrailingSeparator(m_mapper.toLocal(outbox));
    const QString server = m_settings.GetServerPath();
    return fs::withTrailingSeparator(
        m_resolver.find(server, QStringLiteral("PostOfficeBoxes/Out")).value_or(server + QStringLiteral("PostOfficeBoxes/Out")));
}

bool AlertMonitor::failedMail()
{
    QDir out(outFolder());
    // A folder that does not exist holds no failed mail and clears the alert.
    if (!out.exists())
        return false;
    out.setNameFilters({QStringLiteral("*.KVF")});
    out.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    out.setSorting(QDir::NoSort);
    // Names match without regard to case, as every reader of the server folder does.
    return !out.entryList().isEmpty();
}

AlarmPages::AlarmPages(int flags)
{
    // The order of these tests is the page order: flags 3 give two pages, flags 2 only the e-mail
    // page, flags 0 none.
    if (flags & alertScheduler)
        m_kinds.append(alertScheduler);
    if (flags & alertEmail)
        m_kinds.append(alertEmail);
}

void AlarmPages::previous()
{
    if (canGoBack())
        --m_index;
}

void AlarmPages::next()
{
    if (canGoForward())
        ++m_index;
}

QString AlarmPages::title() const
{
    if (isEmpty())
        return {};
    // Whatever is not the scheduler is shown as e-mail, so a further flag needs its own case here
    // and in text().
    return m_kinds.at(m_index) == alertScheduler ? alerttexts::schedulerTitle() : alerttexts::emailTitle();
}

QString AlarmPages::text() const
{
    if (isEmpty())
        return {};
    return m_kinds.at(m_index) == alertScheduler ? alerttexts::schedulerText() : alerttexts::emailText();
}

} // namespace kv::client
