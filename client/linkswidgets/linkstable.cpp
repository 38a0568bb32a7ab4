#include "linkstable.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTimer>

namespace kv::links {

TLinksTable::TLinksTable(const QStringList &titles, QWidget *parent) : QTableWidget(0, int(titles.size()), parent)
{
    setHorizontalHeaderLabels(titles);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
}

void TLinksTable::fill(const LinkRowList &rows, int current)
{
    const QSignalBlocker block(this);
    setRowCount(rows.RowCount());
    for (int r = 0; r < rows.RowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            setItem(r, c, new QTableWidgetItem(rows.Cell(r, c)));
    if (!m_fixedWidths)
        resizeColumnsToContents();
    if (current >= 0 && current < rows.RowCount())
        setCurrentCell(current, 0);
}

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
    const QList<TKVDragNDropLink> items = ReadDrop(*event->mimeData());
    event->acceptProposedAction();
    // Stored once the drop has returned to the program it came from.
    QTimer::singleShot(0, this, [this, items] {
        if (m_dropHandler)
            m_dropHandler(items);
    });
}

} // namespace kv::links
