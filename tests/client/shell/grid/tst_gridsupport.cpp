// The grid's model side: construction from layouts and stored defaults,
// loading, sorting, grouping, lookups, colours, selection and report cursors.

#include "gridtestutil.h"

#include <grid/gridcelltext.h>
#include <grid/gridroles.h>
#include <grid/gridrowsource.h>
#include <grid/gridsortkeys.h>
#include <grid/igridlayoutstore.h>
#include <grid/gridsupport.h>

#include <foundation/dateconvert.h>

#include <gtest/gtest.h>

#include <map>

using namespace kv::grid;
using gridtest::makeDataset;
using enum kv::data::TFieldType;

namespace {

// A layout store in memory (the database one is tested with a real database).
class MemoryStore : public IGridLayoutStore {
public:
    // The count comes first because operator[] on a map would add an empty entry for an unknown
    // name, and the tests look into rows afterwards.
    QString ReadLayout(const QString &name) override { return rows.count(name) ? rows[name] : QString(); }
    void WriteLayout(const QString &name, const QString &layout) override { rows[name] = layout; }
    // Open to the tests, which put layouts in before a grid is built and read back what the grid
    // wrote.
    std::map<QString, QString> rows;
};

class Notify : public IGridGroupNotify {
public:
    void GroupingChanged(bool grouped) override { calls.push_back(grouped); }
    // One entry per notification, in order, so a test can check both the values and that no extra
    // call was made.
    std::vector<bool> calls;
};

// Each line reads field=caption;width;render;visible;position. The index of a line, counted from
// 0, is the tag of its header column and the number the Add Column menu uses. ID, CATNAME and NAME
// are visible here; AMOUNT (3) and CREATION_DATE (4) start hidden and have no position.
const char *kLayout = "ID=Id;40;String;1;0\r\n"
                      "CATNAME=Category;100;String;1;1\r\n"
                      "NAME=Name;120;String;1;2\r\n"
                      "AMOUNT=Amount;60;String;0;\r\n"
                      "CREATION_DATE=Created On;75;String;0;";

// The values are chosen to tell sort rules apart. AMOUNT 10, 9, -5, 100 orders differently as
// numbers and as plain text, CATNAME holds two categories in differing case, and ISSUETYPE 7 has
// no text in the lookup used by the two-level grouping test. No order by name, amount or date
// equals the load order.
kv::db::RecordSet sampleRows()
{
    return makeDataset({QStringLiteral("ID"), QStringLiteral("CATNAME"), QStringLiteral("NAME"), QStringLiteral("AMOUNT"),
                        QStringLiteral("CREATION_DATE"), QStringLiteral("ISSUETYPE")},
                       {
                           {1, QStringLiteral("Hardware"), QStringLiteral("beta"), 10, QDateTime(QDate(2020, 1, 2), QTime(3, 4)), 1},
                           {2, QStringLiteral("software"), QStringLiteral("Alpha"), 9, QDateTime(QDate(2021, 1, 2), QTime(3, 4)), 7},
                           {3, QStringLiteral("HARDWARE"), QStringLiteral("gamma"), -5, QDateTime(QDate(2019, 1, 2), QTime(3, 4)), 1},
                           {4, QStringLiteral("Software"), QStringLiteral("delta"), 100, QDateTime(QDate(2022, 1, 2), QTime(3, 4)), 0},
                       });
}

// Keys of the top-level rows in display order.
std::vector<int> topKeys(const tGridSupport &g)
{
    // rowCount() without a parent counts top-level rows, so the result lists data keys while the
    // grid is ungrouped; under grouping the top level holds group rows instead.
    std::vector<int> out;
    for (int r = 0; r < g.model()->rowCount(); ++r)
        out.push_back(g.model()->index(r, 0).data(KeyRole).toInt());
    return out;
}

// Turns a layout line index into a header column index, since the two differ as soon as a hidden
// line stands before a visible one. Gives -1 when the line has no column, as for the hidden AMOUNT
// line of kLayout.
int columnOfLine(const tGridSupport &g, int line)
{
    const auto &h = g.model()->headerColumns();
    for (int c = 0; c < int(h.size()); ++c)
        if (h[size_t(c)].tag == line)
            return c;
    return -1;
}

} // namespace

TEST(GridSupport, ConstructionBuildsVisibleColumnsAtTheirPositions)
{
    // Header columns are made in line order from the visible lines A, B and D, tags 0, 1 and 3.
    // Their positions 2, 0 and 1 affect the visual order alone, which therefore reads B, D, A, or
    // 1, 3, 0.
    tGridSupport g(QStringLiteral("A=a;10;String;1;2\r\nB=b;20;String;1;0\r\nC=c;30;String;0;\r\nD=d;40;String;1;1"),
                   QString());
    const auto &h = g.model()->headerColumns();
    ASSERT_EQ(h.size(), 3u);
    std::vector<int> visualTags;
    for (int c : g.model()->visualOrder())
        visualTags.push_back(h[size_t(c)].tag);
    EXPECT_EQ(visualTags, (std::vector<int>{1, 3, 0}));
    EXPECT_EQ(g.sortColumn(), -1);
}

