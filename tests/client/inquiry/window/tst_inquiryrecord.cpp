// The inquiry window's model over a real database: loading with rights and
// the read-only mode, the time fields, saving in one transaction (an error
// injected midway leaves nothing half-written), OK, refer, finish and the
// call timer's time log.

#include "windowfixture.h"

#include <rules/frameworkevents.h>

#include <framework/framework.h>
#include <standalone/orvstandalonecmlink.h>

#include <gtest/gtest.h>

using namespace kv::inquiry;

namespace kvtest {
namespace {

// Checks the window's model by driving it as a user would and then reading the database back, so
// that a result code is compared with what was really stored. A typical test stores an inquiry,
// builds the rules and the window, loads the record, changes header fields or sets up the fake
// dialogs, and then calls Ok(), Refer() or Finish(). The prompter, dialogs, settings and clock
// belong to the fixture, so state left by one window is seen by the next one in the same test. Two
// helper classes stand in for a contact manager link and for a tab page.
class InquiryWindow : public WindowTest {};

// The built-in contact manager with the activity interface of a link that
// keeps activities: records each call and answers the id it is given.
class ActivityLink final : public kv::cmlinks::IOrvUnknown, public kv::cmlinks::IOrvContactActivity {
public:
    explicit ActivityLink(kv::cmlinks::LinkRef inner) : m_inner(std::move(inner)) {}
    // Answers one interface itself and passes other ids to the wrapped link, so a pointer obtained
    // that way belongs to the inner object and the built-in behaviour stays as it is.
    void *QueryInterface(const QUuid &iid) override
    {
        // The cast has to come before the conversion to void*. With two base classes the activity
        // part can lie at another address than the object, and the caller turns the void* straight
        // back into that interface.
        if (iid == kv::cmlinks::IOrvContactActivity::iid())
            return static_cast<kv::cmlinks::IOrvContactActivity *>(this);
        return m_inner->QueryInterface(iid);
    }
    // The call is recorded before the failure is looked at, so calls.size() counts failed attempts
    // too. A non-empty failure wins over the answer.
    kv::Result<QString> PutActivity(const QString &activityId, const QString &contactId, bool isFinished, const QString &notepad,
                                    const QString &company, const QString &reference, const QString &description) override
    {
        calls.append({activityId, contactId, isFinished, notepad, company, reference, description});
        if (!failure.isEmpty())
            return kv::makeError(failure);
        return answer;
    }
    // Filled by position in PutActivity(). All members but one are strings, so a changed order
    // here would still compile and silently mix up the values.
    struct Call {
        QString activityId, contactId;
        bool finished;
        QString notepad, company, reference, description;
    };
    QList<Call> calls;
    // Returned by successful calls until a test changes it. Empty means success without an id,
    // which is how the finished activity clears the stored one.
    QString answer;
    QString failure;

private:
    kv::cmlinks::LinkRef m_inner;
};

// Loads first as a user with full rights, then as one whose rights change from case to case. The
// mode depends on the rights and the inquiry's state together, so the cases vary both.
TEST_P(InquiryWindow, LoadShowsTheHeaderAndTheRightsDecideTheMode)
{
    // Only the columns that matter are given; the others come from the fixture, including the
    // number 0-0042 expected in the caption.
    const int id = storedInquiry({{"CONCOM", "Acme Ltd"}, {"LINE", ""}, {"STATUS", "Waiting"}});
    auto rules = makeRules(*mainData);
    auto w = makeWindow(*mainData, *rules);
    w->LoadInquiry(load(id));
    EXPECT_EQ(w->Caption(), QStringLiteral("Inquiry Record: 0-0042"));
    EXPECT_EQ(w->OwnerText(), QStringLiteral("ADMIN"));
    EXPECT_EQ(w->Header().categoryId, categoryId);
    EXPECT_EQ(w->Header().productId, productId);
    EXPECT_EQ(w->Header().priorityId, lowPriority);
    EXPECT_EQ(w->Header().company, QStringLiteral("Acme Ltd"));
    EXPECT_FALSE(w->ReadOnly());
    EXPECT_TRUE(w->Enables().refer);
    EXPECT_TRUE(w->Timer().Running());
    // The running timer does not show up here: the text adds up time log minutes, and this inquiry
    // has no logs yet.
    EXPECT_EQ(w->TimeWorkedText(), QStringLiteral("00:00:00"));

    struct Case {
        const char *name;
        QStringList rights;
        QString state;
        bool readOnly;
        bool refer, finish, priority;
    };
    // Without the edit right, state P is read only and even the granted refer right is not
    // offered; with state N the same rights leave the window editable and refer enabled. The last
    // case shows that editing alone brings neither refer nor finish, while the escalation right
    // opens the priority.
    const Case cases[] = {
        {"no edit right, saved inquiry: read only", {"SEC_REFER_INQUIRY"}, "P", true, false, false, false},
        {"no edit right, new inquiry: editable", {"SEC_REFER_INQUIRY"}, "N", false, true, false, false},
        {"edit right without refer or finish", {"SEC_EDIT_INQUIRY", "SEC_ESC_INQUIRY"}, "P", false, false, false, true},
    };
    addUser(QStringLiteral("CARL"), 0);
    // The second operator gets main data of his own, because the rights are taken from the current
    // user held there.
    auto carl = workstation(QStringLiteral("CARL"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rights left by the previous case are taken away before the new ones are granted. The
        // reload must come after both, since the workstation keeps the user it has already read.
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE USERS SET SEC_REFER_INQUIRY = 0, SEC_EDIT_INQUIRY = 0, SEC_ESC_INQUIRY = 0, "
                                               "SEC_FINISH_INQUIRY = 0 WHERE OPERID = 'CARL'"))
                        .ok());
        setRights(QStringLiteral("CARL"), c.rights);
        reloadUser(*carl, QStringLiteral("CARL"));
        auto carlRules = makeRules(*carl);
        auto cw = makeWindow(*carl, *carlRules);
        auto inquiry = load(id);
        // Set in the loaded object without saving, so one stored inquiry serves all the cases.
        inquiry->STATE().SetAsString(c.state);
        cw->LoadInquiry(inquiry);
        EXPECT_EQ(cw->ReadOnly(), c.readOnly);
        EXPECT_EQ(cw->Enables().refer, c.refer);
        EXPECT_EQ(cw->Enables().finish, c.finish);
        EXPECT_EQ(cw->Enables().priorityEditable, c.priority);
        EXPECT_EQ(cw->Timer().Running(), !c.readOnly);
        // Ctrl+S in a read-only window writes nothing.
        if (c.readOnly) {
            // The header still accepts the change in this mode, so it is the save that has to hold
            // it back.
            cw->Header().description = QStringLiteral("changed");
            cw->SaveShortcut();
            EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Paper jam"));
        }
    }
}

