// The billing rate pages over a real database on both engines: the list and
// its commands, the checks of Save in their order, fixed and mapped rates
// with their table of codes, restrictions, and the users' default rate.

#include "configfixture.h"

#include <config/core/pagenames.h>
#include <timetracking/billingrates.h>
#include <timetracking/timetracking.h>

using namespace kv::config;
using kvtest::config::ConfigTest;

namespace {

class BillingRatesTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        registerTimeTrackingPages(f->registry());
        ASSERT_TRUE(f->data().ValidLogin(QStringLiteral("ADMIN"), f->adminPassword()));
        f->show<WizardPage>(pages::hub(), false);
    }
    TBillingRatesList *list() { return f->show<TBillingRatesList>(QStringLiteral("TBillingRatesList"), true); }
    TBillingRateDetails *details()
    {
        return qobject_cast<TBillingRateDetails *>(f->host().currentPage());
    }
    TBillingRateDetails *addRate()
    {
        TBillingRatesList *l = list();
        if (!l)
            return nullptr;
        l->trigger(QStringLiteral("btnAddRate"));
        return details();
    }
    QVariant column(const QString &name, const QString &col)
    {
        return f->scalar(QStringLiteral("SELECT %1 FROM RATES WHERE RATENAME = :n").arg(col), {{QStringLiteral(":n"), name}});
    }
    int rateCount() { return f->scalar(QStringLiteral("SELECT COUNT(*) FROM RATES")).toInt(); }
};

TEST_P(BillingRatesTest, AFixedRateIsSavedAsTypedAndShownWithTwoDecimals)
{
    const int before = rateCount();
    TBillingRateDetails *d = addRate();
    ASSERT_NE(d, nullptr);
    d->setText(QStringLiteral("edRateName"), QStringLiteral("Onsite hour"));
    d->setValue(QStringLiteral("edRateType"), 0);
    d->setText(QStringLiteral("edRate"), QStringLiteral("12.5"));
    d->setText(QStringLiteral("edAcctCode"), QStringLiteral("4100"));
    EXPECT_FALSE(d->isVisible(QStringLiteral("edMapping")));
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), QStringLiteral("TBillingRatesList")) << f->prompter().texts().join(u'|').toStdString();
    EXPECT_EQ(rateCount(), before + 1);
    EXPECT_EQ(column(QStringLiteral("Onsite hour"), QStringLiteral("RATETYPE")).toString(), QStringLiteral("TIME"));
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Onsite hour"), QStringLiteral("RATEVALUE")).toDouble(), 12.5);
    EXPECT_TRUE(column(QStringLiteral("Onsite hour"), QStringLiteral("RATEDESCR")).isNull());
    EXPECT_TRUE(column(QStringLiteral("Onsite hour"), QStringLiteral("CATEGORY_ID")).isNull());

    auto *l = qobject_cast<TBillingRatesList *>(f->host().currentPage());
    ASSERT_NE(l, nullptr);
    const qint64 id = column(QStringLiteral("Onsite hour"), QStringLiteral("RATES_ID")).toLongLong();
    const int row = l->rowOf(id);
    ASSERT_GE(row, 0);
    EXPECT_EQ(l->rows().at(row).cells, (QStringList{QStringLiteral("Onsite hour"), QStringLiteral("12.50"), QStringLiteral("TIME"),
                                                    QStringLiteral("4100")}));
    l->activate(row);
    TBillingRateDetails *again = details();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(QStringLiteral("edRate")), QStringLiteral("12.50"));
    EXPECT_EQ(again->text(QStringLiteral("edRateName")), QStringLiteral("Onsite hour"));
}

