// The billing rate pages over a real database on both engines: the list and
// its commands, the checks of Save in their order, fixed and mapped rates
// with their table of codes, restrictions, and the users' default rate.

#include "configfixture.h"

#include <fieldpicker/fieldpicker.h>
#include <config/core/pagenames.h>
#include <timetracking/billingrates.h>
#include <timetracking/timetracking.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <deque>

using namespace kv::config;
using kvtest::config::ConfigTest;

namespace {

// Starts each test signed in and on the hub page. The helpers reach pages through the wizard host
// and read results straight from the database, so what a page shows and what it stores are checked
// separately.
class BillingRatesTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // A skip or a fatal failure in the base returns from the base method alone. Without this
        // test the lines below would run on a fixture whose data module and host may be null.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The fixture's constructor does not register these pages, so it has to happen here,
        // before a test shows one by class name.
        registerTimeTrackingPages(f->registry());
        // The password is the one the demo server was created with as its supervisor password.
        ASSERT_TRUE(f->data().ValidLogin(QStringLiteral("ADMIN"), f->adminPassword()));
        f->show<WizardPage>(pages::hub(), false);
    }
    TBillingRatesList *list() { return f->show<TBillingRatesList>(QStringLiteral("TBillingRatesList"), true); }
    // Gives null when the current page is of another class, which is how a command that failed to
    // open the details page shows up in a test.
    TBillingRateDetails *details()
    {
        return qobject_cast<TBillingRateDetails *>(f->host().currentPage());
    }
    // Opens a new rate the way a user does, with the list's own button. Null means that either the
    // list or the details page did not come up, so callers assert on it first.
    TBillingRateDetails *addRate()
    {
        TBillingRatesList *l = list();
        if (!l)
            return nullptr;
        l->trigger(QStringLiteral("btnAddRate"));
        return details();
    }
    // A column name cannot be bound as a parameter, so it is put into the SQL text, while the rate
    // name is bound. The lookup goes by name, so a test should give its rates distinct names.
    QVariant column(const QString &name, const QString &col)
    {
        return f->scalar(QStringLiteral("SELECT %1 FROM RATES WHERE RATENAME = :n").arg(col), {{QStringLiteral(":n"), name}});
    }
    int rateCount() { return f->scalar(QStringLiteral("SELECT COUNT(*) FROM RATES")).toInt(); }
};

// Follows one rate through the page, the table, the list and the page again. The typed 12.5 is
// stored as the number 12.5, and both the list and the reopened page show 12.50.
TEST_P(BillingRatesTest, AFixedRateIsSavedAsTypedAndShownWithTwoDecimals)
{
    // Counted first because the demo data may already hold rates; the test relies on the
    // difference, not on a total.
    const int before = rateCount();
    TBillingRateDetails *d = addRate();
    ASSERT_NE(d, nullptr);
    d->setText(QStringLiteral("edRateName"), QStringLiteral("Onsite hour"));
    d->setValue(QStringLiteral("edRateType"), 0);
    d->setText(QStringLiteral("edRate"), QStringLiteral("12.5"));
    d->setText(QStringLiteral("edAcctCode"), QStringLiteral("4100"));
    // Type 0 is a fixed rate, so the mapping field has no use and is hidden.
    EXPECT_FALSE(d->isVisible(QStringLiteral("edMapping")));
    // Next saves and goes back to the list. If the save is refused the page stays, and the
    // prompter's messages in the failure text tell why.
    f->host().btnNextClick();
    EXPECT_EQ(f->host().currentClassName(), QStringLiteral("TBillingRatesList")) << f->prompter().texts().join(u'|').toStdString();
    EXPECT_EQ(rateCount(), before + 1);
    EXPECT_EQ(column(QStringLiteral("Onsite hour"), QStringLiteral("RATETYPE")).toString(), QStringLiteral("TIME"));
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Onsite hour"), QStringLiteral("RATEVALUE")).toDouble(), 12.5);
    // Fields left untouched must arrive as NULL, not as an empty text or a zero key.
    EXPECT_TRUE(column(QStringLiteral("Onsite hour"), QStringLiteral("RATEDESCR")).isNull());
    EXPECT_TRUE(column(QStringLiteral("Onsite hour"), QStringLiteral("CATEGORY_ID")).isNull());

    auto *l = qobject_cast<TBillingRatesList *>(f->host().currentPage());
    ASSERT_NE(l, nullptr);
    const qint64 id = column(QStringLiteral("Onsite hour"), QStringLiteral("RATES_ID")).toLongLong();
    const int row = l->rowOf(id);
    // rowOf is negative for a key that is not listed; stopping here keeps rows().at() within its
    // range.
    ASSERT_GE(row, 0);
    EXPECT_EQ(l->rows().at(row).cells, (QStringList{QStringLiteral("Onsite hour"), QStringLiteral("12.50"), QStringLiteral("TIME"),
                                                    QStringLiteral("4100")}));
    // Activating a row opens its details page, which now fills its fields from the saved rate.
    l->activate(row);
    TBillingRateDetails *again = details();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text(QStringLiteral("edRate")), QStringLiteral("12.50"));
    EXPECT_EQ(again->text(QStringLiteral("edRateName")), QStringLiteral("Onsite hour"));
}