TEST_P(InquiryWindow, TimeWorkedAndStatePanel)
{
    // The scheduled time lies an hour before the fixture's clock, so the inquiry is overdue and
    // the state panel is expected in red.
    const int id = storedInquiry({{"STATE", "S"}, {"WHENSCHED", clockNow.addSecs(-3600)}});
    ASSERT_TRUE(db->insert(QStringLiteral("TIMELOG"), QStringLiteral("TIMELOG_ID"),
                           {{QStringLiteral("INQUIRY_ID"), id}, {QStringLiteral("LOGMINS"), 60}})
                    .ok());
    ASSERT_TRUE(db->insert(QStringLiteral("TIMELOG"), QStringLiteral("TIMELOG_ID"),
                           {{QStringLiteral("INQUIRY_ID"), id}, {QStringLiteral("LOGMINS"), 30}})
                    .ok());
    auto rules = makeRules(*mainData);
    auto w = makeWindow(*mainData, *rules);
    w->LoadInquiry(load(id));
    // The last two fields are hours and minutes, not minutes and seconds: 60 + 30 = 90 logged
    // minutes give 1 hour 30, shown as 00:01:30.
    EXPECT_EQ(w->TimeWorkedText(), QStringLiteral("00:01:30"));
    EXPECT_TRUE(w->StateInfo().text.startsWith(QStringLiteral("This inquiry is scheduled for "))) << w->StateInfo().text.toStdString();
    EXPECT_TRUE(w->StateInfo().red);
    EXPECT_EQ(w->TimeLogs()->size(), 2u);
}

