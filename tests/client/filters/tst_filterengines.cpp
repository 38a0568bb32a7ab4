// Filters applied on both engines: every variable date at a month end and at a
// year end selects exactly the rows from its first day on, "equals" selects
// one whole day, and text values (quotes, LIKE patterns, a value that looks
// like a tag) stay values.
#include <filters/filtertext.h>
#include <filters/filtertypes.h>

#include <dbfixture.h>

#include <gtest/gtest.h>

using namespace kv::filters;

namespace {

// Runs generated filter conditions as real WHERE clauses on the engine under test. The helper
// condition() turns criteria into SQL for a given moment, ids() runs that against the small table
// FT, and the tests compare the row ids that come back. SetUp creates the table on top of the
// shared database fixture, and variable() supplies criteria for relative dates. The list at the
// end of the file makes the tests run.
class FilterEngines : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        kvtest::DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it is checked
        // here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // PostgreSQL has no datetime type, so the date column is the one part that differs.
        exec(isPg() ? QStringLiteral("create table FT (ID integer, NAME varchar(60), D timestamp)")
                    : QStringLiteral("create table FT (ID integer, NAME varchar(60), D datetime)"));
    }

    // Values are bound as parameters, so a name such as O'Brien reaches the table unchanged.
    void insert(int id, const QString &name, const QDateTime &when)
    {
        exec(QStringLiteral("insert into FT (ID, NAME, D) values (:id, :name, :d)"),
             {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("d"), when}});
    }

    // Sorted by id so that lists can be compared directly. A failing query is reported with its
    // condition and gives an empty list, so the test continues with the next case.
    QList<int> ids(const QString &condition)
    {
        QList<int> out;
        auto rs = db->query(QStringLiteral("select ID from FT where ") + condition + QStringLiteral(" order by ID"));
        EXPECT_TRUE(rs.ok()) << (rs.ok() ? std::string() : rs.error().toStdString()) << " in " << condition.toStdString();
        if (!rs.ok())
            return out;
        for (auto &r = **rs; !r.eof(); r.next())
            out.append(r.value(0).toInt());
        return out;
    }

    // The current moment is passed in, which lets a test choose the day and not depend on the date
    // it runs.
    QString condition(const QList<TCriteriaItem> &criteria, const QDateTime &now)
    {
        TFilterItem f;
        f.SetCriteria(criteria);
        return FilterCondition(f, sqlMode(), now, kv::FormatSettings::us());
    }
};

// Type 11 is a date field. The value text stays empty because the index alone chooses the date.
TCriteriaItem variable(int operation, int index)
{
    TCriteriaItem c;
    c.FieldName = QStringLiteral("D");
    c.FieldType = 11;
    c.Operation = operation;
    c.UseValueIndex = true;
    c.ValueIndex = index;
    return c;
}

// Puts one row a second before the period, one at its first moment and one on the current day,
// then asks from both sides of the border.
TEST_P(FilterEngines, EachVariableDateFromItsFirstDay)
{
    // A year end, the first day of a year and a month end in a short February, where errors in
    // date arithmetic show.
    for (const QDate today : {QDate(2026, 12, 31), QDate(2027, 1, 1), QDate(2026, 2, 28)}) {
        const QDateTime now(today, QTime(9, 15));
        for (int index = 0; index < VariableDateCount; ++index) {
            // The same three ids are inserted for each index, so the rows of the round before must
            // go.
            exec(QStringLiteral("delete from FT"));
            const QDate start = variableDateStart(index, today);
            // For Yesterday seen from 1 January 2027 the period starts on 31 December 2026, so
            // this row lies at 23:59:59 on 30 December.
            insert(1, QStringLiteral("before"), QDateTime(start.addDays(-1), QTime(23, 59, 59)));
            insert(2, QStringLiteral("first moment"), QDateTime(start, QTime(0, 0)));
            // Eight o'clock keeps this row later than the first moment even when the period starts
            // today, so "on or before" still leaves it out.
            insert(3, QStringLiteral("today"), QDateTime(today, QTime(8, 0)));
            EXPECT_EQ(ids(condition({variable(op::GreaterOrEqual, index)}, now)), (QList<int>{2, 3}))
                << "today " << today.toString(Qt::ISODate).toStdString() << ", index " << index;
            // "On or before" the first day: the rows up to its midnight.
            EXPECT_EQ(ids(condition({variable(op::LessOrEqual, index)}, now)), (QList<int>{1, 2}))
                << "today " << today.toString(Qt::ISODate).toStdString() << ", index " << index;
        }
    }
}

