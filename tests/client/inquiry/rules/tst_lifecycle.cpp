// The inquiry life cycle of the rule book: open, lock, unlock and new, as
// tables of situations and what each leaves in the database, the window and
// the status file.

#include "rulesfixture.h"

#include <tables/kelvarodminterfaces.h>

#include <db/values.h>
#include <framework/framework.h>

#include <gtest/gtest.h>

using kv::inquiry::ModalResult;
using kv::prompt::Answer;

namespace kvtest {
namespace {

// Stored inquiries are opened, locked, created and released through the rule book, with a scripted
// prompter for the user's choices and a scripted window for the outcome. An open runs from the
// access and lock questions to taking the lock, then to the window, and a cancelled window undoes
// what the lock wrote. The tests read the row back from the database, since the object in memory
// may hold changes that are not stored yet. Objects are loaded before another workstation
// interferes, so they are out of date on purpose. Two rule books on one database play two
// workstations. Answers and window results have to be set before the call that uses them.
class Lifecycle : public RulesTest {
protected:
    // Reads the inquiry afresh and casts it to its interface; the result is null if the object is
    // of another type. What a caller holds is a snapshot that does not follow later changes to the
    // row.
    std::shared_ptr<kv::data::IINQUIRY> load(int id)
    {
        return std::dynamic_pointer_cast<kv::data::IINQUIRY>(kv::data::LoadObject(QStringLiteral("Inquiry"), id));
    }
    // Gives name and company but no city, which the new-inquiry test relies on to see an empty
    // contact value.
    qint64 contact()
    {
        return addContact({{QStringLiteral("CONTACT"), QStringLiteral("Dee Doe")}, {QStringLiteral("COMPANY"), QStringLiteral("Acme Ltd")}});
    }
};

// Weeks before the fixture's clock, so that a restored change time cannot be confused with a newly
// stamped one.
const QDateTime lastChange(QDate(2026, 11, 2), QTime(9, 30));

// Open a stored inquiry in each situation the rules distinguish.
TEST_P(Lifecycle, OpenInquiryTransitions)
{
    // BOB's key is needed as the foreign lock holder, so he has to exist before the table is
    // built.
    const int bobId = addUser(QStringLiteral("BOB"), 0);
    const QString conId = QString::number(contact());
    struct Case {
        const char *name;
        // Columns left out stay unset: a row without NOPER has no owner, hence the empty owner
        // expected afterwards.
        QMap<QString, QVariant> columns; // besides ConID and INQNO
        // False stores a contact key that matches no contact, as when the contact was deleted
        // after the inquiry was made.
        bool contactExists;
        // Matched by the button's text, ampersand included.
        QStringList answers;             // the confirm-open buttons pressed, in order
        // What the scripted window reports when it closes. It has no effect in rows where the
        // window is never shown.
        ModalResult windowResult;
        // 1 when the window closed with OK, even a read-only one; 0 when it was cancelled or never
        // opened.
        int result;
        int shown;
        bool readOnly;
        // Only the beginnings are compared, so a row can give just the part that tells the
        // situations apart.
        QStringList promptStarts;        // the start of each prompt text
        QString state;                   // STATE afterwards
        bool finished;
        // After OK in an editable window the lock is still held; Cancel releases it. A read-only
        // visit leaves the lock column as it was, whoever holds it.
        QVariant lockedBy;               // USERLOCKED afterwards: an id or null
        QString owner;                   // NOPER afterwards
    };
    // An invalid variant, which the check below takes to mean unlocked.
    const QVariant none;
    const QVariant me = adminId;
    const QVariant bob = bobId;
    // Take the closed inquiry of ZED that is re-opened: on OK the row ends as state R, not
    // finished, locked by and owned by ADMIN. On Cancel it is back to F, finished, unlocked and
    // ZED's, so the change made with the lock was reversed. When the contact is gone, choosing to
    // re-open a closed inquiry gives a read-only window and the row stays F, whereas an open one
    // can still be edited.
    const Case cases[] = {
        {"unlocked, saved", {{"STATE", "P"}, {"FINISHED", 0}, {"NOPER", "ZED"}}, true, {}, ModalResult::Ok, 1, 1, false, {}, "P",
         false, me, "ZED"},
        {"unlocked, cancelled", {{"STATE", "P"}, {"FINISHED", 0}, {"NOPER", "ZED"}}, true, {}, ModalResult::Cancel, 0, 1, false, {},
         "P", false, none, "ZED"},
        {"locked by another, read only", {{"STATE", "P"}, {"FINISHED", 0}, {"USERLOCKED", bobId}, {"OPENID", "BOB"}}, true,
         {"Open &Read Only"}, ModalResult::Cancel, 0, 1, true, {"User BOB has the Inquiry open.  Would you like to open it as read only?"},
         "P", false, bob, ""},
        {"locked by another, cancelled", {{"STATE", "P"}, {"FINISHED", 0}, {"USERLOCKED", bobId}, {"OPENID", "BOB"}}, true,
         {"&Cancel Open Inquiry"}, ModalResult::Ok, 0, 0, false, {"User BOB has the Inquiry open."}, "P", false, bob, ""},
        {"locked by another, the disabled edit button", {{"STATE", "P"}, {"FINISHED", 0}, {"USERLOCKED", bobId}, {"OPENID", "BOB"}},
         true, {"&Open for Editing"}, ModalResult::Ok, 0, 0, false, {"User BOB"}, "P", false, bob, ""},
        {"locked by oneself (left by a crash)", {{"STATE", "P"}, {"FINISHED", 0}, {"USERLOCKED", adminId}, {"OPENID", "ADMIN"}}, true,
         {}, ModalResult::Ok, 1, 1, false, {}, "P", false, me, ""},
        {"escalation lock", {{"STATE", "P"}, {"FINISHED", 0}, {"USERLOCKED", -1}}, true, {"Open &Read Only"}, ModalResult::Ok, 1, 1, true,
         {"The escalation system  has the Inquiry open."}, "P", false, -1, ""},
        {"USERLOCKED 0 is unlocked", {{"STATE", "P"}, {"FINISHED", 0}, {"USERLOCKED", 0}}, true, {}, ModalResult::Ok, 1, 1, false, {},
         "P", false, me, ""},
        {"closed, re-opened and saved", {{"STATE", "F"}, {"FINISHED", 1}, {"NOPER", "ZED"}, {"LDATE", lastChange}}, true,
         {"Re-Open for Editing"}, ModalResult::Ok, 1, 1, false, {"This inquiry is currently closed.\r\nWhat would you like to do?"}, "R", false,
         me, "ADMIN"},
        {"closed, re-opened and cancelled", {{"STATE", "F"}, {"FINISHED", 1}, {"NOPER", "ZED"}, {"LDATE", lastChange}}, true,
         {"Re-Open for Editing"}, ModalResult::Cancel, 0, 1, false, {"This inquiry is currently closed."}, "F", true, none, "ZED"},
        {"closed, read only", {{"STATE", "F"}, {"FINISHED", 1}, {"NOPER", "ZED"}}, true, {"Open &Read Only"}, ModalResult::Cancel, 0, 1, true,
         {"This inquiry is currently closed."}, "F", true, none, "ZED"},
        {"closed, cancelled", {{"STATE", "F"}, {"FINISHED", 1}, {"NOPER", "ZED"}}, true, {"&Cancel Open Inquiry"}, ModalResult::Ok, 0, 0, false,
         {"This inquiry is currently closed."}, "F", true, none, "ZED"},
        {"contact gone, closed", {{"STATE", "F"}, {"FINISHED", 1}}, false, {"Re-Open for Editing"}, ModalResult::Ok, 1, 1, true,
         {"This inquiry is currently closed.", "The contact record assigned to this inquiry could not be found"}, "F", true, none, ""},
        {"contact gone, open", {{"STATE", "P"}, {"FINISHED", 0}}, false, {}, ModalResult::Ok, 1, 1, false,
         {"The contact record assigned to this inquiry could not be found"}, "P", false, me, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QVariant> columns = c.columns;
        // Added here because the real contact's key is known only at run time.
        columns.insert(QStringLiteral("ConID"), c.contactExists ? conId : QStringLiteral("999999"));
        // The rows share one number. That does no harm, because an inquiry is loaded, opened and
        // read back by its key.
        columns.insert(QStringLiteral("INQNO"), QStringLiteral("0-0001"));
        const int id = addInquiry(columns);
        prompter.clear();
        for (const QString &button : c.answers)
            prompter.answerButton(button);
        // Resets the count and flags left by the previous row. The result has to be set after
        // this, or the reset would overwrite it.
        window = WindowScript{};
        window.result = c.windowResult;
        // A fresh rule book per row, so that no current window or other state is carried over.
        auto rules = makeRules(*mainData);
        auto inquiry = load(id);
        EXPECT_EQ(rules->OpenInquiry(inquiry, {}, false), c.result);
        EXPECT_EQ(window.shown, c.shown);
        // The window's flags mean something only if it was shown; in the other rows the readOnly
        // column is just a filler.
        if (c.shown) {
            EXPECT_EQ(window.readOnly, c.readOnly);
            // Taken while the window was open, since these entries are emptied when it closes.
            EXPECT_EQ(window.statusWhileShown.value(QStringLiteral("INQUIRY")), QStringLiteral("0-0001"));
            EXPECT_EQ(window.statusWhileShown.value(QStringLiteral("INQUIRY_ID")), QString::number(id));
            EXPECT_EQ(window.statusWhileShown.value(QStringLiteral("INQREADONLY")), c.readOnly ? QStringLiteral("1") : QStringLiteral("0"));
        }
        const QStringList texts = prompter.texts();
        // Stops the test on a different count, because the loop below reads both lists by the same
        // index.
        ASSERT_EQ(texts.size(), c.promptStarts.size()) << texts.join(QStringLiteral(" | ")).toStdString();
        for (int i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(texts.at(i).startsWith(c.promptStarts.at(i))) << texts.at(i).toStdString();
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATE")).toString(), c.state);
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("FINISHED")).toInt() != 0, c.finished);
        const QVariant locked = inquiryColumn(id, QStringLiteral("USERLOCKED"));
        // An expected -1 is a valid value and is compared as the escalation lock; only an invalid
        // variant takes the other branch.
        if (c.lockedBy.isValid())
            EXPECT_EQ(locked.toInt(), c.lockedBy.toInt());
        else
            EXPECT_TRUE(locked.isNull() || locked.toInt() == 0) << locked.toString().toStdString();
        EXPECT_EQ(inquiryColumn(id, QStringLiteral("NOPER")).toString(), c.owner);
        // Chosen by the row's name, so the text has to stay the same as in the table or these
        // checks are skipped. They show that cancelling also puts back the old change time and
        // clears the lock holder's name.
        if (QString(c.name) == QLatin1String("closed, re-opened and cancelled")) {
            EXPECT_EQ(kv::db::toDateTime(inquiryColumn(id, QStringLiteral("LDATE"))), lastChange);
            EXPECT_TRUE(inquiryColumn(id, QStringLiteral("OPENID")).isNull());
        }
        // After any close the status file names no inquiry.
        const auto after = statusFile(*mainData);
        EXPECT_EQ(after.value(QStringLiteral("INQUIRY")), QString());
        EXPECT_EQ(after.value(QStringLiteral("INQUIRY_ID")), QString());
        EXPECT_EQ(after.value(QStringLiteral("CONTACT_ID")), QString());
        // Unlike the other entries, this one goes back to 0 and not to an empty value.
        EXPECT_EQ(after.value(QStringLiteral("INQREADONLY")), QStringLiteral("0"));
        // The rule book must let go of the window once it has closed.
        EXPECT_EQ(rules->CurrentInquiryWindow(), nullptr);
    }
}

// The confirm-open question names its choices on its buttons: a locked
// inquiry offers only reading and cancelling, a closed one re-opening too;
// closing the box (the default, Cancel) opens nothing.
TEST_P(Lifecycle, ConfirmOpenOffersItsChoicesByName)
{
    const int bobId = addUser(QStringLiteral("BOB"), 0);
    const QString conId = QString::number(contact());
    const QStringList closedChoices{QStringLiteral("Re-Open for Editing"), QStringLiteral("Open &Read Only"),
                                    QStringLiteral("&Cancel Open Inquiry")};
    // Editing is left out while another user holds the lock. The table above presses that absent
    // button and nothing opens.
    const QStringList lockedChoices{QStringLiteral("Open &Read Only"), QStringLiteral("&Cancel Open Inquiry")};
    const struct {
        const char *name;
        QMap<QString, QVariant> columns;
        QStringList buttons;
    } cases[] = {
        {"locked", {{"STATE", "P"}, {"FINISHED", 0}, {"USERLOCKED", bobId}, {"OPENID", "BOB"}}, lockedChoices},
        {"closed", {{"STATE", "F"}, {"FINISHED", 1}}, closedChoices},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QVariant> columns = c.columns;
        columns.insert(QStringLiteral("ConID"), conId);
        const int id = addInquiry(columns);
        prompter.clear();
        window = WindowScript{};
        auto rules = makeRules(*mainData);
        auto inquiry = load(id);
        EXPECT_EQ(rules->OpenInquiry(inquiry, {}, false), 0); // nothing chosen: the default, Cancel
        EXPECT_EQ(window.shown, 0);
        // Exactly one question has to be recorded before its caption and buttons can be read.
        ASSERT_EQ(prompter.prompts().size(), 1);
        EXPECT_EQ(prompter.prompts().first().caption, QStringLiteral("Confirm Open Inquiry"));
        // The order of the buttons is compared as well as their texts.
        EXPECT_EQ(prompter.prompts().first().buttons, c.buttons);
    }
}

// A re-opened inquiry takes a new start (in memory, for the window to save).
TEST_P(Lifecycle, ReopenRestartsTheInquiryInTheWindow)
{
    const QString conId = QString::number(contact());
    // The stored starter differs from the logged-in user, so a restart can be seen.
    const int id = addInquiry({{"STATE", "F"}, {"FINISHED", 1}, {"ConID", conId}, {"SOPER", "OLD"}});
    prompter.answerButton(QStringLiteral("Re-Open for Editing"));
    auto rules = makeRules(*mainData);
    auto inquiry = load(id);
    // The window script is left at its default result, which counts as saved here.
    ASSERT_EQ(rules->OpenInquiry(inquiry, {}, false), 1);
    ASSERT_TRUE(window.loaded);
    // This is the very inquiry the window was given, already carrying the new starter and start
    // time.
    EXPECT_EQ(window.loaded->SOPER().AsString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(kv::data::fromTDateTime(window.loaded->SDATE().AsDateTime()), clockNow);
    // The scripted window stores nothing, so the row keeps the old starter. State and owner
    // differ: those are written when the lock is taken.
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("SOPER")).toString(), QStringLiteral("OLD"));
}

// An operator without view-all sees his own queue, his department's and its
// members'; any other owner is refused; an empty owner never is.
TEST_P(Lifecycle, QueueAccess)
{
    const int support = addDept(QStringLiteral("SUPPORT"));
    const int sales = addDept(QStringLiteral("SALES"));
    // CAROL and FRED share a department, DAVE is in another, and ERIN has none.
    addUser(QStringLiteral("CAROL"), support);
    addUser(QStringLiteral("DAVE"), sales);
    addUser(QStringLiteral("ERIN"), 0);
    const int carolSupport = addUser(QStringLiteral("FRED"), support);
    (void)carolSupport;
    auto carol = workstation(QStringLiteral("CAROL"));
    auto erin = workstation(QStringLiteral("ERIN"));
    // The rights follow the user logged in at the workstation, so each operator needs a rule book
    // of her own.
    auto rules = makeRules(*carol);
    // For CAROL, her own name passes in either letter case, SUPPORT as her department and fred as
    // a colleague in it. DAVE, SALES and ADMIN lie outside and are refused.
    const std::pair<const char *, bool> carolCases[] = {{"CAROL", true}, {"carol", true}, {"SUPPORT", true}, {"fred", true},
                                                        {"DAVE", false}, {"SALES", false}, {"ADMIN", false}};
    for (const auto &[queue, expected] : carolCases)
        EXPECT_EQ(rules->IsInUserQueue(QLatin1String(queue)), expected) << queue;
    auto erinRules = makeRules(*erin);
    EXPECT_TRUE(erinRules->IsInUserQueue(QStringLiteral("ERIN")));
    // Without a department, only her own name is left.
    EXPECT_FALSE(erinRules->IsInUserQueue(QStringLiteral("SUPPORT")));

    const QString conId = QString::number(contact());
    // Open, unlocked and with a valid contact, so the owner is the one reason left to refuse it.
    const int foreign = addInquiry({{"STATE", "P"}, {"FINISHED", 0}, {"ConID", conId}, {"NOPER", "DAVE"}});
    auto inquiry = load(foreign);
    EXPECT_EQ(rules->OpenInquiry(inquiry, {}, false), 0);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_EQ(prompter.texts().first(),
              QStringLiteral("You do not have sufficent access rights to open this\r\ninquiry which is currently assigned to DAVE"));
    EXPECT_EQ(window.shown, 0);
    // The access check refuses without leaving a lock on the row.
    EXPECT_TRUE(inquiryColumn(foreign, QStringLiteral("USERLOCKED")).isNull());
    // No owner is set, and that is enough to let CAROL in.
    const int unowned = addInquiry({{"STATE", "P"}, {"FINISHED", 0}, {"ConID", conId}});
    inquiry = load(unowned);
    EXPECT_EQ(rules->OpenInquiry(inquiry, {}, false), 1);
}

// New inquiry: saved and locked when its first window opens, deleted when
// that window is cancelled.
TEST_P(Lifecycle, NewInquiryThroughItsFirstWindow)
{
    const QString conId = QString::number(contact());
    // The counter is raised before use: 10011 becomes 10012, shown as 1-0012.
    exec(QStringLiteral("UPDATE UNIQNUMS SET NEXTNUM = 10011 WHERE TABLE_NAME = 'inquiry'"));
    auto rules = makeRules(*mainData);
    auto inquiry = rules->NewInquiry(conId, QString());
    ASSERT_TRUE(inquiry);
    EXPECT_EQ(inquiry->INQNO().AsString(), QStringLiteral("1-0012"));
    EXPECT_EQ(inquiry->STATE().AsString(), QStringLiteral("N"));
    // The key stays -1 and the holder's name PENDING until the first window opens and the record
    // is stored.
    EXPECT_EQ(inquiry->INQUIRY_ID().AsInteger(), -1);
    EXPECT_EQ(inquiry->OPENID().AsString(), QStringLiteral("PENDING"));
    EXPECT_EQ(inquiry->SOPER().AsString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(inquiry->NOPER().AsString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(inquiry->CONNAME().AsString(), QStringLiteral("Dee Doe"));
    EXPECT_EQ(inquiry->CONCOM().AsString(), QStringLiteral("Acme Ltd"));
    EXPECT_TRUE(kv::data::isNullOrUnassigned(inquiry->CONCITY().Value())) << "an empty contact value clears the column";
    EXPECT_EQ(kv::data::fromTDateTime(inquiry->SDATE().AsDateTime()), clockNow);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY")).value().toInt(), 0) << "nothing saved yet";

    // Cancelled first window: the record goes and the caller's key is -1 again.
    window.result = ModalResult::Cancel;
    // Made with 0 as the inquiry key, because the inquiry has none yet; the column stays
    // unassigned.
    auto link = rules->NewLink(0, conId);
    // The last argument marks the first window of a new inquiry. With it, a cancel deletes the
    // record, where for a stored inquiry it would only release the lock.
    EXPECT_EQ(rules->OpenInquiry(inquiry, link, true), 0);
    EXPECT_EQ(window.links, 1);
    EXPECT_EQ(window.shown, 1);
    EXPECT_EQ(inquiry->INQUIRY_ID().AsInteger(), -1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY")).value().toInt(), 0);

    // Saved first window: stored with STATE N, locked by the creator.
    window = WindowScript{};
    inquiry = rules->NewInquiry(conId, QString());
    // 12 was spent on the deleted inquiry and is not given out again.
    EXPECT_EQ(inquiry->INQNO().AsString(), QStringLiteral("1-0013"));
    // Several links can be passed in a vector. The same link twice is enough here, because only
    // the number handed to the window is checked.
    EXPECT_EQ(rules->OpenInquiry(inquiry, std::vector<std::shared_ptr<kv::data::ILINKS>>{link, link}, true), 1);
    EXPECT_EQ(window.links, 2);
    // The key of the stored row has been written into the caller's object.
    const int id = inquiry->INQUIRY_ID().AsInteger();
    ASSERT_GT(id, 0);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATE")).toString(), QStringLiteral("N"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("USERLOCKED")).toInt(), adminId);
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("OPENID")).toString(), QStringLiteral("ADMIN"));
    // The prompter was never cleared in this test, so this covers both rounds: neither one asked
    // the user anything.
    EXPECT_TRUE(prompter.texts().isEmpty());
}

// A number already carried by an inquiry is skipped.
TEST_P(Lifecycle, DrawnNumberInUseIsSkipped)
{
    // The drawing goes on past taken numbers: 9999 gives 0-9999 and 10000 gives 1-0000, both in
    // use, so 10001 is returned as 1-0001.
    exec(QStringLiteral("UPDATE UNIQNUMS SET NEXTNUM = 9998 WHERE TABLE_NAME = 'inquiry'"));
    addInquiry({{"INQNO", "0-9999"}});
    addInquiry({{"INQNO", "1-0000"}});
    auto rules = makeRules(*mainData);
    EXPECT_EQ(rules->DrawInquiryNumber(), QStringLiteral("1-0001"));
    // Raising -1 gives 0, which is rejected before it can become an inquiry's number.
    exec(QStringLiteral("UPDATE UNIQNUMS SET NEXTNUM = -1 WHERE TABLE_NAME = 'inquiry'"));
    try {
        rules->DrawInquiryNumber();
        FAIL() << "a counter of 0 is an internal error";
    } catch (const kv::inquiry::EFrameworkAssertion &e) {
        EXPECT_EQ(e.message(), QStringLiteral("InqNo is zero"));
    }
}

// The number is split at ten thousands and the rest padded to four digits: 123456 gives 12 and
// 3456, 7 gives 0 and 0007. For -1 the division yields 0 and the rest keeps its sign, hence the
// two dashes. No database is needed, so this is a plain test.
TEST(InquiryNumber, DisplayForm)
{
    const std::pair<int, const char *> cases[] = {{10012, "1-0012"}, {123456, "12-3456"}, {7, "0-0007"}, {10000, "1-0000"},
                                                  {99999, "9-9999"}, {100000, "10-0000"}, {-1, "0--0001"}};
    for (const auto &[n, text] : cases)
        EXPECT_EQ(kv::inquiry::FormatInquiryNumber(n), QLatin1String(text)) << n;
}

// Lock and unlock between two workstations: one winner, the holder's own
// lock taken again silently, the escalation lock respected, a lock released
// only by its holder, a deleted inquiry reported.
TEST_P(Lifecycle, LockAndUnlockTransitions)
{
    const int bobId = addUser(QStringLiteral("BOB"), 0);
    auto bobData = workstation(QStringLiteral("BOB"));
    // Two rule books on the same database, one for each logged-in user, so the lock column is the
    // only thing they contend for.
    auto admin = makeRules(*mainData);
    auto bob = makeRules(*bobData);
    const int id = addInquiry({{"STATE", "P"}, {"FINISHED", 0}});

    auto locked = admin->LockInquiry(id);
    EXPECT_EQ(locked->USERLOCKED().AsInteger(), adminId);
    EXPECT_EQ(locked->OPENID().AsString(), QStringLiteral("ADMIN"));
    // Allowed so that a user whose program ended without unlocking can get back to the inquiry.
    EXPECT_NO_THROW(admin->LockInquiry(id)) << "the holder takes it again without a message";
    try {
        // The holder's name in the message comes from what ADMIN's lock stored in the row.
        bob->LockInquiry(id);
        FAIL();
    } catch (const kv::inquiry::EInquiryLocked &e) {
        EXPECT_EQ(e.message(), QStringLiteral("User ADMIN has this inquiry locked."));
    }
    // BOB passes ADMIN's own locked record, yet the call changes nothing and raises no error.
    bob->UnlockInquiry(locked); // not bob's to release
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("USERLOCKED")).toInt(), adminId);
    admin->UnlockInquiry(locked);
    // A release clears both the key and the name of the holder.
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("USERLOCKED")).isNull());
    EXPECT_TRUE(inquiryColumn(id, QStringLiteral("OPENID")).isNull());
    EXPECT_EQ(bob->LockInquiry(id)->USERLOCKED().AsInteger(), bobId);

    // Written straight into the row over BOB's lock; -1 is no user's key, so nobody can take it
    // again as his own.
    exec(QStringLiteral("UPDATE INQUIRY SET USERLOCKED = -1, OPENID = 'ESC' WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}});
    EXPECT_THROW(admin->LockInquiry(id), kv::inquiry::EInquiryLocked);

    exec(QStringLiteral("DELETE FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}});
    // A deleted inquiry has its own exception type, so a caller can tell it from a locked one.
    EXPECT_THROW(admin->LockInquiry(id), kv::inquiry::EInquiryMissing);
}

// Another workstation takes the lock between the checks and the save: the
// late one writes nothing and says who holds it.
TEST_P(Lifecycle, OpenLosesTheLockTakenMeanwhile)
{
    addUser(QStringLiteral("BOB"), 0);
    auto bobData = workstation(QStringLiteral("BOB"));
    auto bob = makeRules(*bobData);
    const QString conId = QString::number(contact());
    const int id = addInquiry({{"STATE", "F"}, {"FINISHED", 1}, {"ConID", conId}, {"NOPER", "ZED"}});
    auto rules = makeRules(*mainData);
    // Loaded before BOB locks, so this copy still says unlocked and the first checks pass.
    auto inquiry = load(id);
    // Bob locks while the closed-inquiry question is on the screen.
    bool taken = false;
    // The hook runs at each prompt, including the later one that reports the lock. The exchange
    // sets the flag on the first run, so BOB locks just once.
    prompter.onPrompt([&](const kv::prompt::Prompt &) {
        if (!std::exchange(taken, true))
            bob->LockInquiry(id);
    });
    prompter.answerButton(QStringLiteral("Re-Open for Editing"));
    EXPECT_EQ(rules->OpenInquiry(inquiry, {}, false), 0);
    EXPECT_EQ(window.shown, 0);
    // First the question about the closed inquiry, then the message that the lock was lost.
    ASSERT_EQ(prompter.texts().size(), 2);
    EXPECT_EQ(prompter.texts().at(1), QStringLiteral("User BOB has this inquiry locked."));
    // State and owner are untouched and BOB is still the holder: the re-opening is written
    // together with the lock or not at all.
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("STATE")).toString(), QStringLiteral("F"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("NOPER")).toString(), QStringLiteral("ZED"));
    EXPECT_EQ(inquiryColumn(id, QStringLiteral("OPENID")).toString(), QStringLiteral("BOB"));
}

// The inquiry was deleted by another workstation while it was listed.
TEST_P(Lifecycle, OpenAnInquiryDeletedMeanwhile)
{
    const QString conId = QString::number(contact());
    const int id = addInquiry({{"STATE", "P"}, {"FINISHED", 0}, {"ConID", conId}});
    auto rules = makeRules(*mainData);
    // Has to come before the delete, or there would be nothing left to load.
    auto inquiry = load(id);
    exec(QStringLiteral("DELETE FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}});
    EXPECT_EQ(rules->OpenInquiry(inquiry, {}, false), 0);
    EXPECT_EQ(window.shown, 0);
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().first().startsWith(QLatin1String("This inquiry no longer exists")));
    // Saving the stale copy must not insert the row again.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY")).value().toInt(), 0) << "nothing re-created";
}

TEST_P(Lifecycle, StartedCountAndPendingTask)
{
    auto rules = makeRules(*mainData);
    // The counter is only ever raised on an existing row; a missing one is not created.
    rules->IncStartedCount(); // no row: nothing counted
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM USERCOUNTS")).value().toInt(), 0);
    ASSERT_TRUE(db->insert(QStringLiteral("USERCOUNTS"), QStringLiteral("USERCOUNTS_ID"),
                           {{QStringLiteral("OPERID"), QStringLiteral("ADMIN")}, {QStringLiteral("STARTED"), 4}})
                    .ok());
    // Counts for the logged-in user's row: two calls take 4 to 6.
    rules->IncStartedCount();
    rules->IncStartedCount();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT STARTED FROM USERCOUNTS")).value().toInt(), 6);

    // 0 means that no task is waiting.
    EXPECT_EQ(rules->PendingTaskId(), 0);
    const QString conId = QString::number(contact());
    const int id = addInquiry({{"STATE", "P"}, {"FINISHED", 0}, {"ConID", conId}});
    auto inquiry = load(id);
    EXPECT_EQ(rules->OpenInquiryTask(inquiry, 42, {}, false), 1);
    // The task key outlives the call and the closed window, so it can be picked up afterwards.
    EXPECT_EQ(rules->PendingTaskId(), 42);
}

// Covers the parameterized tests only; the number format test above runs without it.
KV_DB_INSTANTIATE(Lifecycle);

} // namespace
} // namespace kvtest
