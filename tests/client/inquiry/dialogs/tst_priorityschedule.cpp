// The schedule and priority dialogs over a real database: call-back and wait
// dates, Remove with and without a new priority, and that a refused or
// cancelled dialog leaves the inquiry exactly as it was.

#include "dialogsfixture.h"

#include <dialogs/prioritymodel.h>
#include <dialogs/schedulemodel.h>
#include <rules/frameworkevents.h>

#include <gtest/gtest.h>

using kv::inquiry::ScheduleKind;
using kv::inquiry::ScheduleModel;
using kv::inquiry::SelectPriorityModel;

namespace kvtest {
namespace {

// Runs SelectPriorityModel and ScheduleModel on a loaded inquiry without their windows. SetInquiry
// comes first; accept or remove then either changes that inquiry and returns true, or returns
// false and leaves it alone. To prove the second case the tests take a snapshot before the model
// sees the inquiry and compare it afterwards. The priority that ScheduleModel may need on remove
// comes from a callback, so a test can count the questions and choose the answer.
class PrioritySchedule : public DialogsTest {
protected:
    // Without a valid moment the WHENSCHED column is left out altogether; ShowsTheCurrentSchedule
    // needs that for a call-back that has none.
    std::shared_ptr<kv::data::IINQUIRY> inquiry(const QString &state, const QVariant &whenSched = QVariant())
    {
        QMap<QString, QVariant> columns{{QStringLiteral("INQNO"), QStringLiteral("1-0001")}, {QStringLiteral("STATE"), state},
                                        {QStringLiteral("FINISHED"), 0}};
        if (whenSched.isValid())
            columns.insert(QStringLiteral("WHENSCHED"), whenSched);
        return load(addInquiry(columns));
    }
};

TEST_P(PrioritySchedule, PriorityListByImportance)
{
    // Priorities already in the table would spoil the count below.
    exec(QStringLiteral("DELETE FROM PRIORITY"));
    // Low is added first with 30 and High second with 10; High must lead, so the smaller number is
    // the more important one and insertion order does not count.
    addPriority(QStringLiteral("Low"), QStringLiteral("Never"), 30);
    addPriority(QStringLiteral("High"), QStringLiteral("4 Hours"), 10);
    SelectPriorityModel model(services);
    ASSERT_EQ(model.priorities().size(), 2);
    EXPECT_EQ(model.priorities().at(0).description, QStringLiteral("High"));
    EXPECT_EQ(model.priorities().at(1).description, QStringLiteral("Low"));
}

TEST_P(PrioritySchedule, PriorityChoices)
{
    // Only the urgent priority names an escalation operator and priority, BOSS and 7, which are
    // expected on the inquiry once it is chosen.
    const int never = addPriority(QStringLiteral("Someday"), QStringLiteral("Never"), 40);
    const int hours = addPriority(QStringLiteral("Urgent"), QStringLiteral("4 Hours"), 1, QStringLiteral("BOSS"), 7);
    const int broken = addPriority(QStringLiteral("Broken"), QStringLiteral("x Days"), 5);
    const QVariant escBefore = QDateTime(QDate(2026, 12, 1), QTime(8, 0));

    struct Case {
        const char *name;
        std::optional<int> priority;
        bool closes;
        QString message;
    };
    // The period must begin with a number or be Never; x Days is neither, and the choice is
    // refused before anything is written.
    const Case cases[] = {
        {"none chosen", std::nullopt, false, QStringLiteral("You must select a priority to continue")},
        {"period not a number", broken, false, QStringLiteral("The escalation period \"x Days\"")},
        {"never", never, true, {}},
        {"four hours", hours, true, {}},
    };
    for (const Case &c : cases) {
        prompter.clear();
        // The escalation columns are filled beforehand, so the test can tell a column that was
        // cleared from one that was left alone.
        auto inq = load(addInquiry({{QStringLiteral("INQNO"), QStringLiteral("1-0002")}, {QStringLiteral("ESCDATE"), escBefore},
                                    {QStringLiteral("ESCOPER"), QStringLiteral("OLD")}, {QStringLiteral("ESCPRI"), 2}}));
        const QStringList before = snapshot(*inq);
        SelectPriorityModel model(services);
        model.SetInquiry(inq);
        EXPECT_EQ(model.accept(c.priority), c.closes) << c.name;
        if (!c.closes) {
            ASSERT_EQ(prompter.texts().size(), 1) << c.name;
            // The table holds only the start of each message, so the rest of the wording may
            // change freely.
            EXPECT_TRUE(prompter.texts().front().startsWith(c.message)) << c.name << ": " << prompter.texts().front().toStdString();
            EXPECT_EQ(snapshot(*inq), before) << c.name << ": a refused choice changes nothing";
            continue;
        }
        EXPECT_TRUE(prompter.texts().isEmpty()) << c.name;
        EXPECT_EQ(inq->PRIORITY_ID().AsInteger(), *c.priority) << c.name;
        // Only the date goes: Someday brings no operator, and the old operator and priority stay
        // on the inquiry.
        if (*c.priority == never) {
            EXPECT_TRUE(inq->ESCDATE().IsNull()) << "Never clears ESCDATE";
            EXPECT_EQ(inq->ESCOPER().AsString(), QStringLiteral("OLD"));
            EXPECT_EQ(inq->ESCPRI().AsInteger(), 2);
            EXPECT_EQ(model.chosenText(), QStringLiteral("Someday"));
        } else {
            // 4 Hours counts from the fixture's clock: 4 times 3600 is 14400 seconds after
            // clockNow.
            EXPECT_EQ(kv::data::fromTDateTime(inq->ESCDATE().AsDateTime()), clockNow.addSecs(4 * 3600));
            EXPECT_EQ(inq->ESCOPER().AsString(), QStringLiteral("BOSS"));
            EXPECT_EQ(inq->ESCPRI().AsInteger(), 7);
        }
    }
}

TEST_P(PrioritySchedule, ShowsTheCurrentSchedule)
{
    const QDateTime when(QDate(2027, 3, 5), QTime(14, 30));
    // The priority callback can stay empty because this test does not call remove.
    ScheduleModel model(services, {});

    // One model shows three inquiries in turn, so each SetInquiry must replace what the last one
    // left, such as the time text of the call-back.
    model.SetInquiry(inquiry(QStringLiteral("s"), when));
    EXPECT_EQ(model.kind(), ScheduleKind::Callback) << "the state is matched ignoring case";
    EXPECT_TRUE(model.removeEnabled());
    EXPECT_EQ(model.dateText(), QStringLiteral("3/5/2027"));
    EXPECT_EQ(model.timeText(), QStringLiteral("2:30:00 PM"));

    model.SetInquiry(inquiry(QStringLiteral("W"), when));
    EXPECT_EQ(model.kind(), ScheduleKind::Wait);
    EXPECT_TRUE(model.removeEnabled());
    EXPECT_EQ(model.dateText(), QStringLiteral("3/5/2027"));
    // The column does hold 14:30, but a wait is for a whole day and shows no time.
    EXPECT_TRUE(model.timeText().isEmpty());

    model.SetInquiry(inquiry(QStringLiteral("P")));
    EXPECT_EQ(model.kind(), ScheduleKind::None);
    EXPECT_FALSE(model.removeEnabled());
    // Without a schedule the dialog offers today by the fixture's clock.
    EXPECT_EQ(model.date(), clockNow.date());

    EXPECT_THROW(model.SetInquiry(inquiry(QStringLiteral("S"))), kv::inquiry::EFrameworkAssertion)
        << "a call-back without its moment";
    // An inquiry in state P without a moment was accepted above, so here it is the state V itself
    // that is refused.
    EXPECT_THROW(model.SetInquiry(inquiry(QStringLiteral("V"))), kv::inquiry::EFrameworkAssertion);
}

TEST_P(PrioritySchedule, AcceptTable)
{
    struct Case {
        const char *name;
        ScheduleKind kind;
        const char *date;
        const char *time;
        bool closes;
        QString state;
        QDateTime when;
        QString message;
    };
    // Dates are month first, so 3/5/2027 is 5 March. A call-back keeps its time and is refused
    // without one; a wait drops whatever time was typed, so 9:00 AM still gives midnight. The rows
    // that stay open leave state and when empty because they are not looked at.
    const Case cases[] = {
        {"call-back", ScheduleKind::Callback, "3/5/2027", "2:30 PM", true, "S", QDateTime(QDate(2027, 3, 5), QTime(14, 30)), {}},
        {"call-back, 24-hour time", ScheduleKind::Callback, "3/5/2027", "14:30:00", true, "S",
         QDateTime(QDate(2027, 3, 5), QTime(14, 30)), {}},
        {"wait", ScheduleKind::Wait, "3/5/2027", "", true, "W", QDateTime(QDate(2027, 3, 5), QTime(0, 0)), {}},
        {"wait ignores a time", ScheduleKind::Wait, "3/5/2027", "9:00 AM", true, "W", QDateTime(QDate(2027, 3, 5), QTime(0, 0)), {}},
        {"neither", ScheduleKind::None, "3/5/2027", "", false, {}, {}, "Please select either schedule or wait."},
        {"bad date", ScheduleKind::Callback, "13/45/2027", "2:30 PM", false, {}, {}, "'13/45/2027' is not a valid date"},
        {"empty date", ScheduleKind::Wait, "", "", false, {}, {}, "'' is not a valid date"},
        {"bad time", ScheduleKind::Callback, "3/5/2027", "25:99", false, {}, {}, "'25:99' is not a valid time"},
        {"call-back without time", ScheduleKind::Callback, "3/5/2027", "", false, {}, {}, "'' is not a valid time"},
    };
    for (const Case &c : cases) {
        prompter.clear();
        // Starts in state P, so a change to S or W shows up in the snapshot.
        auto inq = inquiry(QStringLiteral("P"));
        const QStringList before = snapshot(*inq);
        ScheduleModel model(services, {});
        model.SetInquiry(inq);
        EXPECT_EQ(model.accept(c.kind, QLatin1String(c.date), QLatin1String(c.time)), c.closes) << c.name;
        if (!c.closes) {
            // Compares the whole list, so a second message after the first would fail as well.
            EXPECT_EQ(prompter.texts(), QStringList{c.message}) << c.name;
            EXPECT_EQ(snapshot(*inq), before) << c.name << ": nothing changes";
            continue;
        }
        EXPECT_EQ(inq->STATE().AsString(), c.state) << c.name;
        EXPECT_EQ(kv::data::fromTDateTime(inq->WHENSCHED().AsDateTime()), c.when) << c.name;
        // The test saves the object itself and then reads the column back, which shows that the
        // new state also reaches the database.
        kv::data::SaveObject(QStringLiteral("Inquiry"), inq);
        EXPECT_EQ(inquiryColumn(inq->INQUIRY_ID().AsInteger(), QStringLiteral("STATE")).toString(), c.state) << c.name;
    }
}

TEST_P(PrioritySchedule, RemoveAWaitAsksForAPriority)
{
    // Set before the model is built, because the TIMELOG rows counted below depend on it.
    setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimelineEvents=1"));
    const QDateTime when(QDate(2027, 3, 5), QTime(0, 0));
    int asked = 0;
    // Empty means that the user cancelled. The callback holds answer and asked by reference, so a
    // later assignment changes the next reply, and both must outlive the models.
    std::optional<QString> answer;
    auto ask = [&](const std::shared_ptr<kv::data::IINQUIRY> &) {
        ++asked;
        return answer;
    };

    // Cancelling the priority keeps the dialog open and the inquiry as it was.
    auto waiting = inquiry(QStringLiteral("W"), when);
    const QStringList before = snapshot(*waiting);
    ScheduleModel model(services, ask);
    model.SetInquiry(waiting);
    EXPECT_FALSE(model.remove());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(snapshot(*waiting), before);

    // The same model is asked again, so a cancelled remove must leave it ready for another try.
    answer = QStringLiteral("Urgent");
    EXPECT_TRUE(model.remove());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(waiting->STATE().AsString(), QStringLiteral("P"));
    EXPECT_TRUE(waiting->WHENSCHED().IsNull());
    const int id = waiting->INQUIRY_ID().AsInteger();
    // Exactly one event also shows that the cancelled first try logged nothing. A failed query
    // counts as 0 and fails the test.
    auto events = db->scalar(QStringLiteral("SELECT COUNT(*) FROM TIMELOG WHERE INQUIRY_ID = :id AND LOGTYPE = 2"),
                             {{QStringLiteral(":id"), id}});
    EXPECT_EQ(events.valueOr(0).toInt(), 1) << "the new priority goes on the time line";

    // A call-back is removed without a priority.
    auto callback = inquiry(QStringLiteral("S"), QDateTime(QDate(2027, 3, 5), QTime(14, 30)));
    ScheduleModel other(services, ask);
    other.SetInquiry(callback);
    EXPECT_TRUE(other.remove());
    // Still 2, the count from the wait: the callback was not asked for the call-back.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(callback->STATE().AsString(), QStringLiteral("P"));
    EXPECT_TRUE(callback->WHENSCHED().IsNull());
}

KV_DB_INSTANTIATE(PrioritySchedule);

} // namespace
} // namespace kvtest
