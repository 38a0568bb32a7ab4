/*
 * Lists finished inquiries for a display entry and a date range, and narrows them with a text
 * filter that works on the loaded rows without another query. refresh() reads the rows and passes
 * them to applyFilter(), which prepares the filter and reloads the grid; AcceptRecord() then
 * decides row by row. The constructor sets up filters, columns and dates but reads no inquiries,
 * so the page is empty until the first refresh(). Relinking a contact compares the inquiry before
 * and after the host's dialog, then moves the former contact's other inquiries in one transaction.
 */
#include "historyqueue.h"

#include "queuelayouts.h"
#include "queuesql.h"
#include "queueviews.h"

#include <grid/gridrowsource.h>

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>
#include <prompter/prompter.h>
#include <settings/sqltools.h>
#include <settings/ikelvarosettings.h>

namespace kv::queues {

namespace {

const QString kKey = QStringLiteral("INQUIRY_ID");
const QString kCaption = QStringLiteral("Quenlix Kelvaro");


} // namespace

HistoryQueuePage::HistoryQueuePage(HistoryQueueContext context, QObject *parent)
    : QObject(parent), m_context(std::move(context))
{
    Q_ASSERT(m_context.settings);
    // The filter list comes from the database, so the connection must be usable when the page is
    // constructed.
    m_filters = FilterList(GetHistoryQueueFilters(*m_context.connection, m_context.user));
    m_grid = std::make_unique<grid::tGridSupport>(historyQueueDefaultLayout(), QStringLiteral("QUEHIST"), m_context.layoutStore,
                                                  m_context.user.supervisor);
    m_grid->Sortfield(QStringLiteral("LDATE"), Qt::DescendingOrder);
    applyUserPrompts(*m_grid, *m_context.settings);
    // "Original Start Date" filters on the inquiry's creation date, the column
    // the query returns.
    m_columns = {{QStringLiteral("Category"), QStringLiteral("CATNAME")},
                 {QStringLiteral("Company"), QStringLiteral("CONCOM")},
                 {QStringLiteral("Contact"), QStringLiteral("CONNAME")},
                 {QStringLiteral("Description"), QStringLiteral("DESCR")},
                 {QStringLiteral("Finished Date"), QStringLiteral("LDATE")},
                 {QStringLiteral("Inquiry #"), QStringLiteral("INQNO")},
                 {QStringLiteral("Last Operator"), QStringLiteral("LOPER")},
                 {QStringLiteral("Original Start Date"), QStringLiteral("CREATION_DATE")},
                 {QStringLiteral("Product"), QStringLiteral("PRODDESC")},
                 {QStringLiteral("Start Date"), QStringLiteral("SDATE")},
                 {QStringLiteral("Status"), QStringLiteral("STATUS")}};
    // The user fields follow the fixed columns. For i = 3 the caption is the setting
    // "User3Prompt", or "User 3" without one, and the field is CONUSRFLD3. The default
    // filterColumn of 1 counts on Company staying second in this list.
    for (int i = 1; i <= 7; ++i)
        m_columns.append({settingOr(*m_context.settings, QStringLiteral("PROMPTS"), QStringLiteral("User%1Prompt").arg(i),
                                    QStringLiteral("User %1").arg(i)),
                          QStringLiteral("CONUSRFLD%1").arg(i)});
    toDate = m_context.today ? m_context.today() : QDate::currentDate();
    // With today the 15th, the range starts on the 8th.
    fromDate = toDate.addDays(-7);
}

HistoryQueuePage::~HistoryQueuePage() = default;

void HistoryQueuePage::selectDisplay(const QString &name)
{
    const int i = m_filters.indexOf(name);
    // An unknown name keeps the present choice.
    if (i >= 0)
        displayIndex = i;
}

void HistoryQueuePage::refresh()
{
    // No choice yet means the first entry is taken and remembered. Only an empty filter list is an
    // error.
    if (displayIndex < 0) {
        if (m_filters.size() == 0)
            throw kv::Exception(QStringLiteral("cboHistDisplay does not have a valid item index"));
        displayIndex = 0;
    }
    const db::SqlMode mode = m_context.connection->sqlMode();
    const QString sql = historyQueueSql(historyConditions(m_filters.conditionAt(displayIndex), fromDate, toDate, mode), int(mode));
    m_lastSql = sql;
    // A failed query throws here, before m_rows is touched, so the grid keeps the rows it had.
    auto rows = valueOrThrow(m_context.connection->query(sql));
    std::unique_ptr<db::RecordSet> previous = std::move(m_rows);
    m_rows = std::move(rows);
    m_grid->EnableGroupMenu(m_rows.get(), kKey);
    applyFilter();
    // The old rows are freed only now, after the group menu and the grid have been given the new
    // ones.
    previous.reset();
    // The count after filtering decides: rows may have been read and still all be hidden, and then
    // no inquiry is left to show notes for.
    if (m_grid->FilteredCount() == 0) {
        m_origProb.clear();
        m_resNotes.clear();
    } else {
        focusChanged();
    }
}

void HistoryQueuePage::applyFilter()
{
    if (!m_rows)
        return;
    // Text and column are fixed here once per load. Changing filterText or filterColumn has no
    // full effect until this method runs again.
    m_filterUpper = filterText.toUpper();
    const QString field = filterColumn >= 0 && filterColumn < m_columns.size() ? m_columns.at(filterColumn).field : QString();
    m_filterField = field.isEmpty() ? -1 : m_rows->indexOf(field);
    // The filter is attached before the load, because the load is what passes the rows through it.
    m_grid->FilterObj = this;
    m_rows->first();
    m_grid->LoadData(*m_rows, kKey);
}

bool HistoryQueuePage::AcceptRecord(const grid::IGridRowSource &ds)
{
    // Tested first, so that with no text every row passes, even when no column is chosen.
    if (m_filterUpper.isEmpty())
        return true;
    if (filterColumn < 0)
        throw kv::Exception(QStringLiteral("rzcbxFieldCaptions has an itemindex of -1"));
    // The chosen column is not in the result, so no row can match the text.
    if (m_filterField < 0)
        return false;
    const QVariant v = ds.value(m_filterField);
    // Dates are compared as text in this fixed form: "2024-03" with BeginsWith finds every date in
    // March 2024. Both sides are in upper case, so "acme" finds "Acme Ltd"; "The Acme" is found
    // only by Contains.
    const QString value = (v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                                               : v.toString())
                              .toUpper();
    switch (filterKind) {
    case QuickFilterKind::BeginsWith: return value.startsWith(m_filterUpper);
    case QuickFilterKind::Contains: return value.contains(m_filterUpper);
    }
    return true;
}

bool HistoryQueuePage::focusChanged()
{
    const int key = SelectedInquiryId();
    if (key == -1)
        return false;
    // The notes come from the database and not from the loaded rows, so each focus change costs
    // one query. With no selection the method has already returned and the old texts stay.
    auto rs = valueOrThrow(m_context.connection->query(QStringLiteral("SELECT ORIGPROB, NOTES FROM INQUIRY WHERE INQUIRY_ID = :id"),
                                                  {{QStringLiteral(":id"), key}}));
    m_origProb = rs->eof() ? QString() : rs->value(0).toString();
    m_resNotes = rs->eof() ? QString() : rs->value(1).toString();
    return true;
}

void HistoryQueuePage::reopenFocused()
{
    if (SelectedInquiryId() != -1 && m_context.host.executeAction)
        m_context.host.executeAction(QStringLiteral("act_OpenInquiry"));
}

void HistoryQueuePage::deleteFocused()
{
    if (m_context.host.executeAction)
        m_context.host.executeAction(QStringLiteral("act_DeleteInquiry"));
    // The list is read again whether or not the host carried out a deletion.
    refresh();
}

void HistoryQueuePage::relinkInquiry()
{
    if (!m_context.host.relinkInquiry)
        throw kv::Exception(QStringLiteral("Application does not support IInquiryRelink"));
    m_context.host.relinkInquiry(SelectedInquiryId());
}

HistoryQueuePage::Contact HistoryQueuePage::contactOf(int inquiryId) const
{
    auto rs = valueOrThrow(m_context.connection->query(QStringLiteral("SELECT CONID, CONALTID FROM INQUIRY WHERE INQUIRY_ID = :id"),
                                                  {{QStringLiteral(":id"), inquiryId}}));
    // The found flag stays false here, which tells a missing inquiry from one whose contact id is
    // empty.
    if (rs->eof())
        return {};
    return {rs->value(0).toString(), rs->value(1).toString(), true};
}

int HistoryQueuePage::relinkContact()
{
    const int key = SelectedInquiryId();
    if (key == -1)
        return 0;
    // Read before the dialog opens, since the former contact can no longer be seen from the
    // inquiry once it is relinked.
    const Contact former = contactOf(key);
    if (!former.found)
        throw kv::Exception(QStringLiteral("Inquiry does not support the expected IInquiry interface"));
    relinkInquiry();
    const Contact now = contactOf(key);
    // An unchanged id is taken as a cancelled relink, and nothing else is moved.
    if (now.conId == former.conId)
        return 0;
    int moved = 0;
    // Without a former contact id the cascade would take every inquiry that has
    // no contact: only the focused inquiry moves.
    if (!former.conId.isEmpty()) {
        // By now the focused inquiry carries the new contact, so this list holds only the others.
        // The ids are collected before the updates begin, so no result is being read while its
        // rows change.
        auto rs = valueOrThrow(m_context.connection->query(QStringLiteral("SELECT INQUIRY_ID FROM INQUIRY WHERE CONID = :former ORDER BY INQUIRY_ID"),
                                                      {{QStringLiteral(":former"), former.conId}}));
        QList<int> ids;
        for (; !rs->eof(); rs->next())
            ids << rs->value(0).toInt();
        db::Transaction tx(*m_context.connection);
        valueOrThrow(tx.begin());
        for (int id : ids) {
            // The former id is tested again in the UPDATE, so an inquiry given another contact
            // since the list was read is left alone. If one update fails, the exception leaves
            // before the commit.
            valueOrThrow(m_context.connection->execute(
                QStringLiteral("UPDATE INQUIRY SET CONID = :conid, CONALTID = :alt WHERE INQUIRY_ID = :id AND CONID = :former"),
                {{QStringLiteral(":conid"), now.conId},
                 {QStringLiteral(":alt"), now.conAltId.isEmpty() ? QVariant() : QVariant(now.conAltId)},
                 {QStringLiteral(":id"), id},
                 {QStringLiteral(":former"), former.conId}}));
        }
        valueOrThrow(tx.commit());
        moved = int(ids.size());
    }
    if (m_context.prompter)
        m_context.prompter->information(kCaption, QStringLiteral("Relinked %1 inquiries").arg(moved + 1));
    // The one added is the focused inquiry, moved by the host: four others listed give 5, and a
    // former contact without an id gives 1.
    return moved + 1;
}

} // namespace kv::queues
