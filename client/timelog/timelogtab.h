#pragma once

// The inquiry's time-log tab (TInqTab_Timelogs) without widgets: the rows of
// the window's time-log list (work entries, and system events on request),
// New, Properties and Delete through the time-entry dialogs, and the audit
// of edits and deletions. The list and its records belong to the window and
// are written when the inquiry is saved; an audit row is written at once,
// when its reason is confirmed. A deleted billable entry of a timed contract
// may give its billed minutes back to the contract (a relative change the
// window's save writes).

#include "timelogrows.h"

#include <dialogs/dialogservices.h>
#include <window/tabpages.h>
#include <window/windowseams.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace kv::data {
class IINQUIRY;
class ITIMELOG;
class ITIMELOGAUDIT;
} // namespace kv::data

namespace kv::timelog {

// "Time Log Audit Reason": the reason of one audit row.
class AuditReasonModel {
public:
    AuditReasonModel(inquiry::DialogServices services, std::shared_ptr<data::ITIMELOGAUDIT> audit, QString caption);
    QString Caption() const { return m_caption; }
    // The reason the record holds now.
    QString Reason() const;
    // OK: checks the pick list of TIMELOGAUDIT.REASON (a message and false
    // when refused), then writes AUDITREASON (NULL when empty).
    bool Accept(const QString &text);
    const inquiry::DialogServices &services() const { return m_services; }

private:
    inquiry::DialogServices m_services;
    std::shared_ptr<data::ITIMELOGAUDIT> m_audit;
    QString m_caption;
};

class MaterialEntryModel;

struct TimeLogServices {
    inquiry::DialogServices dialog; // mainData, prompter and rules required
    // TimeAction 1: the time-log description prompt.
    std::function<inquiry::EntryResult(const std::shared_ptr<data::ITIMELOG> &log)> billingPrompt;
    // TimeAction 0: the billing-information dialog (read-only: view only).
    std::function<inquiry::EntryResult(const std::shared_ptr<data::IINQUIRY> &inquiry,
                                       const std::shared_ptr<cmlinks::IContract> &contract,
                                       const std::shared_ptr<data::ITIMELOG> &log, inquiry::IFieldMappingProvider &provider,
                                       bool readOnly)>
        billingInfo;
    // The reason dialog; true on OK (its Accept passed). None: cancelled.
    std::function<bool(AuditReasonModel &model)> reason;
    // An entry shown read-only in the billing dialog (the browser's Properties).
    std::function<void(const std::shared_ptr<data::IINQUIRY> &inquiry, const std::shared_ptr<data::ITIMELOG> &log)> viewEntry;
    // The material dialog; true on OK (its Accept passed). None: cancelled.
    std::function<bool(MaterialEntryModel &model)> material;
};

class TimeLogTabModel : public inquiry::ITabPage,
                        public inquiry::ITimeLogListHolder,
                        public inquiry::IInquiryHolder,
                        public inquiry::IContractHolder,
                        public inquiry::IReadOnlyTab,
                        public inquiry::ITabRefresh,
                        public inquiry::ICategoryProductUser,
                        public inquiry::IWindowRefreshUser {
public:
    enum Column { Date, StartTime, EndTime, User, Action, Billable, Logged, Billed, Amount, Rate, ColumnCount };

    explicit TimeLogTabModel(TimeLogServices services);
    ~TimeLogTabModel() override;

    static QStringList ColumnTitles();
    // "Amount" and "Rate" are never shown.
    static bool ColumnHidden(int column) { return column == Amount || column == Rate; }

    // ITimeLogListHolder
    void SetDeletedTimeLogs(const inquiry::RecordList &list) override { m_deleted = list; }
    void SetTimeLogs(const inquiry::RecordList &list) override;
    // IInquiryHolder
    void SetInquiry(const data::IInterfacePtr &inquiry) override;
    std::shared_ptr<data::IINQUIRY> GetInquiry() const { return m_inquiry; }
    // IContractHolder
    void SetContract(const std::shared_ptr<cmlinks::IContract> &contract) override;
    std::shared_ptr<cmlinks::IContract> GetContract() const { return m_contract; }
    // IReadOnlyTab
    bool GetReadOnly() const override { return m_readOnly; }
    void SetReadOnly(bool value) override { m_readOnly = value; }
    // ITabRefresh
    void Refresh() override { rebuild(); }
    // ICategoryProductUser: the window, which also maps fields for the
    // billing-information dialog.
    void SetCategoryProductSource(inquiry::IGetCurrentCategoryProduct *source) override;
    void SetFieldMappingProvider(inquiry::IFieldMappingProvider *provider) { m_provider = provider; }
    // IWindowRefreshUser: after New, Properties and Delete the window works
    // out its time worked again and refreshes its other pages.
    void SetWindowRefresh(inquiry::ITabRefresh *window, inquiry::IInquiryTimeWorked *timeWorked) override;

    bool ShowSystemEvents() const { return m_showSystemEvents; }
    void SetShowSystemEvents(bool on);

    int RowCount() const { return int(m_rows.size()); }
    QString Cell(int row, int column) const;
    // The rows as an item model, in the same order.
    TimeLogRowsModel *Rows() const { return m_model.get(); }
    std::shared_ptr<data::ITIMELOG> TimeLogAt(int row) const;
    int RowOf(const std::shared_ptr<data::ITIMELOG> &log) const;
    int SortColumn() const { return m_sortColumn; }
    bool SortDescending() const { return m_descending; }
    // A click on a column title: the same column reverses, another sorts
    // ascending; "Amount" and "Rate" do not sort.
    void TitleClick(int column);

    // "&New": the entry joins the list on OK; its row or -1.
    int New();
    // "Properti&es" of a row (nothing for -1).
    void Properties(int row);
    // "Delete" of a row after the question and the reason; true when the
    // entry moved to the deleted list.
    bool Delete(int row);

private:
    int timeAction() const;
    bool auditEdits() const;
    bool mayEditTime() const;
    inquiry::IFieldMappingProvider &provider() const;
    void rebuild();
    void sortRows();
    void publish();
    void tellWindow(bool timeWorked);
    bool saveAudit(const std::shared_ptr<data::ITIMELOGAUDIT> &audit, const QString &caption);

    TimeLogServices m_services;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    std::shared_ptr<cmlinks::IContract> m_contract;
    inquiry::RecordList m_logs, m_deleted;
    inquiry::IFieldMappingProvider *m_provider = nullptr;
    bool m_readOnly = false;
    bool m_showSystemEvents = true;
    std::vector<std::shared_ptr<data::ITIMELOG>> m_rows;
    int m_sortColumn = -1;
    bool m_descending = false;
    std::unique_ptr<TimeLogRowsModel> m_model;
    inquiry::ITabRefresh *m_window = nullptr;
    inquiry::IInquiryTimeWorked *m_timeWorked = nullptr;
};

} // namespace kv::timelog
