#pragma once

// The inquiry's billing tab (TInqTab_Billing) and its material dialog
// (TBillingUnitsDlg) without widgets. The tab lists the time-log records that
// carry a quantity (hours or units) and a rate, with each row's cost and the
// inquiry's billable total; time is added through the billing-information
// dialog, material (units of a "UNIT" or "VARUNIT" rate) through the
// material dialog. The records are the window's and are saved with it.
//
// Money is fixed-point: quantity times rate is rounded to four decimals at
// each step and shown with two.

#include "timelogtab.h"

#include <window/timearithmetic.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv::timelog {

// Quantity times rate, rounded half away from zero to four decimals;
// nullopt when the product does not fit the currency type.
std::optional<inquiry::Currency> CostOf(inquiry::Currency quantity, inquiry::Currency rate);
// A stored or typed number as an amount with four decimals (0 when it is no
// number; a stored floating value is rounded to four decimals).
inquiry::Currency AmountOf(const QString &text);

struct BillingChoice {
    QString text;
    qint64 id = -1;
};

// "Inquiry Material Billing Record".
class MaterialEntryModel {
public:
    explicit MaterialEntryModel(const inquiry::DialogServices &services);

    const QList<BillingChoice> &categories() const { return m_categories; }
    const QList<BillingChoice> &products() const { return m_products; }
    void SelectCategory(int index); // refills the products
    int category() const { return m_category; }
    int product() const { return m_product; }
    void SelectProduct(int index) { m_product = index; }

    const QList<BillingChoice> &rates() const { return m_rates; }
    bool rateBoxShown() const { return !m_rates.isEmpty(); }
    QString billingLabel() const { return m_billingLabel; }
    int rate() const { return m_rate; }
    void SelectRate(int index);
    bool rateBoxEnabled() const { return m_rateSelect && !m_rateLocked; }
    bool rateEditEnabled() const { return m_rateValue; }
    bool billableEnabled() const { return m_billableRight; }

    void SetFieldMappingProvider(inquiry::IFieldMappingProvider *provider);
    void SetTimeLog(std::shared_ptr<data::ITIMELOG> log);

    QString action() const { return m_action; }
    QString units() const { return m_units; }
    QString rateText() const { return m_rateText; }
    QString notes() const { return m_notes; }
    bool billable() const { return m_billable; }
    void SetAction(const QString &text) { m_action = text; }
    void SetUnits(const QString &text) { m_units = text; }
    void SetRateText(const QString &text) { m_rateText = text; }
    void SetNotes(const QString &text) { m_notes = text; }
    void SetBillable(bool on) { m_billable = on; }
    // "The total cost for this entry is ..."
    QString CostText() const;

    // OK: the action's list checks (a message and false), then the record.
    bool Accept();
    const inquiry::DialogServices &services() const { return m_services; }

private:
    void evaluateRate();

    inquiry::DialogServices m_services;
    inquiry::IFieldMappingProvider *m_provider = nullptr;
    std::shared_ptr<data::ITIMELOG> m_log;
    QList<BillingChoice> m_categories, m_products, m_rates;
    int m_category = 0, m_product = 0, m_rate = -1;
    bool m_rateSelect = false, m_rateValue = false, m_billableRight = false, m_rateLocked = false;
    QString m_billingLabel = QStringLiteral("Billing:");
    QString m_action, m_units = QStringLiteral("1"), m_rateText, m_notes;
    bool m_billable = true;
};

class BillingTabModel : public inquiry::ITabPage,
                        public inquiry::ITimeLogListHolder,
                        public inquiry::IInquiryHolder,
                        public inquiry::IReadOnlyTab,
                        public inquiry::ITabRefresh,
                        public inquiry::ICategoryProductUser,
                        public inquiry::IWindowRefreshUser {
public:
    enum Column { Date, Type, Billing, Action, Minutes, Quantity, Rate, Cost, Posted, ColumnCount };

    explicit BillingTabModel(TimeLogServices services);
    ~BillingTabModel() override;

    static QStringList ColumnTitles();

    void SetDeletedTimeLogs(const inquiry::RecordList &list) override { m_deleted = list; }
    void SetTimeLogs(const inquiry::RecordList &list) override;
    void SetInquiry(const data::IInterfacePtr &inquiry) override;
    std::shared_ptr<data::IINQUIRY> GetInquiry() const { return m_inquiry; }
    bool GetReadOnly() const override { return m_readOnly; }
    void SetReadOnly(bool value) override { m_readOnly = value; }
    void Refresh() override;
    void SetCategoryProductSource(inquiry::IGetCurrentCategoryProduct *source) override;
    void SetFieldMappingProvider(inquiry::IFieldMappingProvider *provider) { m_provider = provider; }
    void SetTempIds(std::function<int()> next) { m_nextTempId = std::move(next); }
    // IWindowRefreshUser: after every command the window works out its time
    // worked again and refreshes its other pages.
    void SetWindowRefresh(inquiry::ITabRefresh *window, inquiry::IInquiryTimeWorked *timeWorked) override
    {
        m_window = window;
        m_timeWorked = timeWorked;
    }

    int RowCount() const { return int(m_rows.size()); }
    QString Cell(int row, int column) const;
    // The rows as an item model, in the same order.
    TimeLogRowsModel *Rows() const { return m_model.get(); }
    std::shared_ptr<data::ITIMELOG> TimeLogAt(int row) const;
    bool IsMaterial(int row) const;
    // "Total billable cost for this inquiry: ..."
    QString BalanceText() const { return m_balance; }
    void TitleClick(int column);

    bool AddEnabled() const { return m_add; }
    bool EditEnabled(int row) const { return m_edit && TimeLogAt(row) != nullptr; }
    bool DeleteEnabled(int row) const { return m_delete && TimeLogAt(row) != nullptr; }

    // The commands; each refreshes the rows.
    bool AddTime();
    bool AddMaterial();
    void Edit(int row);
    bool Delete(int row);

private:
    struct RateInfo {
        QString name, type;
    };
    std::optional<RateInfo> rateOf(const data::ITIMELOG &log) const;
    QString sortText(int row, int column) const;
    inquiry::IFieldMappingProvider &provider() const;
    std::shared_ptr<data::ITIMELOG> newRecord();
    void tellWindow();

    TimeLogServices m_services;
    std::shared_ptr<data::IINQUIRY> m_inquiry;
    inquiry::RecordList m_logs, m_deleted;
    inquiry::IFieldMappingProvider *m_provider = nullptr;
    std::function<int()> m_nextTempId;
    bool m_readOnly = false;
    bool m_add = false, m_edit = false, m_delete = false;
    std::vector<std::shared_ptr<data::ITIMELOG>> m_rows;
    QString m_balance;
    int m_sortColumn = -1;
    bool m_descending = false;
    std::unique_ptr<TimeLogRowsModel> m_model;
    inquiry::ITabRefresh *m_window = nullptr;
    inquiry::IInquiryTimeWorked *m_timeWorked = nullptr;
};

} // namespace kv::timelog
