// The known-issue list's saved filters: the selector's entries, the field
// catalogue of the filter editor, and a saved filter applied to the list's
// statement on both engines (a value that tries to end the statement stays a
// value; a variable date is expanded for the engine).
#include "bugsfixture.h"

#include <bugs/bugfilters.h>
#include <bugs/buglist.h>

#include <filters/filtertypes.h>

using namespace kv::bugs;
using namespace kv::filters;

namespace kvtest {
namespace {

// Follows saved filters from their criteria to the rows they select. The fixture writes three
// filters to the server folder and loads them again; the tests then ask for the selector's
// entries, turn an entry's number into an SQL condition and run the issue list with it. The
// numbers depend on the order in which the filters were appended, so the setup and the expected
// values must change together. Only the catalogue test needs no database.
TCriteriaItem criterion(const char *field, int type, int operation, const QString &value)
{
    TCriteriaItem c;
    c.FieldName = QLatin1String(field);
    c.FieldType = type;
    c.Operation = operation;
    c.ValueString = value;
    return c;
}

TEST(BugFilterCatalogue, OneLinePerFieldWithPickLists)
{
    const QStringList lines = bugFieldCatalogue().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines[0], QStringLiteral("BUGNAME=25|Issue #|BUGNAME|1"));
    // The issue type is stored as a number, so its line carries the captions with it: 2 stands for
    // Enhancements.
    EXPECT_EQ(lines[8], QStringLiteral("ISSUETYPE=8|Issue Type|ISSUETYPE|3|LOOKUP|0=Bugs/Defects,1=Wish Items,2=Enhancements,"
                                       "3=Documentation,4=Information,5=Other/Unknown"));
    EXPECT_EQ(lines[14], QStringLiteral("ESCDESC=12|Priority|ESCDESC|1|DBPicklist|Select ESCDESC, IMPORTANCE from PRIORITY order by Importance"));
    EXPECT_EQ(lines[19], QStringLiteral("TECHNOTES=255|Technical NOtes|BUGNAME|16"));
}

class BugFiltersDb : public BugsDb {
protected:
    void SetUp() override
    {
        BugsDb::SetUp();
        // Both base setups may have given up without leaving this function.
        if (IsSkipped() || !db)
            return;
        data = std::make_unique<TFilterData>(server.path(), QStringLiteral("ANNA"), nullptr);
        // The set is chosen before loading, as it decides which filters are meant.
        data->SetFilterSet(bugFilterSet());
        ASSERT_TRUE(data->LoadFilters().ok());
        TFilterItem open;
        open.FilterName = QStringLiteral("Open bugs");
        open.AddCriteria(criterion("STATUS", 1, op::Equals, QStringLiteral("Open")));
        // Called after the last criterion was added, so that the filter string includes it.
        open.RebuildFilterString();
        TFilterItem hostile;
        hostile.FilterName = QStringLiteral("Hostile");
        hostile.UseQuickFilter = true;
        // The quote and bracket would close a string literal pasted into the statement, and the
        // rest would then run as a command.
        hostile.AddCriteria(criterion("DESCR", 1, op::Contains, QStringLiteral("x'); DELETE FROM BUGS; --")));
        hostile.RebuildFilterString();
        TFilterItem recent;
        recent.FilterName = QStringLiteral("Logged this year");
        TCriteriaItem logged = criterion("LOGDATE", 11, op::GreaterOrEqual, QString());
        // The value comes from the numbered choice below, so the criterion's own value string
        // stays empty.
        logged.UseValueIndex = true;
        logged.ValueIndex = 13; // the first day of this year
        recent.AddCriteria(logged);
        recent.RebuildFilterString();
        // Starting from an empty set gives the three filters the entry numbers 1, 2 and 3.
        data->ClearFilters();
        data->AppendFilter(open);
        data->AppendFilter(hostile);
        data->AppendFilter(recent);
        ASSERT_TRUE(data->SaveFilters().ok());
        // Loaded again so that the tests work with what was stored, not with the objects built
        // above.
        ASSERT_TRUE(data->LoadFilters().ok());
    }
    // Runs the list with the condition and returns the issue numbers, sorted so that the row order
    // does not matter. A failed query also returns an empty list but records a failure, so it
    // cannot pass for "no match".
    QStringList names(const QString &condition)
    {
        auto rows = queryBugRows(*db, condition);
        EXPECT_TRUE(rows.ok()) << (rows ? std::string() : rows.failure().message.toStdString());
        QStringList out;
        if (rows)
            for (const BugRow &r : *rows)
                out << r.value(QStringLiteral("BUGNAME")).toString();
        out.sort();
        return out;
    }
    std::unique_ptr<TFilterData> data;
};

TEST_P(BugFiltersDb, SelectorOffersTheSetAndEditingToSupervisors)
{
    auto captions = [](const QList<FilterEntry> &entries) {
        QStringList out;
        for (const FilterEntry &e : entries)
            out << e.caption + QLatin1Char('=') + QString::number(e.value);
        return out;
    };
    // The entry for no filtering has the value -1; the saved filters count from 1 in stored order.
    EXPECT_EQ(captions(filterSelectorEntries(*data, false, true)),
              QStringList({QStringLiteral("All Known Issues (no filtering)=-1"), QStringLiteral("Open bugs=1"),
                           QStringLiteral("Hostile=2"), QStringLiteral("Logged this year=3")}));
    EXPECT_EQ(filterSelectorEntries(*data, true, true).last().caption, QStringLiteral("Edit Filters ..."));
    // Four entries are the unfiltered one and the three filters.
    EXPECT_EQ(filterSelectorEntries(*data, true, false).size(), 4) << "no editor: nothing to edit with";
}

TEST_P(BugFiltersDb, SavedFilterNarrowsTheStatement)
{
    // A fixed "now" makes the variable date predictable: the first day of this year becomes 1
    // January 2025, before issue 1's date of 4 March.
    const QDateTime now(QDate(2025, 6, 2), QTime(10, 0));
    const auto mode = db->sqlMode();
    EXPECT_TRUE(bugFilterCondition(*data, kAllIssuesEntry, mode, now, kv::FormatSettings::us()).isEmpty());
    // An entry number that does not exist gives an empty condition, the same as no filtering, and
    // not an error.
    EXPECT_TRUE(bugFilterCondition(*data, 99, mode, now, kv::FormatSettings::us()).isEmpty());
    // Issues 1 and 3 have the status Open; issue 2 is Fixed. The completion date on issue 3 plays
    // no part here.
    EXPECT_EQ(names(bugFilterCondition(*data, 1, mode, now, kv::FormatSettings::us())),
              QStringList({QStringLiteral("0000101"), QStringLiteral("0000912")}));
    const QString hostile = bugFilterCondition(*data, 2, mode, now, kv::FormatSettings::us());
    EXPECT_TRUE(names(hostile).isEmpty());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM BUGS"))->toInt(), 3) << "the value stayed a value";
    // Only issue 1 has a logged date, in March 2025.
    EXPECT_EQ(names(bugFilterCondition(*data, 3, mode, now, kv::FormatSettings::us())), QStringList({QStringLiteral("0000101")}));
    // With "now" in 2026 the same filter starts at 1 January 2026, and no issue was logged that
    // late. The date is worked out when the filter is used, not when it is saved.
    EXPECT_TRUE(names(bugFilterCondition(*data, 3, mode, QDateTime(QDate(2026, 1, 5), QTime(9, 0)), kv::FormatSettings::us())).isEmpty());
}

KV_DB_INSTANTIATE(BugFiltersDb);

} // namespace
} // namespace kvtest
