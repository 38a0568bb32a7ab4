/*
 * Runs the table modules against a real database, SQLite or PostgreSQL. SetUp creates the sample
 * tables; a test then typically gets a record from CreateObject, fills its fields through the
 * typed interface, passes it to Save, which fills in the key, and reads it back with Load or
 * Select. Modules take and return records as IInterfacePtr, and As<> reaches the columns. Several
 * tests expect keys counted from 1 in a fresh table, so an extra row saved early shifts the
 * numbers expected later. The registry test works on lists kept outside the fixture and clears
 * them at both ends.
 */
#include "sampletables.h"

#include <framework/framework.h>

#include <db/connection.h>
#include <dbfixture.h>

#include <gtest/gtest.h>

using namespace kv::data;
using kv::db::Provider;

namespace {

// Fixture whose tests each start with the sample tables in place and reach the modules through the
// helpers below.
class TableModule : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before any DDL is sent.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The DDL differs by engine, so the list is chosen by the one the test is running on.
        for (const QString &ddl : sampleTablesDdl(isPg() ? Provider::PostgreSQL : Provider::SQLite))
            exec(ddl);
    }
    const std::shared_ptr<kv::db::Connection> &conn() { return db; }

    // A second workstation: its own connection to the same database.
    std::shared_ptr<kv::db::Connection> secondConnection()
    {
        auto other = testDb->connect();
        // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in functions
        // that return void.
        EXPECT_TRUE(other.ok());
        return other.value();
    }

    IOrvRootDMPtr categories() { return TCATEGORYDM::Create(conn()); }

    // Returns the record after its Save, so the key can be read from it at once.
    std::shared_ptr<ICATEGORY> newCategory(const QString &name)
    {
        auto obj = categories()->CreateObject();
        As<ICATEGORY>(obj)->CATNAME().SetAsString(name);
        categories()->Save(obj);
        return As<ICATEGORY>(obj);
    }
};

} // namespace

// Follows one record through insert and update. The first Save finds no real key and inserts; the
// second finds the key the first one filled in and updates the same row.
TEST_P(TableModule, InsertFillsKeyAndSecondSaveUpdates)
{
    auto dm = categories();
    auto obj = dm->CreateObject();
    auto cat = As<ICATEGORY>(obj);
    cat->CATEGORY_ID().SetAsInteger(-1); // -1 also marks a new record
    cat->CATNAME().SetAsString(QStringLiteral("Printers"));
    dm->Save(obj);
    // The key is read from the object that was saved, without a Load in between.
    const int key = cat->CATEGORY_ID().AsInteger();
    EXPECT_GE(key, 1);
    // Save leaves a written field marked as loaded, as if it had come from a row.
    EXPECT_TRUE(cat->CATNAME().Loaded());

    cat->CATNAME().SetAsString(QStringLiteral("Scanners"));
    dm->Save(obj);
    // Still one row: a second insert would make this 2.
    EXPECT_EQ(dm->Count(QString(), QStringLiteral("*")), 1);
    auto loaded = As<ICATEGORY>(dm->Load(key));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->CATNAME().AsString(), QStringLiteral("Scanners"));
    EXPECT_TRUE(loaded->TEMPID().IsNull()); // never written: the column default (NULL) applies
    // A NULL read from a row is a value like any other: typed as the null
    // value, kept by a copy, gone after Clear.
    EXPECT_FALSE(loaded->TEMPID().IsUnassigned());
    // Taken before the Clear below, so it shows that a copy keeps the NULL state.
    const TPDField copy = loaded->TEMPID();
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(loaded->TEMPID().Value().metaType(), nullVariant().metaType());
    EXPECT_TRUE(copy.Value().isNull());
    // Clear leads to a third state beside value and NULL: the field is then unassigned, and IsNull
    // answers false.
    loaded->TEMPID().Clear();
    EXPECT_TRUE(loaded->TEMPID().IsUnassigned());
    EXPECT_FALSE(loaded->TEMPID().IsNull());
}

// The deleted row holds the highest key. A table that numbered new rows from the largest key
// present would hand out the same number again, and the strict comparison would fail.
TEST_P(TableModule, KeysAreNeverReused)
{
    auto first = newCategory(QStringLiteral("a"));
    const int key = first->CATEGORY_ID().AsInteger();
    // newCategory returns the typed interface while Delete takes the general one; the pointer cast
    // reaches it on the same object and shares its ownership.
    categories()->Delete(std::dynamic_pointer_cast<IInterface>(first));
    auto second = newCategory(QStringLiteral("b"));
    EXPECT_GT(second->CATEGORY_ID().AsInteger(), key);
}

