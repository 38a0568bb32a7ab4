// The finish dialog over real pick lists: defaults, the blank and list-only
// rules in their order, the case-insensitive match, and that a refused or
// cancelled dialog leaves the inquiry as it was.

#include "dialogsfixture.h"

#include <dialogs/finishmodel.h>

#include <gtest/gtest.h>

using kv::inquiry::FinishModel;

namespace kvtest {
namespace {

// Seeds pick lists straight into the LISTS and LISTITEM tables and runs FinishModel on a loaded
// inquiry without a window. Where a test needs lists, it adds them before it builds the model,
// then calls SetInquiry, and only after that reads the shown values or calls accept. The checks
// look at the same inquiry object the model was given, so whatever accept writes is seen there
// without a save.
class Finish : public DialogsTest {
protected:
    // The items are tied to the list by the LISTS_ID that the first insert returns. An ASSERT in
    // this helper returns from the helper only: a failed insert marks the test as failed, but the
    // calling test body still runs on.
    void addList(const QString &field, bool allowBlank, bool validEntry, const QList<std::pair<QString, bool>> &items)
    {
        auto list = db->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                               {{QStringLiteral("TABLE_NAME"), QStringLiteral("INQUIRY")},
                                {QStringLiteral("FIELD_NAME"), field},
                                {QStringLiteral("ALLOW_BLANK"), allowBlank ? 1 : 0},
                                {QStringLiteral("VALID_ENTRY"), validEntry ? 1 : 0}});
        ASSERT_TRUE(list.ok()) << list.error().toStdString();
        for (const auto &[value, isDefault] : items)
            ASSERT_TRUE(db->insert(QStringLiteral("LISTITEM"), QStringLiteral("LISTITEM_ID"),
                                   {{QStringLiteral("LISTS_ID"), list.value()},
                                    {QStringLiteral("FIELD_VAL"), value},
                                    {QStringLiteral("ISDEFAULT"), isDefault ? 1 : 0}})
                            .ok());
    }
    void SetUp() override
    {
        DialogsTest::SetUp();
        // A skip or a fatal failure in the base set-up returns only from the base, so it has to be
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Items carry the LISTS_ID of their list, so they go before the lists.
        // MissingListsRestrictNothing relies on both tables being empty here.
        exec(QStringLiteral("DELETE FROM LISTITEM"));
        exec(QStringLiteral("DELETE FROM LISTS"));
    }
    std::shared_ptr<kv::data::IINQUIRY> inquiry(const QMap<QString, QVariant> &extra = {})
    {
        QMap<QString, QVariant> columns{{QStringLiteral("INQNO"), QStringLiteral("1-0003")}};
        // For a key that is in both maps the value from extra wins, so a test can also replace
        // INQNO.
        columns.insert(extra);
        return load(addInquiry(columns));
    }
};

TEST_P(Finish, ShowsValuesOrListDefaults)
{
    // The default is the second item, so a model that simply took the first one would show Open
    // and fail.
    addList(QStringLiteral("STATUS"), false, true, {{"Open", false}, {"Solved", true}});
    addList(QStringLiteral("PREVENT"), true, false, {{"Training", true}});
    // The group has no prompt for the notes, which is why the notes caption is expected empty
    // below.
    setGroup(QStringLiteral("PROMPTS"), QStringLiteral("FinishStatusPrompt=Final &status\r\nFinishReasonPrompt=Why\r\n"));

    FinishModel model(services);
    EXPECT_EQ(model.statusCaption(), QStringLiteral("Final &status"));
    EXPECT_EQ(model.reasonCaption(), QStringLiteral("Why"));
    EXPECT_EQ(model.notesCaption(), QString()) << "an empty setting leaves the label empty";

    // STATUS holds three spaces and PREVENT is not set at all; both count as blank and get the
    // default of their list.
    model.SetInquiry(inquiry({{QStringLiteral("STATUS"), QStringLiteral("   ")}}));
    EXPECT_EQ(model.status(), QStringLiteral("Solved")) << "a blank status shows the list's default";
    EXPECT_EQ(model.reason(), QStringLiteral("Training"));
    EXPECT_EQ(model.notes(), QString());

    // Docs is not an item of the PREVENT list, yet it is shown as stored: a default only fills a
    // blank.
    model.SetInquiry(inquiry({{QStringLiteral("STATUS"), QStringLiteral("Open")},
                              {QStringLiteral("PREVENT"), QStringLiteral("Docs")},
                              {QStringLiteral("PREVNOTES"), QStringLiteral("Write it down")}}));
    EXPECT_EQ(model.status(), QStringLiteral("Open"));
    EXPECT_EQ(model.reason(), QStringLiteral("Docs"));
    EXPECT_EQ(model.notes(), QStringLiteral("Write it down"));

    // Only the items go; the two lists stay and now have no default. A second model is built so
    // that the result cannot rest on lists the first one may have kept.
    exec(QStringLiteral("DELETE FROM LISTITEM"));
    FinishModel bare(services);
    bare.SetInquiry(inquiry());
    EXPECT_EQ(bare.status(), QString()) << "no default: the edit is empty";
}

TEST_P(Finish, CloseRules)
{
    // Status: no blanks, list values only. Reason: blanks allowed, list values only.
    addList(QStringLiteral("STATUS"), false, true, {{"Solved", false}, {"Workaround", false}});
    // Both lists accept list values only and differ just in ALLOW_BLANK, so an empty reason passes
    // where an empty status is refused.
    addList(QStringLiteral("PREVENT"), true, true, {{"Training", false}});
    const QString blank = QStringLiteral("Your current Kelvaro settings prevent the \"%1\" field from containing a blank entry");
    const QString notInList =
        QStringLiteral("Your current Kelvaro settings prevent the \"%1\" field from accepting entries that are not in the list");
    // A refused value of None means that accept closes the dialog, and message then stays empty.
    struct Case {
        const char *name;
        const char *status;
        const char *reason;
        FinishModel::Field refused;
        QString message;
    };
    // An empty status breaks both rules, being blank and not in the list; expecting the blank
    // message fixes that rule as the first one checked. With both fields wrong only the status is
    // reported, so checking stops at the first refusal.
    const Case cases[] = {
        {"both from the lists", "Solved", "Training", FinishModel::Field::None, {}},
        {"status in another case", "sOLVED", "Training", FinishModel::Field::None, {}},
        {"empty reason, blanks allowed", "Solved", "", FinishModel::Field::None, {}},
        {"empty status", "", "Training", FinishModel::Field::Status, blank.arg("Status")},
        {"status not in the list", "Closed", "Training", FinishModel::Field::Status, notInList.arg("Status")},
        {"both wrong: status first", "", "Nope", FinishModel::Field::Status, blank.arg("Status")},
        {"reason not in the list", "Solved", "Nope", FinishModel::Field::Reason, notInList.arg("Prevent")},
    };
    for (const Case &c : cases) {
        prompter.clear();
        // The stored values differ from everything passed to accept, so a write after a refusal
        // cannot go unnoticed.
        auto inq = inquiry({{QStringLiteral("STATUS"), QStringLiteral("Open")}, {QStringLiteral("PREVENT"), QStringLiteral("Old")},
                            {QStringLiteral("PREVNOTES"), QStringLiteral("Before")}});
        // Taken before SetInquiry, so a change made while showing the inquiry would be caught too.
        const QStringList before = snapshot(*inq);
        FinishModel model(services);
        model.SetInquiry(inq);
        EXPECT_EQ(model.accept(QLatin1String(c.status), QLatin1String(c.reason), QStringLiteral("Notes")), c.refused) << c.name;
        if (c.refused != FinishModel::Field::None) {
            EXPECT_EQ(prompter.texts(), QStringList{c.message}) << c.name;
            EXPECT_EQ(snapshot(*inq), before) << c.name << ": a refused close writes nothing";
            continue;
        }
        EXPECT_TRUE(prompter.texts().isEmpty()) << c.name;
        // The text is stored as typed: sOLVED matches the item Solved but is not turned into its
        // spelling.
        EXPECT_EQ(inq->STATUS().AsString(), QLatin1String(c.status)) << c.name;
        if (QLatin1String(c.reason).isEmpty())
            EXPECT_TRUE(inq->PREVENT().IsNull()) << c.name << ": an empty reason is stored as null";
        else
            EXPECT_EQ(inq->PREVENT().AsString(), QLatin1String(c.reason)) << c.name;
        EXPECT_EQ(inq->PREVNOTES().AsString(), QStringLiteral("Notes")) << c.name;
    }
}

TEST_P(Finish, MissingListsRestrictNothing)
{
    FinishModel model(services);
    auto inq = inquiry();
    model.SetInquiry(inq);
    // With the lists of CloseRules the empty status would be refused; without a list there is no
    // rule to break.
    EXPECT_EQ(model.accept(QString(), QString(), QString()), FinishModel::Field::None);
    EXPECT_TRUE(inq->STATUS().IsNull());
    EXPECT_TRUE(inq->PREVNOTES().IsNull());
    // A failed query gives -1 and not 0, so it cannot pass for an empty table.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM LISTS")).valueOr(-1).toInt(), 0) << "checking creates no list";
}

// TEST_P only defines the tests; they run for the parameters the suite is instantiated with.
KV_DB_INSTANTIATE(Finish);

} // namespace
} // namespace kvtest
