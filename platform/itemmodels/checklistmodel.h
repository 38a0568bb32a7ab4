#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <functional>

namespace kv::models {

// One row of a check list. A heading groups the rows under it: it shows
// (bold, through CheckHeadingRole) but takes no check.
struct CheckRow {
    QString text;
    bool checked = false;
    bool heading = false;
    friend bool operator==(const CheckRow &, const CheckRow &) = default;
};

enum CheckListRole {
    // True on a heading row.
    CheckHeadingRole = Qt::UserRole + 1,
};

// A flat list of checkable rows. A check made in a view is handed to the
// owner's callback (row, checked); the owner sends its rows back with
// setRows, which changes only the rows that differ.
class CheckListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Row = CheckRow;
    explicit CheckListModel(std::function<void(int, bool)> changed, QObject *parent = nullptr);

    void setRows(const QList<Row> &rows);
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::function<void(int, bool)> m_changed;
    QList<Row> m_rows;
};

} // namespace kv::models
