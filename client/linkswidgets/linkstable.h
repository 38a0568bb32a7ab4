#pragma once

// The list of the links windows: a table view over a LinkRowsModel showing a
// LinkRowList, which
// takes drops of files and messages when told to. A drop is read at once and
// stored after the drop has returned to the program it came from.

#include <links/droppedlinks.h>
#include <links/linklists.h>
#include <links/linkrowsmodel.h>

#include <QTableView>

#include <functional>

namespace kv::links {

class TLinksTable : public QTableView {
    Q_OBJECT
public:
    TLinksTable(const QStringList &titles, QWidget *parent = nullptr);

    // Shows the rows as they are now and makes `current` the current row.
    void fill(const LinkRowList &rows, int current = -1);
    LinkRowsModel *rows() const { return m_rows; }
    // -1 when no row is current.
    int currentRow() const;
    // Receives the items of each drop (none: drops are refused).
    void setDropHandler(std::function<void(const QList<TKVDragNDropLink> &)> handler);
    // Columns follow their texts after each fill (default), or keep the widths set.
    void setFixedColumnWidths(bool value) { m_fixedWidths = value; }

Q_SIGNALS:
    void rowDoubleClicked(int row);
    // The user moved to another row (not sent while filling).
    void currentRowChanged(int row);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    std::function<void(const QList<TKVDragNDropLink> &)> m_dropHandler;
    bool m_fixedWidths = false;
    bool m_filling = false;
    LinkRowsModel *m_rows;
};

} // namespace kv::links
