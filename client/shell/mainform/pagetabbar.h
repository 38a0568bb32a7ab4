#pragma once

// The tab bar of the main window's pages: a tab may carry a background
// colour of its own (the Tasks tab turns light red while tasks are overdue).

#include <QColor>
#include <QHash>
#include <QTabBar>
#include <QTabWidget>

namespace kv::client {

class TPageTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TPageTabBar(QWidget *parent = nullptr);
    // An invalid colour: the tab's normal face.
    void setTabColour(int index, const QColor &colour);
    QColor tabColour(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHash<QWidget *, QColor> m_colours; // by the page, which keeps its colour when tabs move
};

// The page control: a tab widget with that tab bar.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr);
    TPageTabBar *pageTabBar() const { return m_bar; }

private:
    TPageTabBar *m_bar;
};

} // namespace kv::client
