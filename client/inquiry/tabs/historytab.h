#pragma once

// TInqTab_History without widgets: the finished inquiries of the inquiry's
// contact (from the view ViewInquiry) as a sortable table, and Properties,
// which shows a row's inquiry read-only in the time-log browser.

#include "tabservices.h"

#include <window/tabpages.h>

#include <QAbstractTableModel>
#include <QDateTime>

namespace kv::inquiry {

class HistoryTableModel : public QAbstractTableModel {
public:
    struct Row {
        int inquiryId = 0;
        QString inqNo;
        QDateTime started, finished; // invalid: none
        QString product, description, status;
    };
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(QList<Row> rows, const FormatSettings &fs);
    const QList<Row> &rows() const { return m_rows; }
    // A click on a header: the sorted column's direction turns, another
    // column sorts ascending.
    void headerClicked(int column);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_order; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QList<Row> m_rows;
    FormatSettings m_fs;
    int m_sortColumn = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
};

class TInqTab_HistoryModel : public ITabPage, public IContactHolder {
public:
    explicit TInqTab_HistoryModel(TabServices services);

    void SetAltContactId(const QString &id) override { m_altContactId = id; }
    // Keeps the id and reads the list again.
    void SetContactId(const QString &id) override;
    void Refresh();
    HistoryTableModel &Table() { return m_table; }
    bool PropertiesEnabled(int row) const;
    void Properties(int row);

private:
public:
    const TabServices &Services() const { return m_services; }

private:
    TabServices m_services;
    QString m_contactId, m_altContactId;
    HistoryTableModel m_table;
};

} // namespace kv::inquiry
