// The RMA settings page over a real database on both engines: the example
// number, the component buttons and their width questions, Save's check of
// the record-number tag, what Save writes and that Cancel writes nothing.

#include "configfixture.h"

#include <config/core/pagenames.h>
#include <rmapage/rmasettings.h>
#include <settings/kelvarosettings.h>

using namespace kv::config;
using kvtest::config::ConfigTest;

namespace {

// Prepares a logged-in session with the hub open, from which each test opens the settings page.
class RmaSettingsTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it has to be
        // checked here before f is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The pages must be registered before one can be shown. The hub is opened last, as the
        // page that Save and Cancel return to.
        registerRmaPages(f->registry());
        ASSERT_TRUE(f->data().ValidLogin(QStringLiteral("ADMIN"), f->adminPassword()));
        f->show<WizardPage>(pages::hub(), false);
    }
    // Opens the page with a fixed date, so the year and month in the example do not change with
    // the clock. The result may be null.
    TRMASettings *page()
    {
        auto *p = f->show<TRMASettings>(pages::rmaSettings(), true);
        if (p)
            p->setToday([] { return QDate(2026, 12, 16); });
        return p;
    }
    // Reads the stored group from the database, past the settings in memory.
    QString group() { return f->scalar(QStringLiteral("SELECT Data FROM GLOBALSETTINGS WHERE DataKey = 'RMA'")).toString(); }
};

TEST_P(RmaSettingsTest, TheExampleFollowsTheMask)
{
    TRMASettings *p = page();
    ASSERT_NE(p, nullptr);
    // For 16 December 2026, YER2 and MTH2 give 26 and 12. RID pads with zeros but does not cut:
    // width 6 gives 072739, width 2 still 72739. INQ pads or keeps the last characters, so width 3
    // gives 344. CON keeps the first ones, or the whole word with width 0 or none. Tags in lower
    // case and a second RID tag stay as text, and a tag without its closing bracket takes the rest
    // of the mask with it.
    const struct {
        const char *mask;
        const char *example;
    } cases[] = {
        {"RMA-<YER2><MTH2>-<RID6>", "RMA-2612-072739"},
        {"<CON3>", "CON"},
        {"<CON>", "CONTACT"},
        {"<CON0>", "CONTACT"},
        {"<INQ6>", "1-2344"},
        {"<INQ8>", "001-2344"},
        {"<INQ3>", "344"},
        {"<rid6>", "<rid6>"},
        {"A<RID6>B<RID6>", "A072739B<RID6>"},
        {"X<RID2 tail", "X72739"},
        {"plain text", "plain text"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        p->setMask(QLatin1String(c.mask));
        EXPECT_EQ(p->example(), QLatin1String(c.example));
    }
}

TEST_P(RmaSettingsTest, ComponentButtonsAppendTheirTagsAndRefuseWidthsThatAreNoNumber)
{
    TRMASettings *p = page();
    ASSERT_NE(p, nullptr);
    // An empty mask turns Save off.
    p->setMask(QString());
    EXPECT_FALSE(p->saveEnabled());
    p->AddDay();
    p->AddMonth();
    // Each answer is queued just before the button that asks. Day, month, inquiry and RMA number
    // ask nothing and use the fixed widths 2, 2, 6 and 6.
    f->prompter().answerText(QStringLiteral("4"));
    p->AddYear();
    p->AddInquiry();
    f->prompter().answerText(QStringLiteral("3"));
    p->AddContact();
    f->prompter().answerText(QStringLiteral("2"));
    p->AddCompany();
    f->prompter().answerText(QStringLiteral("5"));
    p->AddProduct();
    p->AddRmaNumber();
    f->prompter().answerText(QStringLiteral("-X"));
    p->AddText();
    EXPECT_EQ(p->mask(), QStringLiteral("<DAY2><MTH2><YER4><INQ6><CON3><COM2><PRD5><RID6>-X"));
    EXPECT_TRUE(p->saveEnabled());
    // Cancelled and non-numeric answers leave the mask as it was.
    const QString before = p->mask();
    // Empties the prompter, so the list checked below holds only the texts of the next two calls.
    f->prompter().clear();
    p->AddYear(); // cancelled
    f->prompter().answerText(QStringLiteral("two"));
    p->AddContact();
    EXPECT_EQ(p->mask(), before);
    const QStringList texts = f->prompter().texts();
    // Two texts per call, the question and the refusal. A cancelled question counts as empty text
    // and is refused like "two".
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0], QStringLiteral("No. of digits for the year"));
    EXPECT_EQ(texts[1], QStringLiteral("\"\" is not a number"));
    EXPECT_EQ(texts[2], QStringLiteral("No. of Contact Characters "));
    EXPECT_EQ(texts[3], QStringLiteral("\"two\" is not a number"));
}

