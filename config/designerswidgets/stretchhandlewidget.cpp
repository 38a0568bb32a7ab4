/*
 * Puts the headless selection handle on screen as a transparent child of the design surface. Mouse
 * and key events become calls on m_handle, which holds the geometry, and the widget then copies
 * bounds, visibility and cursor back from it. Code that changes the handle directly has to call
 * sync afterwards, or the overlay stays where it was. Points go to the handle in widget
 * coordinates; passedOn adds the handle's top-left to give surface coordinates.
 */
#include "stretchhandlewidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kv::config {

TStretchHandleWidget::TStretchHandleWidget(QWidget *surface) : QWidget(surface)
{
    setObjectName(QStringLiteral("StretchHandle1"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button held too, so that the cursor can follow what lies under it.
    setMouseTracking(true);
    sync();
}

void TStretchHandleWidget::sync()
{
    if (parentWidget())
        m_handle.setSurfaceSize(parentWidget()->size());
    setGeometry(m_handle.bounds());
    setVisible(m_handle.visible());
    // Items created later would cover the overlay, so it is raised; the focus lets the arrow keys
    // reach keyPressEvent.
    if (m_handle.visible()) {
        raise();
        setFocus();
    }
    update();
}

void TStretchHandleWidget::setColors(const QColor &primary, const QColor &secondary)
{
    m_primary = primary;
    m_secondary = secondary;
    update();
}

void TStretchHandleWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    bool primary = false;
    const QList<QRect> squares = m_handle.grabSquares(&primary);
    for (const QRect &r : squares)
        painter.fillRect(r, primary ? m_primary : m_secondary);
    const QRect frame = m_handle.dragRect();
    if (frame.isValid()) {
        // The rubber band, in this widget's coordinates.
        QPen pen(Qt::DotLine);
        painter.setPen(pen);
        // With bounds starting at (40, 30), a frame at (50, 45) sized 100 x 60 moves to (10, 15),
        // and the inset makes it 95 x 55 at (12, 17).
        painter.drawRect(frame.translated(-m_handle.bounds().topLeft()).adjusted(2, 2, -3, -3));
    }
}

void TStretchHandleWidget::applyCursor()
{
    switch (m_handle.cursor()) {
    case HandleCursor::SizeNWSE: setCursor(Qt::SizeFDiagCursor); break;
    case HandleCursor::SizeNESW: setCursor(Qt::SizeBDiagCursor); break;
    case HandleCursor::SizeNS: setCursor(Qt::SizeVerCursor); break;
    case HandleCursor::SizeWE: setCursor(Qt::SizeHorCursor); break;
    case HandleCursor::Drag: setCursor(Qt::ClosedHandCursor); break;
    case HandleCursor::NoDrop: setCursor(Qt::ForbiddenCursor); break;
    case HandleCursor::Default: unsetCursor(); break;
    }
}

void TStretchHandleWidget::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (!m_handle.mousePress(p, event->button() == Qt::LeftButton, false)) {
        Q_EMIT passedOn(p + m_handle.bounds().topLeft(), event->button(), event->modifiers());
        return;
    }
    // Ctrl+click on a selected item is the designer's too (it may add another).
    if (event->modifiers() & Qt::ControlModifier)
        Q_EMIT passedOn(p + m_handle.bounds().topLeft(), event->button(), event->modifiers());
}

void TStretchHandleWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_handle.mouseMove(event->position().toPoint(), event->buttons() & Qt::LeftButton);
    applyCursor();
    update();
}

void TStretchHandleWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // The bounds are compared across the release, so a click that shifts nothing emits no moved
    // signal.
    const QRect before = m_handle.bounds();
    if (!m_handle.mouseRelease(p, event->button() == Qt::LeftButton))
        return;
    applyCursor();
    sync();
    if (m_handle.bounds() != before)
        Q_EMIT moved();
}

void TStretchHandleWidget::mouseDoubleClickEvent(QMouseEvent *)
{
    Q_EMIT doubleClicked();
}

void TStretchHandleWidget::keyPressEvent(QKeyEvent *event)
{
    // Keys the handle does not take go to the base class, which lets the parent widgets see them.
    if (!m_handle.arrowKey(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    sync();
    Q_EMIT moved();
}

} // namespace kv::config
