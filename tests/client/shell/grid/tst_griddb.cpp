// The grid parts that reach the database, on SQLite and PostgreSQL: stored
// default layouts, lookup columns read through the object-type registry, and
// the data-view decorator reading a registered view sorted by the database.

#include "gridtestutil.h"
#include "sampleview.h"

#include <dbfixture.h>
#include <framework/framework.h>
#include <grid/gridroles.h>
#include <grid/igridlayoutstore.h>
#include <grid/gridsupport.h>
#include <grid/orvdecorator.h>
#include <grid/viewcellrender.h>

#include "../../../data/framework/sampletables.h"

#include <gtest/gtest.h>

using namespace kv::grid;
using namespace kv::data;

namespace {

class GridDb : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || !db)
            return;
        const auto provider = isPg() ? kv::db::Provider::PostgreSQL : kv::db::Provider::SQLite;
        for (const QString &sql : sampleTablesDdl(provider))
            exec(sql);
        for (const QString &sql : sampleViewDdl(provider))
            exec(sql);
        kv::db::addCanonicalNames({"VIEWTEST", "CATNAME", "ESCDESC", "FORMNAME", "IMPORTANCE", "INTAKEFORM_ID",
                                   "REPORTTYPE", "STAMP", "STATE", "PRIORITY_ID"});
        ClearCellRenderRegistry();
        RegisterStandardCellRenders();
    }
    void TearDown() override
    {
        ClearRegistries();
        ClearCellRenderRegistry();
        DbTest::TearDown();
    }

    void fillView()
    {
        exec(QStringLiteral("INSERT INTO TESTPRIORITY (ESCDESC, IMPORTANCE) VALUES ('Low', 3), ('High', 1), ('Medium', 2)"));
        struct Row {
            const char *form, *cat, *type;
            int priority;
        } rows[] = {
            {"Printer", "hardware", "I", 1}, {"Laptop", "Hardware", "I", 2}, {"Mail", "software", "E", 3},
            {"Office", "Software", "I", 3},  {"Network", "Cabling", "E", 2},
        };
        for (const Row &r : rows)
            exec(QStringLiteral("INSERT INTO TESTFORMS (FORMNAME, CATNAME, REPORTTYPE, PRIORITY_ID, STAMP) "
                                "VALUES (:f, :c, :t, :p, :s)"),
                 {{":f", QString::fromLatin1(r.form)}, {":c", QString::fromLatin1(r.cat)}, {":t", QString::fromLatin1(r.type)},
                  {":p", r.priority}, {":s", QDateTime(QDate(2012, 12, 3), QTime(3, 39, 36))}});
    }

    static QStringList column(const TOrvRootDecorator &d, int c)
    {
        QStringList out;
        for (int r = 0; r < d.model()->rowCount(); ++r)
            out << d.model()->index(r, c).data().toString();
        return out;
    }
};

} // namespace

