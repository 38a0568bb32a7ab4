// Transactions and their guard on both engines.
#include <dbfixture.h>

using namespace kv::db;

namespace {

class TransactionTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so this one
        // must check before it uses the connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(QStringLiteral("CREATE TABLE T (ID integer PRIMARY KEY, V varchar(10))"));
    }
    // The result of scalar is used unchecked, so this helper suits only places where the count
    // query is expected to succeed.
    int rows() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM T"))->toInt(); }
    void insert(int id) { exec(QStringLiteral("INSERT INTO T (ID, V) VALUES (:id, 'x')"), {{QStringLiteral(":id"), id}}); }
};

TEST_P(TransactionTest, GuardRollsBackUnlessCommitted)
{
    {
        // The inner scope makes the guard's destructor run before the next count: the connection
        // sees its own row while the transaction is open, then none.
        Transaction t(*db);
        ASSERT_TRUE(t.begin().ok());
        insert(1);
        EXPECT_EQ(rows(), 1);
    }
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(db->transactionDepth(), 0);
    {
        Transaction t(*db);
        ASSERT_TRUE(t.begin().ok());
        insert(2);
        ASSERT_TRUE(t.commit().ok());
    }
    EXPECT_EQ(rows(), 1);
}

TEST_P(TransactionTest, GuardRollsBackOnEarlyReturnAfterError)
{
    auto work = [&]() -> kv::Result<void> {
        Transaction t(*db);
        if (auto r = t.begin(); !r)
            return r;
        insert(1);
        // ID 1 is already taken, so the primary key refuses this row. The return destroys t
        // without a commit, which must also undo the first insert.
        if (auto r = db->execute(QStringLiteral("INSERT INTO T (ID, V) VALUES (1, 'dup')")); !r)
            return r.failure();
        return t.commit();
    };
    EXPECT_FALSE(work().ok());
    EXPECT_EQ(rows(), 0);
    // The connection is usable afterwards.
    insert(5);
    EXPECT_EQ(rows(), 1);
}

TEST_P(TransactionTest, NestedGuardsUseSavepoints)
{
    Transaction outer(*db);
    ASSERT_TRUE(outer.begin().ok());
    insert(1);
    {
        Transaction inner(*db);
        ASSERT_TRUE(inner.begin().ok());
        insert(2);
        // The outer guard counts as one level and the inner as the second.
        EXPECT_EQ(db->transactionDepth(), 2);
    } // inner rolled back
    // Undoing the inner level takes row 2 only. Row 3 is committed later, so rows 1 and 3 make the
    // final count of 2.
    EXPECT_EQ(rows(), 1);
    {
        Transaction inner(*db);
        ASSERT_TRUE(inner.begin().ok());
        insert(3);
        ASSERT_TRUE(inner.commit().ok());
    }
    ASSERT_TRUE(outer.commit().ok());
    EXPECT_EQ(rows(), 2);
}

TEST_P(TransactionTest, ExplicitCallsAndMisuse)
{
    // No transaction is open yet, so both calls must report failure.
    EXPECT_FALSE(db->commit().ok());
    EXPECT_FALSE(db->rollback().ok());
    ASSERT_TRUE(db->beginTransaction().ok());
    insert(1);
    ASSERT_TRUE(db->rollback().ok());
    EXPECT_EQ(rows(), 0);
    Transaction t(*db);
    EXPECT_FALSE(t.commit().ok()); // not begun
}

TEST_P(TransactionTest, UncommittedRowsAreInvisibleToAnotherConnection)
{
    auto other = testDb->connect();
    ASSERT_TRUE(other.ok()) << other.error().toStdString();
    {
        Transaction t(*db);
        ASSERT_TRUE(t.begin().ok());
        insert(1);
        EXPECT_EQ((*other)->scalar(QStringLiteral("SELECT COUNT(*) FROM T"))->toInt(), 0);
        ASSERT_TRUE(t.commit().ok());
    }
    EXPECT_EQ((*other)->scalar(QStringLiteral("SELECT COUNT(*) FROM T"))->toInt(), 1);
}

TEST_P(TransactionTest, DestroyingConnectionWithOpenTransactionRollsBack)
{
    {
        auto c = testDb->connect();
        ASSERT_TRUE(c.ok());
        // No guard is involved here: only the destruction of c at the end of the scope can undo
        // the insert.
        ASSERT_TRUE((*c)->beginTransaction().ok());
        ASSERT_TRUE((*c)->execute(QStringLiteral("INSERT INTO T (ID, V) VALUES (9, 'x')")).ok());
    }
    EXPECT_EQ(rows(), 0);
}

KV_DB_INSTANTIATE(TransactionTest);

} // namespace