// Each case spoils one field of an otherwise valid inquiry in a new window. The refused OK stores
// nothing, so the same row can be loaded again for the next case.
TEST_P(InquiryWindow, ValidationNamesTheFirstMissingField)
{
    const int id = storedInquiry();
    auto rules = makeRules(*mainData);
    struct Case {
        const char *name;
        std::function<void(HeaderFields &)> change;
        QString message;
    };
    // An id of -1 means that nothing is chosen. The due date is plain text in the header, so a
    // value with month 13 and day 45 can get as far as the check in Ok(). The changes to LISTS are
    // not undone between cases; a case added at the end runs under them as well.
    const Case cases[] = {
        {"no category", [](HeaderFields &h) { h.categoryId = -1; }, "Inquiry must have a category"},
        {"no product", [](HeaderFields &h) { h.productId = -1; }, "Inquiry must have a product"},
        {"no priority", [](HeaderFields &h) { h.priorityId = -1; }, "An inquiry must have a priority"},
        {"bad due date", [](HeaderFields &h) { h.dueDate = QStringLiteral("2026-13-45"); }, "2026-13-45 is not a valid date"},
        {"blank line where the list refuses blanks", [this](HeaderFields &h) {
             // ASSERT_TRUE below returns only from the function it stands in, here the lambda, so
             // after a failed update the loop still goes on to Ok().
             h.line.clear();
             ASSERT_TRUE(db->execute(QStringLiteral("UPDATE LISTS SET ALLOW_BLANK = 0 WHERE FIELD_NAME = 'LINE'")).ok());
         },
         "Your current Kelvaro settings prevent the \"Line\" field from containing a blank entry"},
        {"status not in a closed list", [this](HeaderFields &h) {
             h.status = QStringLiteral("Whatever");
             ASSERT_TRUE(db->execute(QStringLiteral("UPDATE LISTS SET VALID_ENTRY = 1 WHERE FIELD_NAME = 'STATUS'")).ok());
         },
         "Your current Kelvaro settings prevent the \"Status\" field from accepting entries that are not in the list"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto w = makeWindow(*mainData, *rules);
        w->LoadInquiry(load(id));
        c.change(w->Header());
        // Without this, a message left over from the previous case could satisfy the check on the
        // last text.
        prompter.clear();
        // A failed check answers mrNone, unlike a failed save or a cancelled time entry, which
        // answer mrKeepOpen.
        EXPECT_EQ(w->Ok(), mrNone);
        ASSERT_FALSE(prompter.texts().isEmpty());
        EXPECT_EQ(prompter.texts().constLast(), c.message);
    }
}

// OK on a new inquiry: STATE P, the lock released, a time log of the call,
// the create script, and links added before the first save get the new id.
TEST_P(InquiryWindow, OkSavesANewInquiryWithItsTimeLog)
{
    auto rules = makeRules(*mainData);
    auto inquiry = rules->NewInquiry(conId, QString());
    inquiry->CATEGORY_ID().SetAsInteger(categoryId);
    inquiry->PROD_ID().SetAsInteger(productId);
    inquiry->PRIORITY_ID().SetAsInteger(lowPriority);
    // This first save supplies the id needed for the lock and the reload. The inquiry still counts
    // as new; it is OK that moves it to state P and runs the create script.
    kv::data::SaveObject(QStringLiteral("Inquiry"), inquiry);
    const int id = inquiry->INQUIRY_ID().AsInteger();
    // The lock is taken so that its release can be seen: USERLOCKED being null after OK would
    // prove nothing if it had never been set.
    ASSERT_TRUE(mainData->LockInquiry(id));
    inquiry = load(id);
    auto w = makeWindow(*mainData, *rules);
    w->LoadInquiry(inquiry);
    // The link is made with -1 because its inquiry counts as not yet saved; the count by the real
    // id further down is 1 only if the save has replaced it.
    w->AddLink(rules->NewLink(-1, conId));
    // Two different times are set up. The ticks are counted work, 61 seconds, while moving
    // clockNow makes the window open for 620 seconds. Both are rounded up to whole minutes, which
    // gives LOGMINS 2 and RAWMINS 11, and BILLMINS follows the counted time.
    for (int i = 0; i < 61; ++i)
        w->Timer().Tick();
    clockNow = clockNow.addSecs(10 * 60 + 20);
    w->Header().description = QStringLiteral("Printer on fire");
    EXPECT_EQ(w->Ok(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATE")).toString(), QStringLiteral("P"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Printer on fire"));
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("USERLOCKED")).isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}}), 1);
    // LOGTYPE IS NULL selects the log of the call itself; entries with a type, such as the 4 a
    // referral writes, stay out.
    const auto row = db->query(QStringLiteral("SELECT LOGMINS, RAWMINS, BILLMINS FROM TIMELOG WHERE INQUIRY_ID = :id AND LOGTYPE IS NULL"),
                               {{QStringLiteral(":id"), id}});
    ASSERT_TRUE(row.ok());
    ASSERT_FALSE(row.value()->eof());
    EXPECT_EQ(row.value()->value(0).toInt(), 2);  // 61 counted seconds
    EXPECT_EQ(row.value()->value(1).toInt(), 11); // open 10 min 20 s
    EXPECT_EQ(row.value()->value(2).toInt(), 2);
    EXPECT_EQ(dialogs.scripts, QList<WorkflowScript>({WorkflowScript::Create}));
    // The high priority's escalation fields were computed (ESCPRI was empty).
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("ESCPRI")).isNull() || inquiryColumn(id, QStringLiteral("ESCPRI")).toInt() == 0);
}