TEST_P(GridDb, StoredDefaultLayoutRoundTrip)
{
    int clockCalls = 0;
    TGridLayoutDbStore store(db, QStringLiteral("JS"), [&] {
        ++clockCalls;
        return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    });
    EXPECT_EQ(store.ReadLayout(QStringLiteral("QUEHIST")), QString());
    // Names and texts are bound, so quotes in them are harmless.
    const QString name = QStringLiteral("Q'UEHIST");
    tGridSupport grid(QStringLiteral("INQNO=Inquiry #;60;String;1;1\r\nDESCR=Description;175;String;1;0\r\n"
                                     "LDATE=Modified On;75;String;0;0"),
                      name, &store, true);
    grid.MenuSetAsDefault();
    const QString expected = QStringLiteral("INQNO=Inquiry #;60;String;1;1\r\nDESCR=Description;175;String;1;0\r\n"
                                            "LDATE=Modified On;75;String;0;0\r\n");
    EXPECT_EQ(store.ReadLayout(name), expected);
    grid.ColumnResized(0, 90);
    grid.MenuSetAsDefault(); // edits the same row
    auto count = db->scalar(QStringLiteral("SELECT COUNT(*) FROM GLOBALSETTINGS"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->toInt(), 1);
    auto user = db->scalar(QStringLiteral("SELECT LastUser FROM GLOBALSETTINGS"));
    EXPECT_EQ(user->toString(), QStringLiteral("JS"));
    EXPECT_EQ(clockCalls, 2);
    tGridSupport again(QStringLiteral("X=x;1;String;1"), name, &store, false);
    EXPECT_TRUE(again.GetColumnSettings().startsWith(QStringLiteral("INQNO=Inquiry #;90;String;1;1\r\n")));
}

TEST_P(GridDb, LoadFromAQueryThroughTheConnection)
{
    fillView();
    tGridSupport g(QStringLiteral("INTAKEFORM_ID=Id;40;String;1\r\nCATNAME=Category;90;String;1\r\n"
                                  "FORMNAME=Form;90;String;1\r\nSTAMP=Changed;90;imagedate[1,2,3];1"),
                   QString());
    const QString sql = QStringLiteral("SELECT * FROM VIEWTEST WHERE REPORTTYPE = :type");
    ASSERT_TRUE(g.LoadQuery(db, sql, {{QStringLiteral(":type"), QStringLiteral("I")}}, QStringLiteral("INTAKEFORM_ID")));
    EXPECT_EQ(g.RecordCount(), 3);
    EXPECT_EQ(g.HighestPrimaryKey(), 4);
    g.HeaderClick(2);
    EXPECT_EQ(g.model()->index(0, 2).data().toString(), QStringLiteral("Laptop"));
    EXPECT_EQ(g.model()->index(0, 3).data(ImageIndexRole).toInt(), 1); // a date in the past
    // The header menu's grouping reloads by running the query again.
    g.EnableGroupMenuQuery(QStringLiteral("INTAKEFORM_ID"));
    g.MenuOpened(1);
    g.MenuGroupBy();
    ASSERT_EQ(g.model()->rowCount(), 2); // hardware and Software
    EXPECT_EQ(g.model()->rowCount(g.model()->index(0, 0)) + g.model()->rowCount(g.model()->index(1, 0)), 3);
    // A bad statement comes back as an error naming it.
    const auto bad = g.LoadQuery(db, QStringLiteral("SELECT * FROM NOSUCHVIEW"), {}, QStringLiteral("ID"));
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().contains(QStringLiteral("NOSUCHVIEW")));
    EXPECT_EQ(g.model()->rowCount(), 2); // a statement that never ran leaves the rows shown
}

// The grid is filled as the statement's rows are read: a statement that fails
// after its first rows (here on its third) leaves no half list behind, and the
// next load fills the grid as usual.
TEST_P(GridDb, StatementFailingAfterItsFirstRowsLeavesNoHalfList)
{
    fillView();
    tGridSupport g(QStringLiteral("INTAKEFORM_ID=Id;40;String;1\r\nFORMNAME=Form;90;String;1"), QString());
    ASSERT_TRUE(g.LoadQuery(db, QStringLiteral("SELECT INTAKEFORM_ID, FORMNAME FROM TESTFORMS"), {},
                            QStringLiteral("INTAKEFORM_ID")));
    ASSERT_EQ(g.model()->rowCount(), 5);
    const QString failing = QStringLiteral(
        "SELECT INTAKEFORM_ID, CASE WHEN INTAKEFORM_ID > 2 THEN CAST(abs(-9223372036854775807 - 1) AS TEXT) "
        "ELSE FORMNAME END AS FORMNAME FROM TESTFORMS ORDER BY INTAKEFORM_ID");
    const auto failed = g.LoadQuery(db, failing, {}, QStringLiteral("INTAKEFORM_ID"));
    ASSERT_FALSE(failed);
    // SQLite fails while its rows are read: the grid is emptied. PostgreSQL
    // fails before it hands over any row: the grid keeps what it showed.
    EXPECT_EQ(g.model()->rowCount(), isPg() ? 5 : 0);
    ASSERT_TRUE(g.LoadQuery(db, QStringLiteral("SELECT INTAKEFORM_ID, FORMNAME FROM TESTFORMS WHERE INTAKEFORM_ID < 3"),
                            {}, QStringLiteral("INTAKEFORM_ID")));
    EXPECT_EQ(g.model()->rowCount(), 2);
    EXPECT_EQ(g.RecordCount(), 2);
}

TEST_P(GridDb, GroupMenuReloadNeedsTheQuerysConnection)
{
    fillView();
    tGridSupport g(QStringLiteral("INTAKEFORM_ID=Id;40;String;1\r\nCATNAME=Category;90;String;1"), QString());
    g.EnableGroupMenuQuery(QStringLiteral("INTAKEFORM_ID"));
    // Before any query the grouping items have nothing to reload.
    g.MenuOpened(1);
    g.MenuGroupBy();
    EXPECT_TRUE(g.grouped());
    EXPECT_EQ(g.model()->rowCount(), 0);
    g.MenuUnGroupBy();

    auto other = kv::db::Connection::open(db->dataLink());
    ASSERT_TRUE(other) << other.error().toStdString();
    std::shared_ptr<kv::db::Connection> connection = std::move(other).value();
    const QString sql = QStringLiteral("SELECT * FROM VIEWTEST");
    ASSERT_TRUE(g.LoadQuery(connection, sql, {}, QStringLiteral("INTAKEFORM_ID")));
    EXPECT_EQ(g.RecordCount(), 5);
    // The grid does not keep the connection open; once it is closed the
    // reload says so instead of showing an empty list.
    connection.reset();
    g.MenuOpened(1);
    try {
        g.MenuGroupBy();
        ADD_FAILURE() << "the reload went on without its connection";
    } catch (const kv::Exception &e) {
        EXPECT_TRUE(e.message().contains(sql)) << e.message().toStdString();
    }
    // A load without a connection is an error, not an empty list.
    const auto none = g.LoadQuery(nullptr, sql, {}, QStringLiteral("INTAKEFORM_ID"));
    EXPECT_TRUE(none.failedWith(kv::ErrorKind::NotConfigured));
}

