// The category and product tree on both engines: names bound, duplicates and
// blanks refused as the database compares them, products with hot tips or
// known issues kept, "<None>" protected, and moves saved at once.
#include <client/hottips/catprodtree.h>
#include <client/hottips/hottiproles.h>

#include <dbfixture.h>
#include <newdb/newdatabase.h>

#include <gtest/gtest.h>

using namespace kv::hottips;

namespace kvtest {
namespace {

// Each test gets a new schema holding two categories, four products and one hot tip, so every
// refusal checked below has a row that causes it. Tests load the tree through context(), look rows
// up by text with find(), and compare both the model and the tables after a change.
class CatProdTreeDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The base set-up may have skipped the test or left no connection; without this return the
        // lines below would dereference a null db.
        if (IsSkipped() || !db)
            return;
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("pw");
        ASSERT_TRUE(kv::newdb::createSchema(*db, options).ok());
        // Emptying both tables makes row counts and positions depend on the rows below alone.
        // Products go first because they refer to categories.
        exec("DELETE FROM PROD");
        exec("DELETE FROM CATEGORY");
        exec("INSERT INTO CATEGORY (CATEGORY_ID, CATNAME) VALUES (101, 'printers')");
        exec("INSERT INTO CATEGORY (CATEGORY_ID, CATNAME) VALUES (102, 'Accounting')");
        exec("INSERT INTO PROD (PROD_ID, CATEGORY_ID, PRODCODE, PRODDESC) VALUES (110, 101, 'LASER', 'Laser')");
        exec("INSERT INTO PROD (PROD_ID, CATEGORY_ID, PRODCODE, PRODDESC) VALUES (111, 101, 'INK', 'Ink jet')");
        exec("INSERT INTO PROD (PROD_ID, CATEGORY_ID, PRODCODE, PRODDESC) VALUES (112, 101, '<None>', 'None')");
        exec("INSERT INTO PROD (PROD_ID, CATEGORY_ID, PRODCODE, PRODDESC) VALUES (120, 102, 'LEDGER', 'Ledger')");
        exec("INSERT INTO HOTTIPS (HOTTIPS_ID, TIPID, PROD_ID) VALUES (1, 'T1', 110)");
    }
    HotTipContext context()
    {
        HotTipContext c;
        c.connection = db;
        return c;
    }
    QModelIndex find(CatProdTree &t, const QString &text)
    {
        // Searches column 0 at every level, which holds category names and product descriptions;
        // product codes are in column 1. So "None" finds product 112, whose code is "<None>". No
        // hit gives an invalid index.
        const QModelIndexList hits = t.model().match(t.model().index(0, 0), Qt::DisplayRole, text, 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
        return hits.value(0);
    }
};

TEST_P(CatProdTreeDb, LoadSortAndChange)
{
    CatProdTree t(context());
    ASSERT_TRUE(t.load().ok());
    ASSERT_EQ(t.model().rowCount(), 2);
    EXPECT_EQ(t.model().index(0, 0).data().toString(), "Accounting"); // ignoring case
    const QModelIndex printers = t.model().index(1, 0);
    // Products are ordered by code: "<None>" comes before INK, and INK before LASER.
    EXPECT_EQ(t.model().index(0, 1, printers).data().toString(), "<None>");
    EXPECT_EQ(t.model().index(1, 1, printers).data().toString(), "INK");

    EXPECT_EQ(t.newCategory(QString()).error(), "The category name must not be blank.");
    EXPECT_EQ(t.newCategory("Accounting").error(), "The category name must not be a duplicate of an existing category.");
    // The apostrophes would end an SQL literal early if the name were spliced into the statement.
    auto made = t.newCategory("O'Brien's tools");
    ASSERT_TRUE(made.ok()) << made.error().toStdString();

    EXPECT_EQ(t.deleteQuestion(find(t, "Laser")).error(), "Unable to delete a product that has hot tips");
    EXPECT_EQ(t.deleteQuestion(find(t, "None")).error(), "You are not allowed to remove the \"<None>\" category.");
    EXPECT_TRUE(t.deleteQuestion(find(t, "printers")).error().startsWith("Unable to delete a category that still has products"));
    // A successful result carries the question to ask, and an empty one means no question is
    // needed. Indexes are looked up anew for each call, since a change to the model can invalidate
    // old ones.
    EXPECT_EQ(*t.deleteQuestion(find(t, "Ink jet")), "Are you certain you wish to delete product INK ?");
    ASSERT_TRUE(t.remove(find(t, "Ink jet")).ok());
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM PROD WHERE PROD_ID = 111")->toInt(), 0);

    // Product codes are unique within a category.
    auto dup = t.checkProduct(102, QString(), {"LEDGER", "Other", {}});
    ASSERT_TRUE(dup.ok());
    // The outer result says whether the check could run, the inner one holds the refusal. Category
    // 102 already has LEDGER as product 120.
    EXPECT_EQ(**dup, "A product must have a unique code within each category");
    // The index is a product, not a category: the new one joins Ledger's category, 102.
    auto added = t.newProduct(find(t, "Ledger"), {"AP", "Payables", "notes"});
    ASSERT_TRUE(added.ok()) << added.error().toStdString();

    // Dragging a product onto another category's product moves it there.
    auto moved = t.moveProduct(find(t, "Laser"), find(t, "Payables"));
    ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
    EXPECT_EQ(db->scalar("SELECT CATEGORY_ID FROM PROD WHERE PROD_ID = 110")->toInt(), 102);
    EXPECT_FALSE(t.moveProduct(find(t, "None"), find(t, "Accounting")).ok());
    const QModelIndex accounting = find(t, "Accounting");
    // No second load() is made, so the model itself must have put AP and the moved LASER in code
    // order, ahead of LEDGER.
    EXPECT_EQ(t.model().index(0, 1, accounting).data().toString(), "AP");
    EXPECT_EQ(t.model().index(1, 1, accounting).data().toString(), "LASER");
    // An empty category goes without asking.
    EXPECT_EQ(*t.deleteQuestion(find(t, "O'Brien's tools")), QString());
    ASSERT_TRUE(t.remove(find(t, "O'Brien's tools")).ok());
}

KV_DB_INSTANTIATE(CatProdTreeDb);

} // namespace
} // namespace kvtest
