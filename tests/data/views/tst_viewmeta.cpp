// The ten client views as the data layer offers them: registered as join
// types in the client's order, each record answering its columns and their
// display metadata exactly, and the default column sets complete.

#include "expectedviews.h"

#include <newdb/newdatabase.h>
#include <schema/catalog.h>
#include <tables/kelvarodm.h>
#include <views/viewbugs.h>

#include <framework/framework.h>

#include <dbfixture.h>

#include <gtest/gtest.h>

#include <variant>

using namespace kv;
using namespace kv::data;

namespace {

QString str(const char *text) { return QString::fromUtf8(text); }

// Join types live in a process-wide registry: each test fills it on a scratch
// SQLite database (the metadata never touches it) and empties it again.
class JoinTypes : public ::testing::Test {
protected:
    // An ASSERT that fails here returns at once, and GoogleTest then skips the test body but still
    // runs TearDown, so the registry ends up empty on that path too.
    void SetUp() override
    {
        auto created = kvtest::TestDatabase::create(kvtest::Engine::SQLite);
        ASSERT_TRUE(created) << created.error().toStdString();
        testDb = std::move(*created);
        auto c = testDb->connect();
        ASSERT_TRUE(c) << c.error().toStdString();
        connection = *c;
        // Cleared first because other tests in the same process may have filled the registry;
        // leftovers would change both the list of names and its order.
        ClearRegistries();
        skipped = RegisterKelvaroJoinTypes(connection);
    }
    void TearDown() override { ClearRegistries(); }

    // Asks the registered module for a fresh record, without any row behind it. The name must be
    // registered, as the lookup result is dereferenced straight away; an object of another class
    // would come back as a null pointer.
    std::shared_ptr<TOrvViewRecord> emptyRecord(const char *joinType)
    {
        return std::dynamic_pointer_cast<TOrvViewRecord>(GetJoinType(str(joinType))->CreateObject());
    }

