#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace kv::models {

// A flat table of rows of one type with fixed column headers. A subclass
// answers the data of one cell; the base keeps the rows and the counts.
// Rows are replaced as a whole (a model reset) or changed one at a time.
template <typename Row>
class RowTableModel : public QAbstractTableModel {
public:
    explicit RowTableModel(QStringList headers, QObject *parent = nullptr)
        : QAbstractTableModel(parent), m_headers(std::move(headers))
    {
    }

    void setRows(QList<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QList<Row> &rows() const { return m_rows; }
    const Row &row(int row) const { return m_rows.at(row); }
    QStringList headers() const { return m_headers; }
    // New captions for the same number of columns.
    void setHeaders(const QStringList &headers)
    {
        if (headers.size() != m_headers.size() || headers == m_headers)
            return;
        m_headers = headers;
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_headers.size()) - 1);
    }

    // Replaces one row and tells the views.
    void setRow(int row, Row value)
    {
        if (row < 0 || row >= m_rows.size())
            return;
        m_rows[row] = std::move(value);
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_headers.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
            return m_headers.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return cell(m_rows.at(index.row()), index.column(), role);
    }

protected:
    virtual QVariant cell(const Row &row, int column, int role) const = 0;

    QList<Row> m_rows;

private:
    QStringList m_headers;
};

} // namespace kv::models
