// The patcher on real databases: a new database needs nothing; an older one
// (a table, a column, an index and a view missing, rows in it) is brought back
// to the definition with every row kept; a change that fails leaves the
// database as it was before that change; a crafted definition changes nothing.
#include <dbpatch/databasepatcher.h>
#include <dbpatch/dbdefinition.h>

#include <newdb/newdatabase.h>

#include <dbfixture.h>

#include <QTemporaryDir>

#include <ticket/ticket.h>
#include <ticketfixture.h>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::dbpatch;

namespace {

// A failed load is recorded as a test failure, but the function still returns an empty document:
// the fatal ASSERT macros need a void function, so EXPECT is used. tableOf() then finds nothing in
// that document and returns a null element.
QDomDocument shipped()
{
    auto doc = loadDefinition(QStringLiteral(KV_SHIPPED_DEFINITION));
    EXPECT_TRUE(doc.ok()) << (doc ? std::string() : doc.error().toStdString());
    return doc ? *doc : QDomDocument();
}

// Ignores case, so a table is found however the definition or the database spells its name.
// Without a match the element is null; reading children of a null element gives null again, so
// callers may chain calls before they check.
QDomElement tableOf(const QDomDocument &doc, const QString &name)
{
    const QDomElement tables = doc.documentElement().firstChildElement(QStringLiteral("tables"));
    for (QDomElement t = tables.firstChildElement(QStringLiteral("table")); !t.isNull();
         t = t.nextSiblingElement(QStringLiteral("table")))
        if (t.attribute(QStringLiteral("name")).compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return QDomElement();
}

// Adds elements parsed from `xml` to the `fields` (or whole table list).
void append(QDomDocument &doc, QDomElement parent, const QString &xml)
{
    QDomDocument part;
    // Being fatal, this ends only append(), not the test that called it; the test goes on with an
    // unchanged document.
    ASSERT_TRUE(part.setContent(xml));
    // A node belongs to its document, so it must be imported before it can be attached; true
    // copies its children as well. The parent is passed by value, yet the caller's document
    // changes, because a QDomElement is a handle to a shared node.
    parent.appendChild(doc.importNode(part.documentElement(), true));
}

// Gives each test a complete, freshly created schema, which the test then damages or compares with
// an altered definition.
class DatabasePatcherTest : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The schema creation below dereferences db, so setup ends here if the base left it null.
        if (!db)
            return;
        newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("first-Pass");
        auto made = newdb::createSchema(*db, options);
        // A fatal failure in SetUp() keeps googletest from running the test body, so no test works
        // on a half-made schema.
        ASSERT_TRUE(made) << made.error().toStdString();
    }

    // Makes a new patcher on each call, so a call after patch() compares the database as it is by
    // then. A failed examination is recorded but does not stop the test, and the patcher is
    // returned either way, since patch() and failedItem() are called on the same object
    // afterwards.
    std::unique_ptr<DatabasePatcher> examine(const QDomDocument &reference, PatchOptions options = {})
    {
        auto patcher = std::make_unique<DatabasePatcher>(db, options);
        auto ok = patcher->examine(reference);
        EXPECT_TRUE(ok) << (ok ? std::string() : ok.error().toStdString());
        return patcher;
    }

    // A failed query gives an empty value and so 0, the same as an empty table. To learn whether a
    // table exists, check ok() on the scalar, as the tests below do.
    qint64 count(const QString &table) { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).valueOr({}).toLongLong(); }
};

} // namespace

TEST_P(DatabasePatcherTest, ANewDatabaseNeedsNothing)
{
    auto patcher = examine(shipped());
    EXPECT_FALSE(patcher->needed()) << patcher->patchLines().join(QLatin1Char('\n')).toStdString();
    // The description knows every table, its key and its indexes.
    const QDomElement inquiry = tableOf(patcher->description(), QStringLiteral("INQUIRY"));
    ASSERT_FALSE(inquiry.isNull());
    // Stays true once an index has matched, so the order of the indexes does not matter. The match
    // needs the exact text True for primary, while the column name may be in either case.
    bool key = false;
    const QDomElement indexes = inquiry.firstChildElement(QStringLiteral("indexes"));
    for (QDomElement ix = indexes.firstChildElement(); !ix.isNull(); ix = ix.nextSiblingElement())
        key = key || (ix.attribute(QStringLiteral("primary")) == QLatin1String("True")
                      && ix.attribute(QStringLiteral("column")).compare(QLatin1String("INQUIRY_ID"), Qt::CaseInsensitive) == 0);
    EXPECT_TRUE(key);
}

