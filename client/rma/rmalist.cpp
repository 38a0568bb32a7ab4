/*
 * Builds the SELECT behind the RMA list and keeps its last result, from which cells, row ids and
 * deletions are read. The search setters store their value and restart a timer, while a title
 * click, a saved dialog and a deletion run the query at once. Both ways end in Query(), which
 * replaces the rows and then emits refreshed(). Row numbers are positions in the current result,
 * so they hold only until the next Query().
 */
#include "rmalist.h"

#include "rmaedit.h"

#include <maindata/globaldata.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <db/recordset.h>
#include <prompter/prompter.h>

namespace kv::rma {

const QList<SearchColumn> &searchColumns()
{
    // The position in this list is the index SetSearchColumn() takes, and entry 0 is the fallback
    // for an index out of range.
    static const QList<SearchColumn> columns{
        {"RMA No.", "RMA.RMANO"},          {"Inquiry No.", "INQUIRY.INQNO"},  {"Product", "RMA.PRODUCT"},
        {"Customer Name", "RMA.CUSTNAME"}, {"Customer Company", "RMA.CUSTCOM"}, {"Serial No.", "RMA.SERIALNO"},
        {"Description", "RMA.DESCR"},      {"Status", "RMA.STATUS"},          {"User String 1", "RMA.USERFLD01"},
        {"User String 2", "RMA.USERFLD02"},
    };
    return columns;
}

QString containsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (QChar c : text) {
        // The backslash is escaped too, or one typed by the user would change the meaning of the
        // character after it. "50%_a" becomes "%50\%\_a%"; an empty text becomes "%%", which
        // matches any value except NULL.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

Statement listStatement(int searchColumn, const QString &text, RmaType type, const QString &sortColumn, bool descending)
{
    const auto &columns = searchColumns();
    // This name is put into the SQL text itself, so it is taken from the fixed table and an index
    // out of range gives the first entry.
    const QString column = QLatin1String(columns.value(searchColumn, columns.first()).column);
    Statement s;
    // The outer join keeps returns that have no inquiry; their INQNO comes back as NULL. RMA_ID is
    // read for RmaId() although no grid column shows it.
    s.sql = QStringLiteral("SELECT RMA.RMA_ID, RMA.RMANO, RMA.COMPLETE, RMA.STATUS, INQUIRY.INQNO, RMA.PRODUCT, RMA.CUSTNAME, "
                           "RMA.CUSTCOM, RMA.SERIALNO, RMA.DESCR, RMA.USERFLD01, RMA.USERFLD02, RMA.INQUIRY_ID "
                           "FROM RMA LEFT OUTER JOIN INQUIRY ON RMA.INQUIRY_ID = INQUIRY.INQUIRY_ID "
                           "WHERE UPPER(%1) LIKE UPPER(:text) ESCAPE '\\'")
                .arg(column);
    s.params.append({QStringLiteral(":text"), containsPattern(text)});
    if (type == RmaType::Open)
        s.sql += QStringLiteral(" AND RMA.COMPLETE = 0");
    else if (type == RmaType::Closed)
        s.sql += QStringLiteral(" AND RMA.COMPLETE <> 0");
    // The sort column is one of the grid's, never text from outside.
    static const QStringList sortable{QStringLiteral("RMANO"),    QStringLiteral("COMPLETE"),  QStringLiteral("STATUS"),
                                      QStringLiteral("INQNO"),    QStringLiteral("PRODUCT"),   QStringLiteral("CUSTNAME"),
                                      QStringLiteral("CUSTCOM"),  QStringLiteral("SERIALNO"),  QStringLiteral("DESCR"),
                                      QStringLiteral("USERFLD01"), QStringLiteral("USERFLD02")};
    // An unknown name falls back to RMANO. Upper case is needed because the next step compares
    // with "INQNO" case-sensitively.
    const QString sort = sortable.contains(sortColumn, Qt::CaseInsensitive) ? sortColumn.toUpper() : QStringLiteral("RMANO");
    // INQNO is the one sortable column that lives in INQUIRY. RMA_ID settles ties, so rows with
    // equal values keep the same order from run to run. INQNO descending gives "ORDER BY
    // INQUIRY.INQNO DESC, RMA.RMA_ID", where DESC applies to the first column only.
    s.sql += QStringLiteral(" ORDER BY %1.%2%3, RMA.RMA_ID")
                 .arg(sort == QLatin1String("INQNO") ? QStringLiteral("INQUIRY") : QStringLiteral("RMA"), sort,
                      descending ? QStringLiteral(" DESC") : QString());
    return s;
}

RmaListModel::RmaListModel(const RmaServices &services, QObject *parent)
    : QObject(parent), m_services(services), m_rights(currentRights(*services.mainData))
{
    // The position here is the grid column number that Cell() and TitleClick() expect. The two
    // user titles are read once, at construction.
    m_columns = {{QStringLiteral("RMA #"), "RMANO", "RMANO"},
                 {QStringLiteral("Complete"), "COMPLETE", "COMPLETE"},
                 {QStringLiteral("Status"), "STATUS", "STATUS"},
                 {QStringLiteral("Inquiry"), "INQNO", "INQNO"},
                 {QStringLiteral("Product"), "PRODUCT", "PRODUCT"},
                 {QStringLiteral("Customer"), "CUSTNAME", "CUSTNAME"},
                 {QStringLiteral("Company"), "CUSTCOM", "CUSTCOM"},
                 {QStringLiteral("Serial #"), "SERIALNO", "SERIALNO"},
                 {QStringLiteral("Description"), "DESCR", "DESCR"},
                 {rmaSetting(*services.mainData, QStringLiteral("RMA_STRING1")), "USERFLD01", "USERFLD01"},
                 {rmaSetting(*services.mainData, QStringLiteral("RMA_STRING2")), "USERFLD02", "USERFLD02"}};
    // Starting a running timer begins its second anew, so a burst of keystrokes leads to one query
    // after the last of them.
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    // A failed query from the timer is shown; the list keeps its last rows.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Nothing may be thrown out of a slot into Qt's event loop, so the exception ends here.
        try {
            Query();
        } catch (const std::exception &e) {
            m_services.prompter->error(QStringLiteral("Error"), QString::fromUtf8(e.what()));
        }
    });
    // Called directly and not through the timer, so a failure here leaves the constructor as an
    // exception.
    Query();
}

