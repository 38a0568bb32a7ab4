// Cell texts in the user's formats, in every grid family: a query grid
// (LoadQuery through the connection), a record grid (LoadList of table-module
// records) and the data-view decorator (renderer texts). Under a German
// locale a date-time, a decimal and a yes/no value read the same in all three,
// on SQLite (which stores yes/no as 0/1 and date-times as ISO text) and on
// PostgreSQL, over the system's own tables.

#include "realschema.h"

#include <foundation/localesettings.h>
#include <framework/orvrecord.h>
#include <grid/gridsupport.h>
#include <grid/orvdecorator.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace kv::grid;
using namespace kv::data;

namespace {

// Two views over real tables in the form the generator writes views, every
// column shown through the plain text renderer.
class ILOCALEBUGS : public virtual IInterface {};
class ILOCALETIPS : public virtual IInterface {};

const TColumnMeta kBugColumns[] = {
    {"BUGS_ID", TFieldType::ftInteger, 0}, {"EFFORT", TFieldType::ftFloat, 0}, {"ESTCOMP", TFieldType::ftDateTime, 0}};
const TColumnMeta kTipColumns[] = {
    {"HOTTIPS_ID", TFieldType::ftInteger, 0}, {"TIP_EMAIL", TFieldType::ftBoolean, 2}, {"TIPDATE", TFieldType::ftDateTime, 0}};
const TJoinColumnMeta kJoin[] = {
    {false, "Id", "", "String", "", 40, 40},
    {true, "First", "", "String", "", 60, 60},
    {true, "Second", "", "String", "", 90, 90},
};
const int kDefaults[] = {1, 2};

class TLOCALEBUGS;
class TLOCALETIPS;
using TLOCALEBUGSDM = TGeneratedDM<TLOCALEBUGS, ILOCALEBUGS>;
using TLOCALETIPSDM = TGeneratedDM<TLOCALETIPS, ILOCALETIPS>;

class TLOCALEBUGS final : public TOrvViewRecord, public ILOCALEBUGS {
public:
    static constexpr TTableMeta Meta_{"BUGS", "BUGS_ID", kBugColumns, 0};
    static constexpr TViewMeta View_{kJoin, kDefaults};
    explicit TLOCALEBUGS(std::shared_ptr<kv::db::Connection> connection)
        : TOrvViewRecord(Meta_, View_, &TLOCALEBUGSDM::Create, std::move(connection))
    {
    }
};

class TLOCALETIPS final : public TOrvViewRecord, public ILOCALETIPS {
public:
    static constexpr TTableMeta Meta_{"HOTTIPS", "HOTTIPS_ID", kTipColumns, 0};
    static constexpr TViewMeta View_{kJoin, kDefaults};
    explicit TLOCALETIPS(std::shared_ptr<kv::db::Connection> connection)
        : TOrvViewRecord(Meta_, View_, &TLOCALETIPSDM::Create, std::move(connection))
    {
    }
};

class GridLocale : public gridtest::RealSchemaTest {
protected:
    void SetUp() override
    {
        m_savedFormat = kv::CurrentFormatSettings();
        m_savedLocale = QLocale();
        RealSchemaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QLocale german(QLocale::German, QLocale::Germany);
        QLocale::setDefault(german);
        kv::SetCurrentFormatSettings(kv::FormatSettings::fromLocale(german));
        RegisterJoinType(QStringLiteral("LocaleBugs"), TLOCALEBUGSDM::Create(db));
        RegisterJoinType(QStringLiteral("LocaleTips"), TLOCALETIPSDM::Create(db));
        RegisterStandardCellRenders();
    }
    void TearDown() override
    {
        kv::SetCurrentFormatSettings(m_savedFormat);
        QLocale::setDefault(m_savedLocale);
        RealSchemaTest::TearDown();
    }

    // One row in each table, from the saved statements: a decimal and a
    // date-time with a time of day in BUGS, a yes/no and a date at midnight
    // in HOTTIPS.
    void fill()
    {
        QFile file(QStringLiteral(KV_GRID_TEST_DATA "/cell-texts-of-stored-values.sql"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1String("--")))
                exec(line);
        }
    }

    kv::FormatSettings m_savedFormat;
    QLocale m_savedLocale;
};

