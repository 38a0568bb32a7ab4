/*
 * Draws the graph column of the statistics table and leaves the other columns to Qt's standard
 * painting. paint takes a row's counts and the common maximum from the model's roles, and bars
 * turns them into rectangles.
 */
#include "statsbardelegate.h"

#include <stats/statsmodel.h>

#include <QPainter>

namespace kv::stats {

QList<QRect> StatsBarDelegate::bars(const QRect &cell, int opened, int started, int finished, int maximum)
{
    // In a cell with its top at 0 the bars cover 6 to 18, 20 to 32 and 34 to 46, within RowHeight.
    // The three pixels held back leave room for the outline.
    const int w = cell.width() - 3;
    const int l = cell.left();
    const int t = cell.top();
    QList<QRect> result;
    int top = t + 6;
    for (int value : {opened, started, finished}) {
        result.append(QRect(QPoint(l, top), QPoint(l + StatsModel::barWidth(value, maximum, w), top + 12)));
        top += 14;
    }
    return result;
}

void StatsBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != StatsModel::GraphColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int maximum = index.data(StatsRoles::Maximum).toInt();
    painter->save();
    // The base class is not called for this column, so the selection is painted here.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.button());
    if (maximum > 0) {
        painter->setPen(QPen(Qt::black, 1));
        const QList<QRect> r = bars(option.rect, index.data(StatsRoles::Opened).toInt(), index.data(StatsRoles::Started).toInt(),
                                    index.data(StatsRoles::Finished).toInt(), maximum);
        const QColor colours[] = {Qt::red, Qt::green, Qt::yellow};
        for (int i = 0; i < 3; ++i) {
            painter->setBrush(colours[i]);
            painter->drawRect(r.at(i));
        }
    }
    painter->restore();
}

QSize StatsBarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(RowHeight);
    return s;
}

} // namespace kv::stats
