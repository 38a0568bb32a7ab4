/*
 * Paints tabs with an optional background colour, kept by page widget and not by index.
 * setTabColour() and tabColour() turn the index into the page through the QTabWidget that is the
 * bar's parent, so a bar without one stores no colour. paintEvent() leaves the drawing to QTabBar
 * while no colour is set.
 */
#include "pagetabbar.h"

#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabWidget>

namespace kv::client {

namespace {
QWidget *pageOf(const QTabBar *bar, int index)
{
    auto *tabs = qobject_cast<QTabWidget *>(bar->parentWidget());
    return tabs ? tabs->widget(index) : nullptr;
}
} // namespace

TPageTabBar::TPageTabBar(QWidget *parent) : QTabBar(parent) {}

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent), m_bar(new TPageTabBar(this))
{
    setTabBar(m_bar);
}

void TPageTabBar::setTabColour(int index, const QColor &colour)
{
    QWidget *page = pageOf(this, index);
    if (!page)
        return;
    if (colour.isValid())
        m_colours.insert(page, colour);
    else
        m_colours.remove(page);
    update();
}

QColor TPageTabBar::tabColour(int index) const { return m_colours.value(pageOf(this, index)); }

void TPageTabBar::paintEvent(QPaintEvent *event)
{
    if (m_colours.isEmpty()) {
        QTabBar::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i))
            continue;
        QStyleOptionTab option;
        initStyleOption(&option, i);
        // Shape, colour, label in this order, or the fill would hide the text.
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        const QColor colour = tabColour(i);
        // A tab of 100 by 30 is filled 96 by 28, down to its lower edge.
        if (colour.isValid())
            painter.fillRect(option.rect.adjusted(2, 2, -2, 0), colour);
        painter.drawControl(QStyle::CE_TabBarTabLabel, option);
    }
}

} // namespace kv::client
