// The time record keeping pages over a real database on both engines: what
// they load (defaults included), the Save test of the minute edits, the
// record type fixed by contract tracking, the script function, Cancel, and
// what the two pages' Saves write.

#include "configfixture.h"

#include <config/core/pagenames.h>
#include <timetracking/timetracking.h>
#include <settings/kelvarosettings.h>

using namespace kv::config;
using kvtest::config::ConfigTest;

namespace {

// Drives the pages through the host the way the wizard would: a test seeds settings groups, opens
// the page over the hub, changes values through its setters and presses Next or Prev. Results are
// read back in two ways, as raw group text from the database or as one key through the reloaded
// settings. Each test runs once per engine.
class TimeTrackingTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before f is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        registerTimeTrackingPages(f->registry());
        ASSERT_TRUE(f->data().ValidLogin(QStringLiteral("ADMIN"), f->adminPassword()));
        // The hub goes up first so that there is a page for Save and Cancel to come back to, which
        // the tests check.
        f->show<WizardPage>(pages::hub(), false);
    }
    // Groups are seeded before this call, because the page takes its values from them on opening.
    // After Save or Cancel it has to be called again; the earlier pointer belongs to the page that
    // was left.
    TTimeTracking *page() { return f->show<TTimeTracking>(QStringLiteral("TTimeTracking"), true); }
    // Reads the group's whole text from the table, past the settings object, so a test can look
    // for several lines at once or compare the group before and after a Save.
    QString group(const QString &name)
    {
        return f->scalar(QStringLiteral("SELECT Data FROM GLOBALSETTINGS WHERE DataKey = :k"), {{QStringLiteral(":k"), name}}).toString();
    }
    // The group is reloaded first so that the answer reflects what Save wrote and not an earlier
    // read. The "<absent>" default tells a missing key from one stored with an empty value.
    QString stored(const QString &groupName, const QString &key)
    {
        f->data().Settings().ReloadGroup(groupName);
        return f->data().Settings().GetSettingDef(groupName, key, QStringLiteral("<absent>"));
    }
};

TEST_P(TimeTrackingTest, AnEmptyGroupLoadsTheDefaults)
{
    f->setGroup(QStringLiteral("TIMEFILE"), QString());
    TTimeTracking *p = page();
    ASSERT_NE(p, nullptr);
    // Action 0 goes with visible billing groups; action 1 hides them.
    EXPECT_EQ(p->timeAction(), 0);
    EXPECT_TRUE(p->timeActionEnabled());
    EXPECT_TRUE(p->billingGroupsVisible());
    EXPECT_EQ(p->minimumText(), QStringLiteral("0"));
    EXPECT_EQ(p->incrementText(), QStringLiteral("1"));
    EXPECT_TRUE(p->billNewInquiries());
    EXPECT_FALSE(p->useFunction());
    EXPECT_FALSE(p->editScriptEnabled());
    // The defaults 0 and 1 are also the lowest values Save accepts, so an untouched page can be
    // saved.
    EXPECT_TRUE(p->saveEnabled());
}

TEST_P(TimeTrackingTest, SaveNeedsAMinimumOfAtLeastZeroAndAnIncrementOfAtLeastOne)
{
    TTimeTracking *p = page();
    ASSERT_NE(p, nullptr);
    // Each failing row breaks just one of the two edits: 0 / 0 fails on the increment, while 1.5 /
    // 1 fails on the minimum because only whole numbers count, although 1.5 is above zero.
    const struct {
        const char *minimum, *increment;
        bool enabled;
    } cases[] = {{"0", "1", true},   {"15", "15", true}, {"0", "0", false}, {"-1", "1", false},
                 {"", "1", false},   {"5", "", false},   {"1.5", "1", false}, {"x", "1", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.minimum) + " / " + c.increment);
        p->setMinimumText(QLatin1String(c.minimum));
        p->setIncrementText(QLatin1String(c.increment));
        EXPECT_EQ(p->saveEnabled(), c.enabled);
    }
    // The hidden edits still count with "Just the Action Prompt".
    p->setTimeAction(1);
    EXPECT_FALSE(p->billingGroupsVisible());
    // The last row of the table left "x" as the minimum, which is what keeps Save disabled here.
    EXPECT_FALSE(p->saveEnabled());
}

// The stored action 1 is overruled at three points: it loads as 0, the setter leaves it at 0, and
// Save writes 0 back. Opening and saving the page under contract tracking therefore changes the
// stored value.
TEST_P(TimeTrackingTest, ContractTrackingFixesFullRecordKeeping)
{
    f->setGroup(QStringLiteral("CONTRACKING"), QStringLiteral("UseContractTracking=-1\r\n"));
    f->setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeAction=1\r\n"));
    TTimeTracking *p = page();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->timeAction(), 0);
    EXPECT_FALSE(p->timeActionEnabled());
    p->setTimeAction(1);
    EXPECT_EQ(p->timeAction(), 0);
    f->host().btnNextClick();
    EXPECT_EQ(stored(QStringLiteral("TIMEFILE"), QStringLiteral("TimeAction")), QStringLiteral("0"));
}