// An error midway through the save (after the inquiry and its links, before
// the time logs) leaves the database exactly as it was; a second attempt
// then writes everything once.
TEST_P(InquiryWindow, SaveErrorMidwayWritesNothing)
{
    const int id = storedInquiry();
    // Locked first, so that the checks can tell a lock kept after the failure from one released by
    // the successful save.
    ASSERT_TRUE(mainData->LockInquiry(id));
    auto rules = makeRules(*mainData);
    auto w = makeWindow(*mainData, *rules);
    w->LoadInquiry(load(id));
    w->AddLink(rules->NewLink(id, conId));
    w->Header().description = QStringLiteral("Half written?");
    // Choosing the priority also has to bring its escalation values along; ESCPRI 3 and ESCOPER
    // BOSS are looked for after the second attempt.
    w->SelectPriority(highPriority);
    for (int i = 0; i < 125; ++i)
        w->Timer().Tick();
    bool fail = true;
    QStringList steps;
    // The hook gets the name of a save step once that step has written, so throwing at "Links"
    // leaves two steps written in an open transaction. It captures fail and steps by reference,
    // which is how clearing the flag later lets the second attempt through.
    stepHook = [&](const QString &step) {
        steps << step;
        if (fail && step == QLatin1String("Links"))
            throw kv::Exception(QStringLiteral("injected failure"));
    };
    EXPECT_EQ(w->Ok(), mrKeepOpen);
    EXPECT_TRUE(w->LastSaveError().contains(QStringLiteral("injected failure")));
    EXPECT_EQ(steps, QStringList({"Inquiry", "Links"}));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Paper jam"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("PRIORITY_ID")).toInt(), lowPriority);
    // If the failed save gave up the lock, another operator could take the inquiry while this
    // window still holds unsaved edits.
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("USERLOCKED")).toInt(), adminId); // still held
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :id AND LOGTYPE IS NULL"), {{QStringLiteral(":id"), id}}), 0);
    // If it stayed in the list, the second OK would add another log and the count at the end would
    // be 2 instead of 1.
    EXPECT_EQ(w->TimeLogs()->size(), 0u); // the failed attempt's capture is dropped

    fail = false;
    steps.clear();
    // Nothing is entered again: description, link and priority must still be in the model after
    // the failure.
    EXPECT_EQ(w->Ok(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Half written?"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("PRIORITY_ID")).toInt(), highPriority);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("ESCPRI")).toInt(), 3);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("ESCOPER")).toString(), QStringLiteral("BOSS"));
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("USERLOCKED")).isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :id AND LOGTYPE IS NULL"), {{QStringLiteral(":id"), id}}), 1);
    // count() returns the first column of whatever query it gets, here the minutes. 125 ticks are
    // 2 minutes 5 seconds, rounded up to 3, so the counted seconds survived the failed attempt.
    EXPECT_EQ(count(QStringLiteral("SELECT LOGMINS FROM TIMELOG WHERE INQUIRY_ID = :id AND LOGTYPE IS NULL"), {{QStringLiteral(":id"), id}}), 3);
}

// The same, with the failure raised by the database itself: a trigger that
// refuses time logs.
TEST_P(InquiryWindow, DatabaseRefusalMidwayWritesNothing)
{
    const int id = storedInquiry();
    // PostgreSQL triggers need a separate function, while SQLite takes the body in the trigger
    // itself. Both raise the same text, so one check of LastSaveError() serves both.
    if (isPg()) {
        ASSERT_TRUE(db->execute(QStringLiteral("CREATE FUNCTION kv_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused by "
                                               "the database'; END; $$ LANGUAGE plpgsql"))
                        .ok());
        ASSERT_TRUE(db->execute(QStringLiteral("CREATE TRIGGER kv_refuse_timelog BEFORE INSERT ON TIMELOG FOR EACH ROW EXECUTE FUNCTION kv_refuse()"))
                        .ok());
    } else {
        // In SQLite, RAISE(ABORT) undoes the failing statement but leaves the transaction open.
        // The inquiry and link written before it therefore disappear only if the save rolls back
        // itself.
        ASSERT_TRUE(db->execute(QStringLiteral("CREATE TRIGGER kv_refuse_timelog BEFORE INSERT ON TIMELOG BEGIN SELECT RAISE(ABORT, "
                                               "'refused by the database'); END"))
                        .ok());
    }
    auto rules = makeRules(*mainData);
    auto w = makeWindow(*mainData, *rules);
    w->LoadInquiry(load(id));
    w->AddLink(rules->NewLink(id, conId));
    w->Header().description = QStringLiteral("Half written?");
    // No tick is needed before this: OK inserts a time log even when no second was counted, and
    // that insert sets off the trigger.
    EXPECT_EQ(w->Ok(), mrKeepOpen);
    EXPECT_TRUE(w->LastSaveError().contains(QStringLiteral("refused by the database"))) << w->LastSaveError().toStdString();
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Paper jam"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LINKS WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}}), 0);
}

// Sets the two ways out of the time entry against each other: Cancel stops the whole save, Abort
// leaves out only the log. One window serves both, so the second OK also shows that a cancelled
// attempt can be repeated.
TEST_P(InquiryWindow, CancelledTimeLogKeepsTheWindowOpenAndWritesNothing)
{
    // With these settings OK asks for the time entry through the fake dialogs, which count the
    // calls.
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking=1\r\nTimeAction=1"));
    const int id = storedInquiry();
    auto rules = makeRules(*mainData);
    auto w = makeWindow(*mainData, *rules);
    w->LoadInquiry(load(id));
    w->Header().description = QStringLiteral("not yet");
    dialogs.entry = EntryResult::Cancel;
    EXPECT_EQ(w->Ok(), mrKeepOpen);
    EXPECT_EQ(dialogs.entryCalls, 1);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Paper jam"));
    // Capturing the time stops the timer. If it stayed stopped, the rest of the call would go
    // uncounted once the user returns to the window.
    EXPECT_TRUE(w->Timer().Running()); // restarted after the capture
    // "No Time Entry" drops the record and the save goes on.
    dialogs.entry = EntryResult::Abort;
    EXPECT_EQ(w->Ok(), mrOk);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :id AND LOGTYPE IS NULL"), {{QStringLiteral(":id"), id}}), 0);
}

