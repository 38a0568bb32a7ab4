/*
 * Shows a decorator's rows in a tree view and paints their cells. SetVirtualStringTree gives the
 * tree the decorator's model and selection model, installs the delegate and connects header
 * clicks, widths, the sort arrow and focus changes. detach undoes this before another tree is
 * bound and when the decorator dies. While painting, the delegate goes back to the same decorator
 * for the current row, the columns and the row's record, so it must not outlive it.
 */
#include "orvwindecorator.h"

#include "gridcolors.h"

#include <grid/gridroles.h>
#include <grid/cellrenderregistry.h>

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

namespace kv::gridwidgets {

using namespace kv::grid;

TOrvViewDelegate::TOrvViewDelegate(TOrvRootDecorator *decorator, QObject *parent)
    : QStyledItemDelegate(parent), m_decorator(decorator)
{
}

void TOrvViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Only the row is compared, so with the current index at row 4, column 0, the cell at row 4,
    // column 3 also takes the selected colours.
    const bool focused = index.row() == m_decorator->selectionModel()->currentIndex().row()
        && m_decorator->selectionModel()->currentIndex().isValid();
    if (m_decorator->Colorize()) {
        // A colour the row cannot give keeps the normal one.
        const QVariant back = index.data(focused ? SelectedBackColorRole : NormalBackColorRole);
        const QVariant text = index.data(focused ? SelectedTextColorRole : NormalTextColorRole);
        if (back.isValid())
            opt.backgroundBrush = colorFromNumber(back.toUInt(), opt.palette);
        if (text.isValid())
            opt.palette.setColor(QPalette::Text, colorFromNumber(text.toUInt(), opt.palette));
        // With these flags left on, the style would draw its highlight and focus frame over the
        // row's own colours; the text below also picks its pen by State_Selected.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    }
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    // After the cell: the renderer's picture, then its text beside a picture
    // of registered width.
    const QString name = index.data(RendererNameRole).toString();
    if (name.isEmpty())
        return;
    const data::IInterfacePtr row = m_decorator->model()->rowRecord(index.row());
    auto meta = std::dynamic_pointer_cast<data::IMetaData>(row);
    if (!meta)
        return;
    // The metadata field is found by the column's tag, not by its position in the view.
    const int tag = m_decorator->model()->columns()[size_t(index.column())].tag;
    const data::TPDField &field = meta->FieldByIndex(tag);
    const data::IInterfacePtr render = FindCellRender(name);
    // The painter is shared with the cells drawn next, so clip and pen must be restored; the early
    // returns all come before this save.
    painter->save();
    painter->setClipRect(opt.rect);
    if (auto paint = std::dynamic_pointer_cast<ICellPaintRender>(render))
        paint->Paint(field, row, *painter, opt.rect);
    const int w = CellBitmapWidth(name);
    if (w > 0) {
        if (auto textRender = std::dynamic_pointer_cast<ICellTextRender>(render)) {
            QString text;
            textRender->GetText(field, row, text);
            painter->setPen(opt.palette.color((opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
            const int h = painter->fontMetrics().height();
            // drawText takes the baseline, not the top: with top 100, height 20, font height 14
            // and ascent 11, y is 100 + 3 + 11 = 114.
            painter->drawText(QPoint(opt.rect.left() + w, opt.rect.top() + (opt.rect.height() - h) / 2 + painter->fontMetrics().ascent()),
                              text);
        }
    }
    painter->restore();
}

TOrvWinDecorator::TOrvWinDecorator(QObject *parent) : TOrvRootDecorator(parent) {}

TOrvWinDecorator::~TOrvWinDecorator()
{
    detach();
}

void TOrvWinDecorator::detach()
{
    // Some of these signals come from the decorator and its selection model, which outlive the
    // tree; left connected, binding a second tree would report each focus change twice.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    if (m_tree) {
        // A delegate that someone else has set since then stays in place.
        if (m_tree->itemDelegate() == m_delegate)
            m_tree->setItemDelegate(nullptr);
        m_tree->setModel(nullptr);
    }
    // A view does not own its delegate, so it is deleted here, once the tree no longer refers to
    // it.
    delete m_delegate;
    m_delegate = nullptr;
}

void TOrvWinDecorator::SetVirtualStringTree(QTreeView *tree)
{
    if (tree == m_tree)
        return;
    detach();
    m_tree = tree;
    if (!tree)
        return;
    // The model must come first: setModel installs a fresh selection model, and Qt refuses one
    // that belongs to a different model than the view's.
    tree->setModel(model());
    tree->setSelectionModel(selectionModel());
    m_delegate = new TOrvViewDelegate(this, this);
    tree->setItemDelegate(m_delegate);
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSortingEnabled(false); // the database sorts
    // These two calls must follow setSortingEnabled(false), which itself hides the arrow and makes
    // the header unclickable.
    tree->header()->setSortIndicatorShown(true);
    tree->header()->setSectionsClickable(true);
    tree->header()->setStretchLastSection(false);

    auto applyWidths = [this] {
        if (!m_tree)
            return;
        const auto &columns = model()->columns();
        for (int c = 0; c < int(columns.size()); ++c)
            m_tree->header()->resizeSection(c, columns[size_t(c)].width);
    };
    // Applied now for columns that already exist, and again each time they are rebuilt.
    applyWidths();
    m_connections << connect(this, &TOrvRootDecorator::columnsBuilt, this, applyWidths);
    m_connections << connect(tree->header(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (!m_tree)
            return;
        // Painting is held back until the old offset is set again, so the list does not visibly
        // jump; the scroll bar clamps the offset if fewer rows came back.
        const int offset = m_tree->verticalScrollBar()->value();
        m_tree->setUpdatesEnabled(false);
        runGuarded([&] { HeaderClick(c); }, onError ? onError : messageBoxErrors(m_tree));
        m_tree->verticalScrollBar()->setValue(offset);
        m_tree->setUpdatesEnabled(true);
    });
    m_connections << connect(this, &TOrvRootDecorator::sortIndicatorChanged, this, [this](int c, Qt::SortOrder o) {
        if (m_tree)
            m_tree->header()->setSortIndicator(c, o);
    });
    // A click on a row never scrolls the list.
    tree->setAutoScroll(false);
    m_connections << connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                             [this](const QModelIndex &current, const QModelIndex &) {
                                 if (OnFocusChanged)
                                     OnFocusChanged(current);
                             });
    // The tree pointer is already null here; the delegate remains until the next detach.
    m_connections << connect(tree, &QObject::destroyed, this, [this] {
        for (const auto &c : m_connections)
            disconnect(c);
        m_connections.clear();
    });
}

} // namespace kv::gridwidgets
