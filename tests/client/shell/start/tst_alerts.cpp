// The alert check over a real server folder: the scheduler's lock held by
// another real process and given up, failed outgoing mail in the Out folder
// or the configured outbox; and the paging of the alerts window.

#include "startfixture.h"

#include <client/shell/start/alerts.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kv::client;

namespace kvtest {
namespace {

// Creates missing parent folders and leaves a one-byte file, replacing earlier content. The file
// is closed on return, so a check made next sees it complete. A failed open ends only this helper,
// not the calling test.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// The scheduler's lock, held by another process until released.
struct SchedulerStandIn {
    // Returns once the helper process has printed a full line, so the test does not race with the
    // taking of the lock.
    explicit SchedulerStandIn(const QString &lockPath)
    {
        process.start(QStringLiteral(KVTEST_LOCKHOLDER), {lockPath});
        // Output may arrive in pieces, so one successful wait need not mean a whole line. A
        // timeout of ten seconds or the end of the process leaves the loop; line is then not
        // "held" and the test's assertion stops it.
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        line = QString::fromUtf8(process.readLine()).trimmed();
    }
    ~SchedulerStandIn()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void stop()
    {
        process.write("release\n");
        process.closeWriteChannel();
        // Waiting for the process to end makes sure the lock is free before the next check looks
        // at it.
        process.waitForFinished(10000);
    }
    QProcess process;
    QString line;
};

class AlertTest : public StartTest {
protected:
    QString server() const { return folder.path() + QLatin1Char('/'); }
    void postOffice(const QString &text)
    {
        // The row has to be stored before the group is loaded, since the loaded settings are what
        // the monitor gets.
        putSettingsGroup(QStringLiteral("POSTOFFICE"), text);
        mainData->Settings().LoadSettings(QStringLiteral("POSTOFFICE"));
    }
};

// check() tells whether the flags changed, not whether an alert is up. Here the flags go 0, 0,
// alertScheduler, alertScheduler, 0, and the five checks answer false, false, true, false, true.
TEST_P(AlertTest, SchedulerAlertFollowsTheLockOfAnotherProcess)
{
    AlertMonitor monitor(mainData->Settings());
    // Without KVSCHEDULER.INI there is never a scheduler alert.
    EXPECT_FALSE(monitor.check());
    EXPECT_EQ(monitor.flags(), 0);

    touch(server() + QStringLiteral("KVSCHEDULER.INI"));
    SchedulerStandIn scheduler(server() + QStringLiteral("KVSCHEDULER.LCK"));
    ASSERT_EQ(scheduler.line, QStringLiteral("held"));
    EXPECT_FALSE(monitor.check());
    EXPECT_EQ(monitor.flags(), 0);

    scheduler.stop();
    EXPECT_TRUE(monitor.check());
    EXPECT_EQ(monitor.flags(), int(alertScheduler));
    // The check gave the lock back: nothing of it is left held here.
    EXPECT_FALSE(monitor.check());

    // The scheduler comes back: the alert clears at the next check.
    SchedulerStandIn again(server() + QStringLiteral("KVSCHEDULER.LCK"));
    // This also shows that the monitor let go of the lock: another process obtains it while the
    // monitor still exists.
    ASSERT_EQ(again.line, QStringLiteral("held"));
    EXPECT_TRUE(monitor.check());
    EXPECT_EQ(monitor.flags(), 0);
}

TEST_P(AlertTest, SchedulerFilesAreFoundInAnyLetterCase)
{
    // An exact lookup would miss this name on a case-sensitive file system. No lock file exists at
    // all, and that counts as a scheduler that is not running.
    touch(server() + QStringLiteral("kvscheduler.ini"));
    AlertMonitor monitor(mainData->Settings());
    EXPECT_TRUE(monitor.check());
    EXPECT_EQ(monitor.flags(), int(alertScheduler));
}

TEST_P(AlertTest, FailedMailInTheOutFolderRaisesTheMailAlert)
{
    AlertMonitor monitor(mainData->Settings());
    EXPECT_EQ(monitor.outFolder(), server() + QStringLiteral("PostOfficeBoxes/Out/"));
    EXPECT_FALSE(monitor.check()); // no folder at all

    // A KVM file in the folder raises nothing; the alert depends on the KVF extension, in either
    // letter case and even for a hidden file.
    touch(server() + QStringLiteral("PostOfficeBoxes/Out/0001.KVM"));
    EXPECT_FALSE(monitor.check());
    touch(server() + QStringLiteral("PostOfficeBoxes/Out/.0002.kvf")); // hidden, other case
    EXPECT_TRUE(monitor.check());
    EXPECT_EQ(monitor.flags(), int(alertEmail));

    ASSERT_TRUE(QFile::remove(server() + QStringLiteral("PostOfficeBoxes/Out/.0002.kvf")));
    // True because the alert went away: the flags change from alertEmail to 0 although 0001.KVM is
    // still there.
    EXPECT_TRUE(monitor.check());
    EXPECT_EQ(monitor.flags(), 0);
}

TEST_P(AlertTest, TheConfiguredOutboxIsWatchedAndBothAlertsCombine)
{
    const QString outbox = folder.filePath(QStringLiteral("elsewhere/outbox"));
    // The group is stored as name=value lines parted by CR LF. The outbox is given without a final
    // slash, which outFolder() adds.
    postOffice(QStringLiteral("SENDMETHOD=POSTOFFICE\r\nOUTBOX=") + outbox);
    AlertMonitor monitor(mainData->Settings());
    EXPECT_EQ(monitor.outFolder(), outbox + QLatin1Char('/'));
    touch(server() + QStringLiteral("PostOfficeBoxes/Out/0001.KVF")); // not the configured folder
    touch(server() + QStringLiteral("KVSCHEDULER.INI"));
    EXPECT_TRUE(monitor.check());
    EXPECT_EQ(monitor.flags(), int(alertScheduler));
    touch(outbox + QStringLiteral("/0003.KVF"));
    // The scheduler alert was already up; the added mail bit alone makes this a change.
    EXPECT_TRUE(monitor.check());
    EXPECT_EQ(monitor.flags(), int(alertScheduler | alertEmail));
}

TEST_P(AlertTest, AStoredWindowsOutboxIsMappedByTheInstallationsRules)
{
    const QString share = folder.filePath(QStringLiteral("share"));
    // Without the C++ escapes the stored path is \\fileserver\kelvaro\PostOfficeBoxes\Out\. The
    // mapper replaces its first two parts with the local share, and the remaining backslashes
    // become slashes.
    postOffice(QStringLiteral("SENDMETHOD=POSTOFFICE\r\nOUTBOX=\\\\fileserver\\kelvaro\\PostOfficeBoxes\\Out\\"));
    AlertMonitor monitor(mainData->Settings(), kv::fs::StoredPathMapper({{QStringLiteral("\\\\fileserver\\kelvaro"), share}}));
    EXPECT_EQ(monitor.outFolder(), share + QStringLiteral("/PostOfficeBoxes/Out/"));
    touch(share + QStringLiteral("/PostOfficeBoxes/Out/0009.KVF"));
    EXPECT_TRUE(monitor.check());
    EXPECT_EQ(monitor.flags(), int(alertEmail));
}

// The pages are built from the flags alone, so this test needs neither a database nor a server
// folder.
TEST(AlarmPages, PagesFollowTheFlagsSchedulerFirst)
{
    AlarmPages none(0);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.title(), QString());