// A stale copy saved by one workstation never reverts another workstation's
// edit of a column the first one did not change.
TEST_P(TableModule, UpdateWritesOnlyChangedColumns)
{
    auto obj = categories()->CreateObject();
    As<ICATEGORY>(obj)->CATNAME().SetAsString(QStringLiteral("Original"));
    As<ICATEGORY>(obj)->TEMPID().SetAsInteger(1);
    categories()->Save(obj);
    const int key = As<ICATEGORY>(obj)->CATEGORY_ID().AsInteger();

    // Loaded before the other connection saves, so this copy goes on holding the name "Original".
    auto mine = As<ICATEGORY>(categories()->Load(key));
    auto otherConn = secondConnection();
    auto theirsDm = TCATEGORYDM::Create(otherConn);
    auto theirs = theirsDm->Load(key);
    As<ICATEGORY>(theirs)->CATNAME().SetAsString(QStringLiteral("Renamed elsewhere"));
    theirsDm->Save(theirs);

    // Only TEMPID is changed here. If Save wrote all columns, the old name held in this copy would
    // overwrite "Renamed elsewhere".
    mine->TEMPID().SetAsInteger(7);
    categories()->Save(std::dynamic_pointer_cast<IInterface>(mine));

    // A new Load shows what the row holds: the name from one connection and the number from the
    // other.
    auto now = As<ICATEGORY>(categories()->Load(key));
    EXPECT_EQ(now->CATNAME().AsString(), QStringLiteral("Renamed elsewhere"));
    EXPECT_EQ(now->TEMPID().AsInteger(), 7);
}

TEST_P(TableModule, ClearWritesNullAndUnchangedSaveWritesNothing)
{
    auto cat = newCategory(QStringLiteral("x"));
    const int key = cat->CATEGORY_ID().AsInteger();
    auto loaded = categories()->Load(key);
    // The module is kept in a variable and cast to its class because LastStatement is asked of the
    // same module that did the Save.
    auto dm = std::static_pointer_cast<TAdoRootDM>(categories());
    dm->Save(loaded);
    // No field of a freshly loaded record is modified, so Save has nothing to send and the
    // statement text stays empty.
    EXPECT_TRUE(dm->LastStatement().isEmpty()) << dm->LastStatement().toStdString();

    // Clearing a loaded field counts as a change, and the unassigned value reaches the row as
    // NULL.
    As<ICATEGORY>(loaded)->CATNAME().Clear();
    dm->Save(loaded);
    EXPECT_TRUE(As<ICATEGORY>(categories()->Load(key))->CATNAME().IsNull());
}

TEST_P(TableModule, SavingARecordWhoseRowIsGoneIsAnError)
{
    auto cat = newCategory(QStringLiteral("x"));
    auto obj = std::dynamic_pointer_cast<IInterface>(cat);
    // Removes the row through the connection, so the record knows nothing of it and still carries
    // its key.
    ASSERT_TRUE(conn()->execute(QStringLiteral("DELETE FROM CATEGORY")).ok());
    // The change is needed: a record without modified fields sends no statement, and Save could
    // not notice that the row is gone.
    cat->CATNAME().SetAsString(QStringLiteral("y"));
    EXPECT_THROW(categories()->Save(obj), kv::Exception);
    // Deleting a row that is already gone raises nothing.
    EXPECT_NO_THROW(categories()->Delete(obj));
}

