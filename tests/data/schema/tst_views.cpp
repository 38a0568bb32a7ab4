// View classes generated from a schema that defines a view: the record
// answers its display metadata, and the view, created from its queries on
// both engines, reads joined rows through its module.

#include <schema/catalog.h>
#include <schema/schemacheck.h>
#include <tables/kelvarodm.h>

#include <framework/framework.h>

#include <dbfixture.h>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::data;

namespace {

TEST(GeneratedView, DisplayMetadata)
{
    // Made over a null pointer: the answers below come from the class's own metadata, with no
    // database open.
    auto record = std::make_shared<TVIEWPRODS>(nullptr);
    IJoinData &join = *record;
    IViewData &view = *record;
    EXPECT_EQ(record->KeyFieldName(), QStringLiteral("PROD_ID"));
    EXPECT_EQ(record->TableName(), QStringLiteral("VIEWPRODS"));
    EXPECT_FALSE(join.FieldFlag(0));
    EXPECT_TRUE(join.FieldFlag(1));
    EXPECT_EQ(join.FieldCaption(1), QStringLiteral("Category"));
    EXPECT_EQ(join.FieldWidth(1), 90);
    EXPECT_EQ(join.FieldWidth2(1), 120);
    EXPECT_EQ(join.FieldWidth2(2), 30) << "the second width follows the first unless given";
    EXPECT_EQ(join.FieldCaption(0), QStringLiteral("CATEGORY_ID")) << "the caption defaults to the name";
    // Columns 3 and 1 both sort by CATNAME, so a column may be ordered by a field other than
    // itself.
    EXPECT_EQ(join.FieldSortField(3), QStringLiteral("CATNAME"));
    EXPECT_EQ(join.FieldSortField(1), QStringLiteral("CATNAME"));
    EXPECT_EQ(join.FieldHint(3), QStringLiteral("Name # shown"));
    EXPECT_EQ(join.FieldRender(3), QStringLiteral("string"));
    ASSERT_EQ(view.DefaultCount(), 2);
    // The Default calls take a place in the default set, not a column index: place 0 is column 3
    // and place 1 is column 1, whose second width of 120 comes back below.
    EXPECT_EQ(view.DefaultFieldIndex(0), 3);
    EXPECT_EQ(view.DefaultCaption(0), QStringLiteral("Product name"));
    EXPECT_EQ(view.DefaultFieldIndex(1), 1);
    EXPECT_EQ(view.DefaultWidth2(1), 120);
    // An empty text means the check found no disagreement between the two metadata tables.
    EXPECT_EQ(checkViewMeta(TVIEWPRODS::Meta_, TVIEWPRODS::ViewMeta_), QString());
}

TEST(GeneratedView, CatalogueKnowsTheViewAndItsQueries)
{
    // The catalogue is searched without regard to case.
    const schema::View *v = schema::findView(u"viewprods");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->defined());
    EXPECT_EQ(v->columns.size(), 5u);
    const QStringList sqlite = schema::createStatements(schema::Engine::SQLite);
    // The view has to follow the tables it selects from, so it is the last statement; each is run
    // on its own, without a closing semicolon.
    EXPECT_TRUE(sqlite.last().startsWith(QStringLiteral("CREATE VIEW VIEWPRODS AS\n")));
    EXPECT_FALSE(sqlite.last().endsWith(QLatin1Char(';')));
}

// Adds no SetUp of its own, so the test starts without the schema and builds it itself.
class GeneratedViewDb : public kvtest::DbTest {};

TEST_P(GeneratedViewDb, ReadsJoinedRowsThroughTheJoinType)
{
    schema::installCanonicalNames();
    for (const QString &sql : schema::createStatements(isPg() ? schema::Engine::PostgreSQL : schema::Engine::SQLite))
        exec(sql);
    auto diff = schema::compareWithSchema(*db);
    ASSERT_TRUE(diff);
    // This clean comparison is the baseline: the difference found after the DROP VIEW can then
    // only come from it.
    EXPECT_TRUE(diff->isEmpty()) << diff->lines().join(QLatin1Char('\n')).toStdString();

    // The registries are shared by the whole process. Clearing them first leaves just the types
    // registered here, so the list below can be compared exactly.
    ClearRegistries();
    RegisterKelvaroTypes(db);
    EXPECT_EQ(RegisteredJoinTypes(), QStringList{QStringLiteral("ViewProds")});
    auto category = NewObject(QStringLiteral("Category"));
    As<ICATEGORY>(category)->CATNAME().SetAsString(QStringLiteral("Printers"));
    SaveObject(QStringLiteral("Category"), category);
    auto prod = NewObject(QStringLiteral("Prod"));
    As<IPROD>(prod)->PRODDESC().SetAsString(QStringLiteral("Laser 5"));
    // The category has to be saved first, since its id links the product to it and the view joins
    // on that link.
    As<IPROD>(prod)->CATEGORY_ID().SetAsInteger(As<ICATEGORY>(category)->CATEGORY_ID().AsInteger());
    SaveObject(QStringLiteral("Prod"), prod);

    // The type was registered as ViewProds; the lookup ignores case.
    const auto rows = GetJoinType(QStringLiteral("viewprods"))->Select(QString(), QStringLiteral("CATNAME"), 0, false,
                                                                       QStringLiteral("*"));
    ASSERT_EQ(rows.size(), 1u);
    auto row = As<IVIEWPRODS>(rows.front());
    EXPECT_EQ(row->CATNAME().AsString(), QStringLiteral("Printers"));
    EXPECT_EQ(row->PRODDESC().AsString(), QStringLiteral("Laser 5"));
    EXPECT_EQ(row->PROD_ID().AsInteger(), As<IPROD>(prod)->PROD_ID().AsInteger());
    EXPECT_NE(Supports<IViewData>(rows.front()), nullptr);

    exec(QStringLiteral("DROP VIEW VIEWPRODS"));
    diff = schema::compareWithSchema(*db);
    ASSERT_TRUE(diff);
    EXPECT_EQ(diff->lines(), QStringList{QStringLiteral("missing view VIEWPRODS")});
    // Drops the registered types, which were tied to this test's database, before another test
    // runs.
    ClearRegistries();
}

KV_DB_INSTANTIATE(GeneratedViewDb);

} // namespace