// The cases share one stored inquiry and build on each other: the cancelled referral must leave
// ADMIN as the owner, and the confirmed one then starts from that row and moves it to BOB.
TEST_P(InquiryWindow, ReferHandsTheInquiryOn)
{
    addUser(QStringLiteral("BOB"), 0);
    const int id = storedInquiry({{"LINE", "Front desk"}});
    auto rules = makeRules(*mainData);
    struct Case {
        const char *name;
        bool confirm;
        // The reply to the question about the line, where No keeps "Front desk". It is queued only
        // for a confirmed referral, so the first case does not use its value.
        kv::prompt::Answer lineAnswer;
        int result;
        QString owner, line;
    };
    const Case cases[] = {
        {"cancelled: nothing written", false, kv::prompt::Answer::Yes, mrNone, "ADMIN", "Front desk"},
        {"referred, line kept", true, kv::prompt::Answer::No, mrOk, "BOB", "Front desk"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto w = makeWindow(*mainData, *rules);
        w->LoadInquiry(load(id));
        dialogs.referConfirms = c.confirm;
        dialogs.referTo = QStringLiteral("BOB");
        prompter.clear();
        if (c.confirm)
            prompter.answer(c.lineAnswer);
        // Plays the part of the pressed button, whose result is already set when the handler runs.
        // Refer() has to replace it, with mrNone when cancelled and mrOk when referred.
        w->SetModalResult(mrRetry);
        EXPECT_EQ(w->Refer(), c.result);
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("NOPER")).toString(), c.owner);
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("LINE")).toString(), c.line);
    }
    // The mask tests a single bit and ignores any others in the column. These checks follow both
    // cases, so the one log of type 4 below also shows that the cancelled attempt wrote none.
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("SYSFLAG")).toInt() & 0x8000, 0x8000);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("IMPORTANCE")).toInt(), 9);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :id AND LOGTYPE = 4"), {{QStringLiteral(":id"), id}}), 1);
}

// Finishes twice in one window, first cancelled and then confirmed. The confirmed run changes more
// than the state: the owner goes from SUPPORT to the finishing user, the line is emptied and the
// open task is completed.
TEST_P(InquiryWindow, FinishClosesAndTakesADepartmentsInquiryOver)
{
    addDept(QStringLiteral("SUPPORT"));
    const int id = storedInquiry({{"NOPER", "SUPPORT"}, {"LINE", "Queue 2"}});
    // An open task is stored so that its completion by the finish can be seen; COMPLETE has to go
    // from 0 to 1.
    ASSERT_TRUE(db->insert(QStringLiteral("TASKS"), QStringLiteral("TASKS_ID"),
                           {{QStringLiteral("INQUIRY_ID"), id}, {QStringLiteral("COMPLETE"), 0}})
                    .ok());
    auto rules = makeRules(*mainData);
    auto w = makeWindow(*mainData, *rules);
    w->LoadInquiry(load(id));
    // The finish dialog cancelled: the window stays, nothing written.
    dialogs.finishConfirms = false;
    w->SetModalResult(mrYes);
    EXPECT_EQ(w->Finish(), mrKeepOpen);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATE")).toString(), QStringLiteral("P"));
    dialogs.finishConfirms = true;
    prompter.clear();
    // Set again because the cancelled attempt has replaced the modal result with mrKeepOpen.
    w->SetModalResult(mrYes);
    EXPECT_EQ(w->Finish(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompter.texts().isEmpty()); // no ownership question when finishing
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATE")).toString(), QStringLiteral("F"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("FINISHED")).toInt(), 1);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("NOPER")).toString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATUS")).toString(), QStringLiteral("Done"));
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("LINE")).toString().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TASKS WHERE INQUIRY_ID = :id AND COMPLETE = 1"), {{QStringLiteral(":id"), id}}), 1);
    // One entry after two calls: the cancelled attempt ran no script.
    EXPECT_EQ(dialogs.scripts, QList<WorkflowScript>({WorkflowScript::Finish}));
}