TEST_P(TableModule, SelectCountAndLoad)
{
    // Saved in this order, the names get the keys delta 1, alpha 2, charlie 3, bravo 4 and alpha
    // 5, which the expectations below rely on.
    for (const char *name : {"delta", "alpha", "charlie", "bravo", "alpha"})
        newCategory(QString::fromLatin1(name));
    auto dm = categories();
    // A WHERE text of blanks counts as no condition, so all five rows are counted.
    EXPECT_EQ(dm->Count(QStringLiteral("   "), QStringLiteral("*")), 5);
    EXPECT_EQ(dm->Count(QStringLiteral("CATNAME = 'alpha'"), QStringLiteral("*")), 2);
    // Count returns the number its expression yields, here the largest key and not a number of
    // rows.
    EXPECT_EQ(dm->Count(QString(), QStringLiteral("max(CATEGORY_ID)")), 5);

    // The key is the second sort column so that the two rows named alpha have a fixed order.
    auto top2 = dm->Select(QString(), QStringLiteral("CATNAME, CATEGORY_ID"), 2, false, QStringLiteral("*"));
    ASSERT_EQ(top2.size(), 2u);
    EXPECT_EQ(As<ICATEGORY>(top2[0])->CATNAME().AsString(), QStringLiteral("alpha"));
    EXPECT_EQ(As<ICATEGORY>(top2[1])->CATNAME().AsString(), QStringLiteral("alpha"));

    // Every row of one result carries its own values (the names are read once per result).
    QStringList names;
    QList<int> keys;
    for (const IInterfacePtr &row : dm->Select(QString(), QStringLiteral("CATNAME, CATEGORY_ID"), 0, false, QStringLiteral("*"))) {
        names << As<ICATEGORY>(row)->CATNAME().AsString();
        keys << As<ICATEGORY>(row)->CATEGORY_ID().AsInteger();
    }
    EXPECT_EQ(names, QStringList({QStringLiteral("alpha"), QStringLiteral("alpha"), QStringLiteral("bravo"),
                                  QStringLiteral("charlie"), QStringLiteral("delta")}));
    // By name, then key: alpha 2, alpha 5, bravo 4, charlie 3, delta 1.
    EXPECT_EQ(keys, QList<int>({2, 5, 4, 3, 1}));

    // The two alpha rows become one because only CATNAME is selected; with the key in the list all
    // five rows would differ.
    auto distinct = dm->Select(QString(), QStringLiteral("CATNAME"), 0, true, QStringLiteral("CATNAME"));
    ASSERT_EQ(distinct.size(), 4u);
    // Columns left out of the list are not loaded, so the key reads 0.
    EXPECT_EQ(As<ICATEGORY>(distinct[0])->CATEGORY_ID().AsInteger(), 0);
    // Loaded tells a column that was not selected from one whose stored value is 0.
    EXPECT_FALSE(As<ICATEGORY>(distinct[0])->CATEGORY_ID().Loaded());

    auto byField = dm->SelectByField(QStringLiteral("CATEGORY_ID"), 3, QString());
    ASSERT_EQ(byField.size(), 1u);
    EXPECT_EQ(As<ICATEGORY>(byField[0])->CATNAME().AsString(), QStringLiteral("charlie"));

    // No match gives an empty list from Select and a null pointer from Load, not an exception.
    EXPECT_TRUE(dm->Select(QStringLiteral("1=0"), QString(), 0, false, QStringLiteral("*")).empty());
    EXPECT_EQ(dm->Load(999), nullptr);
}

