/*
 * A table view that shows a LinkRowList, reports row moves and double-clicks by row number, and
 * passes dropped items to a handler. A flag set during fill() holds back row changes caused by the
 * refill itself, so listeners hear only of other moves. Drops depend on the handler: without one
 * they are refused, and with one they are read during the event and delivered from the event loop.
 */
#include "linkstable.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTimer>

namespace kv::links {

TLinksTable::TLinksTable(const QStringList &titles, QWidget *parent)
    : QTableView(parent), m_rows(new LinkRowsModel(titles, this))
{
    setModel(m_rows);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        Q_EMIT rowDoubleClicked(index.row());
    });
    // This must follow setModel(), which gives the view a new selection model; a connection made
    // earlier would stay with the old one.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (!m_filling)
            Q_EMIT currentRowChanged(current.isValid() ? current.row() : -1);
    });
}

int TLinksTable::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

// Listeners get no currentRowChanged from here, so callers tell their model the row themselves. A
// row outside 0 to RowCount() - 1 is not made current.
void TLinksTable::fill(const LinkRowList &rows, int current)
{
    m_filling = true;
    m_rows->reload(&rows);
    if (!m_fixedWidths)
        resizeColumnsToContents();
    if (current >= 0 && current < rows.RowCount())
        setCurrentIndex(m_rows->index(current, 0));
    m_filling = false;
}

// An empty function turns drops off. The viewport is set as well, since an item view receives its
// drag and drop events through it.
void TLinksTable::setDropHandler(std::function<void(const QList<TKVDragNDropLink> &)> handler)
{
    m_dropHandler = std::move(handler);
    setAcceptDrops(bool(m_dropHandler));
    viewport()->setAcceptDrops(bool(m_dropHandler));
    setDragDropMode(m_dropHandler ? QAbstractItemView::DropOnly : QAbstractItemView::NoDragDrop);
}

void TLinksTable::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_dropHandler && event->mimeData() && CanAcceptDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Repeats the test made on entry, because Qt asks again as the pointer moves and the base class
// would decide by the model instead.
void TLinksTable::dragMoveEvent(QDragMoveEvent *event)
{
    if (m_dropHandler && event->mimeData() && CanAcceptDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TLinksTable::dropEvent(QDropEvent *event)
{
    if (!m_dropHandler || !event->mimeData() || !CanAcceptDrop(*event->mimeData())) {
        event->ignore();
        return;
    }
    // The mime data belongs to the drop event and may be gone afterwards, so the items are read
    // now and copied into the timer's function.
    const QList<TKVDragNDropLink> items = ReadDrop(*event->mimeData());
    event->acceptProposedAction();
    // Stored once the drop has returned to the program it came from.
    QTimer::singleShot(0, this, [this, items] {
        // Tested again because the handler may have been removed since the drop, for example by
        // SetReadOnly(true). If the table is destroyed first, the timer does not call this at all.
        if (m_dropHandler)
            m_dropHandler(items);
    });
}

} // namespace kv::links
