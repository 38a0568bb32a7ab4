// The rights tree: its shape, the three-state rules, and the reading and
// writing rules of the user page and the template page, including the cases
// where the two pages store different values.

#include <users/rightstree.h>

#include <gtest/gtest.h>

using namespace kv::config;
using State = RightsTree::State;

// There are more nodes than columns, 93 against 75, so nodes and columns do not pair up one to
// one. "Known Issues" and "Access Known Issues Feature", for example, both stand for SEC_FEA_KISS,
// and that sharing is what the reading and writing tests below turn on.
TEST(RightsTree, ShapeAndColumns)
{
    RightsTree tree;
    EXPECT_EQ(tree.count(), 93);
    EXPECT_EQ(RightsTree::columns().size(), 75);
    EXPECT_FALSE(RightsTree::columns().contains(QStringLiteral("SEC_KI_INQDEL")));
    EXPECT_FALSE(RightsTree::columns().contains(QStringLiteral("SEC_RESERVED_2")));
    const int kiss = tree.find(QStringLiteral("Known Issues"));
    // A caption that is not found gives a negative index, which must not reach node().
    ASSERT_GE(kiss, 0);
    EXPECT_EQ(tree.node(kiss).column, QStringLiteral("SEC_FEA_KISS"));
    EXPECT_EQ(tree.node(tree.find(QStringLiteral("Allow \"No Time Entry\""))).column, QStringLiteral("SEC_OPTION_TIME"));
    EXPECT_EQ(tree.node(tree.find(QStringLiteral("Create New RMA"))).column, QStringLiteral("SEC_RMA_ADD"));
}

TEST(RightsTree, ParentsFollowTheirChildren)
{
    RightsTree tree;
    tree.setChecked(tree.find(QStringLiteral("Create New Inquiry")), true);
    // One checked child among several makes the parent partial and leaves its siblings alone.
    EXPECT_EQ(tree.node(tree.find(QStringLiteral("Inquiry"))).state, State::Partial);
    EXPECT_EQ(tree.node(tree.find(QStringLiteral("Edit Inquiry"))).state, State::Unchecked);
    tree.setChecked(tree.find(QStringLiteral("Inquiry")), true);
    // Checking the parent works downwards too, reaching children that were never touched.
    EXPECT_EQ(tree.node(tree.find(QStringLiteral("Refer Inquiry"))).state, State::Checked);
    // The index is taken once and stays good, since checking changes only the states of nodes.
    const int partial = tree.find(QStringLiteral("Edit Time Log"));
    tree.setChecked(tree.find(QStringLiteral("Edit Time Values")), true);
    EXPECT_EQ(tree.node(partial).state, State::Partial);
    tree.toggle(partial); // a partial node becomes checked
    EXPECT_EQ(tree.node(partial).state, State::Checked);
    tree.toggle(partial);
    // Toggling a checked parent clears its children, so the full round is partial, checked,
    // unchecked.
    EXPECT_EQ(tree.node(tree.find(QStringLiteral("Edit Time Values"))).state, State::Unchecked);
}

// One right checked on each page: what the user page and the template page store.
TEST(RightsTree, UserAndTemplateWritingDifferOnSharedColumns)
{
    // The column belongs to the checked right itself, while the shared one also stands for its
    // parent. For "Create New Known Issue" both pages leave the parent partial: the user page
    // stores SEC_FEA_KISS as true, the template page as false. In the last two cases the right's
    // own column is the shared one, so both pages store true.
    struct Case {
        const char *check;
        const char *column;
        const char *shared;
        bool userShared;
        bool templateShared;
    };
    const Case cases[] = {
        {"Create New Known Issue", "SEC_ADD_KISS", "SEC_FEA_KISS", true, false},
        {"Edit Time Values", "SEC_TIME_VALUE", "SEC_EDIT_TIME", true, false},
        {"Edit Rate Value", "SEC_TMBILL_RATEVALUE", "SEC_EDIT_TMBILL", true, false},
        {"Delete Existing RMA", "SEC_RMA_DELETE", "SEC_FEA_RMA", true, false},
        {"Add Attachment", "SEC_KIA_NEW", "SEC_FEA_KISS", true, false},
        {"Access Known Issues Feature", "SEC_FEA_KISS", "SEC_FEA_KISS", true, true},
        {"Reopen Time Log for Editing", "SEC_EDIT_TIME", "SEC_EDIT_TIME", true, true},
    };
    for (const Case &c : cases) {
        // A fresh tree for each case, so that no earlier right can set the shared column.
        RightsTree tree;
        const int node = tree.find(QString::fromLatin1(c.check));
        ASSERT_GE(node, 0) << c.check;
        tree.setChecked(node, true);
        const RightsRow user = tree.writeUser();
        const RightsRow templ = tree.writeTemplate();
        EXPECT_TRUE(user.value(QString::fromLatin1(c.column))) << c.check;
        EXPECT_EQ(user.value(QString::fromLatin1(c.shared)), c.userShared) << c.check;
        EXPECT_EQ(templ.value(QString::fromLatin1(c.shared)), c.templateShared) << c.check;
        // A row carries every column, with the unchecked rights stored as false and not left out.
        EXPECT_EQ(user.size(), 75);
        EXPECT_EQ(templ.size(), 75);
    }
}

// Writing and reading a user row does not give back the same tree. Only "Create New Known Issue"
// was checked, but the partial parent stored SEC_FEA_KISS as true, and on reading that column also
// checks "Access Known Issues Feature".
TEST(RightsTree, ReadingBackAUserRowShowsTheSharedParentChildChecked)
{
    RightsTree tree;
    tree.setChecked(tree.find(QStringLiteral("Create New Known Issue")), true);
    RightsTree reread;
    reread.readLeaves(tree.writeUser());
    EXPECT_EQ(reread.node(reread.find(QStringLiteral("Access Known Issues Feature"))).state, State::Checked);
    EXPECT_EQ(reread.node(reread.find(QStringLiteral("Create New Known Issue"))).state, State::Checked);
    // The template's full reading of the same row shows the same states.
    RightsTree full;
    full.readFull(tree.writeUser());
    // Compares every node, parents included, so both readings must also work out the same partial
    // states.
    for (int i = 0; i < full.count(); ++i)
        EXPECT_EQ(full.node(i).state, reread.node(i).state) << full.node(i).caption.toStdString();
}

TEST(RightsTree, EmptyRowReadsAllUncheckedAndWritesAllFalse)
{
    RightsTree tree;
    // Everything is checked first, so the reading has to clear the old states. A column missing
    // from the row counts as false and does not leave its node as it was.
    tree.checkAll(true);
    tree.readLeaves({});
    for (int i = 0; i < tree.count(); ++i)
        EXPECT_EQ(tree.node(i).state, State::Unchecked);
    for (bool v : tree.writeUser())
        EXPECT_FALSE(v);
}