// Writes one value of each kind and reads it back through a new Load, so that both directions of
// the conversion are covered on each engine.
TEST_P(TableModule, TypesRoundTrip)
{
    auto dm = TKVTYPESDM::Create(conn());
    auto obj = dm->CreateObject();
    auto row = As<IKVTYPES>(obj);
    row->ACTIVE().SetAsBoolean(true);
    row->AMOUNT().SetAsFloat(12.5);
    // The quotes would end a literal and :notaparam would look like a placeholder if the text were
    // pasted into the statement; the ë checks the encoding.
    row->NAME().SetAsString(QStringLiteral("Zoë 'quoted' :notaparam"));
    // A default QString is null in Qt's sense, yet SetAsString stores it as empty text, as the
    // IsNull check after the Load shows.
    row->NOTES().SetAsString(QString());
    row->STAMP().SetValue(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    dm->Save(obj);

    auto back = As<IKVTYPES>(dm->Load(row->KVTYPES_ID().AsInteger()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->ACTIVE().AsBoolean());
    EXPECT_DOUBLE_EQ(back->AMOUNT().AsFloat(), 12.5);
    EXPECT_EQ(back->NAME().AsString(), QStringLiteral("Zoë 'quoted' :notaparam"));
    EXPECT_FALSE(back->NOTES().IsNull()); // empty text is not NULL
    EXPECT_EQ(back->STAMP().Value().toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));

    // The switch back to False must count as a change and be written, not be mistaken for a value
    // that was never set.
    back->ACTIVE().SetAsBoolean(false);
    dm->Save(std::dynamic_pointer_cast<IInterface>(back));
    EXPECT_FALSE(As<IKVTYPES>(dm->Load(row->KVTYPES_ID().AsInteger()))->ACTIVE().AsBoolean());
    // A yes/no column that was never written reads its default, False.
    auto fresh = dm->CreateObject();
    // None of its fields was set, yet Save has to insert a row and fill in the key that the next
    // line loads by.
    dm->Save(fresh);
    EXPECT_FALSE(As<IKVTYPES>(dm->Load(As<IKVTYPES>(fresh)->KVTYPES_ID().AsInteger()))->ACTIVE().AsBoolean());
}

// Selected date-times are made on first use: every way of reading them, and
// copies and edits before that, give what a loaded record gives.
TEST_P(TableModule, SelectedDateTimesReadAsLoadedOnes)
{
    auto dm = TKVTYPESDM::Create(conn());
    // Whole seconds, a fraction of 120 ms, midnight and NULL: the fraction must not be lost,
    // midnight must keep its date, and NULL must not turn into a date.
    const QVariant stamps[] = {QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
                               QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58, 120))),
                               QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), nullVariant()};
    for (const QVariant &stamp : stamps) {
        auto obj = dm->CreateObject();
        As<IKVTYPES>(obj)->STAMP().SetValue(stamp);
        dm->Save(obj);
    }
    // Ordered by key, which rises in the order of saving, so rows[i] belongs to stamps[i].
    const IInterfaceList rows = dm->Select(QString(), QStringLiteral("KVTYPES_ID"), 0, false, QStringLiteral("*"));
    ASSERT_EQ(rows.size(), std::size(stamps));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        auto selected = As<IKVTYPES>(rows[i]);
        auto loaded = As<IKVTYPES>(dm->Load(selected->KVTYPES_ID().AsInteger()));
        ASSERT_TRUE(loaded);
        // The copy has to carry everything needed to make the date-time by itself, since the
        // original is only read afterwards.
        const TPDField copy = selected->STAMP(); // copied before anything read it
        EXPECT_EQ(selected->STAMP().IsNull(), stamps[i].isNull());
        EXPECT_FALSE(selected->STAMP().IsUnassigned());
        EXPECT_TRUE(selected->STAMP().Loaded());
        // Making the value on first use must not count as an edit, or a later Save would write the
        // column without need.
        EXPECT_FALSE(selected->STAMP().Modified());
        EXPECT_EQ(selected->STAMP().AsString(), loaded->STAMP().AsString());
        EXPECT_DOUBLE_EQ(selected->STAMP().AsDateTime(), loaded->STAMP().AsDateTime());
        EXPECT_DOUBLE_EQ(selected->STAMP().AsFloat(), loaded->STAMP().AsFloat());
        // Compares the type as well, so a stamp left as text would not pass for a date-time.
        EXPECT_TRUE(VariantsEqual(selected->STAMP().Value(), loaded->STAMP().Value()));
        EXPECT_TRUE(VariantsEqual(copy.Value(), loaded->STAMP().Value()));
        // A NULL stamp has no date-time to compare; the IsNull check above covers it.
        if (!stamps[i].isNull())
            EXPECT_EQ(selected->STAMP().Value().toDateTime(), stamps[i].toDateTime());
    }
    // An edit before the first read replaces the value and is written.
    auto edited = As<IKVTYPES>(dm->Select(QString(), QStringLiteral("KVTYPES_ID"), 1, false, QStringLiteral("*"))[0]);
    // The field takes the type of what is set: an integer stays an Int even in a date-time column,
    // and the selected stamp does not come back.
    edited->STAMP().SetAsInteger(7);
    EXPECT_EQ(edited->STAMP().Value().typeId(), QMetaType::Int);
    // Replaces the 7 before anything is saved, so the row only ever receives a date-time.
    edited->STAMP().SetValue(QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
    EXPECT_TRUE(edited->STAMP().Modified());
    dm->Save(std::dynamic_pointer_cast<IInterface>(edited));
    EXPECT_EQ(As<IKVTYPES>(dm->Load(edited->KVTYPES_ID().AsInteger()))->STAMP().Value().toDateTime(),
              QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
}

TEST_P(TableModule, CreateObjectFromDataset)
{
    newCategory(QStringLiteral("joined"));
    // GLOBALSETTINGS is empty here, so the LEFT JOIN is what keeps the category row. DataKey is no
    // column of CATEGORY and must not disturb filling the record.
    auto rs = conn()->query(QStringLiteral("SELECT c.CATEGORY_ID, c.CATNAME, g.DataKey FROM CATEGORY c "
                                           "LEFT JOIN GLOBALSETTINGS g ON g.GlobalSettings_ID = c.CATEGORY_ID"));
    ASSERT_TRUE(rs.ok()) << rs.error().toStdString();
    auto obj = categories()->CreateObjectFromDS(*rs.value(), QStringLiteral("qryJoin"));
    EXPECT_EQ(As<ICATEGORY>(obj)->CATNAME().AsString(), QStringLiteral("joined"));
    EXPECT_GE(As<ICATEGORY>(obj)->CATEGORY_ID().AsInteger(), 1);

    // Without the key column the record could not be tied to its row, so it is refused. The second
    // argument only gives the dataset a name for the message.
    auto noKey = conn()->query(QStringLiteral("SELECT CATNAME FROM CATEGORY"));
    ASSERT_TRUE(noKey.ok());
    try {
        categories()->CreateObjectFromDS(*noKey.value(), QStringLiteral("qryNames"));
        // Reached only if nothing was thrown. FAIL returns from the test without throwing, so the
        // catch below does not swallow it.
        FAIL();
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dataset qryNames does not contain CATEGORY's primary key field CATEGORY_ID"));
    }
}

TEST_P(TableModule, RecordOfAnotherTableIsRefused)
{
    auto settings = TGLOBALSETTINGSDM::Create(conn())->CreateObject();
    try {
        // The record is of a fitting general type but lacks ICATEGORY, so the refusal comes at run
        // time, from the cast.
        categories()->Save(settings);
        FAIL();
    } catch (const EIntfCastError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Interface not supported"));
    }
    // The refusal has to come before any insert, so the table is still empty.
    EXPECT_EQ(conn()->scalar(QStringLiteral("SELECT count(*) FROM CATEGORY")).value().toInt(), 0);
}

TEST_P(TableModule, DatabaseErrorNamesTheStatement)
{
    try {
        categories()->Count(QStringLiteral("NOSUCHCOLUMN = 1"), QStringLiteral("*"));
        FAIL();
    } catch (const kv::Exception &e) {
        // Engines word their errors differently, so only the column name is looked for.
        EXPECT_TRUE(e.message().contains(QStringLiteral("NOSUCHCOLUMN"))) << e.what();
    }
}

TEST_P(TableModule, RegistriesReachModulesByName)
{
    // The lists are not part of the fixture, so entries from elsewhere could answer for the names
    // registered here.
    ClearRegistries();
    RegisterObjectType(QStringLiteral("Category"), TCATEGORYDM::Create(conn()));
    RegisterObjectType(QStringLiteral("GlobalSettings"), TGLOBALSETTINGSDM::Create(conn()));
    RegisterObjectType(QStringLiteral("CATEGORY"), TGLOBALSETTINGSDM::Create(conn())); // a second registration never answers
    RegisterJoinType(QStringLiteral("VIEWCATS"), TCATEGORYDM::Create(conn()));

    // The lookup ignores case. Were the later "CATEGORY" entry to answer, the record would belong
    // to GLOBALSETTINGS and the cast on the next line would not fit.
    auto obj = NewObject(QStringLiteral("category"));
    As<ICATEGORY>(obj)->CATNAME().SetAsString(QStringLiteral("by name"));
    SaveObject(QStringLiteral("CATEGORY"), obj);
    const int key = As<ICATEGORY>(obj)->CATEGORY_ID().AsInteger();
    EXPECT_EQ(CountObjects(QStringLiteral("Category"), QString(), QStringLiteral("*")), 1);
    EXPECT_EQ(SelectObjects(QStringLiteral("Category"), QString(), QString(), 0).size(), 1u);
    EXPECT_TRUE(LoadObject(QStringLiteral("Category"), key));
    // An unknown key gives a null pointer, while an unknown type name, further down, throws.
    EXPECT_EQ(LoadObject(QStringLiteral("Category"), key + 100), nullptr);
    DeleteObject(QStringLiteral("Category"), obj);
    EXPECT_EQ(CountObjects(QStringLiteral("Category"), QString(), QStringLiteral("*")), 0);

    // Join types have a list of their own: VIEWCATS is found here, but not as an object type.
    EXPECT_TRUE(GetJoinType(QStringLiteral("viewcats")));
    try {
        GetObjectType(QStringLiteral("VIEWCATS"));
        FAIL();
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Object type VIEWCATS not registered."));
    }
    try {
        CountObjects(QStringLiteral("Nothing"), QString(), QStringLiteral("*"));
        FAIL();
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Object type Nothing not registered."));
    }
    try {
        GetJoinType(QStringLiteral("Nothing"));
        FAIL();
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Join type Nothing not registered."));
    }
    // Lists the names in order of registration and as they were spelled, including the second
    // CATEGORY that never answers a lookup.
    EXPECT_EQ(RegisteredObjectTypes(),
              QStringList({QStringLiteral("Category"), QStringLiteral("GlobalSettings"), QStringLiteral("CATEGORY")}));
    // Drops the modules that were created with this test's connection, so that no later test
    // reaches them.
    ClearRegistries();
}

// Values of a WHERE text travel bound: quotes, colons and SQL in them are
// data, never statement text.
TEST_P(TableModule, SelectAndCountWithBoundParameters)
{
    // Pasted into a statement, the quote after O would end the literal and the rest would be read
    // as SQL.
    const QString hostile = QStringLiteral("O'B'; DELETE FROM T; -- :x");
    for (const QString &name : {hostile, QStringLiteral("plain"), QStringLiteral("Plain two")})
        newCategory(name);
    auto dm = categories();
    // The parameter is named with its colon, just as it stands in the WHERE text.
    auto rows = dm->SelectWithParams(QStringLiteral("CATNAME = :name"), {{QStringLiteral(":name"), hostile}});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(As<ICATEGORY>(rows[0])->CATNAME().AsString(), hostile);
    EXPECT_TRUE(As<ICATEGORY>(rows[0])->CATNAME().Loaded());
    // The pattern leaves out the first letter because LIKE ignores ASCII case on SQLite but not on
    // PostgreSQL; "%lain%" finds "plain" and "Plain two" on both.
    EXPECT_EQ(dm->CountWithParams(QStringLiteral("CATNAME LIKE :p"), {{QStringLiteral(":p"), QStringLiteral("%lain%")}}), 2);

    // Order, row limit, distinct and a column list work as in Select.
    auto limited = dm->SelectWithParams(QStringLiteral("CATEGORY_ID > :k"), {{QStringLiteral(":k"), 0}},
                                        QStringLiteral("CATEGORY_ID DESC"), 2);
    // All three keys are above 0; descending order with a limit of 2 leaves keys 3 and 2, so
    // "Plain two" comes first.
    ASSERT_EQ(limited.size(), 2u);
    EXPECT_EQ(As<ICATEGORY>(limited[0])->CATNAME().AsString(), QStringLiteral("Plain two"));
    auto names = dm->SelectWithParams(QStringLiteral("CATEGORY_ID >= :k"), {{QStringLiteral(":k"), 1}},
                                      QStringLiteral("CATNAME"), 0, true, QStringLiteral("CATNAME"));
    EXPECT_EQ(names.size(), 3u);
    EXPECT_FALSE(As<ICATEGORY>(names[0])->CATEGORY_ID().Loaded());

    // A parameter without a value is an error that names it; nothing changed.
    try {
        dm->SelectWithParams(QStringLiteral("CATNAME = :missing"), {});
        FAIL();
    } catch (const kv::Exception &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String(":missing"))) << e.what();
    }
    // Three rows also show that the DELETE inside the stored name was never run.
    EXPECT_EQ(dm->Count(QString(), QStringLiteral("*")), 3);
}

