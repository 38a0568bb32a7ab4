#pragma once

// The graph cell of the statistics table: three bars (opened red, started
// green, finished yellow) scaled to the largest count of all rows.

#include <QStyledItemDelegate>

namespace kv::stats {

class StatsBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int RowHeight = 54;

    // The three bars of a cell: opened, started, finished.
    static QList<QRect> bars(const QRect &cell, int opened, int started, int finished, int maximum);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace kv::stats
