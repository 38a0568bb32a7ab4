/*
 * Turns the window's time-log list into the sorted rows of a tab and runs adding, editing and
 * deleting through callbacks that show the dialogs. rebuild filters the shared list into m_rows,
 * sortRows orders them and publish copies their texts to the item model, so a row number means the
 * same entry in both. New and Delete change the shared list and then rebuild; Properties lets a
 * dialog edit the record in place and sorts again. The window hands over list and inquiry first:
 * without an inquiry New throws and Delete refuses.
 */
#include "timelogtab.h"

#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>
#include <window/timearithmetic.h>

#include <linkclient/contract.h>
#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <prompter/prompter.h>

#include <algorithm>

namespace kv::timelog {

namespace {

const QString kConfirmCaption = QStringLiteral("Confirm");

bool hasValue(const data::TPDField &field)
{
    return !field.IsNull() && !field.IsUnassigned();
}

// A field without a value gives an invalid QDateTime, which Cell tests for and shows as an empty
// text.
QDateTime moment(const data::TPDField &field)
{
    return hasValue(field) ? data::fromTDateTime(field.AsDateTime()) : QDateTime();
}

bool isSystemEvent(data::ITIMELOG &log)
{
    return !log.LOGTYPE().AsString().isEmpty();
}

} // namespace

// --- AuditReasonModel

AuditReasonModel::AuditReasonModel(inquiry::DialogServices services, std::shared_ptr<data::ITIMELOGAUDIT> audit, QString caption)
    : m_services(std::move(services)), m_audit(std::move(audit)), m_caption(std::move(caption))
{
}

QString AuditReasonModel::Reason() const
{
    return m_audit->AUDITREASON().AsString();
}

bool AuditReasonModel::Accept(const QString &text)
{
    // The check comes before any write, so a refused text leaves the record's earlier reason in
    // place.
    if (!inquiry::CheckListText(m_services, QStringLiteral("TIMELOGAUDIT"), QStringLiteral("REASON"), text,
                                QStringLiteral("time log audit reason")))
        return false;
    if (text.isEmpty())
        m_audit->AUDITREASON().SetValue(data::nullVariant());
    else
        m_audit->AUDITREASON().SetAsString(text);
    return true;
}

// --- TimeLogTabModel

TimeLogTabModel::TimeLogTabModel(TimeLogServices services)
    : m_services(std::move(services)), m_model(std::make_unique<TimeLogRowsModel>(ColumnTitles()))
{
}

TimeLogTabModel::~TimeLogTabModel() = default;

QStringList TimeLogTabModel::ColumnTitles()
{
    return {QStringLiteral("Date"),   QStringLiteral("Start Time"), QStringLiteral("End Time"), QStringLiteral("User"),
            QStringLiteral("Action"), QStringLiteral("Billable"),   QStringLiteral("Logged"),   QStringLiteral("Billed"),
            QStringLiteral("Amount"), QStringLiteral("Rate")};
}

// Picks the entry dialog: 0 is the billing information, 1 the description prompt. With any other
// value, such as the default -1, New creates nothing and Properties opens no dialog.
int TimeLogTabModel::timeAction() const
{
    return inquiry::SettingInt(
        m_services.dialog.mainData->Settings().GetSettingDef(QStringLiteral("TIMEFILE"), QStringLiteral("TimeAction"), QStringLiteral("-1")),
        -1);
}

bool TimeLogTabModel::auditEdits() const
{
    return inquiry::SettingBool(
        m_services.dialog.mainData->Settings().GetSettingDef(QStringLiteral("TIMEFILE"), QStringLiteral("TimelogAudit"), QStringLiteral("0")),
        false);
}

bool TimeLogTabModel::mayEditTime() const
{
    auto user = m_services.dialog.mainData->CurrentUser();
    // No current user counts as no right to edit, so Properties then opens the entry read-only.
    return user && user->SEC_EDIT_TIME().AsBoolean();
}

void TimeLogTabModel::SetCategoryProductSource(inquiry::IGetCurrentCategoryProduct *source)
{
    // A source that does not map fields, or a null one, leaves the provider set earlier in force.
    if (auto *provider = dynamic_cast<inquiry::IFieldMappingProvider *>(source))
        m_provider = provider;
}

// Throws instead of returning null, so callers can use the reference unchecked. New and Properties
// ask for it only when TimeAction is 0.
inquiry::IFieldMappingProvider &TimeLogTabModel::provider() const
{
    if (!m_provider)
        throw inquiry::EFrameworkAssertion(QStringLiteral("Parent does not support IFieldMappingProvider"));
    return *m_provider;
}

void TimeLogTabModel::SetTimeLogs(const inquiry::RecordList &list)
{
    // Shares the window's list instead of copying it; entries added or erased here are therefore
    // seen by the window too.
    m_logs = list;
    rebuild();
}

void TimeLogTabModel::SetInquiry(const data::IInterfacePtr &inquiry)
{
    m_inquiry = data::Supports<data::IINQUIRY>(inquiry);
}

void TimeLogTabModel::SetContract(const std::shared_ptr<cmlinks::IContract> &contract)
{
    m_contract = contract;
    // The contract decides whether entries with an amount are listed, so the rows must be filtered
    // again.
    rebuild();
}

void TimeLogTabModel::SetShowSystemEvents(bool on)
{
    m_showSystemEvents = on;
    rebuild();
}

void TimeLogTabModel::SetWindowRefresh(inquiry::ITabRefresh *window, inquiry::IInquiryTimeWorked *timeWorked)
{
    m_window = window;
    m_timeWorked = timeWorked;
}

// Works out the time worked before the refresh, so the refreshed pages can already use the new
// figure. Either receiver may be unset.
void TimeLogTabModel::tellWindow(bool timeWorked)
{
    if (timeWorked && m_timeWorked)
        m_timeWorked->UpdateTimeWorked();
    if (m_window)
        m_window->Refresh();
}

void TimeLogTabModel::publish()
{
    m_model->fill(m_rows, [this](int row, int column) { return Cell(row, column); });
}

void TimeLogTabModel::rebuild()
{
    m_rows.clear();
    if (!m_logs) {
        // Publishes the empty rows as well; otherwise the model would go on showing the entries of
        // the previous list.
        publish();
        return;
    }
    // Material entries of the billing tab carry an amount; a contract that
    // does not bill by rate does not list them.
    const bool hideAmounts = m_contract && !cmlinks::supports<cmlinks::IBillingRateContract>(m_contract);
    for (const auto &item : *m_logs) {
        auto log = data::Supports<data::ITIMELOG>(item);
        if (!log)
            continue;
        if (!m_showSystemEvents && isSystemEvent(*log))
            continue;
        // Tests for the presence of an amount, not its size: a BILLAMNT of 0 hides the entry just
        // as 12.50 does. Without a contract hideAmounts is false and these entries stay.
        if (hideAmounts && hasValue(log->BILLAMNT()))
            continue;
        m_rows.push_back(log);
    }
    // sortRows also publishes, on each of its paths, so the model needs no separate call here.
    sortRows();
}

QString TimeLogTabModel::Cell(int row, int column) const
{
    auto log = TimeLogAt(row);
    if (!log)
        return {};
    const FormatSettings &fs = m_services.dialog.formatSettings;
    switch (column) {
    case Date: {
        const QDateTime start = moment(log->SDATE());
        return start.isValid() ? fs.formatDateTime(fs.shortDateFormat, start) : QString();
    }
    case StartTime: {
        const QDateTime start = moment(log->SDATE());
        return start.isValid() ? fs.formatDateTime(fs.longTimeFormat, start) : QString();
    }
    case EndTime: {
        if (isSystemEvent(*log))
            return QStringLiteral("---");
        const QDateTime end = moment(log->EDATE());
        return end.isValid() ? fs.formatDateTime(fs.longTimeFormat, end) : QString();
    }
    case User: return log->OPERID().AsString();
    case Action: return log->LOGACTION().AsString();
    case Billable: return log->BILLABLE().AsBoolean() ? QStringLiteral("Yes") : QStringLiteral("No");
    case Logged: return log->LOGMINS().AsString();
    case Billed: return log->BILLMINS().AsString();
    case Amount: {
        const auto amount = inquiry::Currency::parse(log->BILLAMNT().AsString());
        // The width of 8 pads on the left: a text of 12.50 gets three leading spaces. An amount
        // that cannot be parsed falls back to a default Currency.
        return QStringLiteral("%1").arg(amount.value_or(inquiry::Currency{}).toFixed2(), 8);
    }
    case Rate: {
        const auto rate = inquiry::Currency::parse(log->BILLRATE().AsString());
        QString text = rate.value_or(inquiry::Currency{}).toFixed2();
        // With a comma as the decimal separator, 12.50 is shown as 12,50.
        if (fs.decimalSeparator != QLatin1Char('.'))
            text.replace(QLatin1Char('.'), fs.decimalSeparator);
        return text;
    }
    default: return {};
    }
}

std::shared_ptr<data::ITIMELOG> TimeLogTabModel::TimeLogAt(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[size_t(row)] : nullptr;
}

int TimeLogTabModel::RowOf(const std::shared_ptr<data::ITIMELOG> &log) const
{
    // Compares the pointers, not TIMELOG_ID, so the very same record object must be passed. An
    // entry that the filters left out gives -1.
    auto it = std::find(m_rows.begin(), m_rows.end(), log);
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

void TimeLogTabModel::sortRows()
{
    // A negative column means no title was clicked yet, and the rows keep the order of the
    // window's list.
    if (m_sortColumn < 0) {
        publish();
        return;
    }
    const int c = m_sortColumn;
    const bool desc = m_descending;
    auto when = [c](const std::shared_ptr<data::ITIMELOG> &log) {
        return c == StartTime ? moment(log->SDATE()) : moment(log->EDATE());
    };
    // Text columns compare the texts the cells show, taken before sorting.
    std::vector<std::pair<std::shared_ptr<data::ITIMELOG>, QString>> keyed;
    keyed.reserve(m_rows.size());
    for (int r = 0; r < RowCount(); ++r)
        keyed.emplace_back(m_rows[size_t(r)], Cell(r, c));
    // Descending tests cmp > 0 instead of reversing an ascending result, so entries that compare
    // equal keep their relative order in both directions.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        int cmp;
        if (c == Date || c == EndTime || c == StartTime)
            cmp = when(a.first) < when(b.first) ? -1 : (when(b.first) < when(a.first) ? 1 : 0);
        else
            cmp = a.second.compare(b.second, Qt::CaseInsensitive);
        return desc ? cmp > 0 : cmp < 0;
    });
    // Only now are the rows overwritten; Cell reads m_rows by position, so the texts had to be
    // collected beforehand.
    for (size_t i = 0; i < keyed.size(); ++i)
        m_rows[i] = keyed[i].first;
    publish();
}