// Save needs the record-number tag as the client fills it: a mask with only
// text, or the tag in lower case (which is never filled), would give every
// return the same number.
TEST_P(RmaSettingsTest, SaveRefusesAMaskWithoutTheRecordNumber)
{
    // Each round opens the page anew, because the round before left it through Cancel.
    for (const char *mask : {"RMA-ONLY", "RMA-<rid6>"}) {
        SCOPED_TRACE(mask);
        TRMASettings *p = page();
        ASSERT_NE(p, nullptr);
        p->setMask(QLatin1String(mask));
        // Drops earlier texts, so the list compared after Save can hold just the one refusal.
        f->prompter().clear();
        f->host().btnNextClick();
        EXPECT_EQ(f->prompter().texts(), QStringList{QStringLiteral("The RMA number must be included in the RMA mask")});
        EXPECT_EQ(f->host().currentClassName(), pages::rmaSettings());
        EXPECT_FALSE(group().contains(QLatin1String(mask)));
        f->host().btnPrevClick();
    }
}

// Makes the same edits twice, first with Cancel and then with Save, so only the button explains
// the difference.
TEST_P(RmaSettingsTest, SaveWritesTheGroupAndCancelWritesNothing)
{
    TRMASettings *p = page();
    ASSERT_NE(p, nullptr);
    p->setUseRma(true);
    // The apostrophe is also the SQL quote character, so the mask must pass through the database
    // write unchanged.
    p->setMask(QStringLiteral("R'<RID6>"));
    p->setPrompt(0, QStringLiteral("Courier"));
    p->setPrompt(3, QStringLiteral("Promised"));
    f->host().btnPrevClick(); // Cancel
    EXPECT_EQ(f->host().currentClassName(), pages::hub());
    EXPECT_FALSE(group().contains(QLatin1String("Courier")));
    // Looks at the settings in memory as well, since a cancelled edit must not remain there
    // either.
    EXPECT_EQ(f->data().Settings().GetSettingDef(QStringLiteral("RMA"), QStringLiteral("RMA_STRING1"), QString()), QString());

    p = page();
    ASSERT_NE(p, nullptr);
    // The reopened page shows the stored state, not the cancelled mask.
    EXPECT_EQ(p->mask(), QString());
    p->setUseRma(true);
    p->setMask(QStringLiteral("R'<RID6>"));
    p->setPrompt(0, QStringLiteral("Courier"));
    p->setPrompt(3, QStringLiteral("Promised"));
    f->host().btnNextClick(); // Save
    EXPECT_EQ(f->host().currentClassName(), pages::hub()) << f->prompter().texts().join(u'|').toStdString();
    const QString text = group();
    // Prompt 0 is stored as RMA_STRING1 and prompt 3 as RMA_DATE2; a switch that is on is written
    // as -1.
    for (const char *line : {"UseRMA=-1", "RMA_Mask=R'<RID6>", "RMA_STRING1=Courier", "RMA_DATE2=Promised"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << " in " << text.toStdString();
    // Shown again, the page reads what was saved.
    p = page();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->useRma());
    EXPECT_EQ(p->mask(), QStringLiteral("R'<RID6>"));
    EXPECT_EQ(p->prompt(3), QStringLiteral("Promised"));
}

INSTANTIATE_TEST_SUITE_P(Engines, RmaSettingsTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