TEST_P(DatabasePatcherTest, AnOlderDatabaseIsBroughtBackWithEveryRowKept)
{
    // The rows must go in before the drops below, because the insert names BBSStyle. The doubled
    // quote stores one quote, so DESCR holds both a quote and a semicolon, which would upset a
    // patch that rebuilt rows as plain SQL text.
    for (int i = 0; i < 25; ++i) {
        exec(QStringLiteral("INSERT INTO BBSMAIN (BBSName, BBSStyle, BBSPublic) VALUES (:n, :s, 1)"),
             {{QStringLiteral(":n"), QStringLiteral("Board %1").arg(i)}, {QStringLiteral(":s"), i}});
        exec(QStringLiteral("INSERT INTO INQUIRY (INQNO, DESCR) VALUES (:n, 'it''s; here')"),
             {{QStringLiteral(":n"), QStringLiteral("Q%1").arg(i)}});
    }
    exec(QStringLiteral("DROP TABLE BBSCMNTS"));
    // This discards the values 0 to 24 stored above. The patch can bring back the column but not
    // its contents, so the checks below count rows and read BBSName instead.
    exec(QStringLiteral("ALTER TABLE BBSMAIN DROP COLUMN BBSStyle"));
    exec(QStringLiteral("DROP INDEX INQUIRY_INQNO"));
    exec(QStringLiteral("DROP VIEW VIEWBUGS"));

    auto patcher = examine(shipped());
    // Compares the whole list, so the order counts too. The lines are not grouped by kind: here a
    // table comes first, while in the test of a failing change the new table comes after two
    // fields.
    EXPECT_EQ(patcher->patchLines(), (QStringList{QStringLiteral("Add Table BBSCMNTS"), QStringLiteral("Add field BBSMAIN.BBSStyle"),
                                                  QStringLiteral("Add index INQUIRY.INQUIRY_INQNO"), QStringLiteral("Add view VIEWBUGS")}));
    auto done = patcher->patch();
    ASSERT_TRUE(done) << done.error().toStdString();

    EXPECT_FALSE(examine(shipped())->needed());
    EXPECT_EQ(count(QStringLiteral("BBSMAIN")), 25);
    EXPECT_EQ(count(QStringLiteral("INQUIRY")), 25);
    // A row count would not notice lost contents, so one name is read back as well.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT BBSName FROM BBSMAIN WHERE BBSName = 'Board 7'")).valueOr({}).toString(),
              QStringLiteral("Board 7"));
    EXPECT_EQ(count(QStringLiteral("VIEWBUGS")), 0);
    // The new table takes rows with keys drawn by the database.
    exec(QStringLiteral("INSERT INTO BBSCMNTS (CmntBody) VALUES ('first')"));
    EXPECT_EQ(count(QStringLiteral("BBSCMNTS")), 1);
}

// A database of the version before the current queue's indexes (the owner's
// index on NOPER alone) gets them, and keeps its old index.
TEST_P(DatabasePatcherTest, TheQueueIndexesAreAddedToAnOlderDatabase)
{
    exec(QStringLiteral("INSERT INTO INQUIRY (INQNO, NOPER, STATE) VALUES ('Q1', 'TBAKER', 'S')"));
    exec(QStringLiteral("DROP INDEX INQUIRY_NOPER_FINISHED"));
    exec(QStringLiteral("DROP INDEX INQUIRY_STATE_WHENSCHED"));
    exec(QStringLiteral("DROP INDEX INQUIRY_LDATE"));
    // The shipped definition does not name this index. It gets no line in the list below and does
    // not make needed() true after the patch: the comparison looks for what the database lacks,
    // not for what it has in addition.
    exec(QStringLiteral("CREATE INDEX INQUIRY_NOPER ON INQUIRY (NOPER)"));
    auto patcher = examine(shipped());
    EXPECT_EQ(patcher->patchLines(), (QStringList{QStringLiteral("Add index INQUIRY.INQUIRY_LDATE"),
                                                  QStringLiteral("Add index INQUIRY.INQUIRY_NOPER_FINISHED"),
                                                  QStringLiteral("Add index INQUIRY.INQUIRY_STATE_WHENSCHED")}));
    auto done = patcher->patch();
    ASSERT_TRUE(done) << done.error().toStdString();
    EXPECT_FALSE(examine(shipped())->needed());
    EXPECT_EQ(count(QStringLiteral("INQUIRY")), 1);
}

