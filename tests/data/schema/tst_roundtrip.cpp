// Every generated table class against the schema, and every table through its
// module: a record with a value in each column is inserted, loaded back and
// updated, on both engines.

#include <newdb/newdatabase.h>
#include <schema/catalog.h>
#include <schema/schemacheck.h>
#include <tables/kelvarodm.h>

#include <framework/framework.h>

#include <dbfixture.h>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::data;

namespace {

// An empty SQLite database for tests that need modules but no tables.
struct ScratchDatabase {
    // Failures are thrown because a fatal test assertion returns from its function and cannot be
    // used in a constructor.
    ScratchDatabase()
    {
        auto created = kvtest::TestDatabase::create(kvtest::Engine::SQLite);
        if (!created)
            throw std::runtime_error(created.error().toStdString());
        testDb = std::move(*created);
        auto c = testDb->connect();
        if (!c)
            throw std::runtime_error(c.error().toStdString());
        connection = *c;
    }
    // Members are destroyed in reverse order of declaration, so the connection is let go before
    // the test database it belongs to. Keep this order.
    std::unique_ptr<kvtest::TestDatabase> testDb;
    std::shared_ptr<db::Connection> connection;
};

TEST(GeneratedClasses, MetadataOfEveryTableIsTheSchemas)
{
    for (const schema::Table &t : schema::tables()) {
        SCOPED_TRACE(t.name);
        const TTableMeta *meta = MetaForTable(QLatin1String(t.name));
        ASSERT_NE(meta, nullptr);
        EXPECT_STREQ(meta->tableName, t.name);
        EXPECT_STREQ(meta->keyFieldName, t.key);
        // The sizes are asserted first because the loop indexes both lists with the same i, and a
        // shorter one would be read past its end.
        ASSERT_EQ(meta->columns.size(), t.columns.size());
        for (size_t i = 0; i < t.columns.size(); ++i) {
            // Columns are compared place by place, so the generated class must keep the order of
            // the catalogue as well as its names. Other tests rely on this when they use one index
            // for a record's fields and the catalogue's columns.
            EXPECT_STREQ(meta->columns[i].name, t.columns[i].name);
            EXPECT_EQ(int(meta->columns[i].type), t.columns[i].fieldType) << t.columns[i].name;
            EXPECT_EQ(meta->columns[i].size, t.columns[i].size) << t.columns[i].name;
        }
        EXPECT_STREQ(meta->columns[size_t(meta->keyIndex)].name, t.key);
        EXPECT_TRUE(isSortedForLookup(*meta));
    }
}

TEST(GeneratedClasses, RecordsAnswerTheirInterfaces)
{
    auto category = std::make_shared<TCATEGORY>(nullptr);
    // Names are found without regard to case and positions count from 0, so catname is the second
    // column. An unknown name gives -1 rather than an exception.
    EXPECT_EQ(category->IndexOfField(QStringLiteral("catname")), 1);
    EXPECT_EQ(category->IndexOfField(QStringLiteral("nothing")), -1);
    // The addresses are compared, not the values: the named accessor and the indexed one must give
    // the same field object, or a change through one would be lost to the other.
    EXPECT_EQ(&category->CATNAME(), &category->FieldByIndex(1));
    EXPECT_EQ(category->CATEGORY_ID().AsInteger(), 0);

    auto settings = std::make_shared<TGLOBALSETTINGS>(nullptr);
    EXPECT_EQ(settings->KeyFieldName(), QStringLiteral("GlobalSettings_ID"));
    EXPECT_EQ(settings->TableName(), QStringLiteral("GLOBALSETTINGS"));

    // FIELDMAP has columns named like two metadata operations; both stay reachable.
    auto fieldMap = std::make_shared<TFIELDMAP>(nullptr);
    // Which TableName is meant depends on the interface it is called through. The metadata
    // interface returns the name of the table, and the column interface returns the field of that
    // name.
    IMetaData &meta = *fieldMap;
    EXPECT_EQ(meta.TableName(), QStringLiteral("FIELDMAP"));
    EXPECT_EQ(meta.FieldName(0), QStringLiteral("CANMODIFY"));
    IFIELDMAP &columns = *fieldMap;
    EXPECT_EQ(&columns.TableName(), &fieldMap->FieldByName(QStringLiteral("TableName")));
    EXPECT_EQ(&columns.FieldName(), &fieldMap->FieldByName(QStringLiteral("FieldName")));

    auto reports = std::make_shared<TReports>(nullptr);
    EXPECT_EQ(reports->KeyFieldName(), QStringLiteral("REPORT_ID"));
    EXPECT_EQ(reports->TableName(), QStringLiteral("Reports"));

    // A record of the wrong kind shows up in two ways: the query for its interface gives null,
    // while saving it through a module for another table throws.
    IInterfacePtr timelog = std::make_shared<TTIMELOG>(nullptr);
    EXPECT_EQ(Supports<IINQUIRY>(timelog), nullptr);
    ScratchDatabase scratch;
    EXPECT_THROW(TINQUIRYDM(scratch.connection).Save(timelog), EIntfCastError);
}

TEST(Registration, ClientObjectTypesInOrderAndJoinTypesSkippedUntilDefined)
{
    ScratchDatabase scratch;
    // The registries are shared by the whole process, so each test clears them before it registers
    // and again when it ends. Otherwise its lists would depend on which tests ran earlier.
    ClearRegistries();
    RegisterKelvaroTypes(scratch.connection);
    QStringList expected;
    for (const char *name : schema::clientObjectTypes())
        expected << QLatin1String(name);
    EXPECT_EQ(RegisteredObjectTypes(), expected);
    EXPECT_EQ(RegisteredObjectTypes().size(), 37);
    EXPECT_NE(GetObjectType(QStringLiteral("users")), nullptr);
    EXPECT_THROW(GetObjectType(QStringLiteral("VIEWCURINQ")), kv::Exception);

    QStringList joins;
    for (const char *name : schema::clientJoinTypes())
        joins << QLatin1String(name);
    // This copy is taken before the join types are registered a second time. Say there are 10
    // names and 3 are skipped: the first registration leaves 7, the second brings the list to 14,
    // and 7 + 3 accounts for all 10.
    QStringList registered = RegisteredJoinTypes();
    const QStringList skipped = RegisterKelvaroJoinTypes(scratch.connection);
    for (const QString &name : skipped)
        EXPECT_TRUE(joins.contains(name));
    EXPECT_EQ(RegisteredJoinTypes().size(), 2 * registered.size());
    EXPECT_EQ(registered.size() + skipped.size(), joins.size());
    ClearRegistries();
}

TEST(Registration, ConfigurationUtilityRegistersFiftyTablesByName)
{
    ScratchDatabase scratch;
    ClearRegistries();
    EXPECT_TRUE(RegisterObjectTypes(scratch.connection));
    QStringList expected;
    for (const char *name : schema::configObjectTypes())
        expected << QLatin1String(name);
    EXPECT_EQ(RegisteredObjectTypes(), expected);
    EXPECT_EQ(expected.size(), 50);
    EXPECT_TRUE(RegisteredJoinTypes().isEmpty());
    EXPECT_NE(GetObjectType(QStringLiteral("bbspost")), nullptr);
    ClearRegistries();
}

class TableRoundTrip : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // A skip in the base class returns only from the base SetUp, so it has to be noticed here.
        // Without this check the schema would be created on a connection that was not set up.
        if (IsSkipped())
            return;
        schema::installCanonicalNames();
        newdb::NewDatabaseOptions o;
        o.supervisorPassword = QStringLiteral("pw");
        auto r = newdb::createSchema(*db, o);
        ASSERT_TRUE(r) << r.error().toStdString();
    }
};

