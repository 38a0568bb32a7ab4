// The current queue page without widgets, over the demo help desk on both
// engines: the queue-change sound between refreshes (also across two
// workstations), Hide Waiting with a moving clock, the Display box rules, the
// popup for locked rows, flags under the inquiry lock and the shared views.

#include "queuefixture.h"

#include <queues/currentqueue.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <gtest/gtest.h>

#include <climits>

using namespace kv::queues;

namespace kvtest {
namespace {

// Drives a CurrentQueuePage through its public calls over a real database and checks the grid, the
// stored rows and the list of played sound files. rig() ties a workstation, an ini registry with
// the sound path, a scripted prompter and the page together. The tests then change rows behind the
// page's back, through the fixture's db or a second workstation's connection, and call refresh().
// The page judges news against its previous refresh, so the order of refer() and refresh() calls
// carries the meaning. Time comes from clockNow by callback, and moving it changes what the next
// refresh shows.
const QString kSoundKey = QStringLiteral("\\AppEvents\\Schemes\\Apps\\QNKV\\Inquiry Queue Change\\.Current");

class CurrentQueueTest : public QueueTest {
protected:
    // The page holds raw pointers to the other members. It is declared last so that it is
    // destroyed first, while they still exist.
    struct Rig {
        std::unique_ptr<kv::maindata::TMainData> md;
        std::unique_ptr<kv::registry::IniRegistry> registry;
        kv::prompt::ScriptedPrompter prompter;
        // Filled by the playSound callback, so a test sees which file was played and not just how
        // many times.
        QStringList played;
        std::unique_ptr<CurrentQueuePage> page;
    };

