/*
 * Drives a selection handle through attach, press, move and release calls on plain rectangles.
 * Results are read from two places: the handle's own bounds, and the item's rect, which the handle
 * changes through setItemBounds. Mouse points are in handle coordinates with the origin at the top
 * left of bounds(), so a point on the surface is shifted before use. A drag is a press, optional
 * moves and a release, in that order; a resize test first moves without a press to settle the drag
 * style. Items are declared before the handle because it works on them by address.
 */
#include <designers/stretchhandle.h>

#include <gtest/gtest.h>

using kv::config::HandleCursor;
using kv::config::IHandleChild;
using kv::config::TDragStyle;
using kv::config::TStretchHandle;

namespace {

// A surface is nothing but an address here. Items built with the default argument share the
// address of defaultSurface and so count as siblings; a test passes another variable's address to
// put an item elsewhere.
struct Item : IHandleChild {
    Item(QRect r, const void *s = &defaultSurface, bool form = false) : rect(r), where(s), formLike(form) {}
    QRect itemBounds() const override { return rect; }
    void setItemBounds(const QRect &b) override { rect = b; }
    const void *surface() const override { return where; }
    bool isForm() const override { return formLike; }
    QRect rect;
    const void *where;
    bool formLike;
    static inline int defaultSurface = 0;
};

// The item has to outlive the returned handle, which keeps changing it through the pointer. The
// check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
TStretchHandle handleOn(Item &item, QSize surface = QSize(400, 300))
{
    TStretchHandle h;
    h.setSurfaceSize(surface);
    EXPECT_TRUE(h.Attach(&item).ok());
    return h;
}

} // namespace

TEST(StretchHandle, NewHandleIsSmallHiddenWithGridOne)
{
    TStretchHandle h;
    EXPECT_EQ(h.bounds().size(), QSize(24, 24));
    EXPECT_FALSE(h.visible());
    EXPECT_FALSE(h.Attached());
    EXPECT_EQ(h.GridX(), 1);
    EXPECT_EQ(h.GridY(), 1);
    EXPECT_FALSE(h.SnapToGrid());
    // Index 0 is already out of range while nothing is attached, and it is answered with null just
    // like a negative index.
    EXPECT_EQ(h.GetChildControl(0), nullptr);
    EXPECT_EQ(h.GetChildControl(-1), nullptr);
}

// The margins add 5 to each dimension: x is 50 - 2 = 48 and the width 2 + 100 + 3 = 105, y is 40 -
// 2 = 38 and the height 2 + 21 + 3 = 26.
TEST(StretchHandle, AttachSurroundsTheItemTwoOutLeftTopThreeOutRightBottom)
{
    Item a(QRect(50, 40, 100, 21));
    TStretchHandle h = handleOn(a);
    EXPECT_EQ(h.bounds(), QRect(48, 38, 105, 26));
    EXPECT_TRUE(h.visible());
    EXPECT_EQ(h.ChildCount(), 1);
    EXPECT_EQ(h.IndexOf(&a), 0);
}

TEST(StretchHandle, SecondItemGrowsToTheUnionAndTwiceIsOnce)
{
    Item a(QRect(50, 40, 100, 21));
    Item b(QRect(200, 100, 30, 30));
    TStretchHandle h = handleOn(a);
    ASSERT_TRUE(h.Attach(&b).ok());
    // Attaching an item that is already selected succeeds but adds no second entry, so the count
    // below stays at 2.
    ASSERT_TRUE(h.Attach(&b).ok());
    EXPECT_EQ(h.ChildCount(), 2);
    // left 48, top 38, right 230, bottom 130.
    EXPECT_EQ(h.bounds(), QRect(48, 38, 230 - 48 + 3, 130 - 38 + 3));
    // Releasing an item shrinks the frame to what is left: 200 - 2 = 198, 100 - 2 = 98 and 30 + 5
    // = 35. Releasing the last one hides the handle.
    h.ReleaseChild(&a);
    EXPECT_EQ(h.bounds(), QRect(198, 98, 35, 35));
    h.ReleaseChild(&b);
    EXPECT_FALSE(h.visible());
    EXPECT_FALSE(h.Attached());
}