TEST(GridSupport, ImageHeadersAndCurrencyAlignment)
{
    // The !IMG2 suffix of the caption asks for header image 2: the column gets a fixed width of 25
    // in place of the 75 in the line, and its header text is blank. The caption without the suffix
    // still names the column in the menu.
    tGridSupport g(QStringLiteral("SYSFLAG=Read Flag!IMG2;75;imagebool[-1,2];1\r\nAMT=Amount;60;currency[2];1"), QString());
    const auto &h = g.model()->headerColumns();
    EXPECT_EQ(h[0].width, 25);
    EXPECT_EQ(h[0].headerImage, 2);
    EXPECT_TRUE(h[0].fixed);
    EXPECT_TRUE(h[0].text.isEmpty());
    EXPECT_TRUE(h[1].align & Qt::AlignRight);
    EXPECT_EQ(g.MenuOpened(0).addColumnItems[0].first, QStringLiteral("Read Flag"));
    // Applied later, the same currency line is left-aligned.
    g.SetColumnSettings(QStringLiteral("AMT=Amount;60;currency[2];1"));
    EXPECT_TRUE(g.model()->headerColumns()[0].align & Qt::AlignLeft);
}

TEST(GridSupport, BadRenderArgumentFailsConstruction)
{
    // The first image argument must be an integer; the letter a raises the conversion error out of
    // the constructor, unlike a bad cell value, which a load turns into an empty cell.
    EXPECT_THROW(tGridSupport(QStringLiteral("A=a;10;imagebool[a,1];1"), QString()), kv::EConvertError);
}

TEST(GridSupport, StoredDefaultReplacesTheCallersLayout)
{
    MemoryStore store;
    // The stored text takes the place of the whole kLayout, not of single lines: one line is left
    // out of five.
    store.rows[QStringLiteral("QUEHIST")] = QStringLiteral("X=Stored;50;String;1;0\r\n");
    tGridSupport g(QString::fromUtf8(kLayout), QStringLiteral("QUEHIST"), &store, true);
    ASSERT_EQ(g.Lines().size(), 1u);
    EXPECT_EQ(g.Lines()[0].field, QStringLiteral("X"));
    EXPECT_TRUE(g.MenuOpened(0).setAsDefaultVisible);

    // A stored layout of nothing but spaces and line breaks counts as none, so the caller's five
    // lines stay. The last constructor argument, false here, is what keeps Set As Default out of
    // the menu.
    store.rows[QStringLiteral("BLANK")] = QStringLiteral("  \r\n ");
    tGridSupport blank(QString::fromUtf8(kLayout), QStringLiteral("BLANK"), &store, false);
    EXPECT_EQ(blank.Lines().size(), 5u);
    EXPECT_FALSE(blank.MenuOpened(0).setAsDefaultVisible);
}

TEST(GridSupport, SetAsDefaultStoresTheLayoutText)
{
    MemoryStore store;
    tGridSupport g(QString::fromUtf8(kLayout), QStringLiteral("INQTASKS"), &store, true);
    QString told;
    QObject::connect(&g, &tGridSupport::information, [&](const QString &t) { told = t; });
    // Column 2 is NAME. The new width goes into its layout line, so it turns up as 150 in the text
    // stored below.
    g.ColumnResized(2, 150);
    g.MenuSetAsDefault();
    // Lines are written back in their original order, hidden ones included with their empty
    // position, and each one ends with a line break, also the last, which has none in kLayout.
    EXPECT_EQ(store.rows[QStringLiteral("INQTASKS")],
              QStringLiteral("ID=Id;40;String;1;0\r\nCATNAME=Category;100;String;1;1\r\nNAME=Name;150;String;1;2\r\n"
                             "AMOUNT=Amount;60;String;0;\r\nCREATION_DATE=Created On;75;String;0;\r\n"));
    EXPECT_EQ(told, QStringLiteral("The grid layout has been saved as a new global default."));
    // The Z layout is a decoy: the stored text wins, and reading it and writing it again must give
    // the same characters.
    tGridSupport again(QStringLiteral("Z=z;1;String;1"), QStringLiteral("INQTASKS"), &store, true);
    EXPECT_EQ(again.GetColumnSettings(), store.rows[QStringLiteral("INQTASKS")]);
}

TEST(GridSupport, AddAndRemoveColumnsThroughTheMenu)
{
    tGridSupport g(QString::fromUtf8(kLayout), QString());
    auto state = g.MenuOpened(1);
    EXPECT_TRUE(state.addColumnItems[4].second); // Created On can be added
    EXPECT_FALSE(state.addColumnItems[1].second);
    // Takes a line index, not a header column. The new column goes to the end with the width and
    // caption of its line.
    g.MenuAddCol(4);
    const auto &h = g.model()->headerColumns();
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h.back().width, 75);
    EXPECT_EQ(h.back().text, QStringLiteral("Created On"));
    EXPECT_FALSE(g.MenuOpened(0).addColumnItems[4].second);
    // Opening the menu remembers the column it was opened on; MenuRemoveCol takes no argument and
    // acts on that column, so this call has to come first.
    g.MenuOpened(1); // Category
    g.MenuRemoveCol();
    EXPECT_EQ(g.model()->headerColumns().size(), 3u);
    // Visible lines are numbered afresh without gaps: NAME moves from 2 to 1 and Created On gets
    // 2. The removed CATNAME keeps its old position 1, so a hidden and a visible line may carry
    // the same number.
    EXPECT_EQ(g.GetColumnSettings(), QStringLiteral("ID=Id;40;String;1;0\r\nCATNAME=Category;100;String;0;1\r\n"
                                                    "NAME=Name;120;String;1;1\r\nAMOUNT=Amount;60;String;0;\r\n"
                                                    "CREATION_DATE=Created On;75;String;1;2\r\n"));
}