// Each case is refused by one check, and the message and control tell which. The first case has a
// blank name and the bad rate "abc" together, and the name must win, which proves the order of
// those two checks.
TEST_P(BillingRatesTest, SaveChecksNameRateMappingAndDefaultInThisOrder)
{
    TBillingRateDetails *d = addRate();
    ASSERT_NE(d, nullptr);
    // type is the index in edRateType: 0 and 1 need a rate, 2 and 3 a mapping. variable goes to
    // rbVariable, where 0 uses the default rate field and 1 the code table; -1 stands in the rows
    // where the choice plays no part.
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
    // All cases use the same page, since a refused save leaves it open. Every field is set again
    // each time so that nothing carries over from the case before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        d->setText(QStringLiteral("edRateName"), QLatin1String(c.name));
        d->setValue(QStringLiteral("edRateType"), c.type);
        d->setText(QStringLiteral("edRate"), QLatin1String(c.rate));
        d->setText(QStringLiteral("edMapping"), QLatin1String(c.mapping));
        d->setValue(QStringLiteral("rbVariable"), c.variable);
        d->setText(QStringLiteral("edDefaultRate"), QLatin1String(c.defaultRate));
        // Cleared so that the comparison below sees this save's messages alone: exactly one is
        // expected, because checking stops at the first fault.
        f->prompter().clear();
        f->host().btnNextClick();
        EXPECT_EQ(f->prompter().texts(), QStringList{QLatin1String(c.message)});
        EXPECT_EQ(d->failedControl(), QLatin1String(c.control));
        EXPECT_EQ(f->host().currentClassName(), pages::billingRateDetails());
    }
    // None of the six refused saves may have written a row.
    EXPECT_EQ(rateCount(), before);
}

