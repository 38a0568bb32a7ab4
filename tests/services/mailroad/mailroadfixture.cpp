/*
 * Prepares a scheduler test to run real job programs: it points the registry at the test's server
 * folder, links the programs into the program folder's bin, and writes schedule and mail settings.
 * The rest helps drive and judge a run, by pumping the event loop until the scheduler is idle and
 * by making and recognising messages. installJobPrograms has to come before the first job starts,
 * as child processes inherit the environment it sets.
 */
#include "mailroadfixture.h"

#include <peers/peerprocess.h>

#include <services/common/jobscripts.h>
#include <registry/iniregistry.h>
#include <registry/registry.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace kvtest::mailroad {

QStringList jobPrograms() { return QStringLiteral(KV_MAILROAD_PROGRAMS).split(QLatin1Char('|'), Qt::SkipEmptyParts); }

QString schedulerProgram() { return QStringLiteral(KV_MAILROAD_SCHEDULER); }

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0. Events are handled in slices of at most 50 ms, which lets `done` see changes made by
// handlers. A slow handler can overrun the timeout.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Also true before any job has started, so a test should first make sure that its jobs were
// launched.
bool idle(kv::scheduler::SchedulerCore &core)
{
    using kv::services::JobKind;
    for (JobKind kind : {JobKind::Retrieve, JobKind::Send, JobKind::Escalation, JobKind::Publish})
        if (core.launcher(kind).running())
            return false;
    return core.data().RunningJobCount() == 0;
}

kv::Result<void> installJobPrograms(const kvtest::scheduler::SchedulerFolders &folders, const QString &configHome)
{
    // All programs are checked before anything is changed, so a missing one leaves environment and
    // folders untouched.
    for (const QString &p : jobPrograms())
        if (!QFileInfo(p).isExecutable())
            return kv::makeError(QStringLiteral("job program not built: ") + p);
    // Holds for the whole test process and stays set after the return.
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());
    qputenv("KV_CONSOLE_COLOUR", "0");
    kv::registry::IniRegistry registry(configHome + QStringLiteral("/Orvanel/Kelvaro 5.ini"));
    if (!registry.writeString(kv::registry::productKey(), kv::registry::serverDirValue(), folders.serverDir()))
        return kv::makeError(QStringLiteral("Cannot write the registry in ") + configHome);
    const QString bin = kv::services::binFolder(folders.programDir()) + QLatin1Char('/');
    QDir().mkpath(bin);
    for (const QString &p : jobPrograms()) {
        const QString link = bin + QFileInfo(p).fileName();
        // An existing link is kept, so a repeated call with the same folders succeeds.
        if (!QFileInfo::exists(link) && !QFile::link(p, link))
            return kv::makeError(QStringLiteral("Cannot link ") + p);
    }
    return {};
}

QByteArray outboundMessage(int number)
{
    return "From: Help Desk <help@example.org>\r\n"
           "To: customer" + QByteArray::number(number) + "@customer.example\r\n"
           "Subject: Your inquiry " + QByteArray::number(number) + "\r\n"
           "Date: Wed, 04 Mar 2026 10:05:00 +0000\r\n"
           "\r\n"
           "Answer number " + QByteArray::number(number) + ".\r\n";
}

QString sentMessageId(const QByteArray &data)
{
    const int at = data.indexOf("X-KVMSGID: ");
    if (at < 0)
        return {};
    return QString::fromLatin1(data.mid(at + 11, data.indexOf("\r\n", at) - at - 11)).trimmed();
}

void configureOutboxOnly(kvtest::scheduler::SchedulerFolders &folders, const QString &smtpServer)
{
    QString plans = QStringLiteral("ScheduleAdvanced=-1");
    // One letter for each of the 24 hours, the same all day.
    for (const char *day : {"Sun", "Mon", "Tue", "Wed", "Thr", "Fri", "Sat"})
        plans += QStringLiteral("\nAdvSch%1=%2").arg(QLatin1String(day), QString(24, QLatin1Char('E')));
    folders.setGroup(QStringLiteral("SCHEDULER"), plans);
    // The port is filled in first and the SMTP server second.
    folders.setGroup(QStringLiteral("POSTOFFICE"),
                     QStringLiteral("SENDMETHOD=POSTOFFICE\nPOP3CheckFrequency=600\nMAILSERVER=127.0.0.1:%1\n"
                                    "MAILUSER=kvuser\nMAILPASSWORD=pop-secret\nDeleteMsgsFromServer=-1\n"
                                    "SmtpServer=%2\nManagedEmailAddress=help@example.org")
                         .arg(kvtest::peers::freeLocalPort())
                         .arg(smtpServer));
    folders.setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("UseEscSvr=0"));
}

} // namespace kvtest::mailroad
