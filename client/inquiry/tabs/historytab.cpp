/*
 * Loads a contact's finished inquiries from the database and serves them as a sortable table.
 * SetContactId keeps the id and calls Refresh, which runs the query, builds the rows and hands
 * them to setRows; a view then reads them through data(). Sorting reorders the stored rows
 * themselves, so a row number means the same inquiry for the view, Properties and
 * PropertiesEnabled until the next sort or refresh.
 */
#include "historytab.h"

#include "tabroles.h"

#include <maindata/globaldata.h>

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>

#include <algorithm>

namespace kv::inquiry {

namespace {
const char *const kCaptions[] = {"Inquiry Number", "Started", "Finished", "Product", "Description", "Status"};
}

void HistoryTableModel::setRows(QList<Row> rows, const FormatSettings &fs)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_fs = fs;
    // New rows keep the order they were handed over in, so the remembered sort is dropped; the
    // next header click then sorts ascending.
    m_sortColumn = -1;
    m_order = Qt::AscendingOrder;
    endResetModel();
}

int HistoryTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int HistoryTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 6; }

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 6)
        return QLatin1String(kCaptions[section]);
    return {};
}

QVariant HistoryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows[index.row()];
    // The inquiry id is the same for each column, so a row can be recognised after it has moved.
    if (role == RowKeyRole)
        return r.inquiryId;
    auto when = [this](const QDateTime &d) {
        return d.isValid() ? m_fs.formatDateTime(m_fs.shortDateFormat + QLatin1Char(' ') + m_fs.longTimeFormat, d) : QString();
    };
    // Dates give their Julian day as the key, so 1 January 2024 yields 2460311 at whatever hour,
    // and a missing date yields 0. The text columns fall through to the display text.
    if (role == SortKeyRole) {
        switch (index.column()) {
        case 1: return r.started.isValid() ? r.started.date().toJulianDay() : 0;
        case 2: return r.finished.isValid() ? r.finished.date().toJulianDay() : 0;
        default: break;
        }
    }
    if (role != Qt::DisplayRole && role != SortKeyRole)
        return {};
    switch (index.column()) {
    case 0: return r.inqNo;
    case 1: return when(r.started);
    case 2: return when(r.finished);
    case 3: return r.product;
    case 4: return r.description;
    case 5: return r.status;
    default: return {};
    }
}

void HistoryTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= 6)
        return;
    // A model reset is announced because the rows change places; views drop their selection and
    // must ask for everything again.
    beginResetModel();
    m_sortColumn = column;
    m_order = order;
    // Dates sort by their day, texts without regard to case.
    auto dayOf = [](const QDateTime &d) { return d.isValid() ? d.date().toJulianDay() : qint64(0); };
    auto less = [&](const Row &a, const Row &b) {
        switch (column) {
        case 1: return dayOf(a.started) < dayOf(b.started);
        case 2: return dayOf(a.finished) < dayOf(b.finished);
        default: break;
        }
        auto text = [column](const Row &r) -> const QString & {
            switch (column) {
            case 0: return r.inqNo;
            case 3: return r.product;
            case 4: return r.description;
            default: return r.status;
            }
        };
        return text(a).compare(text(b), Qt::CaseInsensitive) < 0;
    };
    // Descending swaps the arguments instead of negating the result, which keeps the comparison
    // strict. Equal rows keep their previous order both ways: two inquiries started at 09:00 and
    // 15:00 on one day do not change places.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) { return order == Qt::AscendingOrder ? less(a, b) : less(b, a); });
    endResetModel();
}

void HistoryTableModel::headerClicked(int column)
{
    if (column == m_sortColumn)
        sort(column, m_order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        sort(column, Qt::AscendingOrder);
}

TInqTab_HistoryModel::TInqTab_HistoryModel(TabServices services) : m_services(std::move(services)) {}

void TInqTab_HistoryModel::SetContactId(const QString &id)
{
    m_contactId = id;
    Refresh();
}

void TInqTab_HistoryModel::Refresh()
{
    const DialogServices d = m_services.dialog();
    // The value(n) calls below follow the order of this column list, so both must change together.
    // Rows whose Finished is null fail the condition and are left out.
    auto rows = d.mainData->Connection()->query(
        QStringLiteral("SELECT INQUIRY_ID, INQNO, SDATE, LDATE, PRODDESC, DESCR, STATUS FROM ViewInquiry WHERE ConID = :ConID AND Finished <> 0"),
        {{QStringLiteral(":ConID"), m_contactId}});
    // A failed query throws before setRows, so the table keeps its former rows.
    if (!rows)
        throw Exception(rows.error());
    QList<HistoryTableModel::Row> list;
    auto &set = **rows;
    for (set.first(); !set.eof(); set.next()) {
        HistoryTableModel::Row r;
        r.inquiryId = set.value(0).toInt();
        r.inqNo = set.value(1).toString();
        r.started = set.isNull(2) ? QDateTime() : set.value(2).toDateTime();
        r.finished = set.isNull(3) ? QDateTime() : set.value(3).toDateTime();
        r.product = set.value(4).toString();
        r.description = set.value(5).toString();
        r.status = set.value(6).toString();
        list.append(r);
    }
    m_table.setRows(list, d.formatSettings);
}

bool TInqTab_HistoryModel::PropertiesEnabled(int row) const
{
    // Properties asks this again before it indexes the rows, so a stale or negative row does
    // nothing.
    return row >= 0 && row < m_table.rows().size() && m_services.showInquiryTimeLogs != nullptr;
}

void TInqTab_HistoryModel::Properties(int row)
{
    if (PropertiesEnabled(row))
        m_services.showInquiryTimeLogs(m_table.rows()[row].inquiryId);
}

} // namespace kv::inquiry
