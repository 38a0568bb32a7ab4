#pragma once

// The selection overlay as a widget: lies over the selected items of a design
// surface, paints the grab squares and hands mouse and arrow keys to the
// headless TStretchHandle. A press that belongs to what lies underneath is
// reported through `passedOn` (surface coordinates).

#include <designers/stretchhandle.h>

#include <QColor>
#include <QWidget>

namespace kv::config {

class TStretchHandleWidget : public QWidget {
    Q_OBJECT
public:
    explicit TStretchHandleWidget(QWidget *surface);

    TStretchHandle &handle() { return m_handle; }
    // Re-reads the handle's bounds and visibility (after Attach/Detach).
    void sync();
    void setColors(const QColor &primary, const QColor &secondary);

Q_SIGNALS:
    void passedOn(const QPoint &surfacePoint, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void doubleClicked();
    void moved();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyCursor();

    TStretchHandle m_handle;
    QColor m_primary = Qt::black;
    QColor m_secondary = QColor(0x80, 0x80, 0x80);
};

} // namespace kv::config