TEST_P(GridDb, LookupColumnsShowAndSortByTheOtherTable)
{
    RegisterObjectType(QStringLiteral("KVTYPES"), TKVTYPESDM::Create(db));
    exec(QStringLiteral("INSERT INTO KVTYPES (NAME, AMOUNT, ACTIVE) VALUES ('ten', 10, 1), ('nine', 9, 0)"));
    tGridSupport g(QStringLiteral("ID=Id;40;String;1\r\nNAME=Type;60;String;1\r\nAMOUNT=Amount;60;String;1"), QString());
    g.AddFrameworkLookup(QStringLiteral("KVTYPES"), QStringLiteral("NAME|AMOUNT"), QStringLiteral("TYPE_ID"),
                         QStringLiteral("KVTYPES_ID"));
    using enum TFieldType;
    auto row = [](int id, QVariant link) {
        return gridtest::record({{QStringLiteral("ID"), ftInteger, id}, {QStringLiteral("TYPE_ID"), ftInteger, link}});
    };
    g.LoadList({row(1, 1), row(2, 2), row(3, 77)}, QStringLiteral("ID"));
    EXPECT_EQ(g.model()->index(0, 1).data().toString(), QStringLiteral("ten"));
    EXPECT_EQ(g.model()->index(1, 1).data().toString(), QStringLiteral("nine"));
    EXPECT_EQ(g.model()->index(2, 1).data().toString(), QString()); // no entry for the link value
    g.HeaderClick(2); // by AMOUNT as a number: empty, 9, 10
    std::vector<int> keys;
    for (int r = 0; r < 3; ++r)
        keys.push_back(g.model()->index(r, 0).data(KeyRole).toInt());
    EXPECT_EQ(keys, (std::vector<int>{3, 2, 1}));
    EXPECT_THROW(g.AddFrameworkLookup(QStringLiteral("NOSUCH"), QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")),
                 kv::Exception);
}

TEST_P(GridDb, DecoratorShowsTheDefaultColumnSetAndSortsInTheDatabase)
{
    RegisterJoinType(QStringLiteral("ViewTest"), TVIEWTESTDM::Create(db));
    fillView();
    TOrvRootDecorator d;
    d.SetSortField(QStringLiteral("CatName")); // kept until the join is known
    d.SetJoinName(QStringLiteral("VIEWTEST"));
    ASSERT_EQ(d.model()->columnCount(), 6);
    QStringList captions;
    for (int c = 0; c < 6; ++c)
        captions << d.model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{"Form Name", "Category", "Priority", "Type", "Changed", "When"}));
    EXPECT_EQ(d.model()->headerData(0, Qt::Horizontal, Qt::SizeHintRole).toSize().width(), 70);

    d.OpenView(QString());
    EXPECT_EQ(d.lastOrder(), QStringLiteral("CATNAME"));
    EXPECT_EQ(column(d, 1).first(), QStringLiteral("Cabling"));
    // A renderer name without renderer leaves the cell one blank; so does a
    // renderer with a picture width (it paints its text beside the picture).
    EXPECT_EQ(column(d, 3).first(), QStringLiteral(" "));
    EXPECT_EQ(column(d, 5).first(), QStringLiteral(" "));
    EXPECT_EQ(column(d, 4).first(), QStringLiteral("12/3/2012 - 3:39 AM").replace(QStringLiteral("12/3/2012"),
              kv::FormatSettings::system().formatDateTime(kv::FormatSettings::system().shortDateFormat,
                                                           QDateTime(QDate(2012, 12, 3), QTime(3, 39, 36))))
                                      .replace(QStringLiteral("3:39 AM"),
              kv::FormatSettings::system().formatDateTime(kv::FormatSettings::system().shortTimeFormat,
                                                           QDateTime(QDate(2012, 12, 3), QTime(3, 39, 36)))));

    // Priority sorts by its rank, through the view's sort field.
    d.HeaderClick(2);
    EXPECT_EQ(d.lastOrder(), QStringLiteral("IMPORTANCE"));
    EXPECT_EQ(column(d, 2).first(), QStringLiteral("High"));
    d.HeaderClick(2);
    EXPECT_EQ(d.lastOrder(), QStringLiteral("IMPORTANCE Desc"));
    EXPECT_EQ(column(d, 2).first(), QStringLiteral("Low"));
    d.HeaderClick(0);
    EXPECT_EQ(d.lastOrder(), QStringLiteral("FORMNAME"));
    EXPECT_EQ(column(d, 0), (QStringList{"Laptop", "Mail", "Network", "Office", "Printer"}));

    d.OpenView(QStringLiteral("ReportType = 'I'"), -1, true);
    EXPECT_EQ(d.model()->rowCount(), 3);
    EXPECT_EQ(d.lastOrder(), QStringLiteral("FORMNAME"));
}