void TimeLogTabModel::TitleClick(int column)
{
    if (column < 0 || column >= ColumnCount || column == Amount || column == Rate)
        return;
    if (column == m_sortColumn) {
        m_descending = !m_descending;
    } else {
        m_sortColumn = column;
        m_descending = false;
    }
    sortRows();
}

int TimeLogTabModel::New()
{
    if (!m_inquiry)
        throw inquiry::EFrameworkAssertion(QStringLiteral("FInquiry is unassigned"));
    if (!m_logs)
        return -1;
    const int action = timeAction();
    if (action != 0 && action != 1) {
        tellWindow(true);
        return -1;
    }
    auto log = m_services.dialog.rules->NewTimeLog();
    // The entry takes billable flag, contact and inquiry key from the inquiry before the dialog
    // opens, so the dialog starts with them filled in.
    log->BILLABLE().SetValue(m_inquiry->BILLABLE().Value());
    log->ConID().SetAsString(m_inquiry->ConID().AsString());
    log->INQUIRY_ID().SetValue(m_inquiry->INQUIRY_ID().Value());
    // Starting with Cancel makes a dialog callback that is not set count as cancelled.
    inquiry::EntryResult result = inquiry::EntryResult::Cancel;
    if (action == 0) {
        auto &mapping = provider();
        if (m_services.billingInfo)
            result = m_services.billingInfo(m_inquiry, m_contract, log, mapping, false);
    } else if (m_services.billingPrompt) {
        result = m_services.billingPrompt(log);
    }
    if (result != inquiry::EntryResult::Ok) {
        tellWindow(true);
        return -1;
    }
    // The entry joins the list only after OK, so a cancelled one never reaches the list the window
    // saves.
    m_logs->push_back(log);
    rebuild();
    tellWindow(true);
    // The row is looked up last because sorting may put the entry anywhere and the window's
    // refresh may rebuild the rows. It is -1 when a filter hides the new entry.
    return RowOf(log);
}

