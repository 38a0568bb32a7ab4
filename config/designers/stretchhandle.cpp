/*
 * Keeps a selection of design items and turns mouse and key input into new bounds for them. Attach
 * and ReleaseChild maintain a frame around the selected items; hovering picks a drag style from
 * the zone under the pointer, and a drag then computes a preview rectangle with that style. The
 * items themselves change in SetBounds, which a mouse release or an arrow key calls. Mouse points
 * are relative to the frame, while item and frame bounds are in surface coordinates, so several
 * methods convert between the two.
 */
#include "stretchhandle.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kv::config {

namespace {

// The handle's rectangle around one item: 2 pixels out on the left and top,
// 3 on the right and bottom.
QRect aroundItem(const QRect &r)
{
    // The size grows by 5, the sum of both margins: an item at 10,10 of 100 by 20 gets the frame
    // 8,8 of 105 by 25.
    return QRect(r.left() - 2, r.top() - 2, r.width() + 5, r.height() + 5);
}

} // namespace

kv::Result<void> TStretchHandle::Attach(IHandleChild *child)
{
    if (child && child->isForm())
        return kv::makeError(kv::ErrorKind::InvalidInput, QStringLiteral("Handles can not be attached to a Form!"));
    if (!child || m_children.contains(child))
        return {};
    // Bounds of items on different surfaces cannot be joined into one frame. Detach also unlocks
    // the handle.
    if (!m_children.isEmpty() && child->surface() != m_surface)
        Detach();
    const QRect r = child->itemBounds();
    if (m_children.isEmpty()) {
        m_surface = child->surface();
        m_dragRect = QRect();
        m_visible = true;
        m_bounds = aroundItem(r);
    } else {
        // The 3 pixel margin is taken off the old right and bottom edges before comparing and
        // added again afterwards, so it does not pile up with each item. A frame from 8 with width
        // 105 and an item from 150 with width 50 give max(110, 200) = 200 and a new width of 195.
        const int left = std::min(m_bounds.x(), r.x() - 2);
        const int top = std::min(m_bounds.y(), r.y() - 2);
        const int right = std::max(m_bounds.x() + m_bounds.width() - 3, r.x() + r.width());
        const int bottom = std::max(m_bounds.y() + m_bounds.height() - 3, r.y() + r.height());
        m_bounds = QRect(left, top, right - left + 3, bottom - top + 3);
    }
    m_children.append(child);
    // A resize style picked over a single item must not carry over to a larger selection, which
    // can just be moved.
    m_dragStyle = TDragStyle::dsMove;
    return {};
}

void TStretchHandle::Detach()
{
    m_children.clear();
    m_locked = false;
    // The position is kept while the size returns to the initial 24 by 24.
    m_bounds = QRect(m_bounds.topLeft(), QSize(24, 24));
    m_visible = false;
    m_surface = nullptr;
    m_dragRect = QRect();
    m_dragging = false;
}

void TStretchHandle::ReleaseChild(IHandleChild *child)
{
    // The list holds plain pointers and nothing here deletes the items, so an item must be
    // released before it is destroyed. One that is not selected is ignored.
    if (!m_children.removeOne(child))
        return;
    if (m_children.isEmpty()) {
        m_locked = false;
        m_visible = false;
        m_surface = nullptr;
        m_dragRect = QRect();
        m_dragging = false;
        return;
    }
    // The frame is rebuilt from the remaining items, because the released one may have defined an
    // edge.
    QRect united;
    for (IHandleChild *c : m_children)
        united = united.isNull() ? c->itemBounds() : united.united(c->itemBounds());
    m_bounds = aroundItem(united);
}

void TStretchHandle::SetBounds(const QRect &b)
{
    if (m_locked)
        return;
    // Items receive differences rather than the new rectangle, which keeps their distances to each
    // other. Moving the frame right by 10 and widening it by 10 does the same to each item.
    const int dx = b.x() - m_bounds.x();
    const int dy = b.y() - m_bounds.y();
    const int dw = b.width() - m_bounds.width();
    const int dh = b.height() - m_bounds.height();
    for (IHandleChild *c : m_children) {
        const QRect r = c->itemBounds();
        c->setItemBounds(QRect(r.x() + dx, r.y() + dy, r.width() + dw, r.height() + dh));
    }
    m_bounds = b;
}

int TStretchHandle::IndexOf(const IHandleChild *child) const
{
    // The cast serves the pointer comparison; the item is not changed.
    return int(m_children.indexOf(const_cast<IHandleChild *>(child)));
}

IHandleChild *TStretchHandle::GetChildControl(int index) const
{
    if (index < 0 || index >= m_children.size())
        return nullptr;
    return m_children.at(index);
}

void TStretchHandle::setGridX(int step)
{
    m_gridX = std::clamp(step, kMinGrid, kMaxGrid);
}

