/*
 * Gives each pick-list test a newly created schema and writes rows into LISTS and LISTITEM
 * straight over the connection, so that the store under test meets data it did not write itself.
 * SetUp has to succeed before the helpers run, because they use the connection that the base
 * fixture provides. A database error in a helper is recorded as a non-fatal failure.
 */
#include "picklistfixture.h"

#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>

namespace kvtest {

void PickListTest::SetUp()
{
    DbTest::SetUp();
    // A skip or a fatal failure in the base SetUp merely returns from that function, so it has to
    // be tested here before db is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    kv::schema::installCanonicalNames();
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("first-secret");
    auto created = kv::newdb::createSchema(*db, options);
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    store = std::make_unique<kv::picklist::PickListStore>(db);
}

int PickListTest::addList(const QString &table, const QString &field, const QString &title, bool allowBlank, bool validEntry)
{
    auto id = db->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                         {{QStringLiteral("TABLE_NAME"), table},
                          {QStringLiteral("FIELD_NAME"), field},
                          {QStringLiteral("TITLE"), title.isEmpty() ? QVariant() : QVariant(title)},
                          {QStringLiteral("ALLOW_BLANK"), allowBlank},
                          {QStringLiteral("VALID_ENTRY"), validEntry}});
    EXPECT_TRUE(id.ok()) << id.error().toStdString();
    // After a failed insert the id is 0; the failure is already recorded and the test runs on.
    return int(id.valueOr(0));
}

// An empty description is stored as NULL, which DialogChangesAreRowLevel relies on when it counts
// null descriptions.
int PickListTest::addItem(int listsId, const QString &value, const QString &description, bool isDefault)
{
    auto id = db->insert(QStringLiteral("LISTITEM"), QStringLiteral("LISTITEM_ID"),
                         {{QStringLiteral("LISTS_ID"), listsId},
                          {QStringLiteral("FIELD_VAL"), value},
                          {QStringLiteral("ITEMDESC"), description.isEmpty() ? QVariant() : QVariant(description)},
                          {QStringLiteral("ISDEFAULT"), isDefault}});
    EXPECT_TRUE(id.ok()) << id.error().toStdString();
    return int(id.valueOr(0));
}

QStringList PickListTest::storedValues(int listsId)
{
    auto rs = db->query(QStringLiteral("select FIELD_VAL from LISTITEM where LISTS_ID = :id order by LISTITEM_ID"),
                        {{QStringLiteral(":id"), listsId}});
    EXPECT_TRUE(rs.ok());
    QStringList values;
    // The result already stands on its first row, so the value is read before next(); a list
    // without items ends the loop at once.
    for (auto &r = **rs; !r.eof(); r.next())
        values << r.value(0).toString();
    return values;
}

// Returns a count instead of a yes or no, so that a test can tell a list created twice from one
// created once.
int PickListTest::listCount(const QString &table, const QString &field)
{
    auto n = db->scalar(QStringLiteral("select count(*) from LISTS where TABLE_NAME = :t and FIELD_NAME = :f"),
                        {{QStringLiteral(":t"), table}, {QStringLiteral(":f"), field}});
    EXPECT_TRUE(n.ok());
    return n.valueOr(QVariant()).toInt();
}

} // namespace kvtest
