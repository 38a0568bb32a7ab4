// The grid widgets on the offscreen platform: sorting by header clicks,
// grouping through the header menu, restoring a stored layout, row colours,
// and the view decorator's tree re-reading rows sorted by the database.

#include <dbfixture.h>
#include <framework/framework.h>
#include <gridtestutil.h>
#include <grid/gridroles.h>
#include <grid/igridlayoutstore.h>
#include <grid/gridsupport.h>
#include <grid/viewcellrender.h>
#include <gridwidgets/gridview.h>
#include <gridwidgets/orvwindecorator.h>
#include <sampleview.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace kv::grid;
using namespace kv::gridwidgets;
using gridtest::makeDataset;

namespace {

// Keeps layouts by name in memory. The map is public so that a test can put a stored layout in
// place before the grid is built.
class MemoryStore : public IGridLayoutStore {
public:
    // The count check keeps a read of an unknown name from adding an empty entry through
    // operator[].
    QString ReadLayout(const QString &name) override { return rows.count(name) ? rows[name] : QString(); }
    void WriteLayout(const QString &name, const QString &layout) override { rows[name] = layout; }
    std::map<QString, QString> rows;
};

// Each line reads field=title;width;type;shown;position. NAME, for example, is titled "Name", is
// 120 wide, is shown and stands at position 2. FLAG has 0 for shown and no position, so the header
// starts with three sections: ID, CATNAME and NAME.
const char *kLayout = "ID=Id;40;String;1;0\r\nCATNAME=Category;100;String;1;1\r\nNAME=Name;120;String;1;2\r\n"
                      "FLAG=Flag;30;imagebool[-1,0];0;";

// The values are chosen for sorting and grouping: by name the keys run 2, 1, 3, and "Hardware" and
// "hardware" differ only in case, so they show whether grouping ignores it.
kv::db::RecordSet rows()
{
    return makeDataset({QStringLiteral("ID"), QStringLiteral("CATNAME"), QStringLiteral("NAME"), QStringLiteral("FLAG")},
                       {{1, QStringLiteral("Hardware"), QStringLiteral("beta"), true},
                        {2, QStringLiteral("Software"), QStringLiteral("Alpha"), false},
                        {3, QStringLiteral("hardware"), QStringLiteral("gamma"), true}});
}

// Reads the keys of the top-level rows in their present order. Children of group rows are not
// visited, so this suits ungrouped grids.
std::vector<int> keys(const QAbstractItemModel *m)
{
    std::vector<int> out;
    for (int r = 0; r < m->rowCount(); ++r)
        out.push_back(m->index(r, 0).data(KeyRole).toInt());
    return out;
}

// The click goes to the viewport because the header is a scroll area and takes its mouse events
// there. The section is given by logical index, so the helper still hits the right column after
// sections have been moved, as long as it is scrolled into view.
void clickHeader(QHeaderView *h, int logical)
{
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(logical) + 5, h->height() / 2));
}

} // namespace