TEST_P(BillingRatesTest, SaveChecksNameRateMappingAndDefaultInThisOrder)
{
    TBillingRateDetails *d = addRate();
    ASSERT_NE(d, nullptr);
    const struct {
        const char *name, *rate, *mapping, *defaultRate;
        int type, variable;
        const char *message, *control;
    } cases[] = {
        {"   ", "abc", "", "", 0, -1, "Unable to save rate.  Each rate must have a unique name.", "edRateName"},
        {"Hour", "1.2.3", "", "", 0, -1, "Unable to save rate.  The rate value entered is not valid.", "edRate"},
        {"Hour", "", "", "", 1, -1, "Unable to save rate.  The rate value entered is not valid.", "edRate"},
        {"Mapped", "", "CONTACT1.KEY1.X", "", 2, 0, "Unable to save rate.  The rate value mapping entered is not valid.", "edMapping"},
        {"Mapped", "", "CONTACT1", "", 3, 0, "Unable to save rate.  The rate value mapping entered is not valid.", "edMapping"},
        {"Mapped", "", "CONTACT1.KEY1", "x", 2, 0, "Unable to save rate.  The default rate value entered is not valid.", "edDefaultRate"},
    };
    const int before = rateCount();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        d->setText(QStringLiteral("edRateName"), QLatin1String(c.name));
        d->setValue(QStringLiteral("edRateType"), c.type);
        d->setText(QStringLiteral("edRate"), QLatin1String(c.rate));
        d->setText(QStringLiteral("edMapping"), QLatin1String(c.mapping));
        d->setValue(QStringLiteral("rbVariable"), c.variable);
        d->setText(QStringLiteral("edDefaultRate"), QLatin1String(c.defaultRate));
        f->prompter().clear();
        f->host().btnNextClick();
        EXPECT_EQ(f->prompter().texts(), QStringList{QLatin1String(c.message)});
        EXPECT_EQ(d->failedControl(), QLatin1String(c.control));
        EXPECT_EQ(f->host().currentClassName(), pages::billingRateDetails());
    }
    EXPECT_EQ(rateCount(), before);
}

TEST_P(BillingRatesTest, AMappedRateKeepsItsCodesWithOneDefault)
{
    TBillingRateDetails *d = addRate();
    ASSERT_NE(d, nullptr);
    d->setText(QStringLiteral("edRateName"), QStringLiteral("Contract level"));
    d->setValue(QStringLiteral("edRateType"), 2);
    d->setText(QStringLiteral("edMapping"), QStringLiteral("CONTACT1.KEY3"));
    d->setValue(QStringLiteral("rbVariable"), 1);
    EXPECT_FALSE(d->isEnabled(QStringLiteral("edDefaultRate")));
    EXPECT_TRUE(d->isEnabled(QStringLiteral("btnAddCode")));
    EXPECT_FALSE(d->isEnabled(QStringLiteral("btnEditCode")));
    EXPECT_TRUE(d->AddCode(QStringLiteral("SILVER"), QStringLiteral("80"), true));
    EXPECT_TRUE(d->AddCode(QStringLiteral("GOLD"), QStringLiteral("95.255"), true));
    EXPECT_FALSE(d->AddCode(QStringLiteral("BRONZE"), QStringLiteral("1.2.3"), false));
    EXPECT_FALSE(d->AddCode(QStringLiteral("BRONZE"), QString(), false));
    EXPECT_EQ(d->codes(), (QList<RateCode>{{QStringLiteral("GOLD"), QStringLiteral("95.26"), true},
                                           {QStringLiteral("SILVER"), QStringLiteral("80.00"), false}}));
    // Editing the default entry without "Default" leaves no default.
    d->selectCode(0);
    EXPECT_TRUE(d->isEnabled(QStringLiteral("btnEditCode")));
    EXPECT_TRUE(d->EditCode(0, QStringLiteral("GOLD"), QStringLiteral("99"), false));
    EXPECT_FALSE(d->codes().at(0).isDefault || d->codes().at(1).isDefault);
    f->host().btnNextClick();
    ASSERT_EQ(f->host().currentClassName(), QStringLiteral("TBillingRatesList")) << f->prompter().texts().join(u'|').toStdString();
    EXPECT_TRUE(column(QStringLiteral("Contract level"), QStringLiteral("RATEVALUE")).isNull());
    const QString stored = column(QStringLiteral("Contract level"), QStringLiteral("RATELOOKUP")).toString();
    EXPECT_EQ(ParseRateCodeTable(stored), (QList<RateCode>{{QStringLiteral("GOLD"), QStringLiteral("99.00"), false},
                                                         {QStringLiteral("SILVER"), QStringLiteral("80.00"), false}}));
    EXPECT_TRUE(stored.contains(QLatin1String("rate-lookup-table"))) << stored.toStdString();
    EXPECT_EQ(RateCodeTableXml({}), QStringLiteral("<rate-lookup-table version=\"1.0\"/>"));
}