// Covers the code table of a mapped rate: rounding, refusal of bad rates, the single default, and
// the stored XML read back into the same entries.
TEST_P(BillingRatesTest, AMappedRateKeepsItsCodesWithOneDefault)
{
    TBillingRateDetails *d = addRate();
    ASSERT_NE(d, nullptr);
    d->setText(QStringLiteral("edRateName"), QStringLiteral("Contract level"));
    d->setValue(QStringLiteral("edRateType"), 2);
    d->setText(QStringLiteral("edMapping"), QStringLiteral("CONTACT1.KEY3"));
    // Choosing the code table turns the single default rate off and allows adding codes. Editing
    // stays disabled until an entry is selected.
    d->setValue(QStringLiteral("rbVariable"), 1);
    EXPECT_FALSE(d->isEnabled(QStringLiteral("edDefaultRate")));
    EXPECT_TRUE(d->isEnabled(QStringLiteral("btnAddCode")));
    EXPECT_FALSE(d->isEnabled(QStringLiteral("btnEditCode")));
    EXPECT_TRUE(d->AddCode(QStringLiteral("SILVER"), QStringLiteral("80"), true));
    // A new default takes the mark from the old one, so SILVER loses it here. The rate is rounded
    // to two decimals, 95.255 to 95.26, and GOLD is listed first although it was added second.
    EXPECT_TRUE(d->AddCode(QStringLiteral("GOLD"), QStringLiteral("95.255"), true));
    // Refused entries return false and leave the list as it was, which the comparison of the codes
    // below confirms.
    EXPECT_FALSE(d->AddCode(QStringLiteral("BRONZE"), QStringLiteral("1.2.3"), false));
    EXPECT_FALSE(d->AddCode(QStringLiteral("BRONZE"), QString(), false));
    EXPECT_EQ(d->codes(), (QList<RateCode>{{QStringLiteral("GOLD"), QStringLiteral("95.26"), true},
                                           {QStringLiteral("SILVER"), QStringLiteral("80.00"), false}}));
    // Editing the default entry without "Default" leaves no default.
    d->selectCode(0);
    EXPECT_TRUE(d->isEnabled(QStringLiteral("btnEditCode")));
    EXPECT_TRUE(d->EditCode(0, QStringLiteral("GOLD"), QStringLiteral("99"), false));
    // The mark does not fall back to SILVER; a table without a default is allowed and can be
    // saved.
    EXPECT_FALSE(d->codes().at(0).isDefault || d->codes().at(1).isDefault);
    f->host().btnNextClick();
    ASSERT_EQ(f->host().currentClassName(), QStringLiteral("TBillingRatesList")) << f->prompter().texts().join(u'|').toStdString();
    // The rates live in the lookup table, so the rate's own value column stays NULL.
    EXPECT_TRUE(column(QStringLiteral("Contract level"), QStringLiteral("RATEVALUE")).isNull());
    const QString stored = column(QStringLiteral("Contract level"), QStringLiteral("RATELOOKUP")).toString();
    // Compared after parsing, so the test depends on the entries and not on how the XML is laid
    // out.
    EXPECT_EQ(ParseRateCodeTable(stored), (QList<RateCode>{{QStringLiteral("GOLD"), QStringLiteral("99.00"), false},
                                                         {QStringLiteral("SILVER"), QStringLiteral("80.00"), false}}));
    EXPECT_TRUE(stored.contains(QLatin1String("rate-lookup-table"))) << stored.toStdString();
    // An empty list still gives a complete root element with its version.
    EXPECT_EQ(RateCodeTableXml({}), QStringLiteral("<rate-lookup-table version=\"1.0\"/>"));
}