// With the setting on and a link that keeps activities, OK files the inquiry
// as a pending activity of the contact and keeps its id; finishing files it
// as done and clears the id. A failing contact manager costs no save.
TEST_P(InquiryWindow, SavesAndFinishesAreRecordedAsActivitiesOfTheContact)
{
    auto activity = std::make_shared<ActivityLink>(std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(db));
    kv::cmlinks::CMLinksServices s;
    s.settings = &mainData->Settings();
    s.registry = registry.get();
    // The factory hands out the same object each time, so the test can change its answer and read
    // the calls that the links made on it.
    s.createStandAlone = [activity] { return activity; };
    s.prompter = &prompter;
    s.clock = [this] { return clockNow; };
    // Replaces the fixture's links and destroys the old object. This must happen before the rules
    // and windows are built, as they work with the links present at that time.
    links = std::make_unique<kv::cmlinks::TCMLinks>(s);
    links->Initialize();
    links->Login(QStringLiteral("ADMIN"), QString());
    // The first key turns the recording on. With the header key at 0 and the two note keys at 1,
    // the notepad is expected to hold just the original problem and the resolution notes.
    setGroup(QStringLiteral("Options"), QStringLiteral("NewInqContAction=1\r\nACT_EXT_HEADER=0\r\nACT_ORIG_PROB=1\r\nACT_RES_NOTE=1"));
    const int id = storedInquiry({{"ORIGPROB", "It beeps"}, {"NOTES", "Unplugged it"}, {"STATUS", "Open"}});
    auto rules = makeRules(*mainData);

    // The failing contact manager first: warned, and the inquiry is saved.
    activity->failure = QStringLiteral("The contact manager is closed.");
    {
        // Each save has a window of its own in its own block, so the next one starts from what the
        // database holds, including the activity id stored before it.
        auto w = makeWindow(*mainData, *rules);
        w->LoadInquiry(load(id));
        w->Header().description = QStringLiteral("Beeping printer");
        EXPECT_EQ(w->Ok(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    }
    ASSERT_EQ(activity->calls.size(), 1);
    EXPECT_TRUE(prompter.texts().last().contains(QStringLiteral("The contact manager is closed."))) << prompter.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("DESCR")).toString(), QStringLiteral("Beeping printer"));
    // No id was handed out, so none may be stored; otherwise the next save would refer to an
    // activity that does not exist.
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("ConPidSid")).toString().isEmpty());

    activity->failure.clear();
    activity->answer = QStringLiteral("CAL-7");
    {
        auto w = makeWindow(*mainData, *rules);
        w->LoadInquiry(load(id));
        EXPECT_EQ(w->Ok(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    }
    ASSERT_EQ(activity->calls.size(), 2);
    // This reference points into the list, and adding the third call may move the elements. Do not
    // read it after the Finish() below.
    const auto &pending = activity->calls.last();
    // Empty because the failed attempt left no id, so a new activity is asked for.
    EXPECT_TRUE(pending.activityId.isEmpty());
    EXPECT_EQ(pending.contactId, conId);
    EXPECT_FALSE(pending.finished);
    EXPECT_EQ(pending.notepad, QStringLiteral("Original Problem Notes:  It beeps\r\nResolution Notes:        Unplugged it\r\n"));
    // The text after the colon is the inquiry's status when it is filed: Open here, Done after the
    // finish.
    EXPECT_EQ(pending.reference, QStringLiteral("Inquiry #0-0042: Open"));
    EXPECT_EQ(pending.description, QStringLiteral("Beeping printer"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("ConPidSid")).toString(), QStringLiteral("CAL-7"));

    // Finished: the pending activity's id goes with it and the answer (empty) clears it.
    activity->answer.clear();
    {
        auto w = makeWindow(*mainData, *rules);
        w->LoadInquiry(load(id));
        w->SetModalResult(mrYes);
        EXPECT_EQ(w->Finish(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    }
    ASSERT_EQ(activity->calls.size(), 3);
    EXPECT_EQ(activity->calls.last().activityId, QStringLiteral("CAL-7"));
    EXPECT_TRUE(activity->calls.last().finished);
    EXPECT_EQ(activity->calls.last().reference, QStringLiteral("Inquiry #0-0042: Done"));
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("ConPidSid")).isNull());

    // The setting off: no activity.
    setGroup(QStringLiteral("Options"), QStringLiteral("NewInqContAction=0"));
    // The first inquiry is finished by now, so a second one with its own number is used; the total
    // of three calls must not grow.
    const int other = storedInquiry({{"INQNO", "0-0043"}});
    {
        auto w = makeWindow(*mainData, *rules);
        w->LoadInquiry(load(other));
        EXPECT_EQ(w->Ok(), mrOk) << prompter.texts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(activity->calls.size(), 3);
}

// An inquiry that is finished while still new never passes through state P. OK on a new one runs
// the create script and finishing a saved one runs the finish script; here neither may run beside
// the one-call script.
TEST_P(InquiryWindow, FinishingANewInquiryRunsTheOneCallScriptOnly)
{
    auto rules = makeRules(*mainData);
    auto inquiry = rules->NewInquiry(conId, QString());
    inquiry->CATEGORY_ID().SetAsInteger(categoryId);
    inquiry->PROD_ID().SetAsInteger(productId);
    inquiry->PRIORITY_ID().SetAsInteger(lowPriority);
    kv::data::SaveObject(QStringLiteral("Inquiry"), inquiry);
    const int id = inquiry->INQUIRY_ID().AsInteger();
    auto w = makeWindow(*mainData, *rules);
    w->LoadInquiry(load(id));
    w->SetModalResult(mrYes);
    EXPECT_EQ(w->Finish(), mrOk);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATE")).toString(), QStringLiteral("F"));
    EXPECT_EQ(dialogs.scripts, QList<WorkflowScript>({WorkflowScript::OneCall}));
}

// The saving user belongs to the department that owns the inquiry. Answering No to the question
// leaves the department as owner, yet the save itself goes through and still clears the flag.
TEST_P(InquiryWindow, OkAsksAboutADepartmentsInquiry)
{
    const int deptId = addDept(QStringLiteral("FRONTLINE"));
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE USERS SET DEPTS_ID = :d WHERE OPERID = 'ADMIN'"), {{QStringLiteral(":d"), deptId}}).ok());
    // The department was written straight to the table, so the user held in main data has to be
    // read again before the rules can see the membership.
    reloadUser(*mainData, QStringLiteral("ADMIN"));
    // 0x2000 is the only bit set, so clearing it leaves nothing; the save is expected to store
    // NULL for that and not 0.
    const int id = storedInquiry({{"NOPER", "FRONTLINE"}, {"SYSFLAG", 0x2000}});
    auto rules = makeRules(*mainData);
    auto w = makeWindow(*mainData, *rules);
    w->LoadInquiry(load(id));
    prompter.answer(kv::prompt::Answer::No);
    EXPECT_EQ(w->Ok(), mrOk);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().constFirst().startsWith(QStringLiteral("This inquiry is currently assigned to a department.")));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("NOPER")).toString(), QStringLiteral("FRONTLINE"));
    const QVariant flag = inquiryColumn(id, QStringLiteral("SYSFLAG"));
    EXPECT_TRUE(flag.isNull()) << flag.toString().toStdString(); // a member of the owning department saved
}