void TimeLogTabModel::Properties(int row)
{
    auto log = TimeLogAt(row);
    if (!log) {
        tellWindow(false);
        return;
    }
    const int action = timeAction();
    if (action == 0) {
        std::shared_ptr<data::ITIMELOGAUDIT> audit;
        // Must be created before the dialog opens: AUDITOLDBILLMINS is subtracted further down and
        // has to hold the minutes from before the edit. An edit passes 1 here, Delete passes 0.
        if (auditEdits() && m_inquiry)
            audit = m_services.dialog.rules->NewTimeLogAudit(log, 1, m_inquiry);
        auto &mapping = provider();
        const bool readOnly = m_readOnly || !mayEditTime();
        const bool ok = m_services.billingInfo
                        && m_services.billingInfo(m_inquiry, m_contract, log, mapping, readOnly) == inquiry::EntryResult::Ok;
        // An audit record prepared above is simply dropped when the dialog did not end with OK.
        if (ok && audit) {
            audit->AUDITNEWSTART().SetValue(log->SDATE().Value());
            audit->AUDITNEWEND().SetValue(log->EDATE().Value());
            audit->AUDITNEWLOG().SetValue(log->LOGMINS().Value());
            audit->AUDITNEWBILLFLAG().SetValue(log->BILLABLE().Value());
            audit->AUDITNEWBILLMINS().SetValue(log->BILLMINS().Value());
            // The change is new minus old: 30 minutes raised to 45 give 15, lowered to 20 they
            // give -10.
            audit->AUDITCHANGE().SetAsInteger(log->BILLMINS().AsInteger() - audit->AUDITOLDBILLMINS().AsInteger());
            // Cancel keeps the edit in the record and writes no audit row.
            if (!saveAudit(audit, QStringLiteral("Edit time log entry"))) {
                // The record already holds the edited values, so the texts are copied again; the
                // rows keep their places.
                publish();
                return;
            }
        }
    } else if (action == 1) {
        if (m_services.billingPrompt)
            m_services.billingPrompt(log);
    }
    if (m_timeWorked)
        m_timeWorked->UpdateTimeWorked();
    // An edit can move the entry under the current sort. The filters are not applied again here,
    // only at the next rebuild.
    sortRows();
    // Passes false because the time worked was brought up to date just above.
    tellWindow(false);
}

