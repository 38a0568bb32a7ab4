// The views of a new database, on SQLite and PostgreSQL: each one opens
// through its join type with the rows of a small fixture, sorts by every
// column's sort column, and returns what the client's own queries read.

#include "expectedviews.h"
#include "viewfixture.h"

#include <schema/catalog.h>
#include <schema/schemacheck.h>
#include <tables/kelvarodm.h>
#include <views/viewbugs.h>

#include <db/recordset.h>
#include <framework/framework.h>

#include <gtest/gtest.h>

#include <QSet>

using namespace kv;
using namespace kv::data;
using viewtest::ViewDb;

namespace {

QString str(const char *text) { return QString::fromUtf8(text); }

class ViewRows : public ViewDb {
protected:
    // Goes through the registered module, so the result is a list of records, unlike query(),
    // which runs plain SQL and bypasses the records. The filter is SQL text without the WHERE
    // keyword and the order text without ORDER BY; leaving both empty gives every row. Values put
    // into the filter must be numbers or already quoted.
    IInterfaceList rows(const char *joinType, const QString &where = {}, const QString &order = {})
    {
        return GetJoinType(str(joinType))->Select(where, order, 0, false, QStringLiteral("*"));
    }
    // The values of one column over the rows, as text.
    static QStringList column(const IInterfaceList &list, const QString &name)
    {
        QStringList out;
        for (const IInterfacePtr &r : list)
            out << As<IMetaData>(r)->FieldByName(name).AsString();
        return out;
    }
    std::unique_ptr<db::RecordSet> query(const QString &sql, const db::Params &params = {})
    {
        // The text is rewritten for the engine in use before it runs, which lets the tests keep
        // one SQL string for SQLite and PostgreSQL.
        auto rs = db->query(dialect().rewrite(sql), params);
        if (!rs) {
            // ASSERT macros work only in functions that return void, so the failure is recorded
            // here and a null pointer returned. Each caller must therefore stop at its own
            // ASSERT_TRUE(rs) before it touches the result.
            ADD_FAILURE() << sql.toStdString() << ": " << rs.error().toStdString();
            return nullptr;
        }
        return std::move(*rs);
    }
    static int rowCount(db::RecordSet &rs)
    {
        // Counts by walking from the first row, whatever the position was, and leaves the set at
        // its end. Call first() again before reading values.
        int n = 0;
        for (rs.first(); !rs.eof(); rs.next())
            ++n;
        return n;
    }
};

// Compares in two steps: the schema check must find no difference, and then each view's live
// columns must match what its record expects. The second step catches a column that schema and
// database agree on but the record lacks, or the other way round.
TEST_P(ViewRows, TheNewDatabaseHoldsEveryViewWithItsColumns)
{
    auto diff = schema::compareWithSchema(*db);
    ASSERT_TRUE(diff) << diff.error().toStdString();
    EXPECT_TRUE(diff->isEmpty()) << diff->lines().join(QLatin1Char('\n')).toStdString();

    auto live = schema::describeDatabase(*db);
    ASSERT_TRUE(live);
    for (const viewtest::ExpectedView &v : viewtest::kViews) {
        SCOPED_TRACE(v.table);
        const schema::LiveRelation *found = nullptr;
        // Case is ignored because the engines differ: PostgreSQL folds unquoted names to lower
        // case, SQLite keeps them as written. The column names below are lowered for the same
        // reason.
        for (const schema::LiveRelation &r : *live)
            if (r.name.compare(str(v.table), Qt::CaseInsensitive) == 0)
                found = &r;
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(found->isView);
        QStringList got;
        for (const QString &c : found->columns)
            got << c.toLower();
        QStringList expected;
        for (const viewtest::ExpectedColumn &c : v.columns)
            expected << str(c.name).toLower();
        // The inbox view also returns the two flags of the e-mail page.
        if (str(v.table) == QLatin1String("VIEWEMAILINBOX"))
            expected << QStringLiteral("userflag") << QStringLiteral("sysflag");
        // Both lists are sorted, so the position of columns does not count, only their names and
        // number. For the inbox that is the 15 record columns plus the two flags, 17 in all.
        got.sort();
        expected.sort();
        EXPECT_EQ(got, expected);
    }
}

TEST_P(ViewRows, EveryViewOpensThroughItsJoinType)
{
    // The counts hang together: the four inquiries of VIEWINQUIRY are the three open ones in
    // VIEWCURINQ and the finished one in VIEWHISINQ. A new fixture row means changing the figure
    // of each view that lists it.
    const std::pair<const char *, int> expected[] = {
        {"VIEWREPORTS", 2},     {"ViewIntakeForms", 2}, {"ViewInquiryIntakeForms", 3}, {"VIEWEMAILINBOX", 2},
        {"ViewConfigReports", 2}, {"VIEWHISINQ", 1},    {"VIEWINQUIRY", 4},            {"VIEWCURINQ", 3},
        {"VIEWFINDINQUIRY", 4}, {"ViewBugs", 3},
    };
    for (const auto &[name, count] : expected) {
        SCOPED_TRACE(name);
        const IInterfaceList list = rows(name);
        ASSERT_EQ(int(list.size()), count);
        EXPECT_EQ(GetJoinType(str(name))->Count(QString(), QStringLiteral("*")), count);
        for (const IInterfacePtr &r : list) {
            auto meta = As<IMetaData>(r);
            EXPECT_NE(Supports<IViewData>(r), nullptr);
            // Every column of the record came from the row.
            for (int i = 0; i < meta->FieldCount(); ++i)
                EXPECT_TRUE(meta->FieldByIndex(i).Loaded()) << meta->FieldName(i).toStdString();
        }
    }
}

TEST_P(ViewRows, EverySortColumnSortsItsView)
{
    // What the grid sends when a column header is clicked: the column's sort
    // column, ascending or with " Desc".
    for (const viewtest::ExpectedView &v : viewtest::kViews) {
        SCOPED_TRACE(v.table);
        auto module = GetJoinType(str(v.joinType));
        auto join = As<IJoinData>(module->CreateObject());
        for (size_t i = 0; i < v.columns.size(); ++i) {
            const QString order = join->FieldSortField(int(i));
            // Shows only that the engine accepts the sort column in both directions, for instance
            // IMPORTANCE and IMPORTANCE Desc; the resulting order is not looked at here.
            EXPECT_NO_THROW(module->Select(QString(), order, 0, false, QStringLiteral("*"))) << order.toStdString();
            EXPECT_NO_THROW(module->Select(QString(), order + QStringLiteral(" Desc"), 0, false,
                                           QStringLiteral("*")))
                << order.toStdString();
        }
    }
    // Priority sorts by rank: Urgent (0) before Routine (5), NULL rank aside.
    const QStringList byRank = column(rows("VIEWCURINQ", QStringLiteral("IMPORTANCE IS NOT NULL"),
                                           QStringLiteral("IMPORTANCE")),
                                      QStringLiteral("ESCDESC"));
    // Sorting by the text would put Routine before Urgent, so this order proves that the rank is
    // used. Rows without a rank are filtered out because ascending order places NULL first in
    // SQLite and last in PostgreSQL, which would give each engine another list.
    EXPECT_EQ(byRank, QStringList({"Urgent", "Routine"}));
}

TEST_P(ViewRows, InquiryViewsJoinPriorityOwnerDepartmentAndProduct)
{
    auto row = As<IVIEWINQUIRY>(rows("VIEWINQUIRY", QStringLiteral("INQUIRY_ID = %1").arg(k.open1)).at(0));
    EXPECT_EQ(row->INQNO().AsString(), QStringLiteral("I0001"));
    EXPECT_EQ(row->ESCDESC().AsString(), QStringLiteral("Urgent"));
    EXPECT_EQ(row->IMPORTANCE().AsInteger(), 0);
    EXPECT_EQ(row->NORMALTEXT().AsInteger(), 11);
    EXPECT_EQ(row->NORMALBACK().AsInteger(), 12);
    EXPECT_EQ(row->HIGHTEXT().AsInteger(), 13);
    EXPECT_EQ(row->HIGHBACK().AsInteger(), 14);
    // The view reaches a category along two paths, and the fixture gives them different answers:
    // the product belongs to Hardware, the inquiry itself to Software. With equal names, a join on
    // the wrong key would still pass.
    EXPECT_EQ(row->CATNAME().AsString(), QStringLiteral("Hardware")) << "the category of the product";
    EXPECT_EQ(row->CATEGORY_ID().AsInteger(), k.software) << "the inquiry's own category key";
    EXPECT_EQ(row->CATEGORY().AsString(), QStringLiteral("Software"));
    EXPECT_EQ(row->PRODDESC().AsString(), QStringLiteral("Laser printer"));
    EXPECT_EQ(row->DEPTNAME().AsString(), QStringLiteral("Support")) << "the owner's department";
    EXPECT_EQ(row->DEPTS_ID().AsInteger(), k.deptSupport);
    EXPECT_EQ(row->USERS_ID().AsInteger(), k.alice);
    EXPECT_EQ(row->CONID().AsString(), QStringLiteral("C-1"));
    EXPECT_EQ(row->CONPIDSID().AsString(), QStringLiteral("PID-1"));
    EXPECT_TRUE(row->BILLABLE().AsBoolean());
    // SQLite has no boolean storage class and keeps such values as integers; the field must still
    // hold a real bool on both engines.
    EXPECT_EQ(row->BILLABLE().Value().typeId(), QMetaType::Bool);
    EXPECT_EQ(row->SDATE().Value().toDateTime(), QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    EXPECT_EQ(row->ORIGPROB().AsString(), QStringLiteral("it jams"));
    EXPECT_TRUE(row->UserMemo().IsNull());

    // An inquiry owned by a department, without priority or product, is still listed.
    auto bare = As<IVIEWINQUIRY>(rows("VIEWINQUIRY", QStringLiteral("INQNO = 'I0003'")).at(0));
    // Inner joins would lose this inquiry, as it has no priority or product to match; it is listed
    // with NULL in those columns instead.
    EXPECT_TRUE(bare->ESCDESC().IsNull());
    EXPECT_TRUE(bare->USERS_ID().IsNull());
    EXPECT_TRUE(bare->CATNAME().IsNull());
}

TEST_P(ViewRows, CurrentAndHistoryViewsSplitOpenFromFinished)
{
    QStringList open = column(rows("VIEWCURINQ", QString(), QStringLiteral("INQNO")), QStringLiteral("INQNO"));
    EXPECT_EQ(open, QStringList({"I0001", "I0002", "I0003"}));
    EXPECT_EQ(column(rows("VIEWHISINQ"), QStringLiteral("INQNO")), QStringList{QStringLiteral("I0000")});

    auto locked = As<IVIEWCURINQ>(rows("VIEWCURINQ", QStringLiteral("INQUIRY_ID = %1").arg(k.open1)).at(0));
    // Lock holder and owner are different people here, so the view has to look up two users for
    // one inquiry; one join used for both would return the same name twice.
    EXPECT_EQ(locked->USERLOCKEDOPERID().AsString(), QStringLiteral("BOB")) << "who holds the lock";
    EXPECT_EQ(locked->USERLOCKED().AsInteger(), k.bob);
    EXPECT_EQ(locked->OPERID().AsString(), QStringLiteral("ALICE")) << "the owner";
    // 0x8000 is 32768, one more than a signed 16-bit column can hold; a narrower type would reject
    // it or turn it negative.
    EXPECT_EQ(locked->SYSFLAG().AsInteger(), 0x8000);
    EXPECT_EQ(locked->PRODCODE().AsString(), QStringLiteral("LP5"));
    EXPECT_EQ(locked->PRODNOTES().AsString(), QStringLiteral("Toner notes"));
    EXPECT_EQ(locked->WHENSCHED().Value().toDateTime(), QDateTime(QDate(2026, 3, 9), QTime(9, 0)));
    auto free = As<IVIEWCURINQ>(rows("VIEWCURINQ", QStringLiteral("INQUIRY_ID = %1").arg(k.open2)).at(0));
    EXPECT_TRUE(free->USERLOCKEDOPERID().IsNull() || free->USERLOCKEDOPERID().AsString().isEmpty());
    EXPECT_EQ(free->DEPTNAME().AsString(), QStringLiteral("Sales"));

    auto done = As<IVIEWHISINQ>(rows("VIEWHISINQ").at(0));
    EXPECT_EQ(done->LDATE().Value().toDateTime(), QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    EXPECT_TRUE(done->FINISHED().AsBoolean());
    EXPECT_EQ(done->ESCDESC().AsString(), QStringLiteral("Routine"));
}

TEST_P(ViewRows, QueriesOfTheInquiryWindowsAndTheDashboard)
{
    // New-inquiry dialog, open and finished inquiries of one contact.
    auto rs = query(QStringLiteral("SELECT * FROM ViewInquiry WHERE (Finished = 0) AND (CONID = :aConID) ORDER BY InqNo DESC"),
                    {{QStringLiteral(":aConID"), QStringLiteral("C-1")}});
    ASSERT_TRUE(rs);
    QStringList inqnos;
    for (rs->first(); !rs->eof(); rs->next())
        inqnos << rs->value(QStringLiteral("INQNO")).toString();
    EXPECT_EQ(inqnos, QStringList({"I0002", "I0001"}));
    rs = query(QStringLiteral("SELECT * FROM ViewInquiry WHERE ConID = :ConID AND Finished <> 0"),
               {{QStringLiteral(":ConID"), QStringLiteral("c-1")}});
    ASSERT_TRUE(rs);
    // Stored as C-1 and asked for as c-1. Both engines compare text by exact case unless told
    // otherwise, so a column definition or query rewrite that loses this would return 0 rows.
    EXPECT_EQ(rowCount(*rs), 1) << "contact ids compare without regard to case";

    // Dashboard: open inquiries per priority, and one inquiry's summary.
    rs = query(QStringLiteral("select ESCDESC, count(ESCDESC) as Opened from Viewinquiry where (FINISHED = 0) "
                              "group by Importance, EscDesc"));
    ASSERT_TRUE(rs);
    QMap<QString, int> opened;
    for (rs->first(); !rs->eof(); rs->next())
        opened[rs->value(0).toString()] = rs->value(1).toInt();
    // I0003 is open but has no priority, so it forms a group of its own. count(ESCDESC) skips
    // NULL, which makes that group 0 and not 1, stored under the empty key.
    EXPECT_EQ(opened.value(QStringLiteral("Urgent")), 1);
    EXPECT_EQ(opened.value(QStringLiteral("Routine")), 1);
    rs = query(QStringLiteral("select INQNO,ESCDESC,STATUS,CONCOM,CONNAME,NOPER,DESCR from viewinquiry where Inquiry_Id = ") +
               QString::number(k.open1));
    ASSERT_TRUE(rs);
    rs->first();
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->value(QStringLiteral("CONNAME")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(rs->value(QStringLiteral("ESCDESC")).toString(), QStringLiteral("Urgent"));

    // My-Kelvaro lists: the newest inquiries a user started.
    rs = query(QStringLiteral("select ") + dialect().selectHead(false, 5) +
               QStringLiteral("INQNO,ESCDESC,STATUS,CONCOM,CONNAME,NOPER,DESCR from ViewInquiry "
                              "where SOper = 'ALICE' order by SDate DESC") +
               dialect().selectTail(5));
    // The limit of 5 is given twice because dialects place it differently: selectHead adds its
    // part after the word select, selectTail at the very end. The tail must follow ORDER BY, so
    // that the newest rows are kept and not just any five.
    ASSERT_TRUE(rs);
    EXPECT_EQ(rowCount(*rs), 1);
    rs = query(QStringLiteral("select ") + dialect().selectHead(false, 5) +
               QStringLiteral("INQNO,ESCDESC,STATUS,CONCOM,CONNAME,NOPER,DESCR from ViewInquiry "
                              "where (FINISHED<>0) and (LOper = 'ALICE') order by LDate DESC") +
               dialect().selectTail(5));
    ASSERT_TRUE(rs);
    rs->first();
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("I0000"));
}

TEST_P(ViewRows, FindViewCarriesTheExtraDataOfItsInquiry)
{
    const IInterfaceList list = rows("VIEWFINDINQUIRY", QString(), QStringLiteral("INQNO"));
    // Joining the extra data directly would repeat the inquiry that has two such rows and give 5
    // rows instead of 4.
    ASSERT_EQ(list.size(), 4u) << "one row per inquiry, also with two extra-data rows";
    auto withData = As<IVIEWFINDINQUIRY>(rows("VIEWFINDINQUIRY", QStringLiteral("INQUIRY_ID = %1").arg(k.open1)).at(0));
    EXPECT_EQ(withData->USERFLD_TEXT01().AsString(), QStringLiteral("first"));
    EXPECT_EQ(withData->USERFLD_TEXT10().AsString(), QStringLiteral("ten"));
    EXPECT_EQ(withData->CATEGORY().AsString(), QStringLiteral("Software"));
    EXPECT_EQ(withData->CONCOUNTRY().AsString(), QStringLiteral("NL"));
    auto without = As<IVIEWFINDINQUIRY>(rows("VIEWFINDINQUIRY", QStringLiteral("INQUIRY_ID = %1").arg(k.open2)).at(0));
    EXPECT_TRUE(without->USERFLD_TEXT01().IsNull());
    auto done = As<IVIEWFINDINQUIRY>(rows("VIEWFINDINQUIRY", QStringLiteral("INQUIRY_ID = %1").arg(k.done1)).at(0));
    EXPECT_TRUE(done->FINISHED().AsBoolean());
}

TEST_P(ViewRows, IntakeFormViews)
{
    const IInterfaceList forms = rows("VIEWINTAKEFORMS", QString(), QStringLiteral("CatName"));
    ASSERT_EQ(forms.size(), 2u) << "active and inactive forms";
    auto a = As<IVIEWINTAKEFORMS>(rows("ViewIntakeForms", QStringLiteral("INTAKEFORM_ID = %1").arg(k.formA)).at(0));
    EXPECT_EQ(a->CATNAME().AsString(), QStringLiteral("Hardware"));
    EXPECT_EQ(a->PRODDESC().AsString(), QStringLiteral("Laser printer"));
    EXPECT_EQ(a->FORMDESCRIPTION().AsString(), QStringLiteral("Questions about printers"));
    EXPECT_TRUE(a->FORMACTIVE().AsBoolean());
    // The form chooser reads the key by name, in any case.
    EXPECT_EQ(As<IMetaData>(forms.back())->FieldByName(QStringLiteral("IntakeForm_ID")).AsInteger() > 0, true);

    // The intake tab's query, and the number of required answers still missing.
    auto rs = query(QStringLiteral("select * from ViewInquiryIntakeForms where INQUIRY_ID = ") + QString::number(k.open1));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rowCount(*rs), 2);
    // Ordered by key, because the counts are compared by position below: one answer missing on the
    // first form, none on the second, two on the third. The 0 also shows that a complete form
    // stays listed.
    const IInterfaceList filled = rows("ViewInquiryIntakeForms", QString(), QStringLiteral("INQUIRYINTAKEFORMS_ID"));
    ASSERT_EQ(filled.size(), 3u);
    EXPECT_EQ(column(filled, QStringLiteral("RequiredCount")), QStringList({"1", "0", "2"}));
    auto first = As<IVIEWINQUIRYINTAKEFORMS>(filled.front());
    EXPECT_EQ(first->FORMNAME().AsString(), QStringLiteral("Printer intake"));
    EXPECT_EQ(first->CATNAME().AsString(), QStringLiteral("Hardware"));
    EXPECT_EQ(first->PROD_ID().AsInteger(), k.printer);
    EXPECT_EQ(first->ADDED_USER().AsString(), QStringLiteral("ALICE"));
    // PostgreSQL's count() yields a 64-bit bigint, yet the field must hold a plain int on either
    // engine.
    EXPECT_EQ(first->RequiredCount().Value().typeId(), QMetaType::Int);
}

TEST_P(ViewRows, InboxViewWithTheFlagsOfTheMailPage)
{
    // Read with plain SQL because the two flags are columns of the view but not of the record.
    // Rows are keyed by id, so their order does not matter.
    auto rs = query(QStringLiteral("SELECT * FROM VIEWEMAILINBOX"));
    ASSERT_TRUE(rs);
    QMap<int, std::pair<int, int>> flags; // id -> USERFLAG, SYSFLAG
    QMap<int, QString> openedBy;
    for (rs->first(); !rs->eof(); rs->next()) {
        const int id = rs->value(QStringLiteral("EMAILINBOX_ID")).toInt();
        flags[id] = {rs->value(QStringLiteral("USERFLAG")).toInt(), rs->value(QStringLiteral("SYSFLAG")).toInt()};
        openedBy[id] = rs->value(QStringLiteral("USERLOCKEDID")).toString();
    }
    // The pair matches the record's FLAG checked below: 0x0301 has 3 in its high byte, the
    // USERFLAG, and 1 in its low byte, the SYSFLAG.
    EXPECT_EQ(flags.value(k.mail1), std::make_pair(3, 1)) << "green, unread";
    EXPECT_EQ(flags.value(k.mail2), std::make_pair(2, 0)) << "yellow, read";
    EXPECT_EQ(openedBy.value(k.mail1), QStringLiteral("ALICE"));
    // value() answers an empty string for an unknown id as well; the flag check on mail2 already
    // proves that the row is there, since a missing one would give (0, 0).
    EXPECT_TRUE(openedBy.value(k.mail2).isEmpty());

    // The record holds its 15 columns only.
    auto row = As<IVIEWEMAILINBOX>(rows("VIEWEMAILINBOX", QStringLiteral("EMAILINBOX_ID = %1").arg(k.mail1)).at(0));
    EXPECT_EQ(As<IMetaData>(row)->FieldCount(), 15);
    EXPECT_EQ(row->USERLOCKEDID().AsString(), QStringLiteral("ALICE"));
    EXPECT_EQ(row->FLAG().AsInteger(), 0x0301);
    EXPECT_TRUE(row->ATTACHMENTS().AsBoolean());
    EXPECT_EQ(row->CONID().AsString(), QStringLiteral("C-1"));
    EXPECT_EQ(row->DATERECEIVED().Value().toDateTime(), QDateTime(QDate(2026, 3, 7), QTime(8, 0)));
}

TEST_P(ViewRows, ReportViews)
{
    // The report picker's filter.
    const IInterfaceList inquiryReports = rows("VIEWREPORTS", QStringLiteral("ReportType = 'I'"));
    ASSERT_EQ(inquiryReports.size(), 1u);
    auto r = As<IVIEWREPORTS>(inquiryReports.front());
    EXPECT_EQ(r->REPORT_TITLE().AsString(), QStringLiteral("Inquiry sheet"));
    EXPECT_EQ(r->REPORT_FILENAME().AsString(), QStringLiteral("inq.rpt"));
    EXPECT_EQ(r->REPORT_PARAMS().AsString(), QStringLiteral("a=1"));
    auto c = As<IVIEWCONFIGREPORTS>(rows("ViewConfigReports", QStringLiteral("REPORT_ID = %1").arg(k.reportC)).at(0));
    EXPECT_TRUE(c->REPORT_FIXED().AsBoolean());
    EXPECT_TRUE(c->REPORT_SUPERVISOR().AsBoolean());
    EXPECT_EQ(c->REPORTTYPE().AsString(), QStringLiteral("C"));
}

// This view has no join type, so there is no module or record for it and the rows are read with
// plain SQL.
TEST_P(ViewRows, TasksViewForTheTasksPage)
{
    auto rs = query(QStringLiteral("select * from viewtasks where ((COMPLETE = 0) )"));
    ASSERT_TRUE(rs);
    rs->first();
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->value(QStringLiteral("TASKS_ID")).toInt(), k.task1);
    EXPECT_EQ(rs->value(QStringLiteral("INQNO")).toString(), QStringLiteral("I0001"));
    EXPECT_EQ(rs->value(QStringLiteral("CONCOM")).toString(), QStringLiteral("Abc Ltd"));
    EXPECT_EQ(rs->value(QStringLiteral("EscDesc")).toString(), QStringLiteral("Urgent"));
    EXPECT_EQ(rs->value(QStringLiteral("NormalBack")).toInt(), 12);
    EXPECT_EQ(rs->value(QStringLiteral("Descript")).toString(), QStringLiteral("Call back"));
    rs->next();
    // A second row would mean that the completed task slipped through the filter.
    EXPECT_TRUE(rs->eof());
    rs = query(QStringLiteral("select * from viewtasks where ((COMPLETE <> 0) ) order by Importance"));
    ASSERT_TRUE(rs);
    rs->first();
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->value(QStringLiteral("TASKS_ID")).toInt(), k.task2);
    // This task belongs to no inquiry. It must be listed all the same, with NULL or an empty
    // number, where an inner join to the inquiries would drop it.
    EXPECT_TRUE(rs->value(QStringLiteral("INQNO")).isNull() || rs->value(QStringLiteral("INQNO")).toString().isEmpty());
}

