// The status wizard's list models by role: the two field lists that hand
// fields to each other (the available one kept sorted) and the overview's
// lines with their headings.
#include <statusconfig/wizardlists.h>

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace kv::status;

// The steps share one chooser, and each starts from the lists the previous one left, so adding or
// reordering a step changes what the later ones must expect.
TEST(FieldChooser, FieldsMoveBetweenTheListsAndWithinTheDisplay)
{
    FieldChooser chooser;
    // In Fatal mode a breach of the model rules, such as a row change that is not announced
    // properly, aborts the run at the move that caused it.
    QAbstractItemModelTester availableTester(chooser.available(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester displayTester(chooser.display(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    chooser.load({{"Category", "Product", "Status"}, {"Inquiry Number"}});

    // landed is the row the field takes in the list it ends up in, or -1 when nothing moved. In
    // "left sorts", Inquiry Number goes between Category and Status and lands on 1. The two "all"
    // steps return a fixed 0, so for them only the lists tell.
    struct Step {
        const char *name;
        std::function<int()> act;
        int landed;
        QStringList available, display;
    };
    const QList<Step> steps = {
        {"right", [&] { return chooser.moveRight(1); }, 1, {"Category", "Status"}, {"Inquiry Number", "Product"}},
        {"right out of range", [&] { return chooser.moveRight(5); }, -1, {"Category", "Status"}, {"Inquiry Number", "Product"}},
        {"up", [&] { return chooser.moveInDisplay(1, -1); }, 0, {"Category", "Status"}, {"Product", "Inquiry Number"}},
        {"up at the top", [&] { return chooser.moveInDisplay(0, -1); }, -1, {"Category", "Status"}, {"Product", "Inquiry Number"}},
        {"down", [&] { return chooser.moveInDisplay(0, 1); }, 1, {"Category", "Status"}, {"Inquiry Number", "Product"}},
        {"down at the bottom", [&] { return chooser.moveInDisplay(1, 1); }, -1, {"Category", "Status"}, {"Inquiry Number", "Product"}},
        {"left sorts", [&] { return chooser.moveLeft(0); }, 1, {"Category", "Inquiry Number", "Status"}, {"Product"}},
        {"all right", [&] { chooser.moveAllRight(); return 0; }, 0, {}, {"Product", "Category", "Inquiry Number", "Status"}},
        {"left of nothing", [&] { return chooser.moveLeft(-1); }, -1, {}, {"Product", "Category", "Inquiry Number", "Status"}},
        {"all left sorts", [&] { chooser.moveAllLeft(); return 0; }, 0, {"Category", "Inquiry Number", "Product", "Status"}, {}},
    };
    for (const Step &s : steps) {
        // The move happens inside this check, so it has to stay ahead of the two list comparisons.
        EXPECT_EQ(s.act(), s.landed) << s.name;
        EXPECT_EQ(chooser.available()->stringList(), s.available) << s.name;
        EXPECT_EQ(chooser.displayed(), s.display) << s.name;
    }
}

// Only a leading "//" makes a heading, and just those two characters are cut: "// spaced" keeps
// its blank, and "a // inside" stays an ordinary line. No row can be selected, heading or not.
TEST(OverviewLinesModel, HeadingsLoseTheirMarkAndSayWhatTheyAre)
{
    OverviewLinesModel lines;
    QAbstractItemModelTester tester(&lines, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(lines.rowCount(), 0);
    lines.setLines({"//Inquiries", "Open ones", "// spaced", "a // inside"});
    ASSERT_EQ(lines.rowCount(), 4);
    const struct {
        const char *text;
        bool heading;
    } rows[] = {{"Inquiries", true}, {"Open ones", false}, {" spaced", true}, {"a // inside", false}};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(lines.index(r).data().toString(), QLatin1String(rows[r].text));
        EXPECT_EQ(lines.index(r).data(int(OverviewRole::IsHeading)).toBool(), rows[r].heading) << r;
        EXPECT_FALSE(lines.index(r).flags() & Qt::ItemIsSelectable);
    }
    // Replacing four lines with none runs under the tester too.
    lines.setLines({});
    EXPECT_EQ(lines.rowCount(), 0);
}