// A row with a column of the same name from a joined table fills the record
// from its own table's column, as the working row did.
TEST_P(TableModule, JoinedRowsFillTheRecordFromItsOwnTable)
{
    newCategory(QStringLiteral("own"));
    // The settings row gets key 1 to match the first category's key; otherwise the join below
    // would be empty.
    ASSERT_TRUE(conn()->execute(QStringLiteral("INSERT INTO GLOBALSETTINGS (GlobalSettings_ID, DataKey) VALUES (1, 'k')")).ok());
    // The alias puts a foreign CATNAME, holding the number 1, ahead of the category's own. Taking
    // the first column of that name would give "1" and not "own".
    auto rs = conn()->query(QStringLiteral("SELECT g.GlobalSettings_ID AS CATNAME, c.* FROM GLOBALSETTINGS g "
                                           "JOIN CATEGORY c ON c.CATEGORY_ID = g.GlobalSettings_ID"));
    ASSERT_TRUE(rs.ok()) << rs.error().toStdString();
    ASSERT_EQ((*rs)->rowCount(), 1);
    auto obj = categories()->CreateObjectFromDS(**rs);
    // The repeated name is reported as TABLE.COLUMN, and CATEGORY.CATNAME is this record's.
    EXPECT_EQ(As<ICATEGORY>(obj)->CATNAME().AsString(), QStringLiteral("own"));
    EXPECT_EQ(As<ICATEGORY>(obj)->CATEGORY_ID().AsInteger(), 1);
}

