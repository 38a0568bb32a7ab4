/*
 * Browses the time logs of one inquiry at a time and steps through a set of them. The set is
 * either a query result held as rows of values or a list of record objects; m_listMode tells
 * which, and m_index is the position in it. Both ways of showing an inquiry fill the same header
 * fields and end in loadLogs, which fetches the entries into m_logs. From there
 * SetShowSystemEvents filters them into m_rows, and sortRows orders those and fills the item
 * model. A set must be opened or given before Previous and Next can move.
 */
#include "timelogbrowser.h"

#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>
#include <window/timearithmetic.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>

#include <algorithm>

namespace kv::timelog {

namespace {

bool hasValue(const data::TPDField &field)
{
    return !field.IsNull() && !field.IsUnassigned();
}

// A field without a value gives an invalid QDateTime instead of a converted zero date, so the sort
// can tell it from a real moment.
QDateTime moment(const data::TPDField &field)
{
    return hasValue(field) ? data::fromTDateTime(field.AsDateTime()) : QDateTime();
}

// Names compared without regard to case, as the query delivers them.
QVariant field(const QVariantMap &row, const char *name)
{
    // Works because openRows stores its keys in upper case: "Inquiry_ID" finds INQUIRY_ID. An
    // absent column gives an invalid QVariant, which reads as 0 or empty text.
    return row.value(QString::fromLatin1(name).toUpper());
}

} // namespace

TimeLogBrowserModel::TimeLogBrowserModel(TimeLogServices services)
    : m_services(std::move(services)), m_model(std::make_unique<TimeLogRowsModel>(ColumnTitles()))
{
    auto &settings = m_services.dialog.mainData->Settings();
    m_timelineEvents = inquiry::SettingBool(settings.GetSettingDef(QStringLiteral("TIMEFILE"), QStringLiteral("TimelineEvents"), QStringLiteral("0")), false);
    // The second setting counts just when timeline events are on at all; the short-circuit leaves
    // it unread otherwise.
    m_showSystemEvents = m_timelineEvents
                         && inquiry::SettingBool(settings.GetSettingDef(QStringLiteral("TIMEFILE"), QStringLiteral("ShowTimelineEvents"), QStringLiteral("0")), false);
    auto user = m_services.dialog.mainData->CurrentUser();
    m_viewBilling = user && user->SEC_VIEW_BILLING().AsBoolean();
}

QStringList TimeLogBrowserModel::ColumnTitles()
{
    return {QStringLiteral("Date"),   QStringLiteral("Start Time"), QStringLiteral("End Time"), QStringLiteral("User"),
            QStringLiteral("Action"), QStringLiteral("Billable"),   QStringLiteral("Logged"),   QStringLiteral("Billed")};
}

void TimeLogBrowserModel::OpenQuery(const QString &sql, int inquiryId)
{
    // The statement runs as given, without parameters. It has to deliver an Inquiry_ID column, by
    // which the starting row is found and the logs are loaded.
    openRows(sql, {}, inquiryId);
}

void TimeLogBrowserModel::OpenInquiry(int inquiryId)
{
    // The inner join means an inquiry without a matching priority gives no row, while the left
    // joins keep one that lacks a category or product. Inquiry comes first in the joins, so its
    // columns win when SELECT * repeats a name such as Category_ID.
    openRows(QStringLiteral("SELECT * FROM ((Inquiry INNER JOIN Priority ON Inquiry.Priority_ID = Priority.Priority_ID) "
                            "LEFT JOIN Category ON Category.Category_ID = Inquiry.Category_ID) "
                            "LEFT JOIN Prod ON Prod.Prod_ID = Inquiry.Prod_ID "
                            "WHERE Inquiry.Inquiry_ID = :Inquiry_ID ORDER BY Inquiry.SDate DESC"),
             {{QStringLiteral(":Inquiry_ID"), inquiryId}}, inquiryId);
}

// Copies the whole result into memory, because the user can step backwards as well while the
// recordset is read forwards once.
void TimeLogBrowserModel::openRows(const QString &sql, const db::Params &params, int inquiryId)
{
    inquiry::HourglassScope busy(m_services.dialog);
    m_listMode = false;
    m_queryRows.clear();
    auto rows = m_services.dialog.mainData->Connection()->query(sql, params);
    if (!rows)
        throw Exception(rows.error());
    auto &rs = **rows;
    const QStringList names = rs.fieldNames();
    for (; !rs.eof(); rs.next()) {
        QVariantMap row;
        for (int i = 0; i < names.size(); ++i) {
            const QString key = names.at(i).toUpper();
            // A joined query can name a column twice; the first one counts.
            if (!row.contains(key))
                row.insert(key, rs.value(i));
        }
        m_queryRows.push_back(std::move(row));
    }
    // Falls back to the first row when the wanted inquiry is not in the result.
    m_index = 0;
    for (size_t i = 0; i < m_queryRows.size(); ++i)
        if (field(m_queryRows[i], "Inquiry_ID").toInt() == inquiryId) {
            m_index = int(i);
            break;
        }
    showQueryRow();
}

// Shows the row at m_index. With three rows, index 0 allows Next alone, index 1 both directions
// and index 2 Previous alone. An empty result clears logs, rows and item model.
void TimeLogBrowserModel::showQueryRow()
{
    m_previous = m_index > 0;
    m_next = m_index + 1 < int(m_queryRows.size());
    if (m_index < 0 || m_index >= int(m_queryRows.size())) {
        m_logs.clear();
        m_rows.clear();
        m_model->setRows({});
        return;
    }
    const QVariantMap &row = m_queryRows[size_t(m_index)];
    m_inquiryId = field(row, "Inquiry_ID").toInt();
    m_contact = field(row, "ConName").toString();
    m_company = field(row, "Concom").toString();
    m_phone = field(row, "Conphone").toString();
    m_origProb = field(row, "Origprob").toString();
    m_notes = field(row, "Notes").toString();
    m_caption = QStringLiteral("Time Log : Inquiry %1").arg(field(row, "InqNo").toString());
    // These three columns depend on the query, so a result without one leaves the earlier text
    // standing instead of blanking it.
    if (row.contains(QStringLiteral("ESCDESC")))
        m_priority = field(row, "Escdesc").toString();
    if (row.contains(QStringLiteral("CATNAME")))
        m_category = field(row, "CatName").toString();
    if (row.contains(QStringLiteral("PRODCODE")))
        m_product = field(row, "PRODCODE").toString();
    // The row supplies the texts, but Properties needs the inquiry as an object, so it is loaded
    // by id.
    m_inquiry = data::Supports<data::IINQUIRY>(data::LoadObject(QStringLiteral("Inquiry"), m_inquiryId));
    loadLogs();
}

// Sets up the list without showing anything; GotoInquiry or Next brings up the first display. Next
// is possible from two entries on.
void TimeLogBrowserModel::SetInquiryList(const inquiry::RecordList &list)
{
    m_listMode = true;
    m_list = list;
    m_index = 0;
    m_previous = false;
    m_next = m_list && m_list->size() > 1;
}

void TimeLogBrowserModel::GotoInquiry(int inquiryId)
{
    if (!m_list)
        return;
    // Ids are read through the metadata interface, so entries need not be full inquiry objects. An
    // id that is not found leaves the current display as it is.
    for (size_t i = 0; i < m_list->size(); ++i) {
        auto meta = data::Supports<data::IMetaData>((*m_list)[i]);
        if (meta && meta->FieldByName(QStringLiteral("INQUIRY_ID")).AsInteger() == inquiryId) {
            m_index = int(i);
            showListItem();
            return;
        }
    }
}

// Shows the list entry at m_index, which must be within m_list. Everything is loaded and checked
// before the first display field is assigned, so an exception cannot leave one inquiry's texts
// mixed with another's.
void TimeLogBrowserModel::showListItem()
{
    inquiry::HourglassScope busy(m_services.dialog);
    const auto item = (*m_list)[size_t(m_index)];
    auto meta = data::Supports<data::IMetaData>(item);
    if (!meta)
        throw Exception(QStringLiteral("Item does not support IMetadata"));
    auto inquiry = data::Supports<data::IINQUIRY>(item);
    // An entry that carries just metadata is replaced by the full inquiry, loaded by its id.
    if (!inquiry)
        inquiry = data::Supports<data::IINQUIRY>(
            data::LoadObject(QStringLiteral("Inquiry"), meta->FieldByName(QStringLiteral("INQUIRY_ID")).AsInteger()));
    if (!inquiry)
        throw Exception(QStringLiteral("Inquiry does not exist or does not support IInquiry"));
    auto priority = data::Supports<data::IPRIORITY>(data::LoadObject(QStringLiteral("Priority"), inquiry->PRIORITY_ID().AsInteger()));
    if (!priority)
        throw Exception(QStringLiteral("Priority does not exist or does not support IPriority"));
    auto category = data::Supports<data::ICATEGORY>(data::LoadObject(QStringLiteral("Category"), inquiry->CATEGORY_ID().AsInteger()));
    if (!category)
        throw Exception(QStringLiteral("Category does not exist or does not support ICategory"));
    auto product = data::Supports<data::IPROD>(data::LoadObject(QStringLiteral("Prod"), inquiry->PROD_ID().AsInteger()));
    if (!product)
        throw Exception(QStringLiteral("Product does not exist or does not support IProd"));
    m_inquiry = inquiry;
    m_inquiryId = inquiry->INQUIRY_ID().AsInteger();
    m_product = product->PRODDESC().AsString();
    m_category = category->CATNAME().AsString();
    m_priority = priority->ESCDESC().AsString();
    m_contact = inquiry->CONNAME().AsString();
    m_company = inquiry->CONCOM().AsString();
    m_phone = inquiry->CONPHONE().AsString();
    m_origProb = inquiry->ORIGPROB().AsString();
    m_notes = inquiry->NOTES().AsString();
    loadLogs();
    m_previous = m_index > 0;
    m_next = m_index < int(m_list->size()) - 1;
}

void TimeLogBrowserModel::Previous()
{
    if (!m_previous)
        return;
    --m_index;
    // The index has already moved, and the show method then works out again which directions
    // remain. The m_previous test above keeps the index from going below 0.
    m_listMode ? showListItem() : showQueryRow();
}

void TimeLogBrowserModel::Next()
{
    if (!m_next)
        return;
    ++m_index;
    m_listMode ? showListItem() : showQueryRow();
}

// Keeps the full set of entries, system events included, so switching their display needs no new
// query. The last call applies the current filter and sort to the new set.
void TimeLogBrowserModel::loadLogs()
{
    m_logs.clear();
    for (const auto &item : data::SelectObjects(QStringLiteral("TimeLog"), QStringLiteral("Inquiry_ID = %1").arg(m_inquiryId), QString(), 0))
        if (auto log = data::Supports<data::ITIMELOG>(item))
            m_logs.push_back(log);
    SetShowSystemEvents(m_showSystemEvents);
}

void TimeLogBrowserModel::SetShowSystemEvents(bool on)
{
    m_showSystemEvents = on;
    m_rows.clear();
    // An entry with a LOGTYPE is a system event; one with an empty LOGTYPE is shown in either
    // state.
    for (const auto &log : m_logs)
        if (on || log->LOGTYPE().AsString().isEmpty())
            m_rows.push_back(log);
    sortRows();
}

QString TimeLogBrowserModel::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return {};
    auto &log = *m_rows[size_t(row)];
    const FormatSettings &fs = m_services.dialog.formatSettings;
    const bool event = !log.LOGTYPE().AsString().isEmpty();
    switch (column) {
    case Date: return hasValue(log.SDATE()) ? fs.formatDateTime(fs.shortDateFormat, moment(log.SDATE())) : QString();
    case StartTime: return hasValue(log.SDATE()) ? fs.formatDateTime(fs.longTimeFormat, moment(log.SDATE())) : QString();
    // A system event shows dashes for its end, even if an end time is stored.
    case EndTime:
        if (event)
            return QStringLiteral("---");
        return hasValue(log.EDATE()) ? fs.formatDateTime(fs.longTimeFormat, moment(log.EDATE())) : QString();
    case User: return log.OPERID().AsString();
    case Action: return log.LOGACTION().AsString();
    case Billable: return log.BILLABLE().AsBoolean() ? QStringLiteral("Yes") : QStringLiteral("No");
    case Logged: return log.LOGMINS().AsString();
    case Billed: return log.BILLMINS().AsString();
    default: return {};
    }
}

