#pragma once

// The selection overlay of the layout designers, without widgets: which items
// are selected, the overlay's bounds around them, the resize zones, the drag
// and the arrow keys. The widget over it (designerswidgets/stretchhandlewidget)
// only forwards mouse and keys and paints the grab squares this class lists.
//
// Geometry: every selected item's rectangle lies 2 pixels inside the handle's
// left and top edges and 3 pixels inside its right and bottom edges.

#include <core/result.h>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kv::config {

enum class TDragStyle {
    dsMove,
    dsSizeTopLeft,
    dsSizeTopRight,
    dsSizeBottomLeft,
    dsSizeBottomRight,
    dsSizeTop,
    dsSizeLeft,
    dsSizeBottom,
    dsSizeRight,
};

enum class HandleCursor { Default, SizeNWSE, SizeNESW, SizeNS, SizeWE, Drag, NoDrop };

// One item on a design surface that the handle can select.
class IHandleChild {
public:
    virtual ~IHandleChild() = default;
    virtual QRect itemBounds() const = 0;
    virtual void setItemBounds(const QRect &bounds) = 0;
    // Identity of the surface the item lies on; items of one selection share it.
    virtual const void *surface() const = 0;
    // A top-level window cannot be selected.
    virtual bool isForm() const { return false; }
};

class TStretchHandle {
public:
    static constexpr int kMinGrid = 1;
    static constexpr int kMaxGrid = 32;
    static constexpr int kMinExtent = 5;

    // Fails with "Handles can not be attached to a Form!" for a form; a null
    // or already selected item is ignored; an item of another surface first
    // drops the selection.
    kv::Result<void> Attach(IHandleChild *child);
    void Detach();
    void ReleaseChild(IHandleChild *child);
    // Moves and resizes every selected item by the same differences, then
    // the handle; a locked handle changes nothing.
    void SetBounds(const QRect &bounds);

    QRect bounds() const { return m_bounds; }
    bool visible() const { return m_visible; }
    const void *surface() const { return m_surface; }
    // The client size of the surface, for clamping drags.
    void setSurfaceSize(const QSize &size) { m_surfaceSize = size; }
    QSize surfaceSize() const { return m_surfaceSize; }

    bool Attached() const { return !m_children.isEmpty(); }
    int ChildCount() const { return int(m_children.size()); }
    int IndexOf(const IHandleChild *child) const;
    IHandleChild *GetChildControl(int index) const;

    bool Locked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }
    int GridX() const { return m_gridX; }
    int GridY() const { return m_gridY; }
    void setGridX(int step);
    void setGridY(int step);
    bool SnapToGrid() const { return m_gridX > 1 || m_gridY > 1; }
    void setSnapToGrid(bool on);

    int SnapX(int v) const { return (v / m_gridX) * m_gridX; }
    int SnapY(int v) const { return (v / m_gridY) * m_gridY; }

    // p in surface coordinates.
    bool IsOverChild(const QPoint &p) const;
    // The zone under p (handle coordinates); only with exactly one item.
    TDragStyle zoneAt(const QPoint &p, HandleCursor *cursor = nullptr) const;
    // New handle bounds for a drag from the drag offset to p (handle coordinates).
    QRect ComputeDragBounds(const QPoint &p) const;

    // Mouse and keys, points in handle coordinates. mousePress and
    // mouseRelease answer false when the event belongs to what lies underneath.
    bool mousePress(const QPoint &p, bool leftButton, bool doubleClick);
    void mouseMove(const QPoint &p, bool leftButtonHeld);
    bool mouseRelease(const QPoint &p, bool leftButton);
    // Arrow keys move by one pixel; answers false for other keys.
    bool arrowKey(int qtKey);

    bool dragging() const { return m_dragging; }
    TDragStyle dragStyle() const { return m_dragStyle; }
    HandleCursor cursor() const { return m_locked ? HandleCursor::NoDrop : m_cursor; }
    // The rubber-band frame (handle bounds of the drag target); null when none.
    QRect dragRect() const { return m_dragRect; }

    // Grab squares to paint, in handle coordinates; `primary` tells whether
    // the primary colour is used (exactly one item selected).
    QList<QRect> grabSquares(bool *primary = nullptr) const;

private:
    QPoint clampToSurface(const QPoint &p) const;

    QList<IHandleChild *> m_children;
    const void *m_surface = nullptr;
    QRect m_bounds{0, 0, 24, 24};
    QSize m_surfaceSize;
    QPoint m_dragOffset;
    QRect m_dragRect;
    TDragStyle m_dragStyle = TDragStyle::dsMove;
    HandleCursor m_cursor = HandleCursor::Default;
    bool m_dragging = false;
    bool m_locked = false;
    bool m_visible = false;
    int m_gridX = 1;
    int m_gridY = 1;
};

} // namespace kv::config
