/*
 * Ties a QTreeView to a tGridSupport in both directions. User actions on the header and its menu
 * go to the support as calls; the support and its model answer with signals, from which the view
 * updates widths, column order, sort arrow and group rows. Writing to the header emits the same
 * signals as a user's drag, so m_syncing tells the two apart. Header clicks and menu items run
 * through runGuarded, so their exceptions end in onError.
 */
#include "gridview.h"

#include "griditemdelegate.h"

#include <grid/gridroles.h>
#include <grid/gridsupport.h>

#include <prompter/widgetprompter.h>
#include <QPainter>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

namespace kv::gridwidgets {

using namespace kv::grid;

TGridHeader::TGridHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

void TGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base class may leave the painter clipped to nothing (it clips
    // the label); the picture is drawn with the state it was given.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (!model())
        return;
    const QVariant image = model()->headerData(logicalIndex, Qt::Horizontal, HeaderImageRole);
    if (!image.isValid())
        return;
    const int i = image.toInt();
    if (i < 0 || size_t(i) >= m_images.size())
        return;
    const QImage &img = m_images[size_t(i)];
    // Centred both ways: a 16-pixel picture in a 25-pixel section starts (25 - 16) / 2 = 4 pixels
    // from its left.
    painter->drawImage(QPoint(rect.left() + (rect.width() - img.width()) / 2, rect.top() + (rect.height() - img.height()) / 2),
                       img);
}

TGridView::TGridView(tGridSupport *grid, QWidget *parent)
    : QTreeView(parent), m_grid(grid), m_header(new TGridHeader(this)), m_delegate(new TGridItemDelegate(this))
{
    setHeader(m_header);
    setModel(grid->model());
    // Must follow setModel: that call installs a selection model of its own, and Qt refuses one
    // that belongs to a different model than the view's.
    setSelectionModel(grid->selectionModel());
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformRowHeights(true);
    setRootIsDecorated(grid->grouped());
    setItemsExpandable(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false); // the support sorts
    m_header->setSectionsMovable(true);
    m_header->setSectionsClickable(true);
    m_header->setSortIndicatorShown(true);
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_header->setStretchLastSection(false);
    m_header->setMinimumSectionSize(8); // image columns are 25 pixels wide
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(m_header, &QHeaderView::sectionClicked, this, &TGridView::onSectionClicked);
    connect(m_header, &QHeaderView::sectionMoved, this, &TGridView::onSectionMoved);
    connect(m_header, &QHeaderView::sectionResized, this, &TGridView::onSectionResized);
    connect(m_header, &QWidget::customContextMenuRequested, this, &TGridView::showHeaderMenu);
    connect(grid->model(), &TGridModel::headerColumnsChanged, this, &TGridView::syncHeader);
    // The view and header connected to modelReset in setModel, so they have reset themselves
    // before this slot runs. The reset drops the spanned rows, which is why they are set again.
    connect(grid->model(), &QAbstractItemModel::modelReset, this, [this] {
        syncHeader();
        spanGroupRows();
    });
    connect(grid->model(), &QAbstractItemModel::layoutChanged, this, [this] { spanGroupRows(); });
    connect(grid, &tGridSupport::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { m_header->setSortIndicator(column, order); });
    connect(grid, &tGridSupport::scrollToRequested, this,
            [this](const QModelIndex &index) { scrollTo(index, QAbstractItemView::PositionAtCenter); });
    connect(grid, &tGridSupport::expandAllRequested, this, [this](bool expand) { expand ? expandAll() : collapseAll(); });
    connect(grid, &tGridSupport::groupingStateChanged, this, &TGridView::onGroupingChanged);
    connect(grid, &tGridSupport::information, this,
            [this](const QString &text) { prompt::WidgetPrompter(this).information(windowTitle(), text); });
    // Read when an action fires, so a handler assigned later also serves menus that are already
    // built.
    onError = messageBoxErrors(this);
    syncHeader();
}

TGridView::~TGridView() = default;

void TGridView::setCellImages(std::vector<QImage> images)
{
    m_delegate->setImages(std::move(images));
    viewport()->update();
}

void TGridView::setHeaderImages(std::vector<QImage> images)
{
    m_header->setImages(std::move(images));
    m_header->viewport()->update();
}

void TGridView::syncHeader()
{
    // resizeSection and moveSection emit sectionResized and sectionMoved at once; without this
    // flag the handlers would report the support's own layout back to it as user changes.
    m_syncing = true;
    const TGridModel *model = m_grid->model();
    const auto &columns = model->headerColumns();
    for (int c = 0; c < int(columns.size()) && c < m_header->count(); ++c) {
        m_header->setSectionResizeMode(c, columns[size_t(c)].fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
        m_header->resizeSection(c, columns[size_t(c)].width);
    }
    const auto &visual = model->visualOrder();
    // Fills positions from the left; a section is pulled in from the right, so those already
    // placed stay put. For the order 2, 0, 1 over sections 0, 1, 2, moving section 2 from position
    // 2 to 0 settles all three.
    for (int pos = 0; pos < int(visual.size()) && pos < m_header->count(); ++pos) {
        const int from = m_header->visualIndex(visual[size_t(pos)]);
        if (from != pos)
            m_header->moveSection(from, pos);
    }
    m_header->setSortIndicator(m_grid->sortColumn(), m_grid->sortOrder());
    m_syncing = false;
}

void TGridView::onSectionClicked(int logical)
{
    // Only the left button reaches here: the right one opens the menu.
    runGuarded([&] { m_grid->HeaderClick(logical); }, onError);
}

void TGridView::onSectionMoved(int logical, int, int newVisual)
{
    if (!m_syncing)
        m_grid->ColumnMoved(logical, newVisual);
}

void TGridView::onSectionResized(int logical, int, int newSize)
{
    if (!m_syncing)
        m_grid->ColumnResized(logical, newSize);
}

void TGridView::onGroupingChanged(bool grouped)
{
    setRootIsDecorated(grouped);
    // The branch arrows go to the column shown leftmost at this moment, which after a move need
    // not be logical column 0; -1 hands the choice back to Qt.
    setTreePosition(grouped ? m_header->logicalIndex(0) : -1);
}

void TGridView::spanGroupRows(const QModelIndex &parent)
{
    const QAbstractItemModel *m = model();
    if (!m_grid->grouped())
        return;
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        // Descends through group rows only, so nested groups are spanned and the children of other
        // rows are not visited.
        if (!i.data(IsGroupRole).toBool())
            continue;
        setFirstColumnSpanned(r, parent, true);
        spanGroupRows(i);
    }
}

QAction *TGridView::menuAction(const QString &name) const
{
    // Searches submenus too, so mnuAddCol0 is found; the result is null before the first
    // headerMenu call or for an unknown name.
    return m_menu ? m_menu->findChild<QAction *>(name) : nullptr;
}

QMenu *TGridView::headerMenu(int column)
{
    // Deletes the former menu with its actions, so pointers got from menuAction do not survive the
    // next call.
    delete m_menu;
    m_menu = new QMenu(this);
    // The menu items below pass no column; the support learns it through this call, which
    // therefore has to come before any of them runs.
    const TGridHeaderMenuState s = m_grid->MenuOpened(column);
    auto add = [&](const char *name, const QString &caption, bool enabled, bool visible, auto slot) {
        QAction *a = m_menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(enabled);
        a->setVisible(visible);
        connect(a, &QAction::triggered, this, [this, slot] { runGuarded(slot, onError); });
        return a;
    };
    add("mnuSortAsc", QStringLiteral("Sort Ascending"), s.sortEnabled, true, [this] { m_grid->MenuSortAsc(); });
    add("mnuSortDesc", QStringLiteral("Sort Decending"), s.sortEnabled, true, [this] { m_grid->MenuSortDesc(); });
    add("mnuGroupBy", QStringLiteral("Group By"), s.groupByEnabled, s.groupItemsVisible, [this] { m_grid->MenuGroupBy(); });
    add("mnuUnGroupBy", QStringLiteral("Un-Group"), s.ungroupEnabled, s.groupItemsVisible,
        [this] { m_grid->MenuUnGroupBy(); });
    add("mnuExpandAll", QStringLiteral("Expand All"), s.ungroupEnabled, s.groupItemsVisible, [this] { expandAll(); });
    add("mnuCollapseAll", QStringLiteral("Collapse All"), s.ungroupEnabled, s.groupItemsVisible,
        [this] { collapseAll(); });
    m_menu->addSeparator()->setObjectName(QStringLiteral("N1"));
    add("mnuRemoveCol", QStringLiteral("Remove This Column"), s.sortEnabled, !m_grid->xmlGrid(),
        [this] { m_grid->MenuRemoveCol(); });
    QMenu *addCol = m_menu->addMenu(QStringLiteral("Add Column"));
    addCol->menuAction()->setObjectName(QStringLiteral("mnuAddCol"));
    addCol->menuAction()->setVisible(!m_grid->xmlGrid());
    for (int line = 0; line < int(s.addColumnItems.size()); ++line) {
        QAction *a = addCol->addAction(s.addColumnItems[size_t(line)].first);
        a->setObjectName(QStringLiteral("mnuAddCol%1").arg(line));
        a->setEnabled(s.addColumnItems[size_t(line)].second);
        // MenuAddCol receives the position within addColumnItems, so items must be added in that
        // order. The number is copied because the loop is over when the item is clicked.
        connect(a, &QAction::triggered, this, [this, line] { runGuarded([&] { m_grid->MenuAddCol(line); }, onError); });
    }
    QAction *n2 = m_menu->addSeparator();
    n2->setObjectName(QStringLiteral("N2"));
    n2->setVisible(s.setAsDefaultVisible);
    add("mnuSetAsDefault", QStringLiteral("Set as Default"), true, s.setAsDefaultVisible,
        [this] { m_grid->MenuSetAsDefault(); });
    return m_menu;
}

bool TGridView::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = index.data().toString();
    const QRect cell = visualRect(index);
    // The 6 pixels allow for the cell's margins: in a 100-pixel column a text of 94 pixels gets no
    // tooltip, one of 95 does. An invalid index hides a tooltip still showing.
    if (index.isValid() && !text.isEmpty() && fontMetrics().horizontalAdvance(text) + 6 > cell.width())
        QToolTip::showText(help->globalPos(), text, viewport(), cell);
    else
        QToolTip::hideText();
    // The event ends here in either case, so the base class shows no tooltip of its own.
    return true;
}

void TGridView::showHeaderMenu(const QPoint &pos)
{
    const int logical = m_header->logicalIndexAt(pos);
    // popup returns while the menu is still open, so the menu has to live on in m_menu after this
    // call.
    headerMenu(logical)->popup(m_header->mapToGlobal(pos));
}

} // namespace kv::gridwidgets