// The user-defined inquiry fields come from UserInqFields once that table
// carries them; until then the view returns them empty. This test turns
// into a failure the day the table gains the columns without the view
// following.
TEST_P(ViewRows, UserFieldsFollowTheUserInqFieldsTable)
{
    const schema::Table *fields = schema::findTable(u"UserInqFields");
    ASSERT_NE(fields, nullptr);
    if (!fields->column(u"UserMemo") || !fields->column(u"UserChar1"))
        GTEST_SKIP() << "UserInqFields holds no UserMemo/UserChar columns yet; VIEWINQUIRY returns them as NULL";
    // Reached only when both columns exist, otherwise the statement itself would fail. From then
    // on the row written here has to come back through the view, so a view that still returns NULL
    // fails the two checks at the end.
    exec(QStringLiteral("INSERT INTO UserInqFields (Inquiry_ID, UserMemo, UserChar1) VALUES (%1, 'memo', 'one')")
             .arg(k.open1));
    auto row = As<IVIEWINQUIRY>(rows("VIEWINQUIRY", QStringLiteral("INQUIRY_ID = %1").arg(k.open1)).at(0));
    EXPECT_EQ(row->UserMemo().AsString(), QStringLiteral("memo"));
    EXPECT_EQ(row->UserChar1().AsString(), QStringLiteral("one"));
}

// Supplies the engines as test parameters; without it the TEST_P bodies above have nothing to run
// with.
KV_DB_INSTANTIATE(ViewRows);

} // namespace
