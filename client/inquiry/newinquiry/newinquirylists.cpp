/*
 * Turns search results and inquiry record sets into rows for the window's tables. Contact rows are
 * copied from the new-inquiry model on reload, while inquiry rows are read field by field from a
 * record set into the model's own list. The inquiry columns come as "Caption=FIELD" pairs: the
 * left part heads the column and the right part names the field to read. Raw values are kept, so
 * sorting can compare dates as dates although the cells show text.
 */
#include "newinquirylists.h"

#include <db/recordset.h>

#include <QDateTime>

namespace kv::inquiry {

namespace {
QStringList captionsOf(const QStringList &columns)
{
    QStringList out;
    for (const QString &c : columns)
        out << c.section(QLatin1Char('='), 0, 0);
    return out;
}
} // namespace

// Keeps a reference to the model, which must outlive this object. The headers are taken once,
// here; reload replaces only the rows.
ContactResultsModel::ContactResultsModel(const NewInquiryModel &model, QObject *parent)
    : RowTableModel(model.resultCaptions(), parent), m_model(model)
{
}

void ContactResultsModel::reload()
{
    setRows(m_model.rows());
}

// A row with fewer values than columns shows empty cells. The contact id is answered for whatever
// column is asked, so a view can fetch it from any cell.
QVariant ContactResultsModel::cell(const NewInquiryModel::Row &row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return column < row.values.size() ? row.values.at(column) : QString();
    case int(ContactResultRole::ContactId):
        return row.contactId;
    default:
        return {};
    }
}

// m_fields runs parallel to the headers: "Started=SDATE" gives the header "Started" and the field
// "SDATE" at the same position.
InquiryListModel::InquiryListModel(const QStringList &columns, QObject *parent)
    : RowTableModel(captionsOf(columns), parent)
{
    for (const QString &c : columns)
        m_fields << c.section(QLatin1Char('='), 1);
}

QStringList InquiryListModel::currentColumns()
{
    return {QStringLiteral("Inqiury=INQNO"),    QStringLiteral("Started=SDATE"),   QStringLiteral("Category=CATNAME"),
            QStringLiteral("Product=PRODDESC"), QStringLiteral("Description=DESCR"), QStringLiteral("Status=STATUS"),
            QStringLiteral("Priority=ESCDESC"), QStringLiteral("Assigned To=NOPER"), QStringLiteral("Company=CONCOM"),
            QStringLiteral("Contact=CONNAME")};
}

QStringList InquiryListModel::historyColumns()
{
    return {QStringLiteral("Inqiury=INQNO"),    QStringLiteral("Category=CATNAME"), QStringLiteral("Product=PRODDESC"),
            QStringLiteral("Description=DESCR"), QStringLiteral("Started=SDATE"),   QStringLiteral("Finished=LDATE"),
            QStringLiteral("Company=CONCOM"),   QStringLiteral("Contact=CONNAME")};
}

// Walks the record set from its first row to the end, so its position is changed for the caller.
// The values follow the order of m_fields, which cell and sort rely on. The new rows replace the
// old ones, also when there are none.
void InquiryListModel::load(db::RecordSet *rows)
{
    QList<InquiryListRow> out;
    if (rows) {
        for (rows->first(); !rows->eof(); rows->next()) {
            InquiryListRow row;
            row.inquiryId = rows->value(QStringLiteral("INQUIRY_ID")).toInt();
            for (const QString &field : m_fields)
                row.values << rows->value(field);
            out << row;
        }
    }
    setRows(out);
}

// A column outside the list, such as the -1 Qt uses for no sorting, leaves the order alone.
void InquiryListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_fields.size())
        return;
    QList<InquiryListRow> rows = this->rows();
    const FormatSettings fs = FormatSettings::system();
    // Taken once so that every comparison of this sort uses the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    auto text = [this, column](const InquiryListRow &r) { return cell(r, column, Qt::DisplayRole).toString(); };
    // The sort is stable, and equal rows answer false in both directions, so they keep their
    // earlier order. Two date values are compared as dates; if either is something else, the
    // displayed texts are compared.
    std::stable_sort(rows.begin(), rows.end(), [&](const InquiryListRow &a, const InquiryListRow &b) {
        const QVariant &va = a.values.value(column), &vb = b.values.value(column);
        int c;
        if (va.metaType().id() == QMetaType::QDateTime && vb.metaType().id() == QMetaType::QDateTime)
            c = va.toDateTime() < vb.toDateTime() ? -1 : (vb.toDateTime() < va.toDateTime() ? 1 : 0);
        else
            c = compareListTexts(text(a), text(b), fs, now);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    setRows(rows);
}

QVariant InquiryListModel::cell(const InquiryListRow &row, int column, int role) const
{
    if (column >= row.values.size())
        return {};
    const QVariant &v = row.values.at(column);
    switch (role) {
    case Qt::DisplayRole:
        return v.metaType().id() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
    case int(InquiryListRole::InquiryId):
        return row.inquiryId;
    case int(InquiryListRole::Value):
        return v;
    default:
        return {};
    }
}

} // namespace kv::inquiry