TEST(GridView, SortByHeaderClicks)
{
    tGridSupport grid(QString::fromUtf8(kLayout), QString());
    // The view works on the grid through a plain pointer, so the grid is declared first and
    // destroyed last.
    TGridView view(&grid);
    view.resize(400, 200);
    view.show();
    // The simulated clicks need real section positions, which are only settled once the window has
    // been shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto ds = rows();
    grid.LoadData(ds, QStringLiteral("ID"));
    clickHeader(view.header(), 2);
    EXPECT_EQ(keys(view.model()), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(view.header()->sortIndicatorSection(), 2);
    EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same section reverses the order: gamma, beta, Alpha is 3, 1, 2.
    clickHeader(view.header(), 2);
    EXPECT_EQ(keys(view.model()), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(view.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The menu sorts the clicked column too.
    view.headerMenu(0);
    // headerMenu(0) made column 0 the menu's column, so the action sorts by ID and not by NAME,
    // the column clicked before.
    view.menuAction(QStringLiteral("mnuSortDesc"))->trigger();
    EXPECT_EQ(keys(view.model()), (std::vector<int>{3, 2, 1}));
}

TEST(GridView, GroupAndUngroupThroughTheHeaderMenu)
{
    tGridSupport grid(QString::fromUtf8(kLayout), QString());
    TGridView view(&grid);
    view.resize(400, 200);
    view.show();
    auto ds = rows();
    grid.LoadData(ds, QStringLiteral("ID"));
    view.headerMenu(1);
    EXPECT_FALSE(view.menuAction(QStringLiteral("mnuGroupBy"))->isVisible()); // not enabled for this grid
    // The grid takes the address of the data set because grouping loads the rows again later,
    // using this key field. The data set must therefore outlive every grouping change made through
    // the menu.
    grid.EnableGroupMenu(&ds, QStringLiteral("ID"));
    // The items' visible and enabled states are worked out when the menu is prepared for a column,
    // so it is prepared again after each change.
    view.headerMenu(1);
    QAction *groupBy = view.menuAction(QStringLiteral("mnuGroupBy"));
    ASSERT_TRUE(groupBy->isVisible());
    EXPECT_FALSE(view.menuAction(QStringLiteral("mnuUnGroupBy"))->isEnabled());
    groupBy->trigger();
    // Three rows fall into two groups, because "Hardware" and "hardware" count as one. Its title
    // shows the first spelling and the count of 2.
    ASSERT_EQ(view.model()->rowCount(), 2);
    EXPECT_TRUE(view.rootIsDecorated());
    EXPECT_TRUE(view.isFirstColumnSpanned(0, {}));
    EXPECT_EQ(view.model()->index(0, 0).data().toString(), QStringLiteral("Category = Hardware       (2 records)"));
    // Expanding is not tied to a column: it works from the menu of a column that is not grouped.
    view.headerMenu(2);
    view.menuAction(QStringLiteral("mnuExpandAll"))->trigger();
    EXPECT_TRUE(view.isExpanded(view.model()->index(0, 0)));
    view.headerMenu(1);
    // The grid is already grouped by this column, so only ungrouping is on offer; it brings back
    // the three plain rows and removes the tree's expand marks.
    EXPECT_FALSE(view.menuAction(QStringLiteral("mnuGroupBy"))->isEnabled());
    view.menuAction(QStringLiteral("mnuUnGroupBy"))->trigger();
    EXPECT_EQ(view.model()->rowCount(), 3);
    EXPECT_FALSE(view.rootIsDecorated());
    // Grabbing forces a full paint of the rows after ungrouping. Only the fact that a picture
    // results is checked, not its content.
    QImage shot = view.grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST(GridView, RestoresAStoredLayoutAndWritesTheUsersChangesBack)
{
    MemoryStore store;
    // The stored text differs from kLayout in widths, order and shown columns, so each check below
    // can tell which of the two was used. Positions put NAME first, FLAG second and ID third;
    // CATNAME is hidden.
    store.rows[QStringLiteral("TASKSQUEUE")] =
        QStringLiteral("ID=Id;44;String;1;2\r\nCATNAME=Category;90;String;0;\r\nNAME=Name;130;String;1;0\r\n"
                       "FLAG=Flag!IMG1;30;imagebool[-1,0];1;1\r\n");
    tGridSupport grid(QString::fromUtf8(kLayout), QStringLiteral("TASKSQUEUE"), &store, true);
    TGridView view(&grid);
    view.resize(400, 200);
    view.show();
    // No data is loaded in this test: the columns come from the layout alone.
    QHeaderView *h = view.header();
    // The hidden CATNAME gets no section, so logical 0, 1 and 2 are ID, NAME and FLAG.
    ASSERT_EQ(h->count(), 3);
    // Columns in line order (ID, NAME, FLAG) shown at their stored positions.
    EXPECT_EQ(h->logicalIndex(0), 1);
    EXPECT_EQ(h->logicalIndex(1), 2);
    EXPECT_EQ(h->logicalIndex(2), 0);
    EXPECT_EQ(h->sectionSize(0), 44);
    EXPECT_EQ(h->sectionSize(1), 130);
    // The stored width of 30 is not used for the picture column: it is held at 25 and cannot be
    // resized, and 25 is also what gets written back.
    EXPECT_EQ(h->sectionSize(2), 25);
    EXPECT_EQ(h->sectionResizeMode(2), QHeaderView::Fixed);
    // The user drags Id to the front and widens Name; the layout written back says so.
    h->moveSection(2, 0);
    // moveSection takes visual positions, and ID stood at visual 2. resizeSection takes logical
    // indexes, so 1 here is NAME wherever it is shown.
    h->resizeSection(1, 150);
    // The lines keep their original order; only widths and positions change. After the move ID is
    // 0, NAME 1 and FLAG 2, while the hidden CATNAME keeps its width but has no position.
    EXPECT_EQ(grid.GetColumnSettings(),
              QStringLiteral("ID=Id;44;String;1;0\r\nCATNAME=Category;90;String;0;\r\nNAME=Name;150;String;1;1\r\n"
                             "FLAG=Flag!IMG1;25;imagebool[-1,0];1;2\r\n"));
    view.headerMenu(0);
    ASSERT_TRUE(view.menuAction(QStringLiteral("mnuSetAsDefault"))->isVisible());
    view.menuAction(QStringLiteral("mnuAddCol1"))->trigger();
    // The column hidden in the stored layout comes back as the last logical section, with its
    // stored width of 90 and not the 100 of kLayout.
    EXPECT_EQ(h->count(), 4);
    EXPECT_EQ(h->sectionSize(3), 90);
}

TEST(GridView, FailuresOfMenuItemsAreReportedNotRaised)
{
    // Reading yields no layout, so the grid starts from the one in the code; only writing fails,
    // which makes the save action throw.
    struct FailingStore : IGridLayoutStore {
        QString ReadLayout(const QString &) override { return {}; }
        void WriteLayout(const QString &, const QString &) override { throw kv::Exception(QStringLiteral("disk full")); }
    } store;
    tGridSupport grid(QString::fromUtf8(kLayout), QStringLiteral("QV_EMAIL"), &store, true);
    TGridView view(&grid);
    QStringList errors;
    // Menu actions run from Qt's signal dispatch, which exceptions must not pass through, so the
    // view has to catch them and hand over the message here.
    view.onError = [&](const QString &m) { errors << m; };
    auto ds = rows();
    grid.EnableGroupMenu(&ds, QStringLiteral("NO_KEY")); // the reload after grouping fails
    view.headerMenu(1);
    view.menuAction(QStringLiteral("mnuGroupBy"))->trigger();
    view.headerMenu(1);
    view.menuAction(QStringLiteral("mnuSetAsDefault"))->trigger();
    // Both messages arrive, in order, which also shows that the menu still works after the first
    // failure.
    EXPECT_EQ(errors, (QStringList{QStringLiteral("Field 'NO_KEY' not found"), QStringLiteral("disk full")}));
}

TEST(GridView, ColourisedRowsPaintTheirOwnColours)
{
    tGridSupport grid(QStringLiteral("ID=Id;60;String;1"), QString());
    grid.ColorizeGrid(QStringLiteral("NT"), QStringLiteral("NB"), QStringLiteral("ST"), QStringLiteral("SB"));
    TGridView view(&grid);
    view.resize(200, 100);
    view.show();
    // The data has no field for the last two names given to ColorizeGrid; loading must cope with
    // that.
    auto ds = makeDataset({QStringLiteral("ID"), QStringLiteral("NT"), QStringLiteral("NB")}, {{1, 0, 255}});
    grid.LoadData(ds, QStringLiteral("ID"));
    // The viewport is grabbed, not the whole view, because visualRect answers in viewport
    // coordinates.
    QImage shot = view.viewport()->grab().toImage();
    const QRect cell = view.visualRect(view.model()->index(0, 0));
    // Sampled near the right edge, away from the short text at the left. The stored 255 has red in
    // its lowest byte, so it must paint as pure red; read as a QRgb value it would be blue.
    const QColor c = shot.pixelColor(cell.right() - 2, cell.center().y());
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.green(), 0);
    EXPECT_EQ(c.blue(), 0);
}

TEST(GridView, GroupRowsOfAColourisedGridEraseInTheButtonFace)
{
    tGridSupport grid(QStringLiteral("ID=Id;60;String;1\r\nCAT=Cat;60;String;1"), QString());
    grid.ColorizeGrid(QStringLiteral("NT"), QStringLiteral("NB"), QStringLiteral("ST"), QStringLiteral("SB"));
    auto ds = makeDataset({QStringLiteral("ID"), QStringLiteral("CAT"), QStringLiteral("NB")}, {{1, QStringLiteral("x"), 255}});
    // The grouping is chosen before the load, so the first load already builds group rows.
    grid.SetGroupBy(grid.AddGroupBy(QStringLiteral("CAT"), QStringLiteral("by cat"), 0));
    TGridView view(&grid);
    view.resize(300, 100);
    view.show();
    grid.LoadData(ds, QStringLiteral("ID"));
    const QModelIndex group = view.model()->index(0, 0);
    ASSERT_TRUE(group.data(IsGroupRole).toBool());
    // The group row does not take the 255 of the record beneath it. It carries this marker value,
    // which the painting turns into the palette's button colour, as the pixel check at the end
    // confirms.
    EXPECT_EQ(group.data(NormalBackColorRole).toUInt(), 0xFF00000Fu);
    EXPECT_FALSE(group.data(NormalTextColorRole).isValid());
    QImage shot = view.viewport()->grab().toImage();
    const QRect cell = view.visualRect(group);
    EXPECT_EQ(shot.pixelColor(cell.right() - 2, cell.center().y()), view.palette().color(QPalette::Button));
}

TEST(OrvWinDecorator, HeaderClicksReadTheRowsSortedByTheDatabase)
{
    auto made = kvtest::TestDatabase::create(kvtest::Engine::SQLite);
    ASSERT_TRUE(made) << made.error().toStdString();
    auto db = *(*made)->connect();
    for (const QString &sql : kv::data::sampleViewDdl(kv::db::Provider::SQLite))
        ASSERT_TRUE(db->execute(sql));
    // In the new table the ids follow the order of insertion, so Low is 1 and High is 2. The forms
    // below refer to them by these numbers: "b" is Low and "a" is High.
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO TESTPRIORITY (ESCDESC, IMPORTANCE) VALUES ('Low', 3), ('High', 1)")));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO TESTFORMS (FORMNAME, CATNAME, REPORTTYPE, PRIORITY_ID, STAMP, STATE) VALUES "
                                           "('b', 'x', 'I', 1, '2012-12-03 03:39:36', 'S'), ('a', 'y', 'I', 2, NULL, NULL)")));
    // The decorator finds the view by this name, so the registration has to come before OpenView.
    kv::data::RegisterJoinType(QStringLiteral("ViewTest"), kv::data::TVIEWTESTDM::Create(db));
    ClearCellRenderRegistry();
    RegisterStandardCellRenders();

    // The tree is declared outside the block so that it outlives the decorator and can be examined
    // after the decorator is gone.
    QTreeView tree;
    tree.resize(500, 200);
    {
        TOrvWinDecorator d;
        // Sort field, join name and tree are all set before OpenView, which reads the first rows
        // with them.
        d.SetSortField(QStringLiteral("FORMNAME"));
        d.SetJoinName(QStringLiteral("ViewTest"));
        d.SetVirtualStringTree(&tree);
        std::vector<int> focused;
        d.OnFocusChanged = [&](const QModelIndex &i) { focused.push_back(i.row()); };
        tree.show();
        d.OpenView(QString());
        EXPECT_EQ(tree.header()->sectionSize(0), 70);
        EXPECT_EQ(tree.model()->index(0, 0).data().toString(), QStringLiteral("a"));
        clickHeader(tree.header(), 2); // Priority: by rank
        // The rows alone would not prove the sort by rank, since High comes before Low in the
        // alphabet too. The order text sent to the database does.
        EXPECT_EQ(d.lastOrder(), QStringLiteral("IMPORTANCE"));
        EXPECT_EQ(tree.model()->index(0, 2).data().toString(), QStringLiteral("High"));
        EXPECT_EQ(tree.header()->sortIndicatorSection(), 2);
        clickHeader(tree.header(), 2);
        EXPECT_EQ(d.lastOrder(), QStringLiteral("IMPORTANCE Desc"));
        EXPECT_EQ(tree.header()->sortIndicatorOrder(), Qt::DescendingOrder);
        // Row "b" (STATE S, no schedule: overdue) gets the state picture at the
        // left of its When cell; row "a" (no state) gets none.
        tree.header()->resizeSection(5, 110);
        QImage shot = tree.viewport()->grab().toImage();
        // Counts the pixels in the leftmost 24 columns of the row's When cell that differ from the
        // background, which is sampled near the right edge of the same cell.
        auto inked = [&](int row) {
            const QRect cell = tree.visualRect(tree.model()->index(row, 5));
            const QColor back = shot.pixelColor(cell.right() - 2, cell.center().y());
            int n = 0;
            for (int x = cell.left(); x < cell.left() + 24; ++x)
                for (int y = cell.top(); y < cell.bottom(); ++y)
                    n += shot.pixelColor(x, y) != back ? 1 : 0;
            return n;
        };
        // The row is found by its name, so the check does not depend on the sort left by the
        // clicks above.
        const int rowB = tree.model()->index(0, 0).data().toString() == QLatin1String("b") ? 0 : 1;
        // A minimum is enough here: it shows that something was drawn without tying the test to
        // exact pixels.
        EXPECT_GT(inked(rowB), 10);
        EXPECT_EQ(inked(1 - rowB), 0);
        d.SelectKey(1);
        EXPECT_EQ(d.SelectedKey(), 1);
        EXPECT_FALSE(focused.empty());
    }
    // Leaving the block destroyed the decorator, which must take its model off the tree instead of
    // leaving a dangling pointer.
    EXPECT_EQ(tree.model(), nullptr); // the decorator left the tree
    // The registries belong to the process and the join type was made with this connection, so
    // they are emptied while the connection and its database still exist.
    kv::data::ClearRegistries();
    ClearCellRenderRegistry();
}

int main(int argc, char **argv)
{
    // Test discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes its own options out of argc and argv here, so GoogleTest sees only what is left.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