RmaListModel::~RmaListModel() = default;

void RmaListModel::SetSearchColumn(int index)
{
    m_searchColumn = index >= 0 && index < searchColumns().size() ? index : 0;
    m_timer.start();
}

void RmaListModel::SetSearchText(const QString &text)
{
    m_text = text;
    m_timer.start();
}

void RmaListModel::SetType(RmaType type)
{
    m_type = type;
    m_timer.start();
}

void RmaListModel::TitleClick(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // From the initial RMANO ascending, a click on column 0 turns the sort to descending; a click
    // on column 2 then sorts by STATUS ascending.
    const QString sort = QLatin1String(m_columns[column].sortColumn);
    if (sort == m_sortColumn) {
        m_descending = !m_descending;
    } else {
        m_sortColumn = sort;
        m_descending = false;
    }
    // A search change still waiting for the timer is included in this run.
    Query();
}

int RmaListModel::SortedGridColumn() const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (QLatin1String(m_columns[i].sortColumn) == m_sortColumn)
            return i;
    return -1;
}

void RmaListModel::Query()
{
    // Stopped first, so a pending change is not queried a second time after this run.
    m_timer.stop();
    const Statement s = listStatement(m_searchColumn, m_text, m_type, m_sortColumn, m_descending);
    auto rows = m_services.mainData->Connection()->query(s.sql, s.params);
    // Counts failed runs as well.
    ++m_runs;
    // Thrown before m_rows is touched, so the previous rows stay readable.
    if (!rows)
        throw Exception(rows.error());
    m_rows = std::move(rows.value());
    // Emitted last, because listeners read the new rows from within the signal.
    Q_EMIT refreshed();
}