// A large Select (made into records on several threads on PostgreSQL) hands
// out every row once, in the statement's order, each record as a Load of its
// key reads it.
TEST_P(TableModule, ALargeSelectMatchesLoadingEachRecord)
{
    constexpr int kRows = 6000;
    // PostgreSQL needs the cast because text from a CASE is not converted to a timestamp column by
    // itself; SQLite takes the plain text.
    const QString stamp = isPg() ? QStringLiteral("CAST('2024-03-05 14:07:09' AS timestamp)")
                                 : QStringLiteral("'2024-03-05 14:07:09'");
    // Row i follows simple rules: i = 15 gives ACTIVE 1, AMOUNT 7.5, NOTES NULL and a stamp, while
    // i = 1 gives notes but no stamp. The space after each modulo sign matters, since QString::arg
    // would take "%2" or "%3" for a place marker.
    exec(QStringLiteral("INSERT INTO KVTYPES (ACTIVE, AMOUNT, NAME, NOTES, STAMP) "
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "SELECT i % 2, i * 0.5, 'name ' || i, CASE WHEN i % 3 = 0 THEN NULL ELSE 'caf\u00e9 ' || i END, "
                        "CASE WHEN i % 5 = 0 THEN %2 ELSE NULL END FROM n")
             .arg(kRows)
             .arg(stamp));
    auto dm = TKVTYPESDM::Create(conn());
    const IInterfaceList rows = dm->Select(QString(), QStringLiteral("KVTYPES_ID DESC"), 0, false, QStringLiteral("*"));
    ASSERT_EQ(rows.size(), size_t(kRows));
    for (int i = 0; i < kRows; ++i) {
        auto row = As<IKVTYPES>(rows[size_t(i)]);
        // In descending order index 0 holds key 6000 and index i holds 6000 - i, so a lost,
        // doubled or misplaced row shows at once. ASSERT stops there instead of reporting
        // thousands of followers.
        ASSERT_EQ(row->KVTYPES_ID().AsInteger(), kRows - i);
        // Each Load is a query, so only every 37th row is compared, 163 in all. 37 shares no
        // factor with 2, 3 or 5, so the sample meets every case of the insert's rules.
        if (i % 37 != 0)
            continue;
        auto loaded = As<IKVTYPES>(dm->Load(kRows - i));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(row->ACTIVE().Value(), loaded->ACTIVE().Value()) << i;
        EXPECT_EQ(row->AMOUNT().Value(), loaded->AMOUNT().Value()) << i;
        EXPECT_EQ(row->NAME().Value(), loaded->NAME().Value()) << i;
        // Compared apart from the text, so that a NULL turned into empty text would be noticed.
        EXPECT_EQ(row->NOTES().IsNull(), loaded->NOTES().IsNull()) << i;
        EXPECT_EQ(row->NOTES().AsString(), loaded->NOTES().AsString()) << i;
        EXPECT_EQ(row->STAMP().IsNull(), loaded->STAMP().IsNull()) << i;
        EXPECT_EQ(row->STAMP().Value(), loaded->STAMP().Value()) << i;
    }
    // The last row has key 1: 1 % 2 is 1, so ACTIVE is true, and 1 % 3 is not 0, so it has notes.
    auto last = As<IKVTYPES>(rows.back());
    EXPECT_TRUE(last->ACTIVE().AsBoolean());
    EXPECT_EQ(last->NOTES().AsString(), QStringLiteral("caf\u00e9 1"));
    // Index 5995 holds key 5, the lowest one with a stamp, since 5 % 5 is 0.
    auto fifth = As<IKVTYPES>(rows[size_t(kRows - 5)]);
    EXPECT_EQ(fifth->STAMP().Value().toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
}

// TEST_P only defines the test bodies; they run through this instantiation.
KV_DB_INSTANTIATE(TableModule);
