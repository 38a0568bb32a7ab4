#pragma once

// The filter grid's view: a table view over FilterRowsModel whose cells are
// always open in their editors (check boxes, choice lists, the value box),
// each writing to the model as soon as it changes.

#include <QStyledItemDelegate>
#include <QTableView>

namespace kv::status {

class FilterCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // The editors cover the cells; nothing is painted beneath them.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class FilterGrid : public QTableView {
    Q_OBJECT
public:
    explicit FilterGrid(QWidget *parent = nullptr);
    void setModel(QAbstractItemModel *model) override;
    int rowCount() const;
    // The editor of a cell (a QCheckBox, QComboBox or QLineEdit).
    QWidget *cellWidget(int row, int column) const;

private:
    void openEditors(int first, int last);
};

} // namespace kv::status