const QDateTime kWhen(QDate(2026, 5, 6), QTime(7, 8, 9));

// A value of the column's type that differs from column to column.
void fill(TPDField &f, const schema::Column &c, int seed)
{
    using enum schema::ColumnType;
    // The seed is the position of the column, so two columns swapped on the way to or from the
    // database usually show up as different values. Boolean is the exception, since it is true for
    // each seed.
    switch (c.type) {
    case Integer: f.SetAsInteger(1000 + seed); break;
    case SmallInt: f.SetAsInteger(seed + 3); break;
    // Values from 60000 exceed 32767, the largest signed 16-bit number, so a column stored in that
    // type would fail here.
    case Word: f.SetAsInteger(60000 + seed); break;
    case Boolean: f.SetAsBoolean(true); break;
    // Quarters and halves have an exact binary form, so no rounding gets into the comparison.
    case Float: f.SetAsFloat(seed + 0.25); break;
    case Decimal: f.SetAsFloat(seed + 0.5); break;
    case DateTime: f.SetAsDateTime(toTDateTime(kWhen.addDays(seed))); break;
    // The length is given because the first byte is zero and would end a C string. The byte 0xFE
    // never occurs in UTF-8, so a column treated as text would damage the value.
    case Bytes: f.SetValue(QByteArray("\x00\x01\xfe", 3) + QByteArray::number(seed)); break;
    case Text: {
        // The text is padded and then cut to the column's size, so it fills the column. For a size
        // of 10 and seed 12 it is é12 followed by seven x. The accented letter takes two bytes in
        // UTF-8, which shows up a limit counted in bytes.
        QString s = QStringLiteral("é") + QString::number(seed) + QString(c.storedSize, QLatin1Char('x'));
        f.SetAsString(s.left(c.size));
        break;
    }
    // The 3000 symbols take three bytes each in UTF-8, so the value is over 9000 bytes long. The
    // seed comes last, so a shortened value does not compare equal.
    case Memo: f.SetAsString(QStringLiteral("memo ") + QString(3000, QChar(0x263A)) + QString::number(seed)); break;
    }
}