    // Members are destroyed in reverse order, so the connection reference is released before the
    // database it belongs to; keep this one declared first.
    std::unique_ptr<kvtest::TestDatabase> testDb;
    std::shared_ptr<db::Connection> connection;
    QStringList skipped;
};

// Checks the order twice: against kViews, which the other tests loop over, and against names
// written out here. A change made to kViews and the registration together would pass the first
// comparison and still fail the second. QStringList compares position by position and by exact
// case, so the mixed spellings count as well.
TEST_F(JoinTypes, AllTenAreRegisteredInTheClientsOrder)
{
    EXPECT_TRUE(skipped.isEmpty()) << skipped.join(QLatin1Char(' ')).toStdString();
    QStringList expected;
    for (const viewtest::ExpectedView &v : viewtest::kViews)
        expected << str(v.joinType);
    EXPECT_EQ(RegisteredJoinTypes(), expected);
    EXPECT_EQ(RegisteredJoinTypes(),
              QStringList({"VIEWREPORTS", "ViewIntakeForms", "ViewInquiryIntakeForms", "VIEWEMAILINBOX",
                           "ViewConfigReports", "VIEWHISINQ", "VIEWINQUIRY", "VIEWCURINQ", "VIEWFINDINQUIRY",
                           "ViewBugs"}));
    // Found under any case; a view is no object type.
    EXPECT_NE(GetJoinType(QStringLiteral("viewbugs")), nullptr);
    EXPECT_NE(GetJoinType(QStringLiteral("VIEWINTAKEFORMS")), nullptr);
    EXPECT_THROW(GetObjectType(QStringLiteral("VIEWCURINQ")), kv::Exception);
}

// The view exists in the schema catalogue with a definition but with a null joinType, so neither
// the metadata lookup nor the module factory knows it. Its rows have to be read with plain SQL.
TEST_F(JoinTypes, TheTasksViewHasNoModule)
{
    EXPECT_EQ(MetaForTable(QStringLiteral("viewtasks")), nullptr);
    EXPECT_EQ(CreateModuleForTable(QStringLiteral("viewtasks"), connection), nullptr);
    const schema::View *tasks = schema::findView(u"viewtasks");
    ASSERT_NE(tasks, nullptr);
    EXPECT_TRUE(tasks->defined());
    EXPECT_EQ(tasks->joinType, nullptr);
}

TEST_F(JoinTypes, EveryViewAnswersItsColumnsExactly)
{
    for (const viewtest::ExpectedView &v : viewtest::kViews) {
        SCOPED_TRACE(v.table);
        IInterfacePtr obj = GetJoinType(str(v.joinType))->CreateObject();
        ASSERT_NE(Supports<IJoinData>(obj), nullptr);
        ASSERT_NE(Supports<IViewData>(obj), nullptr);
        ASSERT_NE(Supports<IMetaData>(obj), nullptr);
        auto meta = As<IMetaData>(obj);
        auto join = As<IJoinData>(obj);
        EXPECT_EQ(meta->TableName(), str(v.table));
        EXPECT_EQ(meta->KeyFieldName(), str(v.key));
        // Fatal, because the loop runs up to FieldCount() and indexes v.columns with the same
        // number; a record with one column too many would read past the table.
        ASSERT_EQ(meta->FieldCount(), int(v.columns.size()));
        for (int i = 0; i < meta->FieldCount(); ++i) {
            const viewtest::ExpectedColumn &c = v.columns[size_t(i)];
            SCOPED_TRACE(c.name);
            EXPECT_EQ(meta->FieldName(i), str(c.name));
            // The way back from name to index must land on the same position. Two columns with one
            // name would fail here, since a lookup can give only one of the two indices.
            EXPECT_EQ(meta->IndexOfField(str(c.name)), i);
            EXPECT_EQ(meta->FieldType(i), c.type);
            EXPECT_EQ(meta->FieldSize(i), c.size);
            EXPECT_EQ(join->FieldFlag(i), c.flag);
            EXPECT_EQ(join->FieldCaption(i), str(c.caption));
            EXPECT_EQ(join->FieldHint(i), str(c.hint));
            EXPECT_EQ(join->FieldRender(i), str(c.render));
            // An empty sortField in the table means that the column sorts by its own name. The
            // test looks at the first character, so the entry must be an empty string and not a
            // null pointer.
            EXPECT_EQ(join->FieldSortField(i), *c.sortField ? str(c.sortField) : str(c.name));
            EXPECT_EQ(join->FieldWidth(i), c.width);
            EXPECT_EQ(join->FieldWidth2(i), c.width2);
        }
        auto record = std::dynamic_pointer_cast<TOrvViewRecord>(obj);
        ASSERT_NE(record, nullptr);
        // checkViewMeta answers a text, and an empty one means it found nothing to report.
        // Comparing with QString() instead of testing isEmpty() puts the text into the failure
        // message.
        EXPECT_EQ(checkViewMeta(record->Meta(), record->View()), QString());
    }
}

// Compares two routes to the same metadata. The Default calls take a position in the default set,
// the Field calls an index into all columns, and DefaultFieldIndex translates: position 0 of
// VIEWCURINQ is SYSFLAG at index 52. Mixing up the two numbers can still give a valid column, only
// the wrong one.
TEST_F(JoinTypes, DefaultColumnSetsAreCompleteAndInOrder)
{
    for (const viewtest::ExpectedView &v : viewtest::kViews) {
        SCOPED_TRACE(v.table);
        IInterfacePtr obj = GetJoinType(str(v.joinType))->CreateObject();
        auto meta = As<IMetaData>(obj);
        auto join = As<IJoinData>(obj);
        auto view = As<IViewData>(obj);
        ASSERT_EQ(view->DefaultCount(), int(v.defaults.size()));
        for (int k = 0; k < view->DefaultCount(); ++k) {
            SCOPED_TRACE(k);
            const int index = view->DefaultFieldIndex(k);
            EXPECT_EQ(meta->FieldName(index), str(v.defaults[size_t(k)]));
            EXPECT_TRUE(join->FieldFlag(index));
            EXPECT_EQ(view->DefaultCaption(k), join->FieldCaption(index));
            EXPECT_EQ(view->DefaultWidth(k), join->FieldWidth(index));
            EXPECT_EQ(view->DefaultWidth2(k), join->FieldWidth2(index));
            EXPECT_EQ(view->DefaultRender(k), join->FieldRender(index));
            EXPECT_EQ(view->DefaultSortField(k), join->FieldSortField(index));
        }
    }
}

TEST_F(JoinTypes, DefaultCountPerView)
{
    // Written out rather than taken from kViews, so that a column dropped from the table and the
    // metadata alike still shows. ViewBugs, for example, has 32 columns of which 13 form its
    // default set.
    const std::pair<const char *, int> counts[] = {
        {"ViewBugs", 13},       {"VIEWINQUIRY", 7},     {"VIEWCURINQ", 15},        {"VIEWHISINQ", 13},
        {"ViewIntakeForms", 4}, {"ViewInquiryIntakeForms", 7}, {"VIEWEMAILINBOX", 10}, {"VIEWREPORTS", 2},
        {"ViewConfigReports", 6}, {"VIEWFINDINQUIRY", 7},
    };
    for (const auto &[name, count] : counts)
        EXPECT_EQ(emptyRecord(name)->DefaultCount(), count) << name;
    const std::pair<const char *, int> fields[] = {
        {"VIEWINQUIRY", 63}, {"VIEWCURINQ", 58}, {"VIEWHISINQ", 53}, {"VIEWFINDINQUIRY", 36}, {"ViewBugs", 32},
        {"ViewIntakeForms", 12}, {"ViewInquiryIntakeForms", 14}, {"VIEWEMAILINBOX", 15}, {"VIEWREPORTS", 9},
        {"ViewConfigReports", 8},
    };
    for (const auto &[name, count] : fields)
        EXPECT_EQ(emptyRecord(name)->FieldCount(), count) << name;
}

// Single facts worth stating on their own, by column.
struct ColumnFact {
    const char *joinType;
    const char *column;
    // Selects the accessor that ColumnFacts calls, and with it the type that expected must hold.
    enum What { Index, Flag, Caption, Render, Sort, Width, Width2, Size } what;
    // An int for Index, Flag, Width, Width2 and Size, a string for Caption, Render and Sort.
    // std::get throws bad_variant_access when a row pairs them wrongly. Flags are written as 0 or
    // 1.
    std::variant<int, const char *> expected;
};

TEST_F(JoinTypes, ColumnFacts)
{
    using F = ColumnFact;
    // Several rows set one view against another where the same column differs: ESCDESC sorts by
    // IMPORTANCE in VIEWCURINQ but by itself in VIEWHISINQ, where IMPORTANCE has its flag set, and
    // CONID has size 36 in VIEWEMAILINBOX but 42 in VIEWINQUIRY. One shared definition for such a
    // column would break one side.
    const ColumnFact facts[] = {
        {"VIEWCURINQ", "SYSFLAG", F::Index, 52},
        {"VIEWCURINQ", "ESCDESC", F::Sort, "IMPORTANCE"},
        {"VIEWINQUIRY", "ESCDESC", F::Sort, "IMPORTANCE"},
        {"ViewBugs", "ESCDESC", F::Sort, "IMPORTANCE"},
        {"VIEWHISINQ", "ESCDESC", F::Sort, "ESCDESC"},
        {"VIEWINQUIRY", "STATE", F::Caption, "Who, When, What"},
        {"VIEWCURINQ", "STATE", F::Caption, "Who, What, When"},
        {"VIEWINQUIRY", "INQNO", F::Caption, "INQNO"},
        {"VIEWINQUIRY", "INQNO", F::Width, 20},
        {"VIEWHISINQ", "SOPER", F::Render, "DateTime"},
        {"VIEWHISINQ", "IMPORTANCE", F::Flag, 1},
        {"VIEWINQUIRY", "IMPORTANCE", F::Flag, 0},
        {"VIEWCURINQ", "IMPORTANCE", F::Flag, 0},
        {"VIEWHISINQ", "LDATE", F::Caption, "Finished On"},
        {"VIEWHISINQ", "CREATION_DATE", F::Caption, "Original Start Date"},
        {"ViewBugs", "ISSUETYPE", F::Width, 40},
        {"ViewBugs", "ISSUETYPE", F::Width2, 22},
        {"ViewBugs", "FIXEDDATE", F::Caption, "Fixed  Date"},
        {"ViewBugs", "PRICODE", F::Caption, "Priority"},
        {"ViewBugs", "ESCDESC", F::Caption, "Priority"},
        {"ViewBugs", "PRICODE", F::Flag, 0},
        {"ViewBugs", "ESCDESC", F::Flag, 1},
        {"ViewIntakeForms", "catname", F::Index, 1},
        {"ViewIntakeForms", "PROD_ID", F::Index, 10},
        {"ViewIntakeForms", "PRODDESC", F::Index, 11},
        {"ViewIntakeForms", "FORMACTIVE", F::Flag, 0},
        {"ViewIntakeForms", "FORMDESCRIPTION", F::Width, 200},
        {"ViewIntakeForms", "FORMDESCRIPTION", F::Width2, 100},
        {"ViewInquiryIntakeForms", "requiredcount", F::Index, 13},
        {"ViewInquiryIntakeForms", "INQUIRY_ID", F::Index, 6},
        {"ViewInquiryIntakeForms", "INQUIRYINTAKEFORMS_ID", F::Index, 7},
        {"VIEWEMAILINBOX", "PROCESSED", F::Render, "String"},
        {"VIEWEMAILINBOX", "CONID", F::Size, 36},
        {"VIEWINQUIRY", "CONID", F::Size, 42},
        {"VIEWCURINQ", "CONID", F::Size, 42},
        {"VIEWREPORTS", "REPORT_TITLE", F::Index, 7},
        {"VIEWREPORTS", "REPORTTYPE", F::Index, 8},
        {"VIEWREPORTS", "REPORTTYPE", F::Caption, "REPORTTYPE"},
        {"ViewConfigReports", "REPORT_TITLE", F::Index, 6},
        {"ViewConfigReports", "REPORTTYPE", F::Index, 7},
        {"ViewConfigReports", "REPORTTYPE", F::Caption, "Type"},
        {"ViewConfigReports", "REPORT_ORDER", F::Caption, "Order"},
        {"ViewConfigReports", "REPORT_ORDER", F::Flag, 0},
        {"VIEWREPORTS", "REPORT_DESC", F::Width, 150},
        {"VIEWREPORTS", "REPORT_DESC", F::Width2, 100},
        {"ViewConfigReports", "REPORT_DESC", F::Width, 150},
        {"ViewConfigReports", "REPORT_DESC", F::Width2, 100},
    };
    for (const ColumnFact &f : facts) {
        SCOPED_TRACE(std::string(f.joinType) + "." + f.column);
        auto r = emptyRecord(f.joinType);
        const int i = r->IndexOfField(str(f.column));
        // An unknown name gives -1. The check is fatal, so one misspelt row also keeps the rows
        // after it from being tested.
        ASSERT_GE(i, 0);
        switch (f.what) {
        case F::Index: EXPECT_EQ(i, std::get<int>(f.expected)); break;
        case F::Flag: EXPECT_EQ(r->FieldFlag(i), std::get<int>(f.expected) != 0); break;
        case F::Caption: EXPECT_EQ(r->FieldCaption(i), str(std::get<const char *>(f.expected))); break;
        case F::Render: EXPECT_EQ(r->FieldRender(i), str(std::get<const char *>(f.expected))); break;
        case F::Sort: EXPECT_EQ(r->FieldSortField(i), str(std::get<const char *>(f.expected))); break;
        case F::Width: EXPECT_EQ(r->FieldWidth(i), std::get<int>(f.expected)); break;
        case F::Width2: EXPECT_EQ(r->FieldWidth2(i), std::get<int>(f.expected)); break;
        case F::Size: EXPECT_EQ(r->FieldSize(i), std::get<int>(f.expected)); break;
        }
    }
}

// Positions of default column sets, as the grid shows them.
struct DefaultFact {
    const char *joinType;
    // Counts within the default set from 0; it is not a field index.
    int position;
    const char *column;
    const char *caption;
    const char *render;
    int width;
    int width2;
};

TEST_F(JoinTypes, DefaultPositions)
{
    const DefaultFact facts[] = {
        {"VIEWCURINQ", 0, "SYSFLAG", "Alert", "InquirySysFlag", 35, 35},
        {"VIEWCURINQ", 5, "STATE", "Who, What, When", "InquiryWhen", 30, 30},
        {"ViewBugs", 0, "ISSUETYPE", "Type", "BugTypeFlag", 40, 22},
        {"ViewIntakeForms", 0, "FORMNAME", "Name", "String", 70, 100},
        {"ViewIntakeForms", 1, "FORMDESCRIPTION", "Description", "String", 200, 100},
        {"ViewIntakeForms", 2, "CATNAME", "Category", "String", 70, 100},
        {"ViewIntakeForms", 3, "PRODDESC", "Product", "String", 70, 100},
        {"ViewInquiryIntakeForms", 0, "RequiredCount", "Alert", "InquiryRequired", 37, 37},
        {"VIEWEMAILINBOX", 0, "DATERECEIVED", "Received", "DateTime", 100, 100},
        {"VIEWEMAILINBOX", 4, "ATTACHMENTS", "Attachments", "EMailAttachments", 75, 75},
        {"VIEWFINDINQUIRY", 0, "FINISHED", "Closed", "BooleanCheckRender", 100, 100},
        {"VIEWREPORTS", 0, "REPORT_TITLE", "Title", "String", 100, 100},
        {"VIEWREPORTS", 1, "REPORT_DESC", "Description", "String", 150, 100},
    };
    for (const DefaultFact &f : facts) {
        SCOPED_TRACE(std::string(f.joinType) + " position " + std::to_string(f.position));
        auto r = emptyRecord(f.joinType);
        // This comparison is exact in case, so RequiredCount must be spelt as the record spells
        // it, while ColumnFacts finds the same column as requiredcount through the lookup.
        EXPECT_EQ(r->FieldName(r->DefaultFieldIndex(f.position)), str(f.column));
        EXPECT_EQ(r->DefaultCaption(f.position), str(f.caption));
        EXPECT_EQ(r->DefaultRender(f.position), str(f.render));
        EXPECT_EQ(r->DefaultWidth(f.position), f.width);
        EXPECT_EQ(r->DefaultWidth2(f.position), f.width2);
    }
    EXPECT_EQ(emptyRecord("VIEWCURINQ")->DefaultFieldIndex(0), 52);
}

TEST_F(JoinTypes, RendererNamesOutsideTheRegistryStayOutOfDefaultSets)
{
    // "BooleanCheck" and "DueDate" name no registered renderer; a grid built
    // from a default set never asks for them.
    for (const viewtest::ExpectedView &v : viewtest::kViews) {
        auto r = emptyRecord(v.joinType);
        for (int k = 0; k < r->DefaultCount(); ++k) {
            EXPECT_NE(r->DefaultRender(k), QStringLiteral("BooleanCheck")) << v.table << " " << k;
            EXPECT_NE(r->DefaultRender(k), QStringLiteral("DueDate")) << v.table << " " << k;
        }
    }
}

TEST_F(JoinTypes, FieldLookupFailuresAsForTables)
{
    auto r = emptyRecord("VIEWINQUIRY");
    EXPECT_EQ(r->IndexOfField(QStringLiteral("NOSUCHCOLUMN")), -1);
    try {
        // Caught by hand because EXPECT_THROW checks only the type, and the message text matters
        // here. ADD_FAILURE marks the path where nothing was thrown.
        r->FieldByIndex(-1);
        ADD_FAILURE() << "FieldByIndex(-1) returned";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Unsupported field"));
    }
    EXPECT_THROW(r->FieldByName(QStringLiteral("NOSUCHCOLUMN")), kv::Exception);
    // Mixed-case names sort as lower case and are found under any case.
    EXPECT_EQ(&r->FieldByName(QStringLiteral("usermemo")), &r->FieldByIndex(61));
    // Comparing addresses shows that both calls hand out the very same field object of the record,
    // so a value set through one is seen through the other.
    EXPECT_EQ(&r->FieldByName(QStringLiteral("USERCHAR1")), &r->FieldByIndex(54));
}

TEST_F(JoinTypes, KnownIssueRecordsHandOutTheirOwnModule)
{
    auto record = emptyRecord("ViewBugs");
    EXPECT_EQ(record->KeyFieldName(), QStringLiteral("PRICODE"));
    // The module is reached three ways: from the record, by join type name, and by table name in
    // capitals. Each must yield the ViewBugs subclass, because it names rows by another column
    // than the key it reports.
    EXPECT_NE(std::dynamic_pointer_cast<TVIEWBUGSDM>(record->OrvRootDM()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TVIEWBUGSDM>(GetJoinType(QStringLiteral("ViewBugs"))), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TVIEWBUGSDM>(CreateModuleForTable(QStringLiteral("VIEWBUGS"), connection)),
              nullptr);
    // The module still reports the view's key column; it names rows by BUGS_ID.
    auto dm = std::dynamic_pointer_cast<TAdoRootDM>(GetJoinType(QStringLiteral("ViewBugs")));
    EXPECT_EQ(dm->GetKeyFieldName(), QStringLiteral("PRICODE"));
    // The two fields get different values so that the answer tells them apart: 17 can only come
    // from BUGS_ID, while using the reported key column PRICODE would give 2.
    As<IVIEWBUGS>(record)->BUGS_ID().SetAsInteger(17);
    As<IVIEWBUGS>(record)->PRICODE().SetAsInteger(2);
    EXPECT_EQ(dm->GetKeyValue(record), 17);
    // A record of another view is refused.
    EXPECT_THROW(dm->GetKeyValue(emptyRecord("VIEWINQUIRY")), EIntfCastError);
}

} // namespace
