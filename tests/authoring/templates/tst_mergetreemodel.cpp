// The designer's merge field tree as an item model by role: groups with
// their keywords, what a keyword inserts, and an empty tree.

#include <templates/mergetreemodel.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace kv::authoring;

// Builds a two-level tree in memory and compares what its indexes return by role with a table of
// expected values. One model goes through the whole test: empty, filled with three groups, then
// replaced twice, so each step starts from the state the previous one left. Qt's model tester
// stays attached throughout and checks the index, parent and signal rules at every change.
TEST(MergeTreeModel, GroupsHoldTheirKeywordsByRole)
{
    MergeTreeModel model;
    // Fatal mode aborts the process on a broken model rule. The tester is declared after the
    // model, so it is destroyed first.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0) << "no keywords, no rows";

    // The third and fourth values of a keyword come back through the Table and Field roles:
    // ConName sits in the group Inquiry but gives Contact and CONNAME.
    model.setGroups({{QStringLiteral("General"), {{1, QStringLiteral("Date"), QString(), QString(), QStringLiteral("General")}}},
                     {QStringLiteral("Inquiry"),
                      {{7, QStringLiteral("InqNo"), QStringLiteral("Inquiry"), QStringLiteral("INQNO"), QStringLiteral("Inquiry")},
                       {8, QStringLiteral("ConName"), QStringLiteral("Contact"), QStringLiteral("CONNAME"), QStringLiteral("Inquiry")}}},
                     {QStringLiteral("Empty"), {}}});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 1);

    struct Expect {
        int group, keyword; // keyword -1: the group itself
        QString text, insert, table, field;
        qint64 id;
    };
    const Expect expected[] = {
        {0, -1, QStringLiteral("General"), QString(), QString(), QString(), 0},
        {0, 0, QStringLiteral("[Date]"), QStringLiteral("[Date]"), QString(), QString(), 1},
        {1, -1, QStringLiteral("Inquiry"), QString(), QString(), QString(), 0},
        {1, 0, QStringLiteral("[InqNo]"), QStringLiteral("[InqNo]"), QStringLiteral("Inquiry"), QStringLiteral("INQNO"), 7},
        {1, 1, QStringLiteral("[ConName]"), QStringLiteral("[ConName]"), QStringLiteral("Contact"), QStringLiteral("CONNAME"), 8},
        {2, -1, QStringLiteral("Empty"), QString(), QString(), QString(), 0},
    };
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.text.toStdString());
        const QModelIndex group = model.index(e.group, 0);
        // For {1, 1} this takes group row 1, Inquiry, and then its child row 1, ConName; -1 stops
        // at the group.
        const QModelIndex i = e.keyword < 0 ? group : model.index(e.keyword, 0, group);
        ASSERT_TRUE(i.isValid());
        EXPECT_EQ(i.data().toString(), e.text);
        EXPECT_EQ(i.data(int(MergeTreeRole::IsGroup)).toBool(), e.keyword < 0);
        EXPECT_EQ(i.data(int(MergeTreeRole::InsertText)).toString(), e.insert);
        EXPECT_EQ(i.data(int(MergeTreeRole::Table)).toString(), e.table);
        EXPECT_EQ(i.data(int(MergeTreeRole::Field)).toString(), e.field);
        // toLongLong() turns an invalid QVariant into 0, so a group passes whether it returns 0 or
        // nothing.
        EXPECT_EQ(i.data(int(MergeTreeRole::KeywordId)).toLongLong(), e.id);
    }
    EXPECT_EQ(model.rowCount(model.index(1, 0)), 2);
    EXPECT_EQ(model.rowCount(model.index(2, 0)), 0);
    // The Keyword role gives the bare name, without the brackets that the display text has.
    EXPECT_EQ(model.index(1, 0, model.index(1, 0)).data(int(MergeTreeRole::Keyword)).toString(), QStringLiteral("ConName"));

    // Loading again replaces the tree rather than adding to it.
    model.setGroups({{QStringLiteral("Product"), {}}});
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Product"));
    model.setGroups({});
    EXPECT_EQ(model.rowCount(), 0);
}