    for (int flag : {int(alertScheduler), int(alertEmail)}) {
        AlarmPages one(flag);
        EXPECT_EQ(one.count(), 1);
        EXPECT_FALSE(one.showNavigation());
        EXPECT_EQ(one.title(), flag == alertScheduler ? alerttexts::schedulerTitle() : alerttexts::emailTitle());
    }

    // With both bits set the scheduler is page 0 and the mail page 1. Going forward from page 1
    // changes nothing, so a single step back reaches page 0 again.
    AlarmPages both(alertScheduler | alertEmail);
    EXPECT_TRUE(both.showNavigation());
    EXPECT_EQ(both.title(), alerttexts::schedulerTitle());
    EXPECT_EQ(both.text(), alerttexts::schedulerText());
    EXPECT_FALSE(both.canGoBack());
    EXPECT_TRUE(both.canGoForward());
    both.next();
    EXPECT_EQ(both.title(), alerttexts::emailTitle());
    EXPECT_EQ(both.text(), alerttexts::emailText());
    EXPECT_TRUE(both.canGoBack());
    EXPECT_FALSE(both.canGoForward());
    both.next(); // stays on the last page
    EXPECT_EQ(both.index(), 1);
    both.previous();
    EXPECT_EQ(both.index(), 0);
}

KV_DB_INSTANTIATE(AlertTest);

} // namespace
} // namespace kvtest