TEST_P(BillingRatesTest, RestrictionsAndUserDefaultsAreWrittenAndOthersLeftAlone)
{
    const qint64 dept = f->addDepartment(QStringLiteral("FIELD"), QStringLiteral("Field Service"));
    const qint64 ann = f->addUser(QStringLiteral("ANN"), QStringLiteral("Ann Lee"), dept);
    const qint64 bob = f->addUser(QStringLiteral("BOB"), QStringLiteral("Bob Ray"), dept);
    auto other = f->database()->insert(QStringLiteral("RATES"), QStringLiteral("RATES_ID"),
                                       {{QStringLiteral("RATENAME"), QStringLiteral("Other")}, {QStringLiteral("RATETYPE"), QStringLiteral("TIME")}});
    ASSERT_TRUE(other.ok());
    ASSERT_TRUE(f->database()->execute(QStringLiteral("UPDATE USERS SET DEFAULT_RATE_ID = :r WHERE USERS_ID = :u"),
                                       {{QStringLiteral(":r"), *other}, {QStringLiteral(":u"), bob}}).ok());
    TBillingRateDetails *d = addRate();
    ASSERT_NE(d, nullptr);
    d->setText(QStringLiteral("edRateName"), QStringLiteral("Field hour"));
    d->setText(QStringLiteral("edRate"), QStringLiteral("60"));
    d->setValue(QStringLiteral("rgRestrictions"), 2);
    EXPECT_TRUE(d->isEnabled(QStringLiteral("cbDepartment")));
    EXPECT_FALSE(d->isEnabled(QStringLiteral("cbUser")));
    const QStringList depts = d->items(QStringLiteral("cbDepartment"));
    d->setValue(QStringLiteral("cbDepartment"), int(depts.indexOf(QStringLiteral("Field Service"))));
    const QStringList users = d->items(QStringLiteral("clbUsers"));
    const int annLine = int(users.indexOf(QStringLiteral("ANN (Ann Lee)")));
    ASSERT_GE(annLine, 0);
    QVariantList checks = d->value(QStringLiteral("clbUsers")).toList();
    checks[annLine] = true;
    d->setValue(QStringLiteral("clbUsers"), checks);
    f->host().btnNextClick();
    ASSERT_EQ(f->host().currentClassName(), QStringLiteral("TBillingRatesList")) << f->prompter().texts().join(u'|').toStdString();
    const qint64 id = column(QStringLiteral("Field hour"), QStringLiteral("RATES_ID")).toLongLong();
    EXPECT_EQ(column(QStringLiteral("Field hour"), QStringLiteral("RATEDEPTONLY")).toLongLong(), dept);
    EXPECT_TRUE(column(QStringLiteral("Field hour"), QStringLiteral("RATEUSERONLY")).isNull());
    auto defaultOf = [&](qint64 user) {
        return f->scalar(QStringLiteral("SELECT DEFAULT_RATE_ID FROM USERS WHERE USERS_ID = :u"), {{QStringLiteral(":u"), user}});
    };
    EXPECT_EQ(defaultOf(ann).toLongLong(), id);
    EXPECT_EQ(defaultOf(bob).toLongLong(), *other);

    // Unchecking ANN clears her default; the restriction reloads as saved.
    auto *l = qobject_cast<TBillingRatesList *>(f->host().currentPage());
    ASSERT_NE(l, nullptr);
    l->select(l->rowOf(id));
    l->trigger(QStringLiteral("BtnEditRecord"));
    d = details();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->index(QStringLiteral("rgRestrictions")), 2);
    checks = d->value(QStringLiteral("clbUsers")).toList();
    EXPECT_TRUE(checks.at(annLine).toBool());
    checks[annLine] = false;
    d->setValue(QStringLiteral("clbUsers"), checks);
    f->host().btnNextClick();
    EXPECT_TRUE(defaultOf(ann).isNull());
    EXPECT_EQ(defaultOf(bob).toLongLong(), *other);
}