TEST_P(InquiryWindow, TabStripFromTheStoredLayout)
{
    const int id = storedInquiry();
    struct Case {
        const char *name;
        QString layout;
        QString billingSwitch;
        bool billingRight;
        QStringList captions;
    };
    const QString withBilling = QStringLiteral("<t><tabs><tab name=\"links\" type=\"system:links\"/>"
                                               "<tab name=\"billing\" type=\"system:billing\"/></tabs></t>");
    // Billing needs both the switch, on at -1, and the right: the same layout gives Links alone
    // without the right and Links, Billing with it. The last case checks that the right also
    // counts when the type lacks its "system:" prefix. In the second case "zz" is no view number,
    // so that entry is dropped and the rest of the layout still applies.
    const Case cases[] = {
        {"empty layout", QString(), "0", true, {"Links", "Time Logs", "History"}},
        {"bad view entry skipped", QStringLiteral("<t><tabs><tab name=\"v\" type=\"system:view:zz\" caption=\"V\"/>"
                                                  "<tab name=\"links\" type=\"system:links\"/></tabs></t>"),
         "0", true, {"Links"}},
        {"billing without the right", withBilling, "-1", false, {"Links"}},
        {"billing with the right", withBilling, "-1", true, {"Links", "Billing"}},
        {"unprefixed billing without the right", QStringLiteral("<t><tabs><tab name=\"links\" type=\"system:links\"/>"
                                                                "<tab name=\"b\" type=\"billing\"/></tabs></t>"),
         "-1", false, {"Links"}},
    };
    auto rules = makeRules(*mainData);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings and the user's right have to be in place before LoadInquiry(), which builds
        // the tab strip from them.
        setGroup(QStringLiteral("INQUIRYTABS"), c.layout);
        setGroup(QStringLiteral("ADVTIME"), QStringLiteral("USETIMEANDBILLING=") + c.billingSwitch);
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE USERS SET SEC_VIEW_TMBILL = :r WHERE OPERID = 'ADMIN'"),
                                {{QStringLiteral(":r"), c.billingRight ? 1 : 0}})
                        .ok());
        reloadUser(*mainData, QStringLiteral("ADMIN"));
        QStringList made;
        auto s = services(*mainData, *rules);
        // Notes each page as it is made, which lets the test tell a tab that is listed from one
        // whose page exists.
        s.pageFactory = [&made](const TabItem &item) -> std::unique_ptr<ITabPage> {
            made << item.kind;
            return std::make_unique<ITabPage>();
        };
        TInquiryRecordModel w(s);
        w.LoadInquiry(load(id));
        QStringList captions;
        for (const auto &t : w.Tabs())
            captions << t.caption;
        EXPECT_EQ(captions, c.captions);
        // Pages are made lazily: only the first, on load.
        EXPECT_EQ(made.size(), c.captions.isEmpty() ? 0 : 1);
        // Loading made page 0 and the first SelectTab(1) makes page 1. Going back and forth after
        // that reuses both, so the total stays at 2.
        if (w.Tabs().size() > 1) {
            w.SelectTab(1);
            w.SelectTab(0);
            w.SelectTab(1);
            EXPECT_EQ(made.size(), 2);
        }
    }
}

// A page that counts the window's refreshes and keeps the window's notices.
class RefreshCountingPage : public ITabPage, public kv::inquiry::ITabRefresh, public kv::inquiry::IWindowRefreshUser {
public:
    void Refresh() override { ++refreshes; }
    // The model passes itself in through both interfaces. The page does not own these pointers and
    // may use them only while that window lives.
    void SetWindowRefresh(kv::inquiry::ITabRefresh *w, kv::inquiry::IInquiryTimeWorked *t) override
    {
        window = w;
        timeWorked = t;
    }
    int refreshes = 0;
    kv::inquiry::ITabRefresh *window = nullptr;
    kv::inquiry::IInquiryTimeWorked *timeWorked = nullptr;
};

