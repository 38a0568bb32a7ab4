#pragma once

// The "Billing Information" dialog (Tfrm_BillingInfo) without its window:
// the contact it is for, the user box (departments, then active operators),
// the action, the notes, the logged and billed minutes (TimeEntryModel), the
// billing rates a user may choose when rates are in use, and OK, which checks
// everything first and only then writes the record. Cancel and "No Time
// Entry" leave the record exactly as it was.

#include "dialogservices.h"

#include <window/timeentry.h>
#include <window/windowseams.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kv::data {
class IINQUIRY;
class ITIMELOG;
} // namespace kv::data
namespace kv::cmlinks {
class IContract;
}

namespace kv::inquiry {

struct BillingRateItem {
    QString text;
    int ratesId = 0;
};

class BillingInfoModel {
public:
    // Which control a refused OK puts the focus on.
    enum class Field { None, Action, Logged, Billed, Other };

    explicit BillingInfoModel(DialogServices services);
    ~BillingInfoModel();

    // What the rights of the logged-in user allow.
    bool billedVisible() const { return m_viewBilling; }
    bool billableEnabled() const { return m_billTime && !m_readOnly; }
    bool noTimeEntryEnabled() const { return m_optionTime; }
    bool rateBoxEnabled() const { return m_rateSelect && !m_rateLocked && !m_readOnly; }
    bool rateEditEnabled() const { return m_rateValue && !m_readOnly; }
    bool editTimeVisible() const { return m_timeValue; }
    bool loggedReadOnly() const { return !m_editTime || m_readOnly; }
    bool readOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }

    // Departments (DEPTID), then active operators (OPERID), each sorted.
    QStringList users() const { return m_users; }

    // Keeps the inquiry (and drops the contract) and its contact texts.
    void SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry);
    QString contact() const { return m_contact; }
    QString company() const { return m_company; }
    QString phone() const { return m_phone; }
    QString fax() const { return m_fax; }

    // Keeps the contract and, when rates are in use and the contract allows
    // them, fills the rate box.
    void SetContract(std::shared_ptr<cmlinks::IContract> contract);
    bool ratesShown() const { return m_ratesShown; }
    bool rateBoxShown() const { return m_ratesShown && !m_rates.isEmpty(); }
    QString billingLabel() const { return m_billingLabel; }
    QList<BillingRateItem> rates() const { return m_rates; }
    int selectedRate() const { return m_selected; } // -1: none
    // Chooses a rate and shows its value (a mapped one through the provider).
    void SelectRate(int index);

    // Keeps the record and shows it.
    void SetTimeLog(std::shared_ptr<data::ITIMELOG> log);
    // Evaluates the selected rate again (a mapped rate needs the provider).
    void SetFieldMappingProvider(IFieldMappingProvider *provider);

    QString user() const { return m_user; }
    QString action() const { return m_action; }
    QString notes() const { return m_notes; }
    QString startText() const { return m_startText; }
    // The start and end as shown (the record's, or the ones "Edit Time" chose).
    QDateTime startAt() const { return m_startAt; }
    QDateTime endAt() const { return m_endAt; }
    const DialogServices &services() const { return m_services; }
    QString endText() const { return m_endText; }
    // The minutes, billable flag, rate and cost; null before SetTimeLog.
    TimeEntryModel *entry() const { return m_entry.get(); }
    QString rateText() const { return m_rateText; }
    void SetRateText(const QString &text);
    // "&Edit Time" after its dialog's OK.
    void EditTime(const QDateTime &start, const QDateTime &end);

    // OK: Field::None after writing the record; otherwise the control whose
    // check failed, after the error box (nothing written).
    Field accept(const QString &user, const QString &action, const QString &notes);

private:
    void fillRates();
    void evaluateRate();
    QString dateTimeText(const QDateTime &moment) const;

    DialogServices m_services;
    TimeSettings m_settings;
    bool m_useRates = false;
    bool m_viewBilling = false, m_billTime = false, m_optionTime = false, m_rateSelect = false, m_rateValue = false,
         m_timeValue = false, m_editTime = false;
    bool m_readOnly = false;
    bool m_supervisor = false;
    int m_usersId = 0, m_deptsId = 0;
    std::optional<int> m_defaultRate;
    QStringList m_users;

    std::shared_ptr<data::IINQUIRY> m_inquiry;
    std::shared_ptr<cmlinks::IContract> m_contract;
    std::shared_ptr<data::ITIMELOG> m_log;
    std::unique_ptr<TimeEntryModel> m_entry;
    IFieldMappingProvider *m_provider = nullptr;
    QString m_contact, m_company, m_phone, m_fax;
    bool m_ratesShown = false;
    bool m_rateLocked = false;
    QString m_billingLabel = QStringLiteral("Billing");
    QList<BillingRateItem> m_rates;
    int m_selected = -1;
    QString m_rateText;
    QString m_user, m_action, m_notes, m_startText, m_endText;
    QDateTime m_startAt, m_endAt;
};

} // namespace kv::inquiry
