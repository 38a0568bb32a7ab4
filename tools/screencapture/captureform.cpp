/*
 * Shows a still picture of the screen and lets the user cut a rectangle out of it. Press, move and
 * release update two corner points and a dragging flag, and paintEvent() draws the frame from
 * them. The release passes the cut-out to onSelected, so the owner must set that callback for a
 * capture to lead anywhere.
 */
#include "captureform.h"

#include "capturetool.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace kv::screencapture {

TForm1::TForm1(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Screen Capture Canvas"));
    setCursor(Qt::CrossCursor);
    setMouseTracking(false);
}

void TForm1::setPicture(const QImage &picture)
{
    setUpdatesEnabled(false);
    m_picture = picture;
    m_dragging = false;
    // The canvas takes the picture's size because mouseReleaseEvent() uses widget positions as
    // picture positions.
    resize(picture.size());
    setUpdatesEnabled(true);
    update();
}

void TForm1::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
    if (!m_dragging)
        return;
    // Inverted over what lies below, so the frame shows on any picture.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(selectionRect(m_from, m_to));
}

void TForm1::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Both corners start at the press, so the frame of an earlier drag can't reappear.
    m_from = m_to = event->position().toPoint();
    m_dragging = true;
    update();
}

void TForm1::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_to = event->position().toPoint();
    update();
}

void TForm1::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_to = event->position().toPoint();
    // Cleared before the callback, which may run a dialog with its own event loop; repaints during
    // it then show no frame.
    m_dragging = false;
    update();
    // A click without movement gives a 0 by 0 rectangle, which QImage::copy() takes as the whole
    // picture.
    const QImage cut = m_picture.copy(selectionRect(m_from, m_to));
    if (onSelected)
        onSelected(cut);
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Ends the drag as well, so a button release that still arrives is ignored.
        m_dragging = false;
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *capture = menu.addAction(QStringLiteral("Screen Capture"));
    menu.setDefaultAction(capture);
    QAction *exit = menu.addAction(QStringLiteral("Exit"));
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen == capture && onScreenCapture)
        onScreenCapture();
    else if (chosen == exit)
        Exit1Click();
}

void TForm1::Exit1Click() { hide(); }

} // namespace kv::screencapture