TEST(GridSupport, AlterFieldPromptRenamesLineAndHeader)
{
    tGridSupport g(QString::fromUtf8(kLayout), QString());
    // The field is found without regard to case, and the new prompt must reach both the header and
    // the layout text, or a saved layout would bring the old caption back.
    g.AlterFieldPrompt(QStringLiteral("name"), QStringLiteral("Full Name"));
    g.AlterFieldPrompt(QStringLiteral("ID"), QString()); // empty prompt: nothing
    EXPECT_EQ(g.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Full Name"));
    EXPECT_TRUE(g.GetColumnSettings().contains(QStringLiteral("NAME=Full Name;120;String;1;2")));
    EXPECT_TRUE(g.GetColumnSettings().contains(QStringLiteral("ID=Id;40")));
}

TEST(GridSupport, LoadDataAndSortByHeaderClicks)
{
    tGridSupport g(QString::fromUtf8(kLayout), QString());
    auto ds = sampleRows();
    g.LoadData(ds, QStringLiteral("ID"));
    EXPECT_EQ(g.RecordCount(), 4);
    EXPECT_EQ(g.FilteredCount(), 4);
    // The largest value of the key field among the loaded rows, here 4 out of 1 to 4.
    EXPECT_EQ(g.HighestPrimaryKey(), 4);
    EXPECT_EQ(topKeys(g), (std::vector<int>{1, 2, 3, 4}));

    // HeaderClick wants a header column, so the line index of NAME is translated first.
    const int name = columnOfLine(g, 2);
    g.HeaderClick(name); // ascending, case folded: Alpha beta delta gamma
    EXPECT_EQ(topKeys(g), (std::vector<int>{2, 1, 4, 3}));
    g.HeaderClick(name); // the same column flips
    EXPECT_EQ(g.sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(topKeys(g), (std::vector<int>{3, 4, 1, 2}));
    g.HeaderClick(columnOfLine(g, 0)); // another column starts ascending
    EXPECT_EQ(g.sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(topKeys(g), (std::vector<int>{1, 2, 3, 4}));
}

TEST(GridSupport, DatasetSortsNumbersAndDatesByType)
{
    tGridSupport g(QStringLiteral("ID=Id;40;String;1\r\nAMOUNT=Amount;60;String;1\r\nCREATION_DATE=Created;60;String;1"),
                   QString());
    auto ds = sampleRows();
    g.LoadData(ds, QStringLiteral("ID"));
    g.HeaderClick(1);
    // Negative numbers carry their sign in front: it sorts before the digits.
    EXPECT_EQ(topKeys(g), (std::vector<int>{3, 2, 1, 4}));
    // Date keys run from year down to second, so text order is time order: 2019, 2020, 2021, 2022
    // gives the keys 3, 1, 2, 4.
    g.HeaderClick(2);
    EXPECT_EQ(topKeys(g), (std::vector<int>{3, 1, 2, 4}));
    // A record grid compares the texts of plain columns: 10 before 9.
    tGridSupport r(QStringLiteral("ID=Id;40;String;1\r\nAMOUNT=Amount;60;String;1"), QString());
    kv::data::IInterfaceList list{
        gridtest::record({{QStringLiteral("ID"), ftInteger, 1}, {QStringLiteral("AMOUNT"), ftInteger, 9}}),
        gridtest::record({{QStringLiteral("ID"), ftInteger, 2}, {QStringLiteral("AMOUNT"), ftInteger, 10}})};
    r.LoadList(list, QStringLiteral("ID"));
    r.HeaderClick(1);
    EXPECT_EQ(topKeys(r), (std::vector<int>{2, 1}));
}

TEST(GridSupport, AlterSortFieldSortsByAnotherColumn)
{
    tGridSupport g(QStringLiteral("ID=Id;40;String;1\r\nNAME=Name;60;String;1"), QString());
    // NAME goes on showing names but takes its sort keys from AMOUNT, a dataset field without a
    // layout line. It is set before the load. The amounts -5, 9, 10, 100 give 3, 2, 1, 4; sorting
    // by name would give 2, 1, 4, 3.
    g.AlterSortField(QStringLiteral("NAME"), QStringLiteral("AMOUNT"));
    auto ds = sampleRows();
    g.LoadData(ds, QStringLiteral("ID"));
    g.Sortfield(QStringLiteral("name"), Qt::AscendingOrder);
    EXPECT_EQ(topKeys(g), (std::vector<int>{3, 2, 1, 4}));
    g.Sortfield(QStringLiteral("NOPE"), Qt::DescendingOrder); // no line: nothing
    EXPECT_EQ(g.sortOrder(), Qt::AscendingOrder);
}

TEST(GridSupport, FactoryFailureGivesAnEmptyCellAndTheLoadGoesOn)
{
    // Two ways for a cell to fail: imageint0 needs an integer and NAME holds words, and NOPE is no
    // field of the dataset. Neither may cost a row, so all four must be there after the load.
    tGridSupport g(QStringLiteral("ID=Id;40;String;1\r\nNAME=Flag;40;imageint0[0];1\r\nNOPE=Missing;40;String;1"), QString());
    auto ds = sampleRows();
    g.LoadData(ds, QStringLiteral("ID"));
    EXPECT_EQ(g.model()->dataRowCount(), 4);
    EXPECT_EQ(g.model()->index(0, 1).data(ImageIndexRole), QVariant());
    EXPECT_EQ(g.model()->index(0, 2).data().toString(), QString());
}

TEST(GridSupport, FilterThatRejectsEverything)
{
    struct RejectAll : IGridFilter {
        bool AcceptRecord(const IGridRowSource &) override { return false; }
    } reject;
    tGridSupport g(QString::fromUtf8(kLayout), QString());
    // Set before the load, because the filter is asked while rows are loaded. RecordCount still
    // counts the rows read, FilteredCount those accepted, hence 4 and 0.
    g.FilterObj = &reject;
    auto ds = sampleRows();
    g.LoadData(ds, QStringLiteral("ID"));
    EXPECT_EQ(g.RecordCount(), 4);
    EXPECT_EQ(g.FilteredCount(), 0);
    EXPECT_EQ(g.model()->rowCount(), 0);
}

TEST(GridSupport, MenuGroupingGroupsAndUngroups)
{
    tGridSupport g(QString::fromUtf8(kLayout), QString());
    Notify notify;
    g.GridGroupNotifyObj = &notify;
    auto ds = sampleRows();
    // Hands the grid the dataset and key field it needs to build its rows again when the user
    // groups or ungroups; MenuGroupBy below changes the rows with no further LoadData.
    g.EnableGroupMenu(&ds, QStringLiteral("ID"));
    g.LoadData(ds, QStringLiteral("ID"));
    // Column 1 is Category, and opening the menu there makes it the column that MenuGroupBy acts
    // on.
    TGridHeaderMenuState s = g.MenuOpened(1);
    EXPECT_TRUE(s.groupItemsVisible);
    EXPECT_TRUE(s.groupByEnabled);
    EXPECT_FALSE(s.ungroupEnabled);
    g.MenuGroupBy();
    // Grouping by a column from the menu reads as -2, and ungrouping through the menu as -1.
    // Neither is an id handed out by AddGroupBy.
    EXPECT_EQ(g.CurGroupId(), -2);
    EXPECT_EQ(g.CurGroupFields(), QStringLiteral("CATNAME"));
    // Hardware and HARDWARE share one group; the text goes into the column at display position 0.
    ASSERT_EQ(g.model()->rowCount(), 2);
    // The caption uses the spelling of the first row of the group, Hardware from key 1, and counts
    // its two rows, keys 1 and 3. The other cells of a group row are empty.
    const QModelIndex first = g.model()->index(0, 0);
    EXPECT_TRUE(first.data(IsGroupRole).toBool());
    EXPECT_EQ(first.data().toString(), QStringLiteral("Category = Hardware       (2 records)"));
    EXPECT_EQ(g.model()->index(0, 1).data().toString(), QString());
    EXPECT_EQ(g.model()->rowCount(first), 2);
    // Group By on the grouped column is disabled in the menu, and choosing it ungroups.
    s = g.MenuOpened(1);
    EXPECT_FALSE(s.groupByEnabled);
    EXPECT_TRUE(s.ungroupEnabled);
    g.MenuGroupBy();
    EXPECT_EQ(g.CurGroupId(), -1);
    EXPECT_EQ(g.model()->rowCount(), 4);
    // One notification for grouping and one for ungrouping; the load and the menu openings in
    // between add none.
    EXPECT_EQ(notify.calls, (std::vector<bool>{true, false}));
}

TEST(GridSupport, TwoLevelChoiceWithValueLookups)
{
    tGridSupport g(QStringLiteral("ID=Id;40;String;1\r\nCATNAME=Category;100;String;1\r\nISSUETYPE=Type;40;String;1"), QString());
    // The field list names the levels from the outside in: Category, then Type inside each
    // category. The returned id is what SetGroupBy expects.
    const int id = g.AddGroupBy(QStringLiteral("CATNAME,ISSUETYPE"), QStringLiteral("Group by Category/Type"), 65538);
    // Maps stored values to the texts shown in group captions: value 1 reads Wish and value 0
    // reads Bug.
    g.SetGroupValueLookup(QStringLiteral("ISSUETYPE"), QStringLiteral("0=Bug|1=Wish|2=Enhancement|3=Documentation|4=Information|5=Other"));
    Notify notify;
    g.GridGroupNotifyObj = &notify;
    // Chosen before any data is there; the load that follows builds its rows grouped. The
    // notification comes once for this call, and the refused 99 adds no second one.
    g.SetGroupBy(id);
    g.SetGroupBy(99); // outside the choices: nothing
    EXPECT_EQ(g.CurGroupId(), id);
    auto ds = sampleRows();
    g.LoadData(ds, QStringLiteral("ID"));
    // After this click the Hardware group is first and the software group second, which the row
    // indexes below rely on.
    g.HeaderClick(0);
    ASSERT_EQ(g.model()->rowCount(), 2);
    const QModelIndex hw = g.model()->index(0, 0);
    // The outer level counts its inner groups.
    EXPECT_EQ(hw.data().toString(), QStringLiteral("Category = Hardware       (1 records)"));
    // Keys 1 and 3 both have type 1, so Hardware holds a single inner group of two records, while
    // its own caption counts 1.
    const QModelIndex wish = g.model()->index(0, 0, hw);
    EXPECT_EQ(wish.data().toString(), QStringLiteral("Type = Wish       (2 records)"));
    const QModelIndex sw = g.model()->index(1, 0);
    // Keys 2 and 4 have types 7 and 0, hence two inner groups. The checks below look for the
    // captions without assuming their order.
    ASSERT_EQ(g.model()->rowCount(sw), 2);
    // Value 7 has no text: it groups under 7.
    QStringList inner{g.model()->index(0, 0, sw).data().toString(), g.model()->index(1, 0, sw).data().toString()};
    EXPECT_TRUE(inner.contains(QStringLiteral("Type = 7       (1 records)")));
    EXPECT_TRUE(inner.contains(QStringLiteral("Type = Bug       (1 records)")));
    // Data keys are not found at the top level while grouped.
    EXPECT_FALSE(g.SelectId(1));
    g.ClearGroupby();
    // ClearGroupby leaves 0, unlike ungrouping through the menu, which leaves -1.
    EXPECT_EQ(g.CurGroupId(), 0);
    EXPECT_EQ(notify.calls, (std::vector<bool>{true, false}));
}

TEST(GridSupport, SelectionAndReading)
{
    tGridSupport g(QString::fromUtf8(kLayout), QString());
    auto ds = sampleRows();
    g.LoadData(ds, QStringLiteral("ID"));
    // A load alone selects nothing: the id reads -1 and the list is an empty text.
    EXPECT_EQ(g.SelectedId(), -1);
    EXPECT_EQ(g.SelectedList(), QString());
    EXPECT_TRUE(g.SelectId(3));
    EXPECT_EQ(g.SelectedId(), 3);
    // Reads from the focused row, key 3, and ignores the case of the field name; an unknown field
    // gives an empty text.
    EXPECT_EQ(g.GetDataField(QStringLiteral("name")), QStringLiteral("gamma"));
    EXPECT_EQ(g.GetDataField(QStringLiteral("NOPE")), QString());
    // Select without Clear adds key 1 to the selection. The list gives 1,3 although 3 was selected
    // first, so it does not follow the order of selecting.
    g.selectionModel()->select(g.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(g.SelectedList(), QStringLiteral("1,3"));
    // An unknown key returns false and leaves the selection alone: key 1 is still selected in the
    // next check.
    EXPECT_FALSE(g.SelectId(99));
    // Focusing another row unselects only the focused one.
    EXPECT_TRUE(g.SelectId(4));
    EXPECT_EQ(g.SelectedList(), QStringLiteral("1,4"));
    // The focused row stays focused across a reload (by key), also after sorting.
    g.HeaderClick(2);
    g.LoadData(ds, QStringLiteral("ID"));
    EXPECT_EQ(g.SelectedId(), 4);
}

TEST(GridSupport, ReportCursorWalksDataRowsInDisplayOrder)
{
    tGridSupport g(QString::fromUtf8(kLayout), QString());
    auto ds = sampleRows();
    g.EnableGroupMenu(&ds, QStringLiteral("ID"));
    // Column 1, Category, becomes the one to group by. There is no LoadData in this test: the rows
    // come from the dataset given to EnableGroupMenu.
    g.MenuOpened(1);
    g.MenuGroupBy();
    g.HeaderClick(0);
    std::vector<int> keys;
    // The walk goes down into the groups and skips the group rows. It ends with an invalid index:
    // first keys 1 and 3 of Hardware, then 2 and 4 of software.
    for (QModelIndex c = g.InitReportCursor(); c.isValid(); c = g.NextReportCursor(c))
        keys.push_back(g.ReportCursorId(c));
    EXPECT_EQ(keys, (std::vector<int>{1, 3, 2, 4}));
    QModelIndex last = g.InitReportCursor();
    // Looks one step ahead so that last stays on a valid row instead of running off the end.
    while (g.NextReportCursor(last).isValid())
        last = g.NextReportCursor(last);
    EXPECT_EQ(g.ReportCursorValue(last, QStringLiteral("NAME")), QStringLiteral("delta"));
    EXPECT_EQ(g.ReportCursorId(g.PrevReportCursor(last)), 2);
    EXPECT_EQ(g.ReportCursorId(QModelIndex()), -1);
    // A focused group row reads -1.
    g.selectionModel()->setCurrentIndex(g.model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(g.SelectedId(), -1);
}

TEST(GridSupport, RefreshRecordRebuildsRowsInPlace)
{
    tGridSupport g(QString::fromUtf8(kLayout), QString());
    auto ds = sampleRows();
    g.LoadData(ds, QStringLiteral("ID"));
    g.SelectId(1);
    // Key 2 is in the grid and gets new cells; key 77 is not, and a refresh adds no rows, so the
    // row count, the record count and the highest key all stay at 4.
    auto fresh = makeDataset({QStringLiteral("ID"), QStringLiteral("CATNAME"), QStringLiteral("NAME"), QStringLiteral("AMOUNT"),
                              QStringLiteral("CREATION_DATE")},
                             {{2, QStringLiteral("Network"), QStringLiteral("renamed"), 1, QVariant()},
                              {77, QStringLiteral("x"), QStringLiteral("y"), 1, QVariant()}});
    g.RefreshRecord(fresh, QStringLiteral("ID"));
    // Row 1 is still key 2: the refreshed row keeps its place, and the focus on key 1 is kept as
    // well.
    EXPECT_EQ(g.model()->index(1, 2).data().toString(), QStringLiteral("renamed"));
    EXPECT_EQ(g.model()->rowCount(), 4);
    EXPECT_EQ(g.HighestPrimaryKey(), 4);
    EXPECT_EQ(g.RecordCount(), 4);
    EXPECT_EQ(g.SelectedId(), 1);
}

TEST(GridSupport, RefreshRecordStopsAtACellThatCannotBeMade)
{
    // A load shows a cell that cannot be made empty; a refresh raises its message.
    tGridSupport g(QStringLiteral("ID=Id;40;String;1\r\nNAME=Flag;40;imageint0[0];1"), QString());
    // NAME holds numbers here, and with imageint0[0] the value itself is the image index: 4 in the
    // second row.
    auto ds = makeDataset({QStringLiteral("ID"), QStringLiteral("NAME")}, {{1, 3}, {2, 4}});
    g.LoadData(ds, QStringLiteral("ID"));
    EXPECT_EQ(g.model()->index(1, 1).data(ImageIndexRole).toInt(), 4);
    // The good row comes first and the bad one second, so the checks can tell that rows are
    // refreshed one after another: key 1 already shows 5 when key 2 raises the error.
    auto fresh = makeDataset({QStringLiteral("ID"), QStringLiteral("NAME")}, {{1, 5}, {2, QStringLiteral("abc")}});
    try {
        g.RefreshRecord(fresh, QStringLiteral("ID"));
        // ADD_FAILURE does not leave the test, so the checks after the try block run in either
        // case.
        ADD_FAILURE() << "the refresh went on past a cell that cannot be made";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' is not a valid integer value"));
    }
    EXPECT_EQ(g.model()->index(0, 1).data(ImageIndexRole).toInt(), 5); // refreshed before the failure
    // The failed row is not dropped; both rows are still in the model.
    EXPECT_EQ(g.model()->dataRowCount(), 2);
}

TEST(GridSupport, RecordCellsThatCannotBeMadeAreEmptyAndTheLoadGoesOn)
{
    // An image line whose field the record lacks, and an image line whose
    // sort field the record lacks: both cells are empty, the other cells and
    // rows are made.
    tGridSupport g(QStringLiteral("ID=Id;40;String;1\r\nMISSING=M;40;imagebool[0,1];1\r\n"
                                  "FLAG=Flag;40;imagebool[0,1];1\r\nNAME=Name;40;String;1"),
                   QString());
    // FLAG is in the record with a good value, but its sort key now comes from a missing field,
    // and that alone empties the cell, image included.
    g.AlterSortField(QStringLiteral("FLAG"), QStringLiteral("NOSUCH"));
    kv::data::IInterfaceList list;
    for (int id : {1, 2})
        list.push_back(gridtest::record({{QStringLiteral("ID"), ftInteger, id},
                                         {QStringLiteral("FLAG"), ftBoolean, true},
                                         {QStringLiteral("NAME"), ftWideString, QStringLiteral("n%1").arg(id)}}));
    g.LoadList(list, QStringLiteral("ID"));
    ASSERT_EQ(g.model()->dataRowCount(), 2);
    // The second row is checked on purpose: it exists only if the failed cells of the first row
    // did not end the load, and its last column only if they did not end the row.
    EXPECT_EQ(g.model()->index(1, 0).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(g.model()->index(1, 1).data(ImageIndexRole), QVariant());
    EXPECT_EQ(g.model()->index(1, 2).data(ImageIndexRole), QVariant());
    EXPECT_EQ(g.model()->index(1, 3).data().toString(), QStringLiteral("n2"));
}

TEST(GridSupport, ColoursFromRowColumns)
{
    tGridSupport g(QStringLiteral("ID=Id;40;String;1"), QString());
    // Names the row fields that hold the colours, in the order normal text, normal background,
    // selected text, selected background. The layout has no lines for them; they are read from the
    // row.
    g.ColorizeGrid(QStringLiteral("NT"), QStringLiteral("NB"), QStringLiteral("ST"), QStringLiteral("SB"));
    // One case per colour: a number is taken as it is, a text of digits is converted, and both a
    // null and the text x fall back to the fixed default of their role.
    auto ds = makeDataset({QStringLiteral("ID"), QStringLiteral("NT"), QStringLiteral("NB"), QStringLiteral("ST"), QStringLiteral("SB")},
                          {{1, 255, QStringLiteral("65280"), QVariant(), QStringLiteral("x")}});
    g.LoadData(ds, QStringLiteral("ID"));
    const QModelIndex i = g.model()->index(0, 0);
    EXPECT_EQ(i.data(NormalTextColorRole).toUInt(), 255u);
    EXPECT_EQ(i.data(NormalBackColorRole).toUInt(), 65280u);
    EXPECT_EQ(i.data(SelectedTextColorRole).toUInt(), 0xFF00000Eu);
    EXPECT_EQ(i.data(SelectedBackColorRole).toUInt(), 0xFF00000Du);
}

TEST(GridSupport, LoadListRejectsItemsWithoutMetadata)
{
    struct Plain : kv::data::IInterface {};
    tGridSupport g(QStringLiteral("ID=Id;40;String;1"), QString());
    // The good record stands before the bad one, so the test can show that the load adds rows as
    // it goes and keeps those made before the exception.
    kv::data::IInterfaceList list{gridtest::record({{QStringLiteral("ID"), ftInteger, 5}}), std::make_shared<Plain>()};
    try {
        g.LoadList(list, QStringLiteral("ID"));
        FAIL() << "no exception";
    } catch (const kv::Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to retrieve IMetaData interface from list item."));
    }
    EXPECT_EQ(g.model()->rowCount(), 1); // rows added before it stay
}

TEST(GridSupport, CalculatedColumnsOfXmlGrids)
{
    // TOTAL gets a text built from the row key, so key 8 gives T8. Other calculated fields get 3,
    // which differs from the stored FLAG value 0 and shows which of the two was used.
    struct Calc : IGridCalcField {
        void CalcField(const QString &f, kv::data::IMetaData &, int key, QString &value, QString &sort) override
        {
            value = f == QLatin1String("TOTAL") ? QStringLiteral("T%1").arg(key) : QStringLiteral("3");
            sort = value;
        }
    } calc;
    // Both true and -1 switch calculation on. TOTAL asks for position 0 and so is shown before ID.
    // The last column carries the visible value 1 and still makes no header column, which leaves 3
    // of the 4.
    auto g = tGridSupport::CreateFromXml(QStringLiteral(
        "<grid><column fieldname=\"ID\" caption=\"Id\" width=\"30\"/>"
        "<column fieldname=\"TOTAL\" caption=\"Total\" calculate=\"true\" align=\"right\" position=\"0\"/>"
        "<column fieldname=\"FLAG\" caption=\"Flag\" render=\"imageint0\" firstimage=\"0\" calculate=\"-1\" captionimg=\"4\"/>"
        "<column fieldname=\"HIDDEN\" caption=\"Hidden\" visible=\"1\"/></grid>"));
    // Must be set before the load, since the calculated cells are made while rows are added.
    g->CalcFieldObj = &calc;
    EXPECT_EQ(g->model()->columnCount(), 3);
    EXPECT_EQ(g->model()->headerColumns()[g->model()->visualOrder()[0]].tag, 1);
    EXPECT_EQ(g->model()->headerColumns()[2].headerImage, 4);
    // In layout text a column from XML has the word xml where other lines have their width, and
    // the remaining parts are empty.
    EXPECT_EQ(g->Lines()[1].toText(), QStringLiteral("TOTAL=Total;xml;;;"));
    g->LoadList({gridtest::record({{QStringLiteral("ID"), ftInteger, 8}, {QStringLiteral("FLAG"), ftInteger, 0}})},
                QStringLiteral("ID"));
    EXPECT_EQ(g->model()->index(0, 1).data().toString(), QStringLiteral("T8"));
    // The calculated 3 replaces the stored 0 and, with a first image of 0, becomes image index 3.
    EXPECT_EQ(g->model()->index(0, 2).data(ImageIndexRole).toInt(), 3);
    EXPECT_FALSE(g->MenuOpened(0).setAsDefaultVisible);
}

TEST(GridSupport, XmlPositionThatIsNoNumberKeepsTheColumnInPlace)
{
    // Neither the word first nor an empty text is a number, so B and C stay in document order
    // behind A. D has a valid 0 and moves to the front, giving tags 3, 0, 1, 2.
    auto g = tGridSupport::CreateFromXml(QStringLiteral(
        "<grid><column fieldname=\"A\" caption=\"A\"/>"
        "<column fieldname=\"B\" caption=\"B\" position=\"first\"/>"
        "<column fieldname=\"C\" caption=\"C\" position=\"\"/>"
        "<column fieldname=\"D\" caption=\"D\" position=\"0\"/></grid>"));
    std::vector<int> tags;
    for (int column : g->model()->visualOrder())
        tags.push_back(g->model()->headerColumns()[size_t(column)].tag);
    EXPECT_EQ(tags, (std::vector<int>{3, 0, 1, 2}));
}

TEST(GridSupport, SortOrderMatchesTheTextComparisonOnManyTexts)
{
    // Short texts over a small alphabet: many shared prefixes, case pairs,
    // proper prefixes and empty texts; the grid's order must be the stable
    // order of the text comparison, both ways.
    const QString alphabet = QStringLiteral("aAbB_Z 0");
    // A fixed seed gives the same texts on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps around by definition.
    quint32 seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    kv::data::IInterfaceList list;
    std::vector<std::pair<QString, int>> expected;
    for (int i = 0; i < 400; ++i) {
        QString text;
        // The shift takes the upper 16 bits, which vary better in this kind of generator and keep
        // the int non-negative. The remainder gives lengths 0 to 6, so empty texts occur.
        const int len = int(next() >> 16) % 7;
        for (int k = 0; k < len; ++k)
            text += alphabet.at(int(next() >> 16) % alphabet.size());
        list.push_back(gridtest::record({{QStringLiteral("ID"), ftInteger, i}, {QStringLiteral("T"), ftWideString, text}}));
        expected.emplace_back(text, i);
    }
    tGridSupport g(QStringLiteral("ID=Id;40;String;1\r\nT=Text;60;String;1"), QString());
    g.LoadList(list, QStringLiteral("ID"));
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        auto want = expected;
        // Texts that differ only in case compare equal, and a stable sort keeps them in load
        // order. Descending swaps the arguments instead of reversing the result, so equal texts
        // stay in load order that way too, and the grid must do the same.
        std::stable_sort(want.begin(), want.end(), [&](const auto &a, const auto &b) {
            const int c = order == Qt::AscendingOrder ? compareSortTexts(a.first, b.first)
                                                      : compareSortTexts(b.first, a.first);
            return c < 0;
        });
        g.Sortfield(QStringLiteral("T"), order);
        std::vector<int> wantKeys;
        for (const auto &w : want)
            wantKeys.push_back(w.second);
        EXPECT_EQ(topKeys(g), wantKeys);
    }
}

TEST(GridSupport, CellsWrittenStraightFromTheRowMatchTheGeneralRules)
{
    // Numbers, texts and image keys written directly into the cell store must
    // read exactly as the general text and sort-key rules make them, in the
    // C formats and in German ones (decimal comma).
    const QList<QVariant> values{3.5, 1234.5, 1e20, 1.5e-7, -2.25, 0.0, 100.0, 0.1, 42, -7, qint64(1) << 40,
                                 QStringLiteral("abc"), QString(), QVariant(QMetaType(QMetaType::Int))};
    QList<QVariantList> rows;
    int id = 0;
    for (const QVariant &v : values)
        rows.push_back({++id, v, id % 2});
    auto german = std::make_shared<TGridContext>();
    german->format = kv::FormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    for (const TGridContextPtr &context : {defaultGridContext(), TGridContextPtr(german)}) {
        SCOPED_TRACE(QString(context->format.decimalSeparator).toStdString());
        auto ds = makeDataset({QStringLiteral("ID"), QStringLiteral("V"), QStringLiteral("F")}, rows);
        // The image pair is given as false, then true: flag 0 shows -1 and flag 1 shows image 3.
        tGridSupport g(QStringLiteral("ID=Id;40;String;1\r\nV=Value;60;String;1\r\nF=Flag;20;imagebool[-1,3];1"),
                       QString(), nullptr, false, context);
        g.LoadData(ds, QStringLiteral("ID"));
        for (int r = 0; r < int(values.size()); ++r) {
            SCOPED_TRACE(values[r].toString().toStdString());
            EXPECT_EQ(g.model()->index(r, 1).data().toString(), displayText(values[r], context->format));
            // variantSortKey takes no format settings, so the sort key must be the same under both
            // contexts while the displayed text follows the decimal separator.
            EXPECT_EQ(g.model()->index(r, 1).data(SortKeyRole).toString(), variantSortKey(values[r]));
            EXPECT_EQ(g.model()->index(r, 2).data(SortKeyRole).toString(), integerSortKey((r + 1) % 2));
            EXPECT_EQ(g.model()->index(r, 2).data(ImageIndexRole).toInt(), (r + 1) % 2 ? 3 : -1);
        }
    }
}

TEST(GridSupport, GetColumnSettingsGoldenText)
{
    tGridSupport g(QStringLiteral("INQNO=Inquiry #;60;String;1;0\r\nDESCR=Description;175;String;1;1\r\n"
                                  "LDATE=Modified On;75;String;0;0"),
                   QString());
    // A hidden line with a position of 0 keeps it, as LDATE does here, next to the visible INQNO
    // with the same 0.
    EXPECT_EQ(g.GetColumnSettings(), QStringLiteral("INQNO=Inquiry #;60;String;1;0\r\nDESCR=Description;175;String;1;1\r\n"
                                                    "LDATE=Modified On;75;String;0;0\r\n"));
    // Applying a layout: two visible lines of position 3, only the later one
    // becomes a column; a visible line without position goes after it.
    g.SetColumnSettings(QStringLiteral("A=a;10;String;1;3\r\nB=b;20;String;1;3\r\nC=c;30;String;1;"));
    ASSERT_EQ(g.model()->columnCount(), 2);
    EXPECT_EQ(g.model()->headerColumns()[0].tag, 1);
    EXPECT_EQ(g.model()->headerColumns()[1].tag, 2);
    // A lost its place to B and is now hidden, keeping the 3 it was given. The visible lines are
    // numbered from 0 again, so B changes from 3 to 0 and C gets 1.
    EXPECT_EQ(g.GetColumnSettings(), QStringLiteral("A=a;10;String;0;3\r\nB=b;20;String;1;0\r\nC=c;30;String;1;1\r\n"));
}

// The cell texts are kept in blocks of characters: texts that fill several
// blocks, a text longer than a block, empty texts and a reload over the kept
// blocks all read back exactly and sort as before.
TEST(GridSupport, CellTextsSpanningManyBlocksReadBackExactly)
{
    tGridSupport g(QStringLiteral("ID=Id;40;String;1\r\nNAME=Name;90;String;1"), QString());
    QList<QVariantList> rows;
    std::map<int, QString> expected;
    for (int i = 1; i <= 3000; ++i) {
        QString name;
        // Names are of three kinds: one giant text, an empty text for each multiple of 7, and
        // otherwise a three-digit prefix with 200 equal letters. For i = 98 that is 001, a space
        // and 200 times u; i = 1 shares the prefix but has b, so the order depends on characters
        // behind it.
        if (i == 1500)
            name = QString(300'000, QLatin1Char('L')) + QStringLiteral("ong"); // longer than a block
        else if (i % 7 != 0)
            name = QStringLiteral("%1 ").arg(i % 97, 3, 10, QLatin1Char('0')) + QString(200, QChar(u'a' + i % 26));
        expected[i] = name;
        rows.append({i, name});
    }
    auto ds = makeDataset({QStringLiteral("ID"), QStringLiteral("NAME")}, rows);
    // The second pass loads over the blocks kept from the first, with the grid still sorted by
    // name. Rows then no longer stand in key order, so the expected text is looked up by key and
    // not by row number.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        g.LoadData(ds, QStringLiteral("ID"));
        ASSERT_EQ(g.model()->rowCount(), 3000);
        const int name = columnOfLine(g, 1);
        for (int r = 0; r < g.model()->rowCount(); ++r) {
            const QModelIndex index = g.model()->index(r, name);
            const int key = index.data(KeyRole).toInt();
            ASSERT_EQ(index.data().toString(), expected[key]) << "row " << r;
        }
        // The reload keeps the sort column and order, so the second click hits the same column and
        // flips it.
        g.HeaderClick(name); // ascending first, descending after the reload
        const int direction = g.sortOrder() == Qt::AscendingOrder ? 1 : -1;
        const std::vector<int> keys = topKeys(g);
        // Neighbours may compare equal, as the many empty names do, so the test is not strict. For
        // a descending sort the factor -1 turns the sign, and one check serves both directions.
        for (size_t r = 1; r < keys.size(); ++r)
            ASSERT_LE(direction * expected[keys[r - 1]].compare(expected[keys[r]], Qt::CaseInsensitive), 0) << "row " << r;
    }
}
