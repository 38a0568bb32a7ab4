// Gallery pictures of "My Kelvaro": the dashboard over the demo data with
// both pie charts drawn, reminder cards (one overdue), the reminder dialog,
// the reminders list and a sticky note.

#include "gallery.h"

#include <clientprogramfixture.h>
#include <configfixture.h>

#include <config/core/pagenames.h>
#include <config/mykelvarowidgets/mkvmainview.h>
#include <config/widgets/mainform.h>

#include <client/mykelvarowidgets/mykelvaropage.h>
#include <client/mykelvarowidgets/piechartview.h>
#include <client/mykelvarowidgets/reminderwidgets.h>
#include <client/mykelvarowidgets/stickynotewindow.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

using namespace kv::mykelvaro;

// Saves pictures of the dashboard and its companions, then of the configuration program's page for
// the same feature. The first test gives the dashboard, reminders and sticky notes one connection,
// one user and one frozen clock, stores its data through the same classes the windows use, and
// only then builds the windows. The second works from a temporary configuration folder and needs
// its settings written and its views registered before the page is shown.
TEST(Gallery, TfrmMainMyKelvaroInternal)
{
    widgetApplication();
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    auto c = server->connect();
    ASSERT_TRUE(c.ok());
    auto db = *c;
    auto rs = db->query(QStringLiteral("SELECT USERS_ID, OPERID, OPNAME, DEPTS_ID FROM USERS WHERE OPERID = 'TBAKER'"));
    ASSERT_TRUE(rs.ok());
    ASSERT_FALSE((*rs)->eof());
    MyKelvaroPageServices s;
    s.dashboard.connection = db;
    // The column numbers follow the SELECT above: 0 is the user's key, 1 the login, 2 the name and
    // 3 the department, so both must change together.
    s.dashboard.user = DashboardUser{(*rs)->value(0).toInt(), (*rs)->value(1).toString(), (*rs)->value(2).toString(), (*rs)->value(3).toInt()};
    // Passed on as a function wherever a clock is asked for, so overdue marks and dates do not
    // depend on the day the test runs.
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 30));
    s.dashboard.clock = [now] { return now; };
    // Stands in for the settings store. The two functions below hold it by reference, so it must
    // outlive the page that calls them.
    QMap<QString, QString> stored{{QStringLiteral("OpenedSection"), QStringLiteral("2")}};
    s.dashboard.getSetting = [&stored](const QString &n) { return stored.value(n); };
    s.dashboard.setSetting = [&stored](const QString &n, const QString &v) { stored[n] = v; };
    // Gives the operator the six inquiries with the lowest keys, so the dashboard has work of this
    // user to show. LIMIT fits the SQLite engine chosen above.
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE INQUIRY SET SOPER = 'TBAKER' WHERE INQUIRY_ID IN (SELECT INQUIRY_ID FROM INQUIRY ORDER BY INQUIRY_ID LIMIT 6)")).ok());
    kv::prompt::ScriptedPrompter prompter;
    s.prompter = &prompter;
    s.openInquiry = [](const QString &) {};

    RemindersData reminders(db, [now] { return now; });
    struct R {
        const char *subject;
        const char *body;
        int icon, style;
        QDateTime alarm;
    };
    // Counted from the frozen 10:30 on 10 March, the first alarm is at 08:30 and already past, the
    // second at 12:30 on 11 March, and the empty date gives the third reminder no alarm.
    const R rows[] = {
        {"Call Acme about the renewal", "They asked for the new price list before Friday.", 3, 1, now.addSecs(-2 * 3600)},
        {"Weekly team meeting", "Room 2, bring the open inquiry numbers.", 8, 5, now.addSecs(26 * 3600)},
        {"Check the backup report", "", 14, 4, QDateTime()},
    };
    for (const R &r : rows) {
        Reminder x;
        x.usersId = s.dashboard.user.usersId;
        x.subject = QString::fromLatin1(r.subject);
        x.body = QString::fromLatin1(r.body);
        x.icon = r.icon;
        x.style = r.style;
        x.alarm = r.alarm;
        reminders.save(x);
    }

    TfrmMainMyKelvaroInternal page(s);
    page.RefreshPage();
    // Checked after RefreshPage() and before saving, so charts without any slices fail the test.
    EXPECT_GT(page.chart1->chart().count(), 0);
    EXPECT_GT(page.chart2->chart().count(), 0);
    save(page, QStringLiteral("TfrmMainMyKelvaroInternal"), QSize(1100, 760));

    TEditReminderDlg dlg(reminders, s.dashboard.user.usersId, prompter);
    // The key comes from the saved reminders, so the dialog edits a stored one.
    ASSERT_TRUE(dlg.prepareEdit(reminders.allReminders(s.dashboard.user.usersId).front().id));
    save(dlg, QStringLiteral("TEditReminderDlg"), QSize(440, 400));

    TRemindersListDlg list(reminders, s.dashboard.user.usersId, prompter);
    save(list, QStringLiteral("TRemindersListDlg"), QSize(720, 360));

    StickyNotes notes(db, StickyUser{s.dashboard.user.usersId, s.dashboard.user.operId, s.dashboard.user.opName}, [now] { return now; });
    StickyNote n = notes.newNote(QStringLiteral("P"), s.dashboard.user.usersId);
    n.ToDo = true;
    TfrmStickyNote note(notes, n, prompter, nullptr);
    note.redNote->setHtml(QStringLiteral("<p><b>Acme</b>: ask for the serial number of the <i>second</i> printer.</p><p>Then close 000123.</p>"));
    note.setAlpha(255);
    save(note, QStringLiteral("TfrmStickyNote"), QSize(220, 240));
}

TEST(Gallery, TMyKelvaroMainForm)
{
    widgetApplication();
    config::ConfigFolders folders(Engine::SQLite);
    ASSERT_TRUE(folders.valid()) << folders.error().toStdString();
    // Written before the window is created, one setting to a line.
    folders.setGroup(QStringLiteral("MYKELVARO"), QStringLiteral("UseMyKelvaro=True\r\nBBSList=0\r\nHotTipsCount=20\r\nRightGraphs=1\r\n"));
    kv::config::TfrmMainForm window(folders.host(), folders.serverDir(), nullptr);
    // Has to come before ShowPage(), so that the window knows the views for these pages. The hub
    // is shown first and the second call moves on to the page that is saved.
    kv::config::registerMyKelvaroViews(window);
    folders.host().ShowPage(kv::config::pages::hub(), false);
    folders.host().ShowPage(kv::config::pages::myKelvaro(), true);
    save(window, QStringLiteral("TMyKelvaroMainForm"), QSize(538, 428));
}

} // namespace
} // namespace kvtest