// A database of the version before the ticket records gets their table, and
// tickets are then issued and redeemed over it.
TEST_P(DatabasePatcherTest, TheTicketRecordsAreAddedToAnOlderDatabase)
{
    exec(QStringLiteral("DROP TABLE ISSUEDTICKETS"));
    auto patcher = examine(shipped());
    // Asks only that this line is present, whatever else is listed; the needed() check after the
    // patch covers the rest.
    EXPECT_TRUE(patcher->patchLines().contains(QStringLiteral("Add Table ISSUEDTICKETS"))) << patcher->patchLines().join(QLatin1Char('|')).toStdString();
    auto done = patcher->patch();
    ASSERT_TRUE(done) << done.error().toStdString();
    EXPECT_FALSE(examine(shipped())->needed());

    // Declared before the office so that it is destroyed after it. The directory is deleted with
    // this object, and the ticket's path lies inside it.
    QTemporaryDir run;
    const kv::ticket::TicketOffice office(kvtest::ticketLedger(db), run.filePath(QStringLiteral("kelvaro-tickets")));
    auto issued = office.issue(QStringLiteral("KvConfig"), kv::ticket::TicketHolder{1, QStringLiteral("ADMIN")});
    ASSERT_TRUE(issued) << issued.error().toStdString();
    EXPECT_EQ(count(QStringLiteral("ISSUEDTICKETS")), 1);
    // Uses the same two values the ticket was issued with, KvConfig and 1. The row count goes from
    // 1 back to 0, so redeeming removes the record.
    EXPECT_TRUE(office.redeem(issued->path, QStringLiteral("KvConfig"), 1));
    EXPECT_EQ(count(QStringLiteral("ISSUEDTICKETS")), 0);
}

TEST_P(DatabasePatcherTest, AColumnThatMayNotBeNullIsAddedToATableWithRows)
{
    // The row must exist before the patch. In an empty table a NOT NULL column can be added
    // without trouble, as no row needs a value for it.
    exec(QStringLiteral("INSERT INTO BBSMAIN (BBSName) VALUES ('one')"));
    QDomDocument reference = shipped();
    QDomElement fields = tableOf(reference, QStringLiteral("BBSMAIN")).firstChildElement(QStringLiteral("fields"));
    // Neither new field has the nullable attribute, which the other tests set to -1 for a column
    // that may be null. The patch therefore has to supply a value for the row already there.
    append(reference, fields, QStringLiteral("<field name=\"BBSRequired\" type=\"130\" length=\"20\"/>"));
    append(reference, fields, QStringLiteral("<field name=\"BBSFlag\" type=\"11\"/>"));
    auto patcher = examine(reference);
    ASSERT_EQ(patcher->patchLines().size(), 2);
    auto done = patcher->patch();
    ASSERT_TRUE(done) << done.error().toStdString();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT BBSFlag FROM BBSMAIN")).valueOr({}).toInt(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT BBSRequired FROM BBSMAIN")).valueOr({}).toString(), QString());
}

TEST_P(DatabasePatcherTest, AChangeThatFailsLeavesTheDatabaseAsBeforeIt)
{
    QDomDocument reference = shipped();
    append(reference, tableOf(reference, QStringLiteral("BBSMAIN")).firstChildElement(QStringLiteral("fields")),
           QStringLiteral("<field name=\"BBSExtra\" nullable=\"-1\" type=\"3\"/>"));
    // A new table whose index names a column it lacks: the table is made and
    // the index fails in the same transaction.
    append(reference, reference.documentElement().firstChildElement(QStringLiteral("tables")),
           QStringLiteral("<table name=\"ZZNEW\"><fields><field name=\"ZZNEW_ID\" type=\"3\" identity=\"-1\"/>"
                          "<field name=\"NAME\" nullable=\"-1\" type=\"130\" length=\"10\"/></fields><indexes>"
                          "<index name=\"PrimaryKey\" primary=\"True\" unique=\"True\" column=\"ZZNEW_ID\"/>"
                          "<index name=\"ZZNEW_MISSING\" column=\"NOSUCHCOLUMN\"/></indexes><links/></table>"));
    // Added to the document after ZZNEW but expected before it in the list: USERS already stands
    // earlier among the tables, while ZZNEW was appended at their end.
    append(reference, tableOf(reference, QStringLiteral("USERS")).firstChildElement(QStringLiteral("fields")),
           QStringLiteral("<field name=\"ZZLATER\" nullable=\"-1\" type=\"3\"/>"));
    auto patcher = examine(reference);
    EXPECT_EQ(patcher->patchLines(), (QStringList{QStringLiteral("Add field BBSMAIN.BBSExtra"), QStringLiteral("Add field USERS.ZZLATER"),
                                                  QStringLiteral("Add Table ZZNEW")}));
    auto done = patcher->patch();
    ASSERT_FALSE(done);
    // Only the start is compared: the patch line and a colon. The text after it gives the cause
    // and is left open.
    EXPECT_TRUE(done.error().startsWith(QStringLiteral("Add Table ZZNEW: "))) << done.error().toStdString();
    // Counts from zero along patchLines(): 0 is BBSMAIN.BBSExtra, 1 is USERS.ZZLATER and 2 is the
    // table ZZNEW.
    EXPECT_EQ(patcher->failedItem(), 2);
    // The changes before it stay; the failed one left nothing behind.
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT BBSExtra FROM BBSMAIN")).ok());
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT ZZLATER FROM USERS")).ok());
    // The query itself must fail. A successful count of 0 would mean that an empty ZZNEW stayed
    // behind when its index could not be made.
    EXPECT_FALSE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ZZNEW")).ok());
    // A new examination lists only the failed change, so a later run takes up from there and does
    // not add the two fields again.
    const QStringList left = examine(reference)->patchLines();
    EXPECT_EQ(left, QStringList{QStringLiteral("Add Table ZZNEW")});
}

