#pragma once

// The thin widget of the list grid: a tree view over a tGridSupport. It shows
// the support's header columns (widths, positions, image headers, fixed
// columns), forwards header clicks, moves and resizes, and builds the header
// popup menu from the support's menu state. All rules live in tGridSupport.

#include "griderrors.h"

#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTreeView>

#include <vector>

namespace kv::grid {
class tGridSupport;
}

namespace kv::gridwidgets {

class TGridItemDelegate;

// Header that draws the picture of image-only headers.
class TGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridHeader(QWidget *parent = nullptr);
    void setImages(std::vector<QImage> images) { m_images = std::move(images); }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    std::vector<QImage> m_images;
};

class TGridView : public QTreeView {
    Q_OBJECT
public:
    // `grid` must outlive the view (the owning window keeps both).
    explicit TGridView(kv::grid::tGridSupport *grid, QWidget *parent = nullptr);
    ~TGridView() override;

    kv::grid::tGridSupport *grid() const { return m_grid; }
    // Pictures of image cells and of image headers (ilHeaderPopup-like lists).
    void setCellImages(std::vector<QImage> images);
    void setHeaderImages(std::vector<QImage> images);

    // The header popup menu for a right click on header column `column`
    // (-1: outside the columns), as it would open; owned by the view.
    QMenu *headerMenu(int column);
    // Items of the last menu, by object name (mnuSortAsc, mnuGroupBy, ...).
    QAction *menuAction(const QString &name) const;

    // Where failures of clicks and menu items go (default: a message box).
    ErrorHandler onError;

protected:
    // Cell text that does not fit its column is shown as a tooltip.
    bool viewportEvent(QEvent *event) override;

private:
    void syncHeader();
    void onSectionClicked(int logical);
    void onSectionMoved(int logical, int oldVisual, int newVisual);
    void onSectionResized(int logical, int oldSize, int newSize);
    void onGroupingChanged(bool grouped);
    void spanGroupRows(const QModelIndex &parent = {});
    void showHeaderMenu(const QPoint &pos);

    kv::grid::tGridSupport *m_grid;
    TGridHeader *m_header;
    TGridItemDelegate *m_delegate;
    QPointer<QMenu> m_menu;
    bool m_syncing = false;
};

} // namespace kv::gridwidgets