// Sorts m_rows in place by typed values, not by the displayed text, so 9 minutes come before 10.
// Because the sort is stable, rows that tie keep their previous order: sorting by User after
// Action leaves each user's entries ordered by action.
void TimeLogBrowserModel::sortRows()
{
    const int c = m_sortColumn;
    const bool desc = m_descending;
    auto compare = [c](const std::shared_ptr<data::ITIMELOG> &a, const std::shared_ptr<data::ITIMELOG> &b) -> int {
        auto order = [](const auto &x, const auto &y) { return x < y ? -1 : (y < x ? 1 : 0); };
        switch (c) {
        case Date:
        case EndTime: return order(moment(a->EDATE()), moment(b->EDATE()));
        case StartTime: return order(moment(a->SDATE()), moment(b->SDATE()));
        case User: return a->OPERID().AsString().compare(b->OPERID().AsString(), Qt::CaseInsensitive);
        case Action: return a->LOGACTION().AsString().compare(b->LOGACTION().AsString(), Qt::CaseInsensitive);
        case Billable: return order(a->BILLABLE().AsBoolean(), b->BILLABLE().AsBoolean());
        case Logged: return order(a->LOGMINS().AsInteger(), b->LOGMINS().AsInteger());
        case Billed: return order(a->BILLMINS().AsInteger(), b->BILLMINS().AsInteger());
        // An unknown column makes all rows equal, so the stable sort leaves the order alone.
        default: return 0;
        }
    };
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const auto &a, const auto &b) {
        const int cmp = compare(a, b);
        // Descending reverses the test rather than the result, so ties keep their order in both
        // directions. Both forms are strict, as the sort requires.
        return desc ? cmp > 0 : cmp < 0;
    });
    // Filled after sorting, since Cell looks up its record by row number.
    m_model->fill(m_rows, [this](int row, int column) { return Cell(row, column); });
}

void TimeLogBrowserModel::TitleClick(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // A second click on the same title reverses the direction; another title starts ascending.
    if (column == m_sortColumn) {
        m_descending = !m_descending;
    } else {
        m_sortColumn = column;
        m_descending = false;
    }
    sortRows();
}

void TimeLogBrowserModel::Properties(int row)
{
    if (row < 0 || row >= RowCount() || !m_services.viewEntry)
        return;
    // The stored entry as it is now.
    auto log = data::Supports<data::ITIMELOG>(
        data::LoadObject(QStringLiteral("TimeLog"), m_rows[size_t(row)]->TIMELOG_ID().AsInteger()));
    // An entry that can no longer be loaded opens nothing. The viewer gets the freshly loaded
    // object, not the one behind the row.
    if (log)
        m_services.viewEntry(m_inquiry, log);
}

} // namespace kv::timelog
