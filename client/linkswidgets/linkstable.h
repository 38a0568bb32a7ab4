#pragma once

// The list of the links windows: a table filled from a LinkRowList, which
// takes drops of files and messages when told to. A drop is read at once and
// stored after the drop has returned to the program it came from.

#include <links/droppedlinks.h>
#include <links/linklists.h>

#include <QTableWidget>

#include <functional>

namespace kv::links {

class TLinksTable : public QTableWidget {
    Q_OBJECT
public:
    TLinksTable(const QStringList &titles, QWidget *parent = nullptr);

    void fill(const LinkRowList &rows, int current = -1);
    // Receives the items of each drop (none: drops are refused).
    void setDropHandler(std::function<void(const QList<TKVDragNDropLink> &)> handler);
    // Columns follow their texts after each fill (default), or keep the widths set.
    void setFixedColumnWidths(bool value) { m_fixedWidths = value; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    QStringList mimeTypes() const override { return ClipboardFormatList(); }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

private:
    std::function<void(const QList<TKVDragNDropLink> &)> m_dropHandler;
    bool m_fixedWidths = false;
};

} // namespace kv::links