TEST(StretchHandle, ItemOfAnotherSurfaceDropsTheSelectionAndFormsAreRefused)
{
    int otherSurface = 0;
    Item a(QRect(10, 10, 100, 21));
    Item b(QRect(10, 50, 100, 21), &otherSurface);
    Item form(QRect(0, 0, 300, 300), &otherSurface, true);
    TStretchHandle h = handleOn(a);
    // A selection lives on one surface. The newcomer wins: a is dropped and b becomes the single
    // child, where a sibling would have been added.
    ASSERT_TRUE(h.Attach(&b).ok());
    EXPECT_EQ(h.ChildCount(), 1);
    EXPECT_EQ(h.IndexOf(&a), -1);
    // The form shares b's surface, so the refusal comes from isForm() and not from a change of
    // surface. The selection stays as it was.
    const auto refused = h.Attach(&form);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), QStringLiteral("Handles can not be attached to a Form!"));
    EXPECT_EQ(h.ChildCount(), 1);
    // Null is accepted as a successful call without effect.
    EXPECT_TRUE(h.Attach(nullptr).ok());
    EXPECT_EQ(h.ChildCount(), 1);
}

TEST(StretchHandle, MoveByMouseLandsTwoPixelsOffWithoutGrid)
{
    Item a(QRect(50, 40, 100, 21));
    TStretchHandle h = handleOn(a);
    const QPoint start(20, 10);
    ASSERT_TRUE(h.mousePress(start, true, false));
    h.mouseMove(start + QPoint(15, 7), true);
    EXPECT_TRUE(h.dragRect().isValid());
    EXPECT_EQ(h.cursor(), HandleCursor::Drag);
    ASSERT_TRUE(h.mouseRelease(start + QPoint(15, 7), true));
    // The selection lands at (x + dx - 2, y + dy - 2).
    EXPECT_EQ(a.rect, QRect(50 + 15 - 2, 40 + 7 - 2, 100, 21));
    EXPECT_FALSE(h.dragRect().isValid());
    EXPECT_FALSE(h.dragging());
}

// The two pixel offset of a finished drag must not apply to a plain click; otherwise each click
// would shift the item to (48, 38).
TEST(StretchHandle, PressAndReleaseWithoutMovementChangesNothing)
{
    Item a(QRect(50, 40, 100, 21));
    TStretchHandle h = handleOn(a);
    ASSERT_TRUE(h.mousePress(QPoint(20, 10), true, false));
    ASSERT_TRUE(h.mouseRelease(QPoint(20, 10), true));
    EXPECT_EQ(a.rect, QRect(50, 40, 100, 21));
}

// The drag of (13, 19) would end at (61, 57) without a grid, and neither number is a multiple of
// 8, so the result shows the snapping. The size is left alone: 21 stays 21.
TEST(StretchHandle, GridOfEightPutsTheItemOnMultiplesOfEight)
{
    Item a(QRect(50, 40, 100, 21));
    TStretchHandle h = handleOn(a);
    h.setSnapToGrid(true);
    EXPECT_EQ(h.GridX(), 8);
    EXPECT_TRUE(h.SnapToGrid());
    ASSERT_TRUE(h.mousePress(QPoint(20, 10), true, false));
    h.mouseMove(QPoint(33, 29), true);
    ASSERT_TRUE(h.mouseRelease(QPoint(33, 29), true));
    EXPECT_EQ(a.rect.x() % 8, 0);
    EXPECT_EQ(a.rect.y() % 8, 0);
    EXPECT_EQ(a.rect.size(), QSize(100, 21));
    h.setSnapToGrid(false);
    EXPECT_EQ(h.GridX(), 1);
    EXPECT_EQ(h.GridY(), 1);
    // Grid steps are kept within 1 to 32: 99 comes back as 32 and 0 as 1.
    h.setGridX(99);
    h.setGridY(0);
    EXPECT_EQ(h.GridX(), 32);
    EXPECT_EQ(h.GridY(), 1);
}