TEST_P(TimeTrackingTest, SaveWritesTheKeysAndCancelWritesNothing)
{
    // Only one key is seeded, so MinimumTimeBilled can turn up later only if a Save wrote it.
    f->setGroup(QStringLiteral("TIMEFILE"), QStringLiteral("TimeTracking=-1\r\n"));
    TTimeTracking *p = page();
    ASSERT_NE(p, nullptr);
    p->setMinimumText(QStringLiteral("30"));
    f->host().btnPrevClick(); // Cancel
    EXPECT_EQ(f->host().currentClassName(), pages::hub());
    EXPECT_EQ(stored(QStringLiteral("TIMEFILE"), QStringLiteral("MinimumTimeBilled")), QStringLiteral("<absent>"));

    p = page();
    ASSERT_NE(p, nullptr);
    p->setTimeAction(1);
    // The minimum and increment are stored even though action 1 hides their groups.
    p->setMinimumText(QStringLiteral("15"));
    p->setIncrementText(QStringLiteral("5"));
    p->setDefaultActionPrompt(QStringLiteral("Phone support"));
    p->setBillNewInquiries(false);
    f->host().btnNextClick(); // Save
    // A refused Save would stay on the page and explain itself through the prompter, so its texts
    // go into the failure message.
    EXPECT_EQ(f->host().currentClassName(), pages::hub()) << f->prompter().texts().join(u'|').toStdString();
    const QString text = group(QStringLiteral("TIMEFILE"));
    // Looking for each line by itself keeps the test independent of the key order and of other
    // keys in the group. BillUseEval=0 is expected although the function box was never touched.
    for (const char *line : {"TimeTracking=-1", "TimeAction=1", "MinimumTimeBilled=15", "TimeBilledIncrement=5",
                             "DefaultActionPrompt=Phone support", "BillNewInq=0", "BillUseEval=0"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << " in " << text.toStdString();
}

TEST_P(TimeTrackingTest, AnEditedScriptIsSavedOnlyWhileTheFunctionIsUsed)
{
    TTimeTracking *p = page();
    ASSERT_NE(p, nullptr);
    // Taken before the edit, so the comparison holds whatever script the database started with.
    const QString before = group(QStringLiteral("KVScripts"));
    p->SetScriptCode(QStringLiteral("function billnewinquiry() { return true; }"));
    // The page accepts the text even with the function unused; it is Save that leaves it out.
    EXPECT_EQ(p->scriptCode(), QStringLiteral("function billnewinquiry() { return true; }"));
    f->host().btnNextClick(); // function box unchecked: KVScripts stays as stored
    EXPECT_EQ(group(QStringLiteral("KVScripts")), before);

    p = page();
    ASSERT_NE(p, nullptr);
    p->setUseFunction(true);
    EXPECT_TRUE(p->editScriptEnabled());
    p->SetScriptCode(QStringLiteral("function billnewinquiry() { return false; }"));
    f->host().btnNextClick();
    EXPECT_TRUE(group(QStringLiteral("KVScripts")).contains(QLatin1String("return false;")));
    // Checked boxes are stored as -1 and unchecked ones as 0.
    EXPECT_EQ(stored(QStringLiteral("TIMEFILE"), QStringLiteral("BillUseEval")), QStringLiteral("-1"));
}

TEST_P(TimeTrackingTest, TheAdvancedPageSavesItsRulesWithThePagesValues)
{
    // The key exists but is empty, and the page must still show "Status": an empty prompt counts
    // as a missing one.
    f->setGroup(QStringLiteral("PROMPTS"), QStringLiteral("FinishStatusPrompt=\r\n"));
    TTimeTracking *p = page();
    ASSERT_NE(p, nullptr);
    // Typed on the first page and never saved there; the advanced page's Save has to carry it
    // along.
    p->setIncrementText(QStringLiteral("6"));
    p->AdvancedSettings();
    ASSERT_EQ(f->host().currentClassName(), pages::timeTrackingAdvanced());
    auto *a = qobject_cast<TTimeTrackingAdvanced *>(f->host().currentPage());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->prompt(0), QStringLiteral("Status"));
    EXPECT_EQ(a->prompt(1), QStringLiteral("Reason"));
    EXPECT_EQ(a->prompt(2), QStringLiteral("Notes"));
    EXPECT_TRUE(a->forceIncrements());
    EXPECT_TRUE(a->matchBillingByIncrement());
    EXPECT_FALSE(a->matchLoggedToBilling());
    // It loads as off, so the -1 found after Save comes from this change.
    a->setMatchLoggedToBilling(true);
    a->setPrompt(1, QStringLiteral("Billing reason"));
    f->host().btnNextClick();
    // Save returns to the page that opened this one, not to the hub.
    EXPECT_EQ(f->host().currentClassName(), QStringLiteral("TTimeTracking"));
    EXPECT_EQ(stored(QStringLiteral("TIMEFILE"), QStringLiteral("MatchLoggedToBilling")), QStringLiteral("-1"));
    EXPECT_EQ(stored(QStringLiteral("TIMEFILE"), QStringLiteral("TimeBilledIncrement")), QStringLiteral("6"));
    // The default shown on the page is written out, replacing the empty value seeded above.
    EXPECT_EQ(stored(QStringLiteral("PROMPTS"), QStringLiteral("FinishStatusPrompt")), QStringLiteral("Status"));
    EXPECT_EQ(stored(QStringLiteral("PROMPTS"), QStringLiteral("FinishReasonPrompt")), QStringLiteral("Billing reason"));
}

// The TEST_P bodies run only through this instantiation, each one on SQLite and again on
// PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Engines, TimeTrackingTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
