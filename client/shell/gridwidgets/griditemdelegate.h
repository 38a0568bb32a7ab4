#pragma once

// Paints list-grid cells from the prepared roles: the cell's picture from the
// grid's image list, row colours when the grid is colourised, group rows in
// the button-face colour. Never formats or converts a value.

#include <QImage>
#include <QStyledItemDelegate>

#include <vector>

namespace kv::gridwidgets {

class TGridItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGridItemDelegate(QObject *parent = nullptr);
    void setImages(std::vector<QImage> images) { m_images = std::move(images); }
    const std::vector<QImage> &images() const { return m_images; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::vector<QImage> m_images;
};

} // namespace kv::gridwidgets