TEST(StretchHandle, ResizeZonesOnlyWithOneItem)
{
    Item a(QRect(50, 40, 100, 20));
    TStretchHandle h = handleOn(a); // 105 x 25
    const int w = h.bounds().width();
    const int hh = h.bounds().height();
    struct Case {
        QPoint p;
        TDragStyle style;
        HandleCursor cursor;
    };
    const Case cases[] = {
        {QPoint(1, 1), TDragStyle::dsSizeTopLeft, HandleCursor::SizeNWSE},
        {QPoint(w - 1, hh - 1), TDragStyle::dsSizeBottomRight, HandleCursor::SizeNWSE},
        {QPoint(w - 2, 2), TDragStyle::dsSizeTopRight, HandleCursor::SizeNESW},
        {QPoint(2, hh - 2), TDragStyle::dsSizeBottomLeft, HandleCursor::SizeNESW},
        {QPoint(w / 2, 1), TDragStyle::dsSizeTop, HandleCursor::SizeNS},
        {QPoint(w / 2, hh - 1), TDragStyle::dsSizeBottom, HandleCursor::SizeNS},
        {QPoint(1, hh / 2), TDragStyle::dsSizeLeft, HandleCursor::SizeWE},
        {QPoint(w - 1, hh / 2), TDragStyle::dsSizeRight, HandleCursor::SizeWE},
        {QPoint(30, 12), TDragStyle::dsMove, HandleCursor::Default},
    };
    for (const Case &c : cases) {
        // Starts with a value that no case expects, so a zone that failed to write the cursor
        // would show up.
        HandleCursor cursor = HandleCursor::Drag;
        EXPECT_EQ(h.zoneAt(c.p, &cursor), c.style) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(cursor, c.cursor) << c.p.x() << "," << c.p.y();
    }
    // With a second item the same corner point means a move, since resizing is for a single item.
    // The eight squares are still drawn, but not in the primary colour.
    Item b(QRect(200, 100, 30, 30));
    ASSERT_TRUE(h.Attach(&b).ok());
    EXPECT_EQ(h.zoneAt(QPoint(1, 1)), TDragStyle::dsMove);
    bool primary = true;
    EXPECT_EQ(h.grabSquares(&primary).size(), 8);
    EXPECT_FALSE(primary);
}

TEST(StretchHandle, RightEdgeResizeChangesWidthByDeltaLessThreeAndNeverBelowFive)
{
    Item a(QRect(50, 40, 100, 20));
    TStretchHandle h = handleOn(a);
    const QPoint edge(h.bounds().width() - 1, h.bounds().height() / 2);
    // This move comes before any press and leaves the drag style at dsSizeRight, which is checked
    // before the drag begins.
    h.mouseMove(edge, false);
    ASSERT_EQ(h.dragStyle(), TDragStyle::dsSizeRight);
    ASSERT_TRUE(h.mousePress(edge - QPoint(2, 0), true, false));
    h.mouseMove(edge - QPoint(2, 0) + QPoint(20, 0), true);
    ASSERT_TRUE(h.mouseRelease(edge - QPoint(2, 0) + QPoint(20, 0), true));
    EXPECT_EQ(a.rect, QRect(50, 40, 100 + 20 - 3, 20));

    // Dragging the right edge far to the left stops at a 5 pixel handle.
    h.mouseMove(QPoint(h.bounds().width() - 1, h.bounds().height() / 2), false);
    ASSERT_EQ(h.dragStyle(), TDragStyle::dsSizeRight);
    ASSERT_TRUE(h.mousePress(QPoint(h.bounds().width() - 3, h.bounds().height() / 2), true, false));
    // The handle is 122 wide by now. From 119 to -40 is a delta of -159, far below zero width, so
    // the floor of 5 applies. Those 5 pixels are the margins alone, which leaves the item a width
    // of 0.
    h.mouseMove(QPoint(-40, h.bounds().height() / 2), true);
    ASSERT_TRUE(h.mouseRelease(QPoint(-40, h.bounds().height() / 2), true));
    EXPECT_EQ(h.bounds().width(), 5);
    EXPECT_EQ(a.rect.width(), 0);
}

TEST(StretchHandle, TopLeftResizeKeepsTheOppositeCorner)
{
    Item a(QRect(50, 40, 100, 20));
    TStretchHandle h = handleOn(a);
    h.mouseMove(QPoint(1, 1), false);
    ASSERT_EQ(h.dragStyle(), TDragStyle::dsSizeTopLeft);
    ASSERT_TRUE(h.mousePress(QPoint(2, 2), true, false));
    // The release carries the end position itself; no move is needed in between. The right and
    // bottom edges must stay at 153 and 63 while the left and top edges are dragged.
    ASSERT_TRUE(h.mouseRelease(QPoint(2 - 10, 2 - 6), true));
    const QRect b = h.bounds();
    EXPECT_EQ(b.x() + b.width(), 48 + 105);
    EXPECT_EQ(b.y() + b.height(), 38 + 25);
}