TEST_P(DatabasePatcherTest, ACraftedDefinitionChangesNothing)
{
    // Each text puts a second statement in a different place: the table name, a field name and a
    // default value. Joined into SQL unchanged, each would carry a DROP TABLE USERS along, so the
    // definition has to be refused as a whole.
    const QStringList crafted = {
        QStringLiteral("<table name=\"x; DROP TABLE USERS\"><fields><field name=\"A\" nullable=\"-1\" type=\"3\"/></fields>"
                       "<indexes/><links/></table>"),
        QStringLiteral("<table name=\"ZZOK\"><fields><field name=\"A) ; DROP TABLE USERS; --\" nullable=\"-1\" type=\"3\"/>"
                       "</fields><indexes/><links/></table>"),
        QStringLiteral("<table name=\"ZZOK\"><fields><field name=\"A\" default=\"0); DROP TABLE USERS; --\" type=\"3\"/>"
                       "</fields><indexes/><links/></table>"),
    };
    for (const QString &xml : crafted) {
        // Loaded again for each text, so that a refusal can only come from the text under test and
        // not from one appended in an earlier pass.
        QDomDocument reference = shipped();
        append(reference, reference.documentElement().firstChildElement(QStringLiteral("tables")), xml);
        // Built directly because the fixture's examine() expects success and would record the
        // wanted refusal as a failure.
        DatabasePatcher patcher(db, {});
        auto ok = patcher.examine(reference);
        EXPECT_FALSE(ok) << xml.toStdString();
        // patch() is not called in this test, so this and the next check show that the examination
        // alone neither dropped USERS nor created ZZOK.
        EXPECT_TRUE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM USERS")).ok());
        EXPECT_FALSE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ZZOK")).ok());
    }
}

TEST_P(DatabasePatcherTest, AGeneratedDefinitionDescribesTheSameDatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("masterdatabase.xml"));
    auto written = DatabasePatcher::generate(*db, path, QStringLiteral("today"));
    ASSERT_TRUE(written) << written.error().toStdString();
    auto generated = loadDefinition(path);
    ASSERT_TRUE(generated);
    // Compares the database with a definition written from it, so a type or name that is written
    // one way and read another shows up as a patch line. A table left out of the file would not
    // show up, since extras in the database are not reported; the loop below looks for that.
    EXPECT_FALSE(examine(*generated)->needed());
    // Everything the shipped definition names is in the generated one.
    auto patcher = std::make_unique<DatabasePatcher>(db, PatchOptions{});
    const QDomElement shippedTables = shipped().documentElement().firstChildElement(QStringLiteral("tables"));
    int tables = 0;
    for (QDomElement t = shippedTables.firstChildElement(); !t.isNull(); t = t.nextSiblingElement(), ++tables)
        EXPECT_FALSE(tableOf(*generated, t.attribute(QStringLiteral("name"))).isNull()) << t.attribute("name").toStdString();
    // Guards the loop above, which would pass without checking anything if the shipped definition
    // had no tables. The count is taken in the loop's step, one for each table element.
    EXPECT_GT(tables, 50);
    // Generation records nullability and defaults.
    const QDomElement fields = tableOf(*generated, QStringLiteral("BBSMAIN")).firstChildElement(QStringLiteral("fields"));
    // One column serves as the sample: BBSPublic must carry a default attribute. Only its presence
    // is checked, not its text.
    bool sawDefault = false;
    for (QDomElement f = fields.firstChildElement(); !f.isNull(); f = f.nextSiblingElement())
        sawDefault = sawDefault || (f.attribute(QStringLiteral("name")).compare(QLatin1String("BBSPublic"), Qt::CaseInsensitive) == 0 && f.hasAttribute(QStringLiteral("default")));
    EXPECT_TRUE(sawDefault);
}

// A TEST_P body runs only for a suite that has been instantiated, so a new parameterized suite
// needs a line like this as well.
KV_DB_INSTANTIATE(DatabasePatcherTest);
