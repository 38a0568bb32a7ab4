#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>

namespace kv::screencapture {

// "Screen Capture Canvas": a borderless window over the whole screen showing
// the frozen screen picture with a cross-hair cursor. A drag with the left
// button marks a rectangle (an inverting 4-pixel frame); releasing hands the
// marked cut-out on. Escape hides the canvas without storing anything.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    // The frozen picture of the screen shown.
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    // Called with the cut-out when the left button is released.
    std::function<void(const QImage &)> onSelected;
    // The canvas's own menu: "Screen Capture" and "Exit" (Exit closes the canvas only).
    std::function<void()> onScreenCapture;

public Q_SLOTS:
    void Exit1Click();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QImage m_picture;
    QPoint m_from;
    QPoint m_to;
    bool m_dragging = false;
};

} // namespace kv::screencapture
