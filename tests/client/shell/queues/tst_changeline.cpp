// The change-line rules on both engines: the line is written alone, blank
// lines become NULL, and an inquiry another workstation holds keeps the
// holder's line (nothing written, the operator told).

#include "queuefixture.h"

#include <queues/changeline.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>

#include <gtest/gtest.h>

using namespace kv::queues;

namespace kvtest {
namespace {

class ChangeLineTest : public QueueTest {
protected:
    QVariant lineOf(int id) { return scalar(QStringLiteral("SELECT LINE FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}}); }
};

TEST_P(ChangeLineTest, WritesOnlyTheLineAndNeverOverAnotherWorkstationsLock)
{
    const int id = addInquiry(QStringLiteral("L-1"), QStringLiteral("TBAKER"),
                              {{QStringLiteral("LINE"), QStringLiteral("L1")}, {QStringLiteral("DESCR"), QStringLiteral("before")}});
    auto me = workstation(QStringLiteral("MGRACE"));
    auto other = workstation(QStringLiteral("LCHEN"));
    kv::prompt::ScriptedPrompter prompter;

    // Free inquiry: the line changes, nothing else.
    {
        ChangeLineController c(me->Connection(), me->User().usersId(), &prompter);
        c.SetInquiry(id);
        EXPECT_EQ(c.line(), QStringLiteral("L1"));
        ASSERT_TRUE(c.unlocked());
        c.SetLineEditable(true);
        exec(QStringLiteral("UPDATE INQUIRY SET DESCR = 'edited meanwhile' WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}});
        ASSERT_TRUE(c.accept(QStringLiteral("L7")));
        auto saved = c.save();
        ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
        EXPECT_TRUE(*saved);
        EXPECT_EQ(lineOf(id).toString(), QStringLiteral("L7"));
        EXPECT_EQ(scalar(QStringLiteral("SELECT DESCR FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral(":id"), id}}).toString(),
                  QStringLiteral("edited meanwhile"));
    }
    // Blank line: NULL.
    {
        ChangeLineController c(me->Connection(), me->User().usersId(), &prompter);
        c.SetInquiry(id);
        c.SetLineEditable(c.unlocked());
        ASSERT_TRUE(c.accept(QString()));
        ASSERT_TRUE(c.save().ok());
        EXPECT_TRUE(lineOf(id).isNull());
    }
    // The dialog opened while the inquiry was free; another workstation takes
    // it before OK: nothing is written and the operator is told.
    {
        ChangeLineController c(me->Connection(), me->User().usersId(), &prompter);
        c.SetInquiry(id);
        c.SetLineEditable(c.unlocked());
        ASSERT_TRUE(other->LockInquiry(id));
        auto holderEdit = other->Connection()->execute(QStringLiteral("UPDATE INQUIRY SET LINE = 'HOLD' WHERE INQUIRY_ID = :id"),
                                                       {{QStringLiteral(":id"), id}});
        ASSERT_TRUE(holderEdit.ok());
        ASSERT_TRUE(c.accept(QStringLiteral("L9")));
        auto saved = c.save();
        ASSERT_TRUE(saved.ok());
        EXPECT_FALSE(*saved);
        EXPECT_EQ(lineOf(id).toString(), QStringLiteral("HOLD"));
        EXPECT_EQ(prompter.texts(), QStringList{ChangeLineController::lockedMessage()});
    }
    // Opened while held: the edit is disabled and OK keeps the old line.
    {
        ChangeLineController c(me->Connection(), me->User().usersId(), &prompter);
        c.SetInquiry(id);
        EXPECT_FALSE(c.unlocked());
        c.SetLineEditable(c.unlocked());
        EXPECT_TRUE(c.accept(QStringLiteral("L3")));
        ASSERT_TRUE(c.save().ok());
        EXPECT_EQ(lineOf(id).toString(), QStringLiteral("HOLD"));
    }
}

KV_DB_INSTANTIATE(ChangeLineTest);

} // namespace
} // namespace kvtest
