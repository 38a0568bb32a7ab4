// The designers' list models by role: the standard tabs a new tab can be,
// and the custom contact fields for the contact form.

#include <configfixture.h>

#include <config/designers/designermodels.h>
#include <db/connection.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using kv::config::ContactFieldListModel;
using kv::config::ContactFieldRole;
using kv::config::TabChoiceListModel;
using kv::config::TabChoiceRole;
using kv::config::TabFeatures;

TEST(TabChoiceList, OffersTheUnusedTabsOfTheFeaturesOn)
{
    TabChoiceListModel model;
    // Attached before the first load, so it checks the model's signals and indexes on every change
    // below and aborts the test on a breach.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The second argument is the set of tabs already present, one bit for each; 0 means none.
    model.load(TabFeatures{}, 0);
    QStringList texts;
    QList<int> flags;
    for (int i = 0; i < model.rowCount(); ++i) {
        texts << model.index(i, 0).data().toString();
        flags << model.index(i, 0).data(int(TabChoiceRole::Flag)).toInt();
    }
    EXPECT_EQ(texts, (QStringList{"Standard View 1", "Standard View 2", "Standard View 3", "Inquiry/Contact Links", "Inquiry Time Logs",
                                  "Inquiry History", "Standard Inquiry Status Publisher Fields"}));
    EXPECT_EQ(flags, (QList<int>{1, 2, 4, 512, 1024, 8192, 16384}));

    TabFeatures all;
    all.useIntake = all.useRma = all.useContractTracking = all.useTasks = all.useBilling = true;
    // With tabs 1 and 4 present, flag 2 moves to row 0 and the next row is already a feature's
    // tab. Five of the seven basic tabs remain, so four of the nine rows come from the features
    // switched on.
    model.load(all, 1 | 4 | 2048);
    EXPECT_EQ(model.rowCount(), 9);
    EXPECT_EQ(model.flagAt(0), 2);
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Inquiry Intake Forms"));
    EXPECT_EQ(model.flagAt(model.rowCount() - 1), 65536);
    // Rows outside the list give 0, which is no tab's flag, so a caller can pass the row of an
    // empty selection.
    EXPECT_EQ(model.flagAt(-1), 0);
    EXPECT_EQ(model.flagAt(99), 0);

    // Every standard tab present but those whose feature is off: nothing to choose.
    model.load(TabFeatures{}, 1 | 2 | 4 | 512 | 1024 | 8192 | 16384);
    EXPECT_EQ(model.rowCount(), 0);
}

namespace {
// Adds nothing to ConfigTest; it gives these tests a suite name of their own to instantiate with
// the engines.
class ContactFieldListTest : public kvtest::config::ConfigTest {};
} // namespace

TEST_P(ContactFieldListTest, ListsTheCustomFieldsAndTakesPlacedOnesOut)
{
    auto &db = *f->database();
    // Empties the table first, because the exact counts below would otherwise depend on the
    // fixture's data.
    ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM CONFLDS")).ok());
    for (const char *name : {"CONTACTS_ID", "SHOESIZE", "Region", "ANNIVERSARY"})
        ASSERT_TRUE(db.insert(QStringLiteral("CONFLDS"), QStringLiteral("CONFLDS_ID"),
                              {{QStringLiteral("FIELD_NAME"), QString::fromLatin1(name)}, {QStringLiteral("PROMPT"), QString::fromLatin1(name)}})
                        .ok());
    ContactFieldListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(model.load(f->data()).ok());
    QStringList names;
    for (int i = 0; i < model.rowCount(); ++i)
        names << model.index(i, 0).data(int(ContactFieldRole::FieldName)).toString();
    // Four rows went in and three come out: the key field CONTACTS_ID is not offered.
    EXPECT_EQ(names.size(), 3) << names.join(u',').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("CONTACTS_ID")));
    // The lookup ignores case. The expected row is taken from the list just read, so the test does
    // not depend on the sort order.
    EXPECT_EQ(model.rowOf(QStringLiteral("region")), names.indexOf(QStringLiteral("Region")));
    // Removal ignores case too and closes the gap. A second lookup gives -1, and a name that is
    // not listed changes nothing.
    model.removeField(QStringLiteral("REGION"));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rowOf(QStringLiteral("Region")), -1);
    model.removeField(QStringLiteral("NOSUCH"));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), model.index(0, 0).data(int(ContactFieldRole::FieldName)).toString());
}

INSTANTIATE_TEST_SUITE_P(Engines, ContactFieldListTest, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());