TEST_P(GridDb, DecoratorSelectionAndFilter)
{
    RegisterJoinType(QStringLiteral("ViewTest"), TVIEWTESTDM::Create(db));
    fillView();
    TOrvRootDecorator d;
    d.SetJoinName(QStringLiteral("ViewTest"));
    d.OpenView(QString(), 0, true);
    EXPECT_EQ(d.lastOrder(), QStringLiteral("CATNAME"));
    EXPECT_EQ(d.SelectedKey(), -1);
    EXPECT_FALSE(d.GetSelectedRow());
    d.SelectKey(3);
    EXPECT_EQ(d.SelectedKey(), 3);
    EXPECT_EQ(d.GetSelectedRow()->FieldByName(QStringLiteral("FORMNAME")).AsString(), QStringLiteral("Mail"));
    d.SelectKey(-1);
    EXPECT_EQ(d.SelectedKey(), -1);
    d.OnFilterRecord = [](const IInterfacePtr &) { return false; };
    d.OpenView(QString());
    EXPECT_EQ(d.model()->rowCount(), 0);
    EXPECT_EQ(d.Rows().size(), 5u);
}

TEST_P(GridDb, DecoratorColoursFromColumnsTheViewLacksStayUnset)
{
    RegisterJoinType(QStringLiteral("ViewTest"), TVIEWTESTDM::Create(db));
    fillView();
    TOrvRootDecorator d;
    d.SetJoinName(QStringLiteral("ViewTest"));
    d.ColorBackNormal = QStringLiteral("IMPORTANCE");
    d.ColorBackSelected = QStringLiteral("NOSUCHCOLUMN");
    d.SetColorize(true);
    d.OpenView(QString(), 0, true);
    ASSERT_GT(d.model()->rowCount(), 0);
    const QModelIndex cell = d.model()->index(0, 0);
    // A column of the view gives its number; a missing one (or an empty
    // name) gives nothing, and painting goes on.
    EXPECT_TRUE(cell.data(NormalBackColorRole).isValid());
    EXPECT_FALSE(cell.data(SelectedBackColorRole).isValid());
    EXPECT_FALSE(cell.data(NormalTextColorRole).isValid());
}

TEST_P(GridDb, DecoratorFailures)
{
    RegisterJoinType(QStringLiteral("ViewTest"), TVIEWTESTDM::Create(db));
    RegisterJoinType(QStringLiteral("ViewTestFlags"), TVIEWTESTFLAGSDM::Create(db));
    RegisterObjectType(QStringLiteral("CATEGORY"), TCATEGORYDM::Create(db));
    TOrvRootDecorator d;
    auto message = [&](auto fn) {
        try {
            fn();
        } catch (const kv::Exception &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message([&] { d.SetJoinName(QStringLiteral("NoView")); }), QStringLiteral("Join type NoView not registered."));
    d.SetJoinName(QStringLiteral("ViewTest"));
    EXPECT_EQ(message([&] { d.SetSortField(QStringLiteral("Nope")); }),
              QStringLiteral("SortField Nope does not exist in join ViewTest"));
    RegisterJoinType(QStringLiteral("Plain"), GetObjectType(QStringLiteral("CATEGORY")));
    TOrvRootDecorator p;
    EXPECT_EQ(message([&] { p.SetJoinName(QStringLiteral("Plain")); }), QStringLiteral("Interface IJoinData is not supported"));

    // Without a default column set every flagged column shows, in column order.
    TOrvRootDecorator f;
    f.SetJoinName(QStringLiteral("ViewTestFlags"));
    QStringList captions;
    for (int c = 0; c < f.model()->columnCount(); ++c)
        captions << f.model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{"Category", "Priority", "Form Name", "Type", "Changed", "When"}));
}

KV_DB_INSTANTIATE(GridDb);