TEST(StretchHandle, DragBeyondTheSurfaceIsClamped)
{
    Item a(QRect(50, 40, 100, 21));
    TStretchHandle h = handleOn(a, QSize(300, 200));
    ASSERT_TRUE(h.mousePress(QPoint(10, 10), true, false));
    h.mouseMove(QPoint(2000, 2000), true);
    ASSERT_TRUE(h.mouseRelease(QPoint(2000, 2000), true));
    EXPECT_LE(h.bounds().x(), 300);
    EXPECT_LE(h.bounds().y(), 200);
    ASSERT_TRUE(h.mousePress(QPoint(10, 10), true, false));
    ASSERT_TRUE(h.mouseRelease(QPoint(-5000, -5000), true));
    // The lower limit leaves room for the press point, 10 pixels inside the handle, plus two
    // pixels more.
    EXPECT_GE(h.bounds().x(), -2 - 10);
    EXPECT_GE(h.bounds().y(), -2 - 10);
}

TEST(StretchHandle, ArrowKeysMoveOnePixelWithOrWithoutGrid)
{
    Item a(QRect(50, 40, 100, 21));
    TStretchHandle h = handleOn(a);
    for (bool snap : {false, true}) {
        h.setSnapToGrid(snap);
        // Read again in each pass, because a pass leaves the item one pixel lower: left and right
        // cancel out, two downs and one up remain.
        const QRect before = a.rect;
        EXPECT_TRUE(h.arrowKey(Qt::Key_Left));
        EXPECT_EQ(a.rect, before.translated(-1, 0));
        EXPECT_TRUE(h.arrowKey(Qt::Key_Down));
        EXPECT_TRUE(h.arrowKey(Qt::Key_Down));
        EXPECT_TRUE(h.arrowKey(Qt::Key_Right));
        EXPECT_TRUE(h.arrowKey(Qt::Key_Up));
        EXPECT_EQ(a.rect, before.translated(0, 1));
        EXPECT_FALSE(h.arrowKey(Qt::Key_A));
    }
}

TEST(StretchHandle, LockedHandleNeitherMovesNorResizes)
{
    Item a(QRect(50, 40, 100, 21));
    TStretchHandle h = handleOn(a);
    h.setLocked(true);
    EXPECT_EQ(h.cursor(), HandleCursor::NoDrop);
    // The key still counts as handled although nothing moves.
    EXPECT_TRUE(h.arrowKey(Qt::Key_Left));
    ASSERT_TRUE(h.mousePress(QPoint(10, 10), true, false));
    h.mouseMove(QPoint(40, 40), true);
    h.mouseRelease(QPoint(40, 40), true);
    h.SetBounds(QRect(0, 0, 50, 50));
    EXPECT_EQ(a.rect, QRect(50, 40, 100, 21));
    // Detaching also takes the lock off and returns the handle to its initial 24 by 24.
    h.Detach();
    EXPECT_FALSE(h.Locked());
    EXPECT_EQ(h.bounds().size(), QSize(24, 24));
}

TEST(StretchHandle, PressBetweenTwoItemsBelongsToWhatLiesUnderneath)
{
    Item a(QRect(10, 10, 50, 20));
    Item b(QRect(200, 10, 50, 20));
    TStretchHandle h = handleOn(a);
    ASSERT_TRUE(h.Attach(&b).ok());
    // The handle spans both items from (8, 8), so this is (112, 12) inside it. Surface x 120 lies
    // in the gap between 60 and 200, and the press is turned down without starting a drag.
    const QPoint between = QPoint(120, 20) - h.bounds().topLeft();
    EXPECT_FALSE(h.mousePress(between, true, false));
    EXPECT_FALSE(h.dragging());
    // A move of both keeps their distance.
    const QPoint onA = QPoint(20, 20) - h.bounds().topLeft();
    ASSERT_TRUE(h.mousePress(onA, true, false));
    ASSERT_TRUE(h.mouseRelease(onA + QPoint(10, 10), true));
    EXPECT_EQ(b.rect.x() - a.rect.x(), 190);
    EXPECT_EQ(a.rect.topLeft(), QPoint(18, 18));
}

TEST(StretchHandle, OneItemHasEightGrabSquaresInPrimaryColour)
{
    Item a(QRect(50, 40, 100, 20));
    TStretchHandle h = handleOn(a);
    bool primary = false;
    const QList<QRect> squares = h.grabSquares(&primary);
    EXPECT_TRUE(primary);
    ASSERT_EQ(squares.size(), 8);
    EXPECT_EQ(squares.at(0), QRect(0, 0, 5, 5));
    // r is 104 x 24 in handle coordinates: right corner square starts at 99.
    EXPECT_EQ(squares.at(1), QRect(99, 0, 5, 5));
    // The top middle square is centred on half of 104: 52 - 2 = 50.
    EXPECT_EQ(squares.at(4), QRect(52 - 2, 0, 5, 5));
}