// A save writes the department restriction and the default rate of the checked users. Bob already
// has another rate as his default and is there to show that neither checking nor unchecking Ann
// touches him.
TEST_P(BillingRatesTest, RestrictionsAndUserDefaultsAreWrittenAndOthersLeftAlone)
{
    const qint64 dept = f->addDepartment(QStringLiteral("FIELD"), QStringLiteral("Field Service"));
    const qint64 ann = f->addUser(QStringLiteral("ANN"), QStringLiteral("Ann Lee"), dept);
    const qint64 bob = f->addUser(QStringLiteral("BOB"), QStringLiteral("Bob Ray"), dept);
    auto other = f->database()->insert(QStringLiteral("RATES"), QStringLiteral("RATES_ID"),
                                       {{QStringLiteral("RATENAME"), QStringLiteral("Other")}, {QStringLiteral("RATETYPE"), QStringLiteral("TIME")}});
    ASSERT_TRUE(other.ok());
    // Set directly in the table, before the details page is opened, so the page meets Bob with a
    // default that is not its own.
    ASSERT_TRUE(f->database()->execute(QStringLiteral("UPDATE USERS SET DEFAULT_RATE_ID = :r WHERE USERS_ID = :u"),
                                       {{QStringLiteral(":r"), *other}, {QStringLiteral(":u"), bob}}).ok());
    TBillingRateDetails *d = addRate();
    ASSERT_NE(d, nullptr);
    d->setText(QStringLiteral("edRateName"), QStringLiteral("Field hour"));
    d->setText(QStringLiteral("edRate"), QStringLiteral("60"));
    // Index 2 restricts the rate to a department, so that list is enabled and the user list is
    // not.
    d->setValue(QStringLiteral("rgRestrictions"), 2);
    EXPECT_TRUE(d->isEnabled(QStringLiteral("cbDepartment")));
    EXPECT_FALSE(d->isEnabled(QStringLiteral("cbUser")));
    const QStringList depts = d->items(QStringLiteral("cbDepartment"));
    // The combo box takes an index, so the department is found by its shown name.
    d->setValue(QStringLiteral("cbDepartment"), int(depts.indexOf(QStringLiteral("Field Service"))));
    const QStringList users = d->items(QStringLiteral("clbUsers"));
    const int annLine = int(users.indexOf(QStringLiteral("ANN (Ann Lee)")));
    // A user missing from the list gives -1, which must not be used as an index into the checks.
    ASSERT_GE(annLine, 0);
    // The value of clbUsers is a list of booleans in the order of its lines. It is read, changed
    // at one place and set as a whole, so the other users' checks stay as they were.
    QVariantList checks = d->value(QStringLiteral("clbUsers")).toList();
    checks[annLine] = true;
    d->setValue(QStringLiteral("clbUsers"), checks);
    f->host().btnNextClick();
    ASSERT_EQ(f->host().currentClassName(), QStringLiteral("TBillingRatesList")) << f->prompter().texts().join(u'|').toStdString();
    const qint64 id = column(QStringLiteral("Field hour"), QStringLiteral("RATES_ID")).toLongLong();
    // The restriction is stored as the department's key, and the column for a user restriction
    // stays NULL.
    EXPECT_EQ(column(QStringLiteral("Field hour"), QStringLiteral("RATEDEPTONLY")).toLongLong(), dept);
    EXPECT_TRUE(column(QStringLiteral("Field hour"), QStringLiteral("RATEUSERONLY")).isNull());
    auto defaultOf = [&](qint64 user) {
        return f->scalar(QStringLiteral("SELECT DEFAULT_RATE_ID FROM USERS WHERE USERS_ID = :u"), {{QStringLiteral(":u"), user}});
    };
    // Ann's default must be the key of the rate just inserted, which did not exist while the page
    // was being filled in.
    EXPECT_EQ(defaultOf(ann).toLongLong(), id);
    EXPECT_EQ(defaultOf(bob).toLongLong(), *other);

    // Unchecking ANN clears her default; the restriction reloads as saved.
    auto *l = qobject_cast<TBillingRatesList *>(f->host().currentPage());
    ASSERT_NE(l, nullptr);
    // The edit command works on the selected row, so the row is selected first.
    l->select(l->rowOf(id));
    l->trigger(QStringLiteral("BtnEditRecord"));
    d = details();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->index(QStringLiteral("rgRestrictions")), 2);
    checks = d->value(QStringLiteral("clbUsers")).toList();
    // annLine is still right after reopening because no user was added in between.
    EXPECT_TRUE(checks.at(annLine).toBool());
    checks[annLine] = false;
    d->setValue(QStringLiteral("clbUsers"), checks);
    f->host().btnNextClick();
    EXPECT_TRUE(defaultOf(ann).isNull());
    // Bob was unchecked in both saves and still keeps his rate: clearing applies to users whose
    // default is this rate, not to every unchecked line.
    EXPECT_EQ(defaultOf(bob).toLongLong(), *other);
}

