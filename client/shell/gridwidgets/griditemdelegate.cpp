/*
 * Draws a cell in two steps. A valid NormalBackColorRole first fills the cell and puts the row's
 * colours in place of the style's selection look. A valid ImageIndexRole then has picture and text
 * drawn here, while other cells go to the base class with the adjusted option.
 */
#include "griditemdelegate.h"

#include "gridcolors.h"

#include <grid/gridroles.h>

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace kv::gridwidgets {

using namespace kv::grid;

TGridItemDelegate::TGridItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void TGridItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    const bool selected = opt.state & QStyle::State_Selected;
    const QVariant normalBack = index.data(NormalBackColorRole);
    if (normalBack.isValid()) {
        // Colourised: the row's own colours; the focus rectangle and the
        // style's selection are hidden.
        const quint32 back = selected ? index.data(SelectedBackColorRole).toUInt() : normalBack.toUInt();
        const QVariant text = index.data(selected ? SelectedTextColorRole : NormalTextColorRole);
        painter->fillRect(opt.rect, colorFromNumber(back, opt.palette));
        // With State_Selected left on, the style would paint its highlight over the fill.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (text.isValid())
            opt.palette.setColor(QPalette::Text, colorFromNumber(text.toUInt(), opt.palette));
    }
    const QVariant image = index.data(ImageIndexRole);
    if (image.isValid()) {
        // Image cells: the picture at the cell's left, then any text beside it.
        QStyleOptionViewItem bg(opt);
        initStyleOption(&bg, index);
        // The style draws just the background; the text follows below, shifted past the picture.
        bg.text.clear();
        bg.state = opt.state;
        bg.palette = opt.palette;
        QStyle *style = bg.widget ? bg.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &bg, painter, bg.widget);
        const int i = image.toInt();
        int x = opt.rect.left() + 2;
        // An index outside the list draws no picture, and the text starts at left + 2. A 16-pixel
        // picture moves it to left + 20.
        if (i >= 0 && size_t(i) < m_images.size()) {
            const QImage &img = m_images[size_t(i)];
            painter->drawImage(QPoint(x, opt.rect.top() + (opt.rect.height() - img.height()) / 2), img);
            x += img.width() + 2;
        }
        const QString text = index.data().toString();
        if (!text.isEmpty()) {
            // A colourised row keeps its own text colour when selected, as its highlight was never
            // drawn.
            painter->setPen(opt.palette.color(selected && !normalBack.isValid() ? QPalette::HighlightedText : QPalette::Text));
            painter->drawText(QRect(x, opt.rect.top(), opt.rect.right() - x, opt.rect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        return;
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

} // namespace kv::gridwidgets