    // The default display is "All Inquiries", so rows owned by other operators reach the grid. An
    // empty display skips displayChanged() and leaves the choice that create() made.
    std::unique_ptr<Rig> rig(const QString &operId, const QString &display = QStringLiteral("All Inquiries"))
    {
        auto r = std::make_unique<Rig>();
        r->md = workstation(operId);
        // The file is named after the operator, which keeps the registries of two operators in one
        // test apart.
        r->registry = std::make_unique<kv::registry::IniRegistry>(serverFolder.filePath(operId + QStringLiteral(".ini")));
        // Written before create(), so a sound is configured from the first load on. A test that
        // wants none deletes the value again.
        EXPECT_TRUE(r->registry->writeString(kSoundKey, QStringLiteral("(Default)"), QStringLiteral("/sounds/queue.wav")).ok());
        CurrentQueueContext c;
        c.connection = r->md->Connection();
        c.settings = &r->md->Settings();
        c.user = QueueUser::fromRecord(*c.connection, *r->md->CurrentUser());
        c.locks = &r->md->Locks();
        c.prompter = &r->prompter;
        c.userRegistry = r->registry.get();
        // Captures the address of the Rig, which stays the same when the unique_ptr is returned. A
        // reference to the local r would dangle after the return.
        c.playSound = [raw = r.get()](const QString &file) { raw->played << file; };
        // Reads the fixture's clockNow at each call instead of copying it, so a test can move the
        // time after the page exists.
        c.clock = [this] { return clockNow; };
        r->page = std::make_unique<CurrentQueuePage>(std::move(c));
        r->page->create();
        if (!display.isEmpty())
            r->page->displayChanged(display);
        return r;
    }
    // Overwrites the whole SYSFLAG, so a call also drops the bits it does not name: 0x8000 marks a
    // row as referred, 0 withdraws that. The connection is a parameter so that the write can come
    // from another workstation. A failed ASSERT leaves this helper, not the calling test.
    void refer(kv::db::Connection &c, int inquiryId, int flag = 0x8000)
    {
        auto done = c.execute(QStringLiteral("UPDATE INQUIRY SET SYSFLAG = :f WHERE INQUIRY_ID = :id"),
                              {{QStringLiteral(":f"), flag}, {QStringLiteral(":id"), inquiryId}});
        ASSERT_TRUE(done.ok()) << done.error().toStdString();
    }
    // An int rather than a bool, so that results can be added up: three visible rows give 3.
    int shown(CurrentQueuePage &page, int inquiryId) { return page.rowValue(inquiryId, QStringLiteral("INQUIRY_ID")).isValid() ? 1 : 0; }
};

TEST(QueueAlertTrackerTest, SoundRules)
{
    // One update() call: the keys of the rows that alert at that refresh, and whether a sound is
    // due.
    struct Step {
        QStringList alerts;
        bool sound;
    };
    struct Case {
        const char *name;
        QList<Step> steps;
    };
    // In the second case the empty first step sets the baseline, 000002 is then missing from the
    // previous list and sounds, and the third step finds it already known. In the first case
    // 000001 is silent although it alerts, because there is no earlier list to compare with.
    const QList<Case> cases = {
        {"first refresh never sounds", {{{QStringLiteral("000001")}, false}}},
        {"a newly referred row sounds once",
         {{{}, false}, {{QStringLiteral("000002")}, true}, {{QStringLiteral("000002")}, false}}},
        {"a cleared row is silent", {{{QStringLiteral("000002")}, false}, {{}, false}}},
        {"one new among old ones", {{{QStringLiteral("b")}, false}, {{QStringLiteral("a"), QStringLiteral("b")}, true}}},
        {"order and case do not matter",
         {{{QStringLiteral("A1"), QStringLiteral("B2")}, false}, {{QStringLiteral("b2"), QStringLiteral("a1")}, false}}},
    };
    for (const Case &c : cases) {
        // A new tracker for each case, because update() remembers the last list. A shared one
        // would turn the next case's first step into a later refresh.
        QueueAlertTracker tracker;
        int i = 0;
        for (const Step &s : c.steps)
            EXPECT_EQ(tracker.update(s.alerts), s.sound) << c.name << " step " << i++;
    }
}

// Workstation A watches the queue; workstation B refers a row: A's next
// refresh plays the sound once, the one after that plays nothing; a row with
// only another system flag plays nothing.
TEST_P(CurrentQueueTest, ReferralOnAnotherWorkstationSoundsOnce)
{
    const int first = addInquiry(QStringLiteral("Q-1"), QStringLiteral("TBAKER"));
    refer(*db, first); // referred before the page opens: no sound at creation
    auto a = rig(QStringLiteral("MGRACE"));
    auto b = workstation(QStringLiteral("TBAKER"));
    EXPECT_EQ(a->page->soundsPlayed(), 0);
    // The referred row must be in the grid, or the silence checked above would prove nothing.
    ASSERT_EQ(shown(*a->page, first), 1);

    const int second = addInquiry(QStringLiteral("Q-2"), QStringLiteral("LCHEN"));
    a->page->refresh();
    EXPECT_EQ(a->page->soundsPlayed(), 0) << "an unreferred new row is silent";

    // Written through B's connection, so A's page can learn of it only by reading the database.
    refer(*b->Connection(), second);
    a->page->refresh();
    // The alerts went from {first} to {first, second}: one new row, one sound.
    EXPECT_EQ(a->page->soundsPlayed(), 1);
    EXPECT_EQ(a->played, QStringList{QStringLiteral("/sounds/queue.wav")});
    a->page->refresh();
    EXPECT_EQ(a->page->soundsPlayed(), 1);

    // Replaces 0x8000 by 0x2000, which takes the row out of the alerts. The next value, 0x6000,
    // still lacks the 0x8000 bit.
    refer(*b->Connection(), second, 0x2000);
    a->page->refresh();
    refer(*b->Connection(), second, 0x2000 | 0x4000);
    a->page->refresh();
    EXPECT_EQ(a->page->soundsPlayed(), 1) << "other system flags are silent";

    // A refresh the page asks for itself (a new Display choice) stays quiet.
    refer(*b->Connection(), second);
    // The row was out of the alerts at the last refresh and has just been referred again, so a
    // plain refresh() would find a new alert here.
    a->page->displayChanged(QStringLiteral("All Inquiries"));
    EXPECT_EQ(a->page->soundsPlayed(), 1);

    // Without a configured sound nothing plays.
    ASSERT_TRUE(a->registry->deleteValue(kSoundKey, QStringLiteral("(Default)")).ok());
    // The flag is cleared and a refresh made so that the next referral counts as new. Otherwise
    // the silence could come from the row being known already.
    refer(*b->Connection(), first, 0);
    a->page->refresh();
    refer(*b->Connection(), first);
    a->page->refresh();
    // The counter stays put as well: an alert with no file to play is not counted as a sound.
    EXPECT_EQ(a->page->soundsPlayed(), 1);
}

TEST_P(CurrentQueueTest, HideWaitingFollowsTheClock)
{
    // One hour ahead of the clock. The later step of two hours puts this moment an hour in the
    // past without touching the row.
    const int due = addInquiry(QStringLiteral("W-1"), QStringLiteral("TBAKER"),
                               {{QStringLiteral("STATE"), QStringLiteral("W")}, {QStringLiteral("WHENSCHED"), clockNow.addSecs(3600)}});
    const int past = addInquiry(QStringLiteral("W-2"), QStringLiteral("TBAKER"),
                                {{QStringLiteral("STATE"), QStringLiteral("W")}, {QStringLiteral("WHENSCHED"), clockNow.addSecs(-60)}});
    const int open = addInquiry(QStringLiteral("O-1"), QStringLiteral("TBAKER"));
    auto r = rig(QStringLiteral("MGRACE"));
    // All three are visible before the switch, so a row missing later is missing because of
    // hideWaiting.
    EXPECT_EQ(shown(*r->page, due) + shown(*r->page, past) + shown(*r->page, open), 3);
    r->page->hideWaiting = true;
    // Setting the member is not enough for the caller; the new condition reaches the grid with
    // this refresh.
    r->page->refresh();
    EXPECT_EQ(shown(*r->page, due), 0) << "waiting until later: hidden";
    EXPECT_EQ(shown(*r->page, past), 1) << "its moment has passed: shown";
    EXPECT_EQ(shown(*r->page, open), 1);
    clockNow = clockNow.addSecs(2 * 3600);
    r->page->refresh();
    EXPECT_EQ(shown(*r->page, due), 1);
    // A refresh that finds nothing changed leaves the grid as it is.
    ASSERT_TRUE(r->page->grid().SelectId(past));
    // Counted after the reload that the clock step caused, so just the next refresh is measured.
    // The selection is checked too, since a needless refill could lose it.
    const int loads = r->page->gridLoads();
    r->page->refresh();
    EXPECT_EQ(r->page->gridLoads(), loads);
    EXPECT_EQ(r->page->SelectedInquiryId(), past);
    // Line Only: rows on a phone line only.
    exec(QStringLiteral("UPDATE INQUIRY SET LINE = 'L2' WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), open}});
    // hideWaiting is still on, but the moment of the waiting row has passed, so it is Line Only
    // that removes it here. The count of 1 covers the seeded rows too.
    r->page->lineOnly = true;
    r->page->refresh();
    EXPECT_EQ(shown(*r->page, open), 1);
    EXPECT_EQ(shown(*r->page, due), 0);
    EXPECT_EQ(r->page->grid().RecordCount(), 1);
}

TEST_P(CurrentQueueTest, DisplayBoxDaysOpenAndRefreshRate)
{
    const int mine = addInquiry(QStringLiteral("M-1"), QStringLiteral("TBAKER"), {{QStringLiteral("SDATE"), clockNow.addDays(-5)}});
    auto r = rig(QStringLiteral("TBAKER"), QString());
    // The page opens on the operator's own line.
    EXPECT_EQ(r->page->display(), QStringLiteral("TBAKER"));
    // The expected counts are read from the database instead of written as numbers, so they follow
    // the seeded data.
    const int own = scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0")).toInt();
    EXPECT_EQ(r->page->grid().RecordCount(), own);
    EXPECT_EQ(r->page->rowValue(mine, QStringLiteral("DAYS_OPEN")).toInt(), 5);
    // The headings in the Display list are not choices. The return value is the choice in force,
    // and it is "All Inquiries" rather than the earlier TBAKER.
    EXPECT_EQ(r->page->displayChanged(QStringLiteral("--users--")), QStringLiteral("All Inquiries"));
    EXPECT_EQ(r->page->displayChanged(QStringLiteral("--departments--")), QStringLiteral("All Inquiries"));
    EXPECT_EQ(r->page->grid().RecordCount(), scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE FINISHED = 0")).toInt());
    // The most important inquiries first, also after the view was applied again
    // (which fills the grid anew even when the rows are the same).
    const int loads = r->page->gridLoads();
    r->page->viewChanged(r->page->view());
    r->page->refresh();
    // Applying the view and refreshing add exactly one load between them: the unchanged rows do
    // not suppress it, and it does not happen twice.
    EXPECT_EQ(r->page->gridLoads(), loads + 1);
    EXPECT_EQ(r->page->grid().sortOrder(), Qt::DescendingOrder);
    // Starts at the largest int so that the first row passes. EXPECT_LE lets neighbours of equal
    // importance through.
    int previous = INT_MAX;
    for (QModelIndex c = r->page->grid().InitReportCursor(); c.isValid(); c = r->page->grid().NextReportCursor(c)) {
        const int importance = r->page->rowValue(r->page->grid().ReportCursorId(c), QStringLiteral("NumericImportance")).toInt();
        EXPECT_LE(importance, previous);
        previous = importance;
    }
    EXPECT_EQ(r->page->displayChanged(QStringLiteral("Scheduled")), QStringLiteral("Scheduled"));
    // State S counts whatever its date, W from the start of today on. A row waiting for 08:00
    // today still counts at 10:00, unlike under Hide Waiting, which goes by the moment.
    EXPECT_EQ(r->page->grid().RecordCount(),
              scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE FINISHED = 0 AND (STATE = 'S' OR (STATE = 'W' AND WHENSCHED >= :d))"),
                     {{QStringLiteral(":d"), clockNow.date().startOfDay()}})
                  .toInt());
    struct Rate {
        QString setting;
        int ms;
    };
    // The setting is in seconds: "30" gives 30000 ms. Empty or non-numeric text falls back to 360
    // seconds. The page exists before the setting changes, so the interval has to be read afresh
    // at each call.
    for (const Rate &rate : {Rate{QString(), 360000}, Rate{QStringLiteral("abc"), 360000}, Rate{QStringLiteral("30"), 30000}}) {
        r->md->Settings().SetSetting(QStringLiteral("Options"), QStringLiteral("QueueRefreshRate"), rate.setting);
        EXPECT_EQ(r->page->refreshIntervalMs(), rate.ms) << rate.setting.toStdString();
    }
}

TEST_P(CurrentQueueTest, LockedRowsPopupAndFlags)
{
    const int held = addInquiry(QStringLiteral("H-1"), QStringLiteral("TBAKER"));
    const int free = addInquiry(QStringLiteral("F-1"), QStringLiteral("TBAKER"));
    auto other = workstation(QStringLiteral("LCHEN"));
    // Locked before the page opens, so its first load already carries the holder's name.
    ASSERT_TRUE(other->LockInquiry(held));
    auto r = rig(QStringLiteral("MGRACE"));
    ASSERT_TRUE(r->page->grid().SelectId(held));
    EXPECT_EQ(r->page->rowValue(held, QStringLiteral("USERLOCKEDOPERID")).toString(), QStringLiteral("LCHEN"));
    // popupState() describes the selected row, so the selection has to come first.
    CurrentQueuePopup popup = r->page->popupState();
    EXPECT_FALSE(popup.openEnabled);
    EXPECT_FALSE(popup.deleteEnabled);
    EXPECT_FALSE(popup.relinkVisible) << "relinking is off until the option allows it";
    // The flag of a held inquiry is refused and nothing is written.
    r->page->setFlag(7);
    EXPECT_EQ(r->prompter.texts(), QStringList{QStringLiteral("Unable to lock inquiry")});
    EXPECT_TRUE(scalar(QStringLiteral("SELECT USERFLAG FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), held}}).isNull());

    // Set after the page was created; the next popupState() has to pick it up.
    r->md->Settings().SetSetting(QStringLiteral("Options"), QStringLiteral("AllowRelinking"), QStringLiteral("True"));
    ASSERT_TRUE(r->page->grid().SelectId(free));
    popup = r->page->popupState();
    EXPECT_TRUE(popup.openEnabled && popup.deleteEnabled && popup.relinkVisible && popup.relinkEnabled);
    r->page->setFlag(7);
    EXPECT_EQ(scalar(QStringLiteral("SELECT USERFLAG FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), free}}).toInt(), 7);
    // COALESCE accepts either form of an unlocked row, NULL or 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COALESCE(USERLOCKED, 0) FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), free}}).toInt(), 0)
        << "the lock taken for the flag is released";
    // Selected again so that the next call does not depend on whether setFlag() kept the focus.
    ASSERT_TRUE(r->page->grid().SelectId(free));
    // -1 removes the flag: the column goes back to NULL rather than holding -1 or 0.
    r->page->setFlag(-1);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT USERFLAG FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), free}}).isNull());
    // Memos of the focused row come from the row itself.
    exec(QStringLiteral("UPDATE INQUIRY SET ORIGPROB = 'printer jams', NOTES = 'cleaned rollers' WHERE INQUIRY_ID = :id"),
         {{QStringLiteral(":id"), free}});
    r->page->refreshButton();
    ASSERT_TRUE(r->page->grid().SelectId(free));
    EXPECT_TRUE(r->page->focusChanged());
    EXPECT_EQ(r->page->origProbNotes(), QStringLiteral("printer jams"));
    EXPECT_EQ(r->page->resolutionNotes(), QStringLiteral("cleaned rollers"));
    EXPECT_FALSE(r->page->focusChanged()) << "the same inquiry is not read twice";
}

TEST_P(CurrentQueueTest, SharedViews)
{
    auto r = rig(QStringLiteral("MGRACE"));
    CurrentViews &views = r->page->views();
    // The table has no rows yet, so "Default" is a built-in name, which is why hasRows() is false
    // beside a list of one.
    EXPECT_EQ(views.names(), QStringList{QStringLiteral("Default")});
    EXPECT_FALSE(views.hasRows());
    // The fourth value after the equals sign is the visibility, 1 for shown and 0 for hidden.
    EXPECT_EQ(r->page->grid().GetColumnSettings().contains(QStringLiteral("DAYS_OPEN=Days Open;75;String;1")), true);

    // A saved view without a Days Open line shows it hidden.
    auto added = db->insert(QStringLiteral("CURRENTVIEWS"), QStringLiteral("CURRENTVIEW_ID"),
                            {{QStringLiteral("VIEWNAME"), QStringLiteral("Narrow")},
                             {QStringLiteral("VIEWDATA"), QStringLiteral("INQNO=Inquiry #;60;String;1;1\r\nCONCOM=Company;150;String;1;2\r\n")}});
    ASSERT_TRUE(added.ok());
    // The row was inserted past the page, so the list must be loaded again before the name can be
    // chosen.
    views.load();
    EXPECT_TRUE(views.hasRows());
    r->page->viewChanged(QStringLiteral("Narrow"));
    EXPECT_TRUE(r->page->grid().GetColumnSettings().contains(QStringLiteral("DAYS_OPEN=Days Open;75;String;0;")));

    // Save As under a used name, answered No: nothing changes.
    r->prompter.answerText(QStringLiteral("Narrow")).answer(kv::prompt::Answer::No);
    // Puts a different layout in the grid first. If the refused save were written after all,
    // VIEWDATA would no longer match the text inserted above.
    r->page->restoreFactoryDefault();
    r->page->saveCurrentViewAs();
    EXPECT_EQ(scalar(QStringLiteral("SELECT VIEWDATA FROM CURRENTVIEWS WHERE VIEWNAME = 'Narrow'")).toString(),
              QStringLiteral("INQNO=Inquiry #;60;String;1;1\r\nCONCOM=Company;150;String;1;2\r\n"));
    // Restore, then Save As a new name: the factory layout is stored.
    r->prompter.answerText(QStringLiteral("Factory's copy"));
    // The name is unused, so a text answer is enough and no overwrite question needs a reply. The
    // grid still has the factory layout, since the refused save left it alone.
    r->page->saveCurrentViewAs();
    EXPECT_EQ(r->page->view(), QStringLiteral("Factory's copy"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT VIEWDATA FROM CURRENTVIEWS WHERE VIEWNAME = :n"), {{QStringLiteral(":n"), QStringLiteral("Factory's copy")}})
                    .toString()
                    .contains(QStringLiteral("DESCR=Description;175;String;1;")));
    // Set as default, delete it: the setting stays, the box falls back to its first item.
    r->page->setViewAsDefault();
    EXPECT_EQ(r->md->Settings().GetSetting(QStringLiteral("Options"), QStringLiteral("DefCurrentView")), QStringLiteral("Factory's copy"));
    r->prompter.answer(kv::prompt::Answer::Yes);
    r->page->deleteCurrentView();
    EXPECT_EQ(r->md->Settings().GetSetting(QStringLiteral("Options"), QStringLiteral("DefCurrentView")), QStringLiteral("Factory's copy"));
    // "Default" is not offered while a saved view remains, so "Narrow" is the first item the box
    // can fall back to.
    EXPECT_EQ(views.names(), QStringList{QStringLiteral("Narrow")});
    EXPECT_EQ(r->page->view(), QStringLiteral("Narrow"));
}

// Runs the TEST_P cases once per engine. SoundRules is a plain TEST and needs no database.
KV_DB_INSTANTIATE(CurrentQueueTest);

} // namespace
} // namespace kvtest