// The delete command needs a selected row and a Yes. Answering No first proves that the question
// really decides, since the row must still be listed afterwards.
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
    // The answer is given before the trigger, because the prompter is asked while the command
    // runs.
    f->prompter().answer(kv::prompt::Answer::No);
    l->trigger(QStringLiteral("BtnDelete"));
    EXPECT_GE(l->rowOf(*id), 0);
    f->prompter().answer(kv::prompt::Answer::Yes);
    // Selected again so that the second attempt does not depend on the selection outliving the
    // refused one.
    l->select(l->rowOf(*id));
    l->trigger(QStringLiteral("BtnDelete"));
    EXPECT_LT(l->rowOf(*id), 0);
    // Looks in the table as well, as a row gone from the list could still be stored.
    EXPECT_EQ(f->scalar(QStringLiteral("SELECT COUNT(*) FROM RATES WHERE RATES_ID = :i"), {{QStringLiteral(":i"), *id}}).toInt(), 0);
    EXPECT_TRUE(f->prompter().texts().contains(QStringLiteral("Are you sure you wish to delete the selected rate?")));
}

// Prints one rate for each of three known types and one of an unknown type, then looks for the
// headings, names and formatted values among the report's texts.
TEST_P(BillingRatesTest, PrintRatesGroupsTheRatesByType)
{
    // The assertion returns from the lambda alone, so a failed insert is reported but does not end
    // the test.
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
    // A null of string type, for a rate whose value comes from a mapping and not from this column.
    insert("Level", "VARTIME", QVariant(QMetaType::fromType<QString>()));
    // A type the report has no heading for; its rate must still be printed, under "Unknown Rate
    // Type".
    insert("Odd", "OTHER", QStringLiteral("1"));
    TBillingRatesList *l = list();
    ASSERT_NE(l, nullptr);
    int ready = 0;
    // Connected before the trigger, since the count is read straight after it. One click must
    // announce exactly one preview.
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

// Replaces the code dialog with scripted answers and checks the page's list and its item model
// after each step. The steps build on one another, so their order matters.
TEST_P(BillingRatesTest, TheSubRateDialogAddsAndEditsCodeEntriesAndCancelChangesNothing)
{
    TBillingRateDetails *d = addRate();
    ASSERT_NE(d, nullptr);
    // Watches the model through all steps and ends the program at the first breach of the item
    // model rules, such as rows changed without the matching signals.
    QAbstractItemModelTester tester(d->codesModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    d->setText(QStringLiteral("edRateName"), QStringLiteral("Contract level"));
    d->setValue(QStringLiteral("edRateType"), 3);
    d->setText(QStringLiteral("edMapping"), QStringLiteral("Inquiry.USERFLD_TEXT01"));
    d->setValue(QStringLiteral("rbVariable"), 1);
    // Each answer of the dialog: what it shows, then what the user typed (nullopt: Cancel).
    std::deque<std::optional<RateCode>> answers;
    QList<RateCode> shown;
    // The callback gets the entry to show and may change it; returning true accepts it and false
    // is Cancel. With no answer left it cancels, so a dialog opened once too often ends quietly
    // and is caught by the count of shown entries.
    d->setSubRateDialog([&](RateCode &entry) {
        shown << entry;
        if (answers.empty())
            return false;
        const auto answer = answers.front();
        answers.pop_front();
        if (!answer)
            return false;
        entry = *answer;
        return true;
    });
    // select is the row to select first, or -1 to leave the selection alone, as the adding steps
    // do. codes is the whole list expected after the step, not just the changed entry.
    struct Step {
        const char *name;
        const char *action;
        int select;
        std::optional<RateCode> answer;
        QList<RateCode> codes;
    };
    const RateCode blank{};
    const Step steps[] = {
        {"add SILVER", "btnAddCode", -1, RateCode{"SILVER", "80", true}, {{"SILVER", "80.00", true}}},
        {"add GOLD as the default", "btnAddCode", -1, RateCode{"GOLD", "95.255", true},
         {{"GOLD", "95.26", true}, {"SILVER", "80.00", false}}},
        {"cancel leaves the list", "btnAddCode", -1, std::nullopt, {{"GOLD", "95.26", true}, {"SILVER", "80.00", false}}},
        {"a rate with two full stops is refused", "btnAddCode", -1, RateCode{"BRONZE", "1.2.3", false},
         {{"GOLD", "95.26", true}, {"SILVER", "80.00", false}}},
        {"edit SILVER to the default", "btnEditCode", 1, RateCode{"SILVER", "85", true},
         {{"GOLD", "95.26", false}, {"SILVER", "85.00", true}}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (step.select >= 0)
            d->selectCode(step.select);
        answers = {step.answer};
        shown.clear();
        d->trigger(QLatin1String(step.action));
        // The dialog must open exactly once per step, also when its answer is then refused: the
        // page does not ask again.
        ASSERT_EQ(shown.size(), 1);
        // An added code starts from a blank entry, not from the selected one.
        if (step.select < 0)
            EXPECT_EQ(shown.front(), blank);
        EXPECT_EQ(d->codes(), step.codes);
        // Row counts are compared before the loop so that it never asks the model for a row it
        // lacks.
        ASSERT_EQ(d->codesModel()->rowCount(), d->codes().size());
        for (int r = 0; r < d->codes().size(); ++r) {
            EXPECT_EQ(d->codesModel()->index(r, 0).data().toString(), d->codes().at(r).code);
            EXPECT_EQ(d->codesModel()->index(r, 1).data().toString(), d->codes().at(r).rate);
            // The default mark has no column of its own; the model gives it through a role on the
            // code column.
            EXPECT_EQ(d->codesModel()->index(r, 0).data(RateCodeDefaultRole).toBool(), d->codes().at(r).isDefault);
        }
    }
    // The edit dialog opens on the selected entry as it stands.
    d->selectCode(0);
    // Cancelled, so the saved table checked at the end must still hold the result of the last
    // step.
    answers = {std::nullopt};
    shown.clear();
    d->trigger(QStringLiteral("btnEditCode"));
    EXPECT_EQ(shown, (QList<RateCode>{{QStringLiteral("GOLD"), QStringLiteral("95.26"), false}}));
    EXPECT_EQ(d->codesModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code"));
    EXPECT_EQ(d->codesModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Rate"));
    f->host().btnNextClick();
    ASSERT_EQ(f->host().currentClassName(), QStringLiteral("TBillingRatesList")) << f->prompter().texts().join(u'|').toStdString();
    EXPECT_EQ(ParseRateCodeTable(column(QStringLiteral("Contract level"), QStringLiteral("RATELOOKUP")).toString()),
              (QList<RateCode>{{QStringLiteral("GOLD"), QStringLiteral("95.26"), false}, {QStringLiteral("SILVER"), QStringLiteral("85.00"), true}}));
}

// Replaces the field picker with a function that acts as the user and checks what lands in
// edMapping. The picks run on one page, so each starts from the mapping the previous one left.
TEST_P(BillingRatesTest, TheValueMappingButtonPutsThePickedTableAndField)
{
    TBillingRateDetails *d = addRate();
    ASSERT_NE(d, nullptr);
    d->setValue(QStringLiteral("edRateType"), 2);
    EXPECT_TRUE(d->isVisible(QStringLiteral("btnMapping")));
    struct Pick {
        const char *name;
        bool ok;
        // Kept as an int and cast back to TFieldSource when the model is filled.
        int source; // the source the user chooses
        const char *field; // the row chosen by its field name; empty: none
        const char *expected;
    };
    const Pick picks[] = {
        {"a user-defined inquiry field", true, int(TFieldSource::fsUserDefinedInquiry), "USERFLD_TEXT02", "Inquiry.USERFLD_TEXT02"},
        {"cancel keeps the mapping", false, int(TFieldSource::fsUserDefinedInquiry), "USERFLD_TEXT03", "Inquiry.USERFLD_TEXT02"},
        {"OK without a row empties it", true, int(TFieldSource::fsUserDefinedInquiry), "", ""},
    };
    std::optional<TFieldSource> mode;
    const Pick *current = nullptr;
    // The function is set for the whole program and captures locals of this test by reference, so
    // it must be taken out again before the test returns. The loop below uses no assertion that
    // could leave early.
    setFieldPickerDialog([&](FieldPickerModel &model, TFieldSource m) {
        mode = m;
        EXPECT_TRUE(model.rows().isEmpty()); // the user chooses the source first
        EXPECT_TRUE(model.fill(static_cast<TFieldSource>(current->source)).ok());
        // Rows are found by field name instead of a fixed position; a pick with an empty name is
        // meant to match none and leave the model without a selection.
        for (int r = 0; r < model.rows().size(); ++r)
            if (model.rows().at(r).fieldName == QLatin1String(current->field))
                model.select(r);
        return current->ok;
    });
    for (const Pick &p : picks) {
        SCOPED_TRACE(p.name);
        current = &p;
        f->prompter().clear();
        d->trigger(QStringLiteral("btnMapping"));
        EXPECT_EQ(f->prompter().texts(), QStringList()) << f->prompter().texts().join(u'|').toStdString();
        // The page must leave the choice of source to the user instead of opening the picker on
        // one source.
        EXPECT_EQ(mode, std::optional<TFieldSource>(TFieldSource::fsUserPickSource));
        EXPECT_EQ(d->text(QStringLiteral("edMapping")), QLatin1String(p.expected));
    }
    // An empty function removes the replacement, which would otherwise refer to variables that no
    // longer exist.
    setFieldPickerDialog({});
}

// The signal carries the tab first and the control second. A blank name is refused on the General
// tab, and once the name is given, a missing mapping is refused on the Rate tab.
TEST_P(BillingRatesTest, ARefusedSaveNamesTheTabAndTheControl)
{
    TBillingRateDetails *d = addRate();
    ASSERT_NE(d, nullptr);
    QSignalSpy refused(d, &TBillingRateDetails::saveRefused);
    d->setText(QStringLiteral("edRateName"), QStringLiteral("  "));
    f->host().btnNextClick();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("General"));
    EXPECT_EQ(refused.at(0).at(1).toString(), QStringLiteral("edRateName"));
    d->setText(QStringLiteral("edRateName"), QStringLiteral("Hour"));
    d->setValue(QStringLiteral("edRateType"), 2);
    f->host().btnNextClick();
    // The spy keeps earlier signals, so the second refusal makes the count two and is read at
    // index 1.
    ASSERT_EQ(refused.size(), 2);
    EXPECT_EQ(refused.at(1).at(0).toString(), QStringLiteral("Rate"));
    EXPECT_EQ(refused.at(1).at(1).toString(), QStringLiteral("edMapping"));
}

// The item model and the page's clbUsers value are two views of the same checks, so a change made
// through one must be seen through the other. Both directions are tried.
TEST_P(BillingRatesTest, TheUserDefaultsModelAndTheCheckListAgree)
{
    const qint64 dept = f->addDepartment(QStringLiteral("FIELD"), QStringLiteral("Field Service"));
    const qint64 ann = f->addUser(QStringLiteral("ANN"), QStringLiteral("Ann Lee"), dept);
    TBillingRateDetails *d = addRate();
    ASSERT_NE(d, nullptr);
    auto *users = d->userDefaultsModel();
    QAbstractItemModelTester tester(users, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(users->rowCount(), d->items(QStringLiteral("clbUsers")).size());
    // userIds runs parallel to the lines of the list, so the position of Ann's key is also her row
    // in the model.
    const int line = int(d->userIds().indexOf(ann));
    ASSERT_GE(line, 0);
    const QModelIndex index = users->index(line, 0);
    EXPECT_EQ(index.data().toString(), QStringLiteral("ANN (Ann Lee)"));
    EXPECT_TRUE(users->flags(index) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(index.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Checked in the list: the page's value follows.
    EXPECT_TRUE(users->setData(index, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(d->value(QStringLiteral("clbUsers")).toList().at(line).toBool());
    // Cleared through the page: the list follows.
    QVariantList checks = d->value(QStringLiteral("clbUsers")).toList();
    checks[line] = false;
    d->setValue(QStringLiteral("clbUsers"), checks);
    // Reads the model afresh through the index taken earlier, so the cleared check has to have
    // reached the model itself.
    EXPECT_EQ(index.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

// Both lists open on index 0 and not on an empty choice, so picking the department restriction
// without touching the list saves the first department.
TEST_P(BillingRatesTest, TheDepartmentAndUserListsStartOnTheirFirstEntry)
{
    // Added before the page opens, so its department list has at least these two entries to start
    // on.
    const qint64 field = f->addDepartment(QStringLiteral("FIELD"), QStringLiteral("Field Service"));
    f->addDepartment(QStringLiteral("ZSALES"), QStringLiteral("Zone Sales"));
    TBillingRateDetails *d = addRate();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->index(QStringLiteral("cbDepartment")), 0);
    EXPECT_EQ(d->index(QStringLiteral("cbUser")), 0);
    const QStringList depts = d->items(QStringLiteral("cbDepartment"));
    ASSERT_FALSE(depts.isEmpty());
    d->setText(QStringLiteral("edRateName"), QStringLiteral("Dept hour"));
    d->setText(QStringLiteral("edRate"), QStringLiteral("50"));
    d->setValue(QStringLiteral("rgRestrictions"), 2); // the list left as it opened
    f->host().btnNextClick();
    ASSERT_EQ(f->host().currentClassName(), QStringLiteral("TBillingRatesList")) << f->prompter().texts().join(u'|').toStdString();
    // The demo data may hold departments that sort before FIELD, so the expected key is looked up
    // from the name that the page really shows first.
    const qint64 first = f->scalar(QStringLiteral("SELECT DEPTS_ID FROM DEPTS WHERE DEPTNAME = :n"), {{QStringLiteral(":n"), depts.first()}})
                             .toLongLong();
    EXPECT_EQ(column(QStringLiteral("Dept hour"), QStringLiteral("RATEDEPTONLY")).toLongLong(), first);
    // Confirms that the insert worked, as addDepartment gives -1 on failure.
    EXPECT_GT(field, 0);
}

// Tests the key filter of the rate fields alone, so it needs neither an engine nor the fixture.
TEST(RateKeys, OnlyDigitsTheFullStopAndControlKeysAreTaken)
{
    const struct {
        QChar key;
        bool taken;
    } cases[] = {{QLatin1Char('0'), true}, {QLatin1Char('9'), true}, {QLatin1Char('.'), true}, {QChar(8), true},
                 {QChar(3), true},         {QLatin1Char(','), false}, {QLatin1Char('-'), false}, {QLatin1Char('a'), false},
                 {QLatin1Char(' '), false}, {QChar(0x00BD), false}, {QChar(0x0663), false}};
    for (const auto &c : cases)
        EXPECT_EQ(RateKeyAccepted(c.key), c.taken) << int(c.key.unicode());
}

// Runs every TEST_P above once on each engine; the PostgreSQL runs are skipped in SetUp when no
// server is set. RateKeys is a plain TEST and runs once.
INSTANTIATE_TEST_SUITE_P(Engines, BillingRatesTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