void TStretchHandle::setGridY(int step)
{
    m_gridY = std::clamp(step, kMinGrid, kMaxGrid);
}

void TStretchHandle::setSnapToGrid(bool on)
{
    // This overwrites both steps, including values set separately before.
    m_gridX = m_gridY = on ? 8 : 1;
}

bool TStretchHandle::IsOverChild(const QPoint &p) const
{
    for (IHandleChild *c : m_children) {
        // The 2 extra pixels cover the grab squares, which reach that far outside the item.
        const QRect r = c->itemBounds().adjusted(-2, -2, 2, 2);
        // Right and bottom edges are outside.
        if (p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height())
            return true;
    }
    return false;
}

TDragStyle TStretchHandle::zoneAt(const QPoint &p, HandleCursor *cursor) const
{
    TDragStyle style = TDragStyle::dsMove;
    HandleCursor shape = HandleCursor::Default;
    if (m_children.size() == 1) {
        const double x = p.x();
        const double y = p.y();
        const double w = m_bounds.width();
        const double h = m_bounds.height();
        // The comparison is strict, so a limit of 5 accepts up to 4 whole pixels on either side.
        // On a frame 12 wide, x = 4 at the top edge matches the top left corner and then the top
        // middle, so the height is resized.
        auto near = [](double a, double limit) { return std::fabs(a) < limit; };
        // Tested in this order; a later match wins.
        if (near(x, 5) && near(y, 5))
            style = TDragStyle::dsSizeTopLeft, shape = HandleCursor::SizeNWSE;
        if (near(x - w, 5) && near(y - h, 5))
            style = TDragStyle::dsSizeBottomRight, shape = HandleCursor::SizeNWSE;
        if (near(x - w, 5) && near(y, 5))
            style = TDragStyle::dsSizeTopRight, shape = HandleCursor::SizeNESW;
        if (near(x, 5) && near(y - h, 5))
            style = TDragStyle::dsSizeBottomLeft, shape = HandleCursor::SizeNESW;
        if (near(x - w / 2, 3) && near(y, 5))
            style = TDragStyle::dsSizeTop, shape = HandleCursor::SizeNS;
        if (near(x - w / 2, 3) && near(y - h, 5))
            style = TDragStyle::dsSizeBottom, shape = HandleCursor::SizeNS;
        if (near(y - h / 2, 3) && near(x, 5))
            style = TDragStyle::dsSizeLeft, shape = HandleCursor::SizeWE;
        if (near(y - h / 2, 3) && near(x - w, 5))
            style = TDragStyle::dsSizeRight, shape = HandleCursor::SizeWE;
    }
    if (cursor)
        *cursor = shape;
    return style;
}

QRect TStretchHandle::ComputeDragBounds(const QPoint &p) const
{
    const int x = p.x();
    const int y = p.y();
    const int dx = m_dragOffset.x();
    const int dy = m_dragOffset.y();
    const int l = m_bounds.x();
    const int t = m_bounds.y();
    const int w = m_bounds.width();
    const int h = m_bounds.height();
    int nl = l;
    int nt = t;
    int nw = w;
    int nh = h;
    // The pointer's travel is added to the old edge, snapped, and moved out by the margin so that
    // the item meets the grid. With a grid of 8, a left edge of 8 and a drag from 20 to 33, 21
    // snaps to 16; the frame starts at 14 and its item at 16.
    const auto newLeft = [&] { return SnapX(x + l - dx) - 2; };
    const auto newTop = [&] { return SnapY(y + t - dy) - 2; };
    const auto newWidth = [&] { return SnapX(x + w - dx) - 3; };
    const auto newHeight = [&] { return SnapY(y + h - dy) - 3; };
    switch (m_dragStyle) {
    case TDragStyle::dsMove:
        nl = newLeft();
        nt = newTop();
        break;
    case TDragStyle::dsSizeTopLeft:
        nl = newLeft();
        nt = newTop();
        // The opposite edge stays put: if the left edge goes from 8 to 14, a width of 105 becomes
        // 99 and the right edge remains at 113.
        nw = w + l - nl;
        nh = h + t - nt;
        break;
    case TDragStyle::dsSizeTopRight:
        nt = newTop();
        nw = newWidth();
        nh = h + t - nt;
        break;
    case TDragStyle::dsSizeBottomLeft:
        nl = newLeft();
        nw = w + l - nl;
        nh = newHeight();
        break;
    case TDragStyle::dsSizeBottomRight:
        nw = newWidth();
        nh = newHeight();
        break;
    case TDragStyle::dsSizeTop:
        nt = newTop();
        nh = h + t - nt;
        break;
    case TDragStyle::dsSizeLeft:
        nl = newLeft();
        nw = w + l - nl;
        break;
    case TDragStyle::dsSizeBottom:
        nh = newHeight();
        break;
    case TDragStyle::dsSizeRight:
        nw = newWidth();
        break;
    }
    // Pulling an edge past the opposite one gives a frame of 5 pixels, not a negative size.
    return QRect(nl, nt, std::max(nw, kMinExtent), std::max(nh, kMinExtent));
}