struct LocaleCase {
    const char *name;
    const char *objectType; // the table's registered object type
    const char *joinType;   // the test view over the table
    const char *table;
    const char *key;
    const char *field;
    int viewColumn; // the field's column in the view's default set
    const char *text;
};

const LocaleCase kCases[] = {
    {"decimal", "Bugs", "LocaleBugs", "BUGS", "BUGS_ID", "EFFORT", 0, "1,5"},
    {"date-time", "Bugs", "LocaleBugs", "BUGS", "BUGS_ID", "ESTCOMP", 1, "03.12.12 03:39:36"},
    {"yes/no", "HotTips", "LocaleTips", "HOTTIPS", "HOTTIPS_ID", "TIP_EMAIL", 0, "True"},
    {"date at midnight", "HotTips", "LocaleTips", "HOTTIPS", "HOTTIPS_ID", "TIPDATE", 1, "03.12.12"},
};

QString layoutOf(const LocaleCase &c)
{
    return QStringLiteral("%1=Value;90;String;1;0").arg(QLatin1String(c.field));
}

} // namespace

TEST_P(GridLocale, EveryGridFamilyShowsValuesInTheUsersFormats)
{
    ASSERT_NO_FATAL_FAILURE(fill());
    for (const LocaleCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const QString field = QLatin1String(c.field);
        const QString key = QLatin1String(c.key);

        // A query grid: the record set of a select through the connection.
        tGridSupport query(layoutOf(c), QString());
        const auto loaded = query.LoadQuery(db, QStringLiteral("SELECT %1, %2 FROM %3").arg(key, field, QLatin1String(c.table)),
                                            {}, key);
        ASSERT_TRUE(loaded) << loaded.error().toStdString();
        ASSERT_EQ(query.RecordCount(), 1);
        EXPECT_EQ(query.ReportCursorValue(query.InitReportCursor(), field), QLatin1String(c.text)) << "query grid";

        // A record grid: the table module's records.
        tGridSupport records(layoutOf(c), QString());
        records.LoadList(SelectObjects(QLatin1String(c.objectType), QString(), key, 0), key);
        ASSERT_EQ(records.RecordCount(), 1);
        EXPECT_EQ(records.ReportCursorValue(records.InitReportCursor(), field), QLatin1String(c.text)) << "record grid";

        // The data-view decorator: the renderer's text of the view's column.
        TOrvRootDecorator view;
        view.SetJoinName(QLatin1String(c.joinType));
        view.OpenView(QString());
        ASSERT_EQ(view.model()->rowCount(), 1);
        EXPECT_EQ(view.model()->index(0, c.viewColumn).data().toString(), QLatin1String(c.text)) << "decorator";
    }
}

TEST_P(GridLocale, GroupRowsOfAQueryGridShowTheirValuesInTheUsersFormats)
{
    ASSERT_NO_FATAL_FAILURE(fill());
    exec(QStringLiteral("INSERT INTO BUGS (BUGNAME, EFFORT, ESTCOMP) VALUES ('B2', 2.25, :due)"),
         {{QStringLiteral(":due"), QDateTime(QDate(2012, 12, 3), QTime(3, 39, 36))}});
    tGridSupport g(QStringLiteral("BUGNAME=Name;60;String;1;0\r\nEFFORT=Effort;60;String;1;1\r\nESTCOMP=Due;90;String;1;2"),
                   QString());
    g.EnableGroupMenuQuery(QStringLiteral("BUGS_ID"));
    ASSERT_TRUE(g.LoadQuery(db, QStringLiteral("SELECT * FROM BUGS ORDER BY BUGNAME"), {}, QStringLiteral("BUGS_ID")));
    g.MenuOpened(2);
    g.MenuGroupBy(); // by ESTCOMP: both rows share one date-time
    ASSERT_EQ(g.model()->rowCount(), 1);
    const QModelIndex group = g.model()->index(0, 0);
    EXPECT_TRUE(g.model()->data(group).toString().contains(QStringLiteral("03.12.12 03:39:36")))
        << g.model()->data(group).toString().toStdString();
    ASSERT_EQ(g.model()->rowCount(group), 2);
    EXPECT_EQ(g.model()->index(1, 1, group).data().toString(), QStringLiteral("2,25"));
}

KV_DB_INSTANTIATE(GridLocale);
