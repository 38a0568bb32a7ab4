// The time-log description prompt over a real TIMELOG/ACTION pick list: the
// blank and list-only rules, the case-insensitive match, an empty action
// stored as null, a refused close that leaves the record as it was, and
// "No Time Entry" offered only with the right to skip time entries.

#include "dialogsfixture.h"

#include <dialogs/billingpromptmodel.h>

#include <gtest/gtest.h>

using kv::inquiry::BillingPromptModel;

namespace kvtest {
namespace {

class BillingPrompt : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Emptied so that the list a test writes is the only one there is for the action. Items go
        // first because they refer to their list by LISTS_ID.
        exec(QStringLiteral("DELETE FROM LISTITEM"));
        exec(QStringLiteral("DELETE FROM LISTS"));
    }
    // Writes the TIMELOG/ACTION list and its items, which are tied to it by the key the first
    // insert returns. A failed ASSERT leaves this helper but not the calling test, which goes on
    // with an incomplete list and is still marked as failed.
    void actionList(bool allowBlank, bool validEntry, const QStringList &values)
    {
        auto list = db->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                               {{QStringLiteral("TABLE_NAME"), QStringLiteral("TIMELOG")},
                                {QStringLiteral("FIELD_NAME"), QStringLiteral("ACTION")},
                                {QStringLiteral("ALLOW_BLANK"), allowBlank ? 1 : 0},
                                {QStringLiteral("VALID_ENTRY"), validEntry ? 1 : 0}});
        ASSERT_TRUE(list.ok()) << list.error().toStdString();
        for (const QString &value : values)
            ASSERT_TRUE(db->insert(QStringLiteral("LISTITEM"), QStringLiteral("LISTITEM_ID"),
                                   {{QStringLiteral("LISTS_ID"), list.value()}, {QStringLiteral("FIELD_VAL"), value}})
                            .ok());
    }
};

TEST_P(BillingPrompt, CloseRules)
{
    const QString blank = QStringLiteral("Your current Kelvaro settings prevent the \"Action\" field from containing a blank entry");
    const QString notInList =
        QStringLiteral("Your current Kelvaro settings prevent the \"Action\" field from accepting entries that are not in the list");
    // The three kinds of list separate the two rules: whether a blank is allowed (ALLOW_BLANK) and
    // whether the text must be an item (VALID_ENTRY). None stands for a database without a list,
    // where neither rule applies.
    enum class List { None, NoBlanksListOnly, BlanksListOnly, NoBlanksFreeText };
    struct Case {
        const char *name;
        List list;
        const char *typed;
        bool accepted;
        QString message;
        const char *stored; // nullptr: LOGACTION null
    };
    // "PHONE SUPPORT" matches the item in another case and is stored as typed, not in the list's
    // spelling. "Lunch" is refused by a list-only list but accepted where VALID_ENTRY is 0. After
    // a refusal the action is still "Before", and an accepted empty text becomes null.
    const Case cases[] = {
        {"no list: any text", List::None, "Called back", true, {}, "Called back"},
        {"no list: empty is stored as null", List::None, "", true, {}, nullptr},
        {"list value", List::NoBlanksListOnly, "Phone support", true, {}, "Phone support"},
        {"list value in another case", List::NoBlanksListOnly, "PHONE SUPPORT", true, {}, "PHONE SUPPORT"},
        {"empty, blanks refused", List::NoBlanksListOnly, "", false, blank, "Before"},
        {"not in the list", List::NoBlanksListOnly, "Lunch", false, notInList, "Before"},
        {"empty, blanks allowed", List::BlanksListOnly, "", true, {}, nullptr},
        {"free text beside the list", List::NoBlanksFreeText, "Lunch", true, {}, "Lunch"},
    };
    for (const Case &c : cases) {
        // The list of the previous case would otherwise remain and apply its rules to this one,
        // above all to the cases that expect no list.
        exec(QStringLiteral("DELETE FROM LISTITEM"));
        exec(QStringLiteral("DELETE FROM LISTS"));
        switch (c.list) {
        case List::None: break;
        case List::NoBlanksListOnly: actionList(false, true, {QStringLiteral("Phone support"), QStringLiteral("On site")}); break;
        case List::BlanksListOnly: actionList(true, true, {QStringLiteral("Phone support")}); break;
        case List::NoBlanksFreeText: actionList(false, false, {QStringLiteral("Phone support")}); break;
        }
        prompter.clear();
        auto log = rules->NewTimeLog();
        log->LOGACTION().SetAsString(QStringLiteral("Before"));
        // Built after the case's list is written, so the list is in place whenever the model reads
        // it. The prompter was cleared above for the same kind of reason: only this case's message
        // may be compared.
        BillingPromptModel model(services);
        model.SetTimeLog(log);
        EXPECT_EQ(model.action(), QStringLiteral("Before")) << c.name;
        EXPECT_EQ(model.accept(QLatin1String(c.typed)), c.accepted) << c.name;
        EXPECT_EQ(prompter.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
        // Null and empty text are different results here, so the table uses nullptr for a null
        // field and a separate check for it.
        if (c.stored)
            EXPECT_EQ(log->LOGACTION().AsString(), QLatin1String(c.stored)) << c.name;
        else
            EXPECT_TRUE(log->LOGACTION().IsNull()) << c.name << ": an empty action is stored as null";
    }
}

TEST_P(BillingPrompt, NoTimeEntryNeedsTheRight)
{
    // Both values are tried, so a model that always allowed or always refused "No Time Entry"
    // would fail one of the rounds.
    for (const bool right : {false, true}) {
        exec(QStringLiteral("UPDATE USERS SET SEC_OPTION_TIME = %1 WHERE OPERID = 'ADMIN'").arg(right ? 1 : 0));
        // Made after the update in each round so that it starts from the right just written. It
        // stays alive until the model has answered, since the copied services hold just a pointer
        // to it.
        auto md = workstation(QStringLiteral("ADMIN"));
        kv::inquiry::DialogServices s = services;
        s.mainData = md.get();
        EXPECT_EQ(BillingPromptModel(s).noTimeEntryAllowed(), right);
    }
}

// Supplies the parameters for the TEST_P bodies above; a new parameterized fixture needs its own
// such line or its tests do not run.
KV_DB_INSTANTIATE(BillingPrompt);

} // namespace
} // namespace kvtest