QPoint TStretchHandle::clampToSurface(const QPoint &p) const
{
    // The handle's own position (left + x, top + y) stays on the surface.
    const int x = std::clamp(p.x(), -m_bounds.x(), std::max(-m_bounds.x(), m_surfaceSize.width() - m_bounds.x()));
    // The inner max keeps the upper limit from falling below the lower one on a small or unset
    // surface, which std::clamp requires. A frame at 8 on a surface 300 high lets y run from -8 to
    // 292.
    const int y = std::clamp(p.y(), -m_bounds.y(), std::max(-m_bounds.y(), m_surfaceSize.height() - m_bounds.y()));
    return QPoint(x, y);
}

bool TStretchHandle::mousePress(const QPoint &p, bool leftButton, bool doubleClick)
{
    // The point is relative to the frame, so its corner is added before the test against the
    // items.
    if (!IsOverChild(p + m_bounds.topLeft())) {
        m_cursor = HandleCursor::Default;
        return false;
    }
    // A press over an item is consumed even if it starts no drag, as with a locked handle, another
    // button or a double click.
    if (leftButton && !m_locked && !doubleClick) {
        m_dragOffset = p;
        m_dragging = true;
    }
    return true;
}

void TStretchHandle::mouseMove(const QPoint &p, bool leftButtonHeld)
{
    // A move with the button already down also starts a drag; this first move merely records the
    // starting point.
    if (leftButtonHeld && !m_dragging && !m_locked) {
        m_dragOffset = p;
        m_dragging = true;
        return;
    }
    HandleCursor shape = HandleCursor::Default;
    const TDragStyle zone = zoneAt(p, &shape);
    if (m_dragging) {
        const QPoint q = clampToSurface(p);
        // While dragging, the zone affects the cursor alone. The style stays as the last hover
        // left it, so crossing another zone cannot turn a move into a resize.
        if (m_dragStyle == TDragStyle::dsMove)
            shape = HandleCursor::Drag;
        m_cursor = shape;
        m_dragRect = ComputeDragBounds(q);
        return;
    }
    m_dragStyle = zone;
    m_cursor = shape;
}

bool TStretchHandle::mouseRelease(const QPoint &p, bool leftButton)
{
    if (!leftButton || !m_dragging)
        return false;
    const QPoint q = clampToSurface(p);
    // A click without movement must skip this, since snapping alone could shift the item.
    if (q != m_dragOffset)
        SetBounds(ComputeDragBounds(q));
    m_dragRect = QRect();
    m_dragging = false;
    m_cursor = HandleCursor::Default;
    return true;
}

bool TStretchHandle::arrowKey(int qtKey)
{
    QPoint step;
    switch (qtKey) {
    case Qt::Key_Left: step = QPoint(-1, 0); break;
    case Qt::Key_Up: step = QPoint(0, -1); break;
    case Qt::Key_Right: step = QPoint(1, 0); break;
    case Qt::Key_Down: step = QPoint(0, 1); break;
    default: return false;
    }
    // The step bypasses the grid. The key counts as handled even if a lock keeps SetBounds from
    // changing anything.
    SetBounds(m_bounds.translated(step));
    return true;
}

QList<QRect> TStretchHandle::grabSquares(bool *primary) const
{
    QList<QRect> squares;
    const bool single = m_children.size() == 1;
    if (primary)
        *primary = single;
    for (IHandleChild *c : m_children) {
        const QRect item = c->itemBounds();
        // r grown by 2 on every side, right and bottom exclusive, in handle coordinates.
        const int left = item.x() - 2 - m_bounds.x();
        const int top = item.y() - 2 - m_bounds.y();
        const int right = left + item.width() + 4;
        const int bottom = top + item.height() + 4;
        squares << QRect(left, top, 5, 5) << QRect(right - 5, top, 5, 5) << QRect(right - 5, bottom - 5, 5, 5)
                << QRect(left, bottom - 5, 5, 5);
        if (single) {
            // A single item also gets squares at the middle of its edges, matching the resize
            // zones. For an item 100 wide the span is 0 to 104, so the middle is 52 and the square
            // starts at 50.
            const int midX = left + (right - left) / 2;
            const int midY = top + (bottom - top) / 2;
            squares << QRect(midX - 2, top, 5, 5) << QRect(midX - 2, bottom - 5, 5, 5) << QRect(left, midY - 2, 5, 5)
                    << QRect(right - 5, midY - 2, 5, 5);
        }
    }
    return squares;
}

} // namespace kv::config