// Rows 1 and 4 lie just outside 30 December, one second before it and at the midnight after it.
// Rows 2 and 3 are its first and last second.
TEST_P(FilterEngines, DateEqualsTakesTheWholeDay)
{
    const QDateTime now(QDate(2026, 12, 31), QTime(18, 0));
    insert(1, QString(), QDateTime(QDate(2026, 12, 29), QTime(23, 59, 59)));
    insert(2, QString(), QDateTime(QDate(2026, 12, 30), QTime(0, 0)));
    insert(3, QString(), QDateTime(QDate(2026, 12, 30), QTime(23, 59, 59)));
    insert(4, QString(), QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    EXPECT_EQ(ids(condition({variable(op::Equals, 1)}, now)), (QList<int>{2, 3})); // Yesterday
    TCriteriaItem fixed = variable(op::Equals, 0);
    // With this off, the index is ignored and the date is taken from the text, read as
    // month/day/year under the US settings.
    fixed.UseValueIndex = false;
    fixed.ValueString = QStringLiteral("12/31/2026");
    EXPECT_EQ(ids(condition({fixed}, now)), (QList<int>{4}));
}

TEST_P(FilterEngines, TextValuesStayValues)
{
    insert(1, QStringLiteral("O'Brien"), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    insert(2, QStringLiteral("Obrien"), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    insert(3, QString(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    const QDateTime now = QDateTime::currentDateTime();
    auto text = [](int operation, const QString &value, int join = 0) {
        TCriteriaItem c;
        c.FieldName = QStringLiteral("NAME");
        c.FieldType = 1;
        c.Operation = operation;
        c.ValueString = value;
        c.JoinType = join;
        return c;
    };
    EXPECT_EQ(ids(condition({text(op::Equals, QStringLiteral("O'Brien"))}, now)), (QList<int>{1}));
    // The quote must also be escaped inside a LIKE pattern, not only in a plain comparison.
    EXPECT_EQ(ids(condition({text(op::BeginsWith, QStringLiteral("O'"))}, now)), (QList<int>{1}));
    // The test for emptiness takes no value, so the text given here has no effect.
    EXPECT_EQ(ids(condition({text(op::IsEmpty, QStringLiteral("ignored"))}, now)), (QList<int>{3}));
    EXPECT_EQ(ids(condition({text(op::IsNotEmpty, QString())}, now)), (QList<int>{1, 2}));
    // A value that imitates a date tag and tries to close its literal.
    const QString hostile = QStringLiteral("<#DATEFUNC IsVariable=\"-1\" Index=\"0\">') OR (1=1) OR ('");
    // If any part of the text became SQL, its 1=1 would bring back all three rows. An empty list
    // shows that it was compared as a value.
    EXPECT_EQ(ids(condition({text(op::Equals, hostile)}, now)), QList<int>{});
    EXPECT_EQ(ids(condition({text(op::Contains, hostile)}, now)), QList<int>{});
    // A numeric criterion whose value is no number.
    TCriteriaItem number;
    number.FieldName = QStringLiteral("ID");
    number.FieldType = 3;
    number.Operation = op::Equals;
    number.ValueString = QStringLiteral("2");
    EXPECT_EQ(ids(condition({number, text(op::Equals, QStringLiteral("Obrien"), 1)}, now)), (QList<int>{2}));
}

// Parameterised tests run only when instantiated, so without this line none of the tests above
// would be executed.
KV_DB_INSTANTIATE(FilterEngines);

} // namespace