bool TimeLogTabModel::saveAudit(const std::shared_ptr<data::ITIMELOGAUDIT> &audit, const QString &caption)
{
    AuditReasonModel reason(m_services.dialog, audit, caption);
    // The reason dialog writes its text into this same audit record through Accept, so the save
    // must follow it. Without a reason callback nothing is saved, and Delete then stops as if
    // cancelled.
    if (!m_services.reason || !m_services.reason(reason))
        return false;
    data::SaveObject(QStringLiteral("TimeLogAudit"), audit);
    return true;
}

bool TimeLogTabModel::Delete(int row)
{
    auto log = TimeLogAt(row);
    if (!log || !m_inquiry || !m_logs) {
        tellWindow(false);
        return false;
    }
    auto &prompter = *m_services.dialog.prompter;
    if (!prompter.confirm(kConfirmCaption, QStringLiteral("Are you sure you want to delete this time log entry?"))) {
        tellWindow(false);
        return false;
    }
    // Question and reason both come before any change, so cancelling either leaves list and
    // contract as they were. The audit row is saved before the entry leaves the list.
    auto audit = m_services.dialog.rules->NewTimeLogAudit(log, 0, m_inquiry);
    if (!saveAudit(audit, QStringLiteral("Time Log Audit Reason"))) {
        tellWindow(false);
        return false;
    }
    if (auto timed = cmlinks::supports<cmlinks::ITimedContract>(m_contract)) {
        const int billed = log->BILLMINS().AsInteger();
        // Asks only when there are minutes to return. With 30 billed minutes a yes calls
        // AdjustUsed(-30); a no leaves the balance alone and the deletion still goes on.
        if (log->BILLABLE().AsBoolean() && billed > 0
            && prompter.confirm(kConfirmCaption, QStringLiteral("Would you like to add %1 %2 back to the contract balance?")
                                                     .arg(billed)
                                                     .arg(timed->GetUnitName())))
            timed->AdjustUsed(-billed);
    }
    // The list holds general interface pointers, so each item is converted to ITIMELOG before it
    // is compared with the row's record.
    auto it = std::find_if(m_logs->begin(), m_logs->end(), [&log](const data::IInterfacePtr &item) {
        return data::Supports<data::ITIMELOG>(item) == log;
    });
    if (it != m_logs->end()) {
        // The record has to be handed to the deleted list before the erase, which makes the
        // iterator invalid.
        if (m_deleted)
            m_deleted->push_back(*it);
        m_logs->erase(it);
    }
    // m_rows still holds the erased entry until it is filled again from the list.
    rebuild();
    tellWindow(true);
    return true;
}

} // namespace kv::timelog