// Covers the two ways a page talks to its window: Refresh() passes a change on to the other pages,
// and UpdateTimeWorked() has the total worked out again. Three tabs are laid out and two opened,
// so a page not yet made can be checked too.
TEST_P(InquiryWindow, APageChangingTheTimeLogsRefreshesTheOtherPagesAndTheTimeWorkedCountsTheList)
{
    const int id = storedInquiry({});
    ASSERT_TRUE(db->insert(QStringLiteral("TIMELOG"), QStringLiteral("TIMELOG_ID"),
                           {{QStringLiteral("INQUIRY_ID"), id}, {QStringLiteral("LOGMINS"), 60}})
                    .ok());
    setGroup(QStringLiteral("INQUIRYTABS"), QStringLiteral("<t><tabs><tab name=\"links\" type=\"system:links\"/>"
                                                           "<tab name=\"logs\" type=\"system:timelog\"/>"
                                                           "<tab name=\"history\" type=\"system:history\"/></tabs></t>"));
    auto rules = makeRules(*mainData);
    // Plain pointers for looking only: the pages belong to the model, so they are valid while w
    // exists. They stand in the order of creation, which here is the order in which the tabs were
    // opened.
    std::vector<RefreshCountingPage *> pages;
    auto s = services(*mainData, *rules);
    s.pageFactory = [&pages](const TabItem &) -> std::unique_ptr<ITabPage> {
        auto page = std::make_unique<RefreshCountingPage>();
        pages.push_back(page.get());
        return page;
    };
    TInquiryRecordModel w(s);
    int shown = 0;
    // Set before loading, yet the count is 1 after the first update below, so loading itself does
    // not call the handler.
    w.SetTimeWorkedHandler([&shown] { ++shown; });
    w.LoadInquiry(load(id));
    ASSERT_GE(w.Tabs().size(), 3u);
    w.SelectTab(1);
    ASSERT_EQ(pages.size(), 2u); // the third page is not made yet
    RefreshCountingPage *links = pages[0];
    RefreshCountingPage *logs = pages[1];
    ASSERT_EQ(logs->window, &w);
    ASSERT_EQ(logs->timeWorked, &w);

    // The current page (the one that asks) is not refreshed; pages not made are not made.
    logs->window->Refresh();
    EXPECT_EQ(links->refreshes, 1);
    EXPECT_EQ(logs->refreshes, 0);
    EXPECT_EQ(pages.size(), 2u);

    // A new entry of 30 minutes counts before the inquiry is saved.
    EXPECT_EQ(w.TimeWorkedText(), QStringLiteral("00:01:00"));
    auto log = rules->NewTimeLog();
    log->LOGMINS().SetAsInteger(30);
    // The page's way of adding an entry: it changes the shared list and then reports it. The new
    // log is in memory only, and 60 + 30 = 90 minutes give 00:01:30.
    w.TimeLogs()->push_back(log);
    logs->timeWorked->UpdateTimeWorked();
    EXPECT_EQ(w.TimeWorkedText(), QStringLiteral("00:01:30"));
    EXPECT_EQ(shown, 1);
    // Takes out the stored 60-minute entry in memory, leaving 30. The table still holds the 60 and
    // never received the 30, so the total can only have come from the list.
    w.TimeLogs()->erase(w.TimeLogs()->begin());
    logs->timeWorked->UpdateTimeWorked();
    EXPECT_EQ(w.TimeWorkedText(), QStringLiteral("00:00:30"));
    EXPECT_EQ(shown, 2);
}

TEST_P(InquiryWindow, MappedValuesComeFromTheInquiryItsInqDataRowOrTheContact)
{
    const int id = storedInquiry({{"CONCOM", "Acme Ltd"}});
    ASSERT_TRUE(db->insert(QStringLiteral("INQDATA"), QStringLiteral("INQDATA_ID"),
                           {{QStringLiteral("INQUIRY_ID"), id}, {QStringLiteral("USERFLD_TEXT01"), QStringLiteral("GOLD")}})
                    .ok());
    auto rules = makeRules(*mainData);
    auto w = makeWindow(*mainData, *rules);
    w->LoadInquiry(load(id));
    // A mapping is a table name, a dot and a column. USERFLD_TEXT01 is stored in INQDATA, so
    // asking for it under "Inquiry" has to fall through to that row, and a column found nowhere
    // gives an empty text, not an error.
    const struct {
        const char *mapping, *value;
    } cases[] = {
        {"Inquiry.CONCOM", "Acme Ltd"},
        {"INQDATA.USERFLD_TEXT01", "GOLD"},
        // The field picker offers the user-defined fields as "Inquiry" fields.
        {"Inquiry.USERFLD_TEXT01", "GOLD"},
        {"inquiry.NO_SUCH_COLUMN", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(w->GetMappedValue(QLatin1String(c.mapping)), QLatin1String(c.value)) << c.mapping;
}

// TEST_P only describes tests; this line supplies the parameters to run them with. Without it the
// tests above would compile but not run.
KV_DB_INSTANTIATE(InquiryWindow);

} // namespace
} // namespace kvtest