TEST_P(BillingRatesTest, DeleteAsksFirstAndReloadsTheList)
{
    auto id = f->database()->insert(QStringLiteral("RATES"), QStringLiteral("RATES_ID"),
                                    {{QStringLiteral("RATENAME"), QStringLiteral("Old rate")}, {QStringLiteral("RATETYPE"), QStringLiteral("UNIT")}});
    ASSERT_TRUE(id.ok());
    TBillingRatesList *l = list();
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->isEnabled(QStringLiteral("BtnDelete")));
    l->select(l->rowOf(*id));
    EXPECT_TRUE(l->isEnabled(QStringLiteral("BtnDelete")));
    f->prompter().answer(kv::prompt::Answer::No);
    l->trigger(QStringLiteral("BtnDelete"));
    EXPECT_GE(l->rowOf(*id), 0);
    f->prompter().answer(kv::prompt::Answer::Yes);
    l->select(l->rowOf(*id));
    l->trigger(QStringLiteral("BtnDelete"));
    EXPECT_LT(l->rowOf(*id), 0);
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT COUNT(*) FROM RATES WHERE RATES_ID = :i"), {{QStringLiteral(":i"), *id}}).toInt(), 0);
    EXPECT_TRUE(f->prompter().texts().contains(QStringLiteral("Are you sure you wish to delete the selected rate?")));
}

TEST_P(BillingRatesTest, PrintRatesGroupsTheRatesByType)
{
    auto insert = [&](const char *name, const char *type, QVariant value) {
        ASSERT_TRUE(f->database()
                        ->insert(QStringLiteral("RATES"), QStringLiteral("RATES_ID"),
                                 {{QStringLiteral("RATENAME"), QLatin1String(name)},
                                  {QStringLiteral("RATETYPE"), QLatin1String(type)},
                                  {QStringLiteral("RATEVALUE"), value},
                                  {QStringLiteral("ACCTCODE"), QStringLiteral("4100")}})
                        .ok());
    };
    insert("Onsite hour", "TIME", QStringLiteral("140"));
    insert("Toner", "UNIT", QStringLiteral("12.5"));
    insert("Level", "VARTIME", QVariant(QMetaType::fromType<QString>()));
    insert("Odd", "OTHER", QStringLiteral("1"));
    TBillingRatesList *l = list();
    ASSERT_NE(l, nullptr);
    int ready = 0;
    QObject::connect(l, &TBillingRatesList::previewReady, [&ready] { ++ready; });
    l->trigger(QStringLiteral("BtnPrintPreview"));
    EXPECT_EQ(ready, 1) << f->prompter().texts().join(u'|').toStdString();
    ASSERT_TRUE(l->report().has_value());
    QStringList texts;
    for (const auto &page : l->report()->pages)
        texts << page.texts();
    const QString all = texts.join(u'|');
    for (const char *expected : {"Quenlix Kelvaro Rates Report", "Fixed Time Billing Entries", "Material Billing Entries",
                                 "Fixed Time Billing Entries (Mapped Fields)", "Unknown Rate Type", "Onsite hour", "140.00", "12.50"})
        EXPECT_TRUE(texts.contains(QLatin1String(expected))) << expected << " in " << all.toStdString();
    EXPECT_LT(texts.indexOf(QStringLiteral("Unknown Rate Type")), texts.indexOf(QStringLiteral("Material Billing Entries")))
        << all.toStdString(); // ordered by type: OTHER, TIME, UNIT, VARTIME
}

INSTANTIATE_TEST_SUITE_P(Engines, BillingRatesTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