QString RmaListModel::Cell(int row, int column) const
{
    if (!m_rows || row < 0 || row >= m_rows->rowCount() || column < 0 || column >= m_columns.size())
        return {};
    auto *rows = const_cast<db::RecordSet *>(m_rows.get());
    // Cell(), RmaId() and Delete() share the one cursor of the record set, so each seeks its row
    // before reading and relies on no earlier position.
    rows->seek(row);
    const QVariant v = rows->value(QLatin1String(m_columns[column].field));
    if (v.isNull() || !v.isValid())
        return {};
    // The flag may arrive as a boolean or a number: 0 reads "No", 1 and -1 read "Yes".
    if (QLatin1String(m_columns[column].field) == QLatin1String("COMPLETE"))
        return v.toBool() || v.toInt() != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
    return v.toString();
}

int RmaListModel::RmaId(int row) const
{
    if (!m_rows || row < 0 || row >= m_rows->rowCount())
        return -1;
    auto *rows = const_cast<db::RecordSet *>(m_rows.get());
    rows->seek(row);
    return rows->value(QStringLiteral("RMA_ID")).toInt();
}

void RmaListModel::Properties(int row)
{
    const int id = RmaId(row);
    if (id < 0)
        return;
    if (m_services.hourglass)
        m_services.hourglass(true);
    std::shared_ptr<data::IRMA> rma;
    QString inqNo;
    // The catch block only takes the hourglass back before passing the error on; without it a
    // failed load would leave the wait cursor showing.
    try {
        rma = data::As<data::IRMA>(data::LoadObject(QStringLiteral("RMA"), id));
        auto number = m_services.mainData->Connection()->scalar(QStringLiteral("SELECT InqNo FROM Inquiry WHERE Inquiry_ID = :Inquiry_ID"),
                                                                {{QStringLiteral(":Inquiry_ID"), rma->INQUIRY_ID().AsInteger()}});
        // A return without an inquiry, or a failed lookup, opens the dialog with an empty inquiry
        // number.
        if (number && number->isValid() && !number->isNull())
            inqNo = number->toString();
    } catch (...) {
        if (m_services.hourglass)
            m_services.hourglass(false);
        throw;
    }
    if (m_services.hourglass)
        m_services.hourglass(false);
    RmaEditModel dialog(m_services);
    dialog.SetRma(rma);
    dialog.SetInquiryNo(inqNo);
    dialog.SetReadOnly(!m_rights.edit);
    // Without an edit dialog, or when it is not accepted, nothing is saved and the list is not
    // read again.
    if (m_services.editDialog && m_services.editDialog(dialog)) {
        data::SaveObject(QStringLiteral("RMA"), rma);
        Query();
    }
}

void RmaListModel::Delete(int row)
{
    // A non-negative id also proves that m_rows is set and the row exists, which the unchecked
    // seek below depends on.
    if (!m_rights.remove || RmaId(row) < 0)
        return;
    m_rows->seek(row);
    // Read before the question: if the timer fires while the question is open, Query() replaces
    // the rows and the same index may mean another return.
    const QString number = m_rows->value(QStringLiteral("RMANO")).toString();
    if (!m_services.prompter->confirm(QStringLiteral("Confirm"), QStringLiteral("Delete current RMA Entry?")))
        return;
    auto done = m_services.mainData->Connection()->execute(QStringLiteral("DELETE FROM RMA WHERE RMANO = :n"), {{QStringLiteral(":n"), number}});
    if (!done)
        throw Exception(done.error());
    Query();
}

RmaListModel::ListingPreset RmaListModel::PrintPreset() const
{
    ListingPreset p;
    // "RMA.PRODUCT" is handed over as "PRODUCT", while "INQUIRY.INQNO" keeps its table name. The
    // index needs no check, as SetSearchColumn() stores valid ones only.
    const QString column = QLatin1String(searchColumns().value(m_searchColumn).column);
    // The listing knows the RMA's own columns by name.
    p.column = column.startsWith(QLatin1String("RMA.")) ? column.mid(4) : column;
    p.text = m_text;
    p.type = m_type;
    return p;
}

} // namespace kv::rma
