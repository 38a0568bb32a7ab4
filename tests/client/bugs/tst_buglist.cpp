// The list's statement over ViewBugs with a saved filter's WHERE text, and the
// row filter of its buttons, on both engines: types, "My Issues", the quick
// filter's open/closed and text search, and the effort of the rows shown.
#include "bugsfixture.h"

#include <bugs/buglist.h>

#include <algorithm>

using namespace kv::bugs;

namespace kvtest {
namespace {

// Queries the fixture's three issues through queryBugRows, narrows them in memory with
// filterBugRows, and compares the issue numbers that remain. The numbers are collected and sorted
// first, so the checks hold in whatever order an engine returns its rows. The statement text, the
// pane texts and the stored settings are tested without a database, while the BugListDb cases take
// their connection from the fixture and run once for each engine. Buttons and effort work on rows
// already fetched, so a case there changes only a BugListFilter and never the SQL.
QStringList names(const QList<BugRow> &rows)
{
    QStringList out;
    for (const BugRow &r : rows)
        out << r.value(QStringLiteral("BUGNAME")).toString();
    std::sort(out.begin(), out.end());
    return out;
}

TEST(BugListStatement, WhereTextIsAppendedOnlyWhenGiven)
{
    EXPECT_EQ(bugListStatement(QString()), QStringLiteral("SELECT * FROM ViewBugs"));
    // Blanks alone count as no filter; taken over, they would leave a bare WHERE at the end of the
    // statement.
    EXPECT_EQ(bugListStatement(QStringLiteral("  ")), QStringLiteral("SELECT * FROM ViewBugs"));
    EXPECT_EQ(bugListStatement(QStringLiteral("OWNER = 'ANNA'")), QStringLiteral("SELECT * FROM ViewBugs WHERE OWNER = 'ANNA'"));
}

TEST(BugListPanes, Texts)
{
    EXPECT_EQ(shownPaneText(3), QStringLiteral("3 issues currently available"));
    EXPECT_EQ(effortPaneText(1.5), QStringLiteral("1.50 days total effort remaining"));
    EXPECT_EQ(displayPaneText(4, QStringLiteral("All Known Issues (no filtering)")),
              QStringLiteral("4 issues in the \"All Known Issues (no filtering)\" display"));
}

using BugListDb = BugsDb;

TEST_P(BugListDb, SavedFilterTextNarrowsTheStatement)
{
    // The second case needs both halves of its OR: 0000101 passes by its type 0 and 0000102 by its
    // owner.
    struct Case {
        const char *where;
        QStringList expected;
    } cases[] = {{"", {"0000101", "0000102", "0000912"}},
                 {"ISSUETYPE = 0 OR OWNER = 'bob'", {"0000101", "0000102"}},
                 {"CATNAME = 'Network'", {"0000102"}},
                 {"FIXEDDATE IS NULL", {"0000101"}},
                 {"BUGNAME LIKE '%9%'", {"0000912"}}};
    for (const Case &c : cases) {
        auto rows = queryBugRows(*db, QString::fromLatin1(c.where));
        ASSERT_TRUE(rows.ok()) << c.where << ": " << rows.failure().message.toStdString();
        EXPECT_EQ(names(*rows), c.expected) << c.where;
    }
}

TEST_P(BugListDb, SavedFilterTextCannotChangeData)
{
    // Both texts begin as something a WHERE could hold and then try to start a second, writing
    // statement.
    for (const char *where : {"1=1; DELETE FROM BUGS", "1=1 UNION SELECT 1; UPDATE BUGS SET OWNER = 'X'"}) {
        auto rows = queryBugRows(*db, QString::fromLatin1(where));
        EXPECT_FALSE(rows.ok()) << where;
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM BUGS"))->toInt(), 3);
    // The row count alone would not show the UPDATE, which changes owners but removes nothing.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM BUGS WHERE OWNER = 'X'"))->toInt(), 0);
    // The connection is usable afterwards.
    auto rows = queryBugRows(*db, QString());
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows->size(), 3);
}

TEST_P(BugListDb, ButtonsFilterRowsAndSumOpenEffort)
{
    auto rows = queryBugRows(*db, QString());
    ASSERT_TRUE(rows.ok());
    // Each case changes a default filter through set; expected must be written in sorted order
    // because names() sorts what it compares with.
    struct Case {
        const char *name;
        std::function<void(BugListFilter &)> set;
        QStringList expected;
        // Of the three issues only 0000101 adds to the sum, with 1.5 days, so a case that leaves
        // it out expects 0.
        double effort;
    } cases[] = {
        {"everything", [](BugListFilter &) {}, {"0000101", "0000102", "0000912"}, 1.5},
        {"no types", [](BugListFilter &f) { f.typeShown.fill(false); }, {}, 0},
        {"bugs hidden", [](BugListFilter &f) { f.typeShown[0] = false; }, {"0000102", "0000912"}, 0},
        {"my issues, case ignored", [](BugListFilter &f) { f.myIssues = true; f.operId = QStringLiteral("BOB"); }, {"0000102"}, 0},
        {"my issues with my department",
         [](BugListFilter &f) {
             f.myIssues = true;
             f.operId = QStringLiteral("bob");
             // The department key adds 0000912 to bob's own 0000102; the case above, without a
             // key, finds 0000102 alone.
             f.deptKey = QStringLiteral("7");
         },
         {"0000102", "0000912"},
         0},
        {"open goes by FIXEDBY only", [](BugListFilter &f) { f.quickFilter = true; f.status = QStringLiteral("Open"); },
         {"0000101", "0000912"}, 1.5},
        {"closed", [](BugListFilter &f) { f.quickFilter = true; f.status = QStringLiteral("Closed"); }, {"0000102"}, 0},
        {"text in ID, upper-cased",
         [](BugListFilter &f) {
             f.quickFilter = true;
             f.field = QStringLiteral("ID");
             // The text may stand anywhere in the number: 91 is found inside 0000912.
             f.text = QStringLiteral("91");
         },
         {"0000912"},
         0},
        {"text in description",
         [](BugListFilter &f) {
             f.quickFilter = true;
             // No field is set, so the filter's initial field, the description, is searched, and
             // jam is found in "Paper jam on tray two".
             f.text = QStringLiteral("jam");
         },
         {"0000101"},
         1.5},
        {"text ignored while the quick filter is off", [](BugListFilter &f) { f.text = QStringLiteral("nothing like it"); },
         {"0000101", "0000102", "0000912"}, 1.5},
    };
    for (const Case &c : cases) {
        // A new filter for each case keeps one case's settings out of the next.
        BugListFilter filter;
        c.set(filter);
        const BugList list = filterBugRows(*rows, filter);
        EXPECT_EQ(names(list.rows), c.expected) << c.name;
        EXPECT_DOUBLE_EQ(list.effortRemaining, c.effort) << c.name;
        // The queried count is taken before the buttons apply, so it stays 3 even where no row is
        // shown.
        EXPECT_EQ(list.queried, 3) << c.name;
    }
}

TEST_P(BugListDb, TypesOutsideTheButtonsAlwaysPass)
{
    // Type 9 has no button. FIXEDBY is not given either, so the issue is open and its effort of 1
    // counts.
    exec("INSERT INTO BUGS (BUGS_ID, BUGNAME, DESCR, ISSUETYPE, EFFORT) VALUES (9, '0000200', 'Odd type', 9, 1)");
    auto rows = queryBugRows(*db, QString());
    ASSERT_TRUE(rows.ok());
    BugListFilter filter;
    filter.typeShown.fill(false);
    const BugList list = filterBugRows(*rows, filter);
    // With all buttons off the fixture's three issues disappear, and only the row without a button
    // is left.
    EXPECT_EQ(names(list.rows), QStringList{QStringLiteral("0000200")});
    EXPECT_DOUBLE_EQ(list.effortRemaining, 1.0);
}

TEST(BugListFilterSettings, StoredTypesAndFieldApply)
{
    BugSettings s;
    s.typeShown[2] = false;
    s.filterDefaultField = QStringLiteral("Owner");
    BugListFilter f;
    f.applySettings(s);
    EXPECT_FALSE(f.typeShown[2]);
    EXPECT_EQ(f.field, QStringLiteral("Owner"));
    // "Product Code" is offered by the options only; the list keeps its field.
    s.filterDefaultField = QStringLiteral("Product Code");
    // The same filter is used again, so this would fail if the setting were taken over or the
    // field fell back to its initial value.
    f.applySettings(s);
    EXPECT_EQ(f.field, QStringLiteral("Owner"));
}

// The TEST_P cases above run only through this instantiation, which supplies the engines as
// parameters.
KV_DB_INSTANTIATE(BugListDb);

} // namespace
} // namespace kvtest