void expectSame(const TPDField &got, const TPDField &want, const schema::Column &c)
{
    SCOPED_TRACE(c.name);
    using enum schema::ColumnType;
    EXPECT_TRUE(got.Loaded());
    switch (c.type) {
    case Integer:
    case SmallInt:
    case Word: EXPECT_EQ(got.AsInteger(), want.AsInteger()); break;
    case Boolean: EXPECT_EQ(got.AsBoolean(), want.AsBoolean()); break;
    case Float:
    case Decimal: EXPECT_DOUBLE_EQ(got.AsFloat(), want.AsFloat()); break;
    // These values count in days, so 1e-6 is about 0.09 seconds. That allows for rounding, while
    // an error of one second, about 1.2e-5, still fails.
    case DateTime: EXPECT_NEAR(got.AsDateTime(), want.AsDateTime(), 1e-6); break;
    case Bytes: EXPECT_EQ(got.Value().toByteArray(), want.Value().toByteArray()); break;
    case Text:
    case Memo: EXPECT_EQ(got.AsString(), want.AsString()); break;
    }
}

TEST_P(TableRoundTrip, EveryTableThroughItsModule)
{
    for (const schema::Table &t : schema::tables()) {
        if (t.column(QLatin1String(t.key))->type != schema::ColumnType::Integer)
            continue; // a text key is not addressed by the modules
        SCOPED_TRACE(t.name);
        IOrvRootDMPtr module = CreateModuleForTable(QLatin1String(t.name), db);
        ASSERT_NE(module, nullptr);
        IInterfacePtr record = module->CreateObject();
        auto meta = Supports<IMetaData>(record);
        ASSERT_NE(meta, nullptr);
        ASSERT_EQ(meta->FieldCount(), int(t.columns.size()));
        for (int i = 0; i < meta->FieldCount(); ++i) {
            // The key is left unset because the database assigns it during the insert.
            if (meta->FieldName(i) != QLatin1String(t.key))
                fill(meta->FieldByIndex(i), t.columns[size_t(i)], i);
        }
        module->Save(record);
        // Saving writes the new key back into the record, and this is the key used to load the row
        // again.
        const int key = meta->FieldByName(QLatin1String(t.key)).AsInteger();
        ASSERT_GT(key, 0);

        IInterfacePtr loaded = module->Load(key);
        ASSERT_NE(loaded, nullptr);
        auto loadedMeta = Supports<IMetaData>(loaded);
        for (int i = 0; i < meta->FieldCount(); ++i)
            expectSame(loadedMeta->FieldByIndex(i), meta->FieldByIndex(i), t.columns[size_t(i)]);

        // An update writes the changed column and keeps the others.
        for (int i = 0; i < meta->FieldCount(); ++i) {
            // One column is enough, so the loop stops after the first that is neither the key nor
            // a Boolean. Filling a Boolean again would give true once more, and no change would be
            // seen.
            if (meta->FieldName(i) != QLatin1String(t.key) && t.columns[size_t(i)].type != schema::ColumnType::Boolean) {
                // The seed is one higher than at the insert, so the new value differs from the
                // stored one.
                fill(loadedMeta->FieldByIndex(i), t.columns[size_t(i)], i + 1);
                module->Save(loaded);
                IInterfacePtr again = module->Load(key);
                auto againMeta = Supports<IMetaData>(again);
                for (int j = 0; j < meta->FieldCount(); ++j)
                    expectSame(againMeta->FieldByIndex(j), loadedMeta->FieldByIndex(j), t.columns[size_t(j)]);
                break;
            }
        }
        // These tables already have rows from the creation of the schema, so their count says
        // nothing here. In the others exactly one row must remain, which shows that the second
        // save updated the record and did not insert another.
        static const QList<QByteArray> seeded{"USERS", "USERSETTINGS", "DEPTS", "PRIORITY", "UNIQNUMS", "LINKLAUNCH", "GLOBALSETTINGS", "LISTS"};
        if (!seeded.contains(QByteArray(t.name))) {
            EXPECT_EQ(module->Count(QString(), QStringLiteral("*")), 1);
        }
    }
}

TEST_P(TableRoundTrip, ByNameOperationsReachTheModules)
{
    ClearRegistries();
    RegisterKelvaroTypes(db);
    // Result sets report the schema's spelling (PostgreSQL folds unquoted names).
    auto rs = db->query(QStringLiteral("SELECT datakey, globalsettings_id FROM GlobalSettings"));
    ASSERT_TRUE(rs);
    // The query spells its names in lower case, yet the catalogue's spelling comes back, because
    // SetUp installed the canonical names.
    EXPECT_EQ((*rs)->fieldNames(), QStringList({QStringLiteral("DataKey"), QStringLiteral("GlobalSettings_ID")}));

    IInterfacePtr user = LoadObject(QStringLiteral("Users"), 1);
    ASSERT_NE(user, nullptr);
    auto users = As<IUSERS>(user);
    EXPECT_EQ(users->OPERID().AsString(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(users->SUPERVISOR().AsBoolean());
    EXPECT_TRUE(users->SEC_VIEW_ALL().AsBoolean());
    EXPECT_FALSE(users->OPON().AsBoolean());

    IInterfacePtr inquiry = NewObject(QStringLiteral("inquiry"));
    As<IINQUIRY>(inquiry)->INQNO().SetAsString(QStringLiteral("1-0001"));
    SaveObject(QStringLiteral("Inquiry"), inquiry);
    EXPECT_GT(As<IINQUIRY>(inquiry)->INQUIRY_ID().AsInteger(), 0);
    // FINISHED was not written: the database default makes it False.
    EXPECT_EQ(CountObjects(QStringLiteral("Inquiry"), QStringLiteral("FINISHED = 0"), QStringLiteral("*")), 1);
    const auto priorities = SelectObjects(QStringLiteral("Priority"), QString(), QStringLiteral("IMPORTANCE"), 0);
    // Passing 0 as the last argument does not cut the result to nothing: three priorities come
    // back, sorted by IMPORTANCE.
    ASSERT_EQ(priorities.size(), 3u);
    EXPECT_EQ(As<IPRIORITY>(priorities.front())->ESCDESC().AsString(), QStringLiteral("High"));
    ClearRegistries();
}

TEST_P(TableRoundTrip, DateDefaultIsTheCurrentLocalTime)
{
    TDBHISTORYDM module(db);
    auto record = module.CreateObject();
    // Only PATCHID is set, so PATCHAPPLIED must be filled by the default of the column.
    As<IDBHISTORY>(record)->PATCHID().SetAsString(QStringLiteral("Email Inbox From Field Size"));
    // The margin of two seconds on each side allows for a stored time without fractions. A row
    // written at 12:00:00.7 and kept as 12:00:00 would otherwise seem older than the moment before
    // the save. A default in UTC would miss the window wherever local time differs from it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    module.Save(record);
    auto loaded = As<IDBHISTORY>(module.Load(As<IDBHISTORY>(record)->DBHISTORY_ID().AsInteger()));
    ASSERT_NE(loaded, nullptr);
    const QDateTime applied = fromTDateTime(loaded->PATCHAPPLIED().AsDateTime());
    EXPECT_GE(applied, before) << applied.toString(Qt::ISODate).toStdString();
    EXPECT_LE(applied, QDateTime::currentDateTime().addSecs(2)) << applied.toString(Qt::ISODate).toStdString();
}

KV_DB_INSTANTIATE(TableRoundTrip);

} // namespace
