#pragma once

// The billing-information dialog's rules without widgets: one time-log
// record in memory, the logged and billed minutes as the user types them,
// "Edit Time", the cost with fixed-point money, the OK checks and what OK
// writes, including the minutes a timed contract moves.
//
// "Edit Time" keeps the new start, end and raw minutes in the model until OK,
// so Cancel leaves the entry exactly as it was.

#include "timearithmetic.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace kv::data {
class ITIMELOG;
}
namespace kv::cmlinks {
class IContract;
}

namespace kv::inquiry {

class TimeEntryModel {
public:
    TimeEntryModel(TimeSettings settings, std::shared_ptr<data::ITIMELOG> log,
                   std::shared_ptr<cmlinks::IContract> contract = nullptr);

    // Whether the rate panel is shown (rates in use and a contract that
    // allows them); the rate text as the rate edit holds it.
    void SetRatePanel(bool visible, const QString &rateText);

    QString LoggedText() const { return m_logged; }
    QString BilledText() const { return m_billed; }
    bool Billable() const { return m_billable; }
    QString RawText() const; // "Actual time spent is %s minutes"
    QString CostText() const { return m_costText; }

    // Typing in "Logged" / "Billed" (while that edit has the focus).
    void TypeLogged(const QString &text);
    void TypeBilled(const QString &text);
    void SetBillable(bool on);
    void SetRate(const QString &text);
    // "Edit Time" after its dialog's OK with the new start and end.
    void EditTime(const QDateTime &start, const QDateTime &end);

    // OK: the first failing check's message (and nothing written), or empty
    // after writing the record and moving a timed contract's minutes.
    QString Accept();

private:
    void recomputeCost();

    TimeSettings m_settings;
    std::shared_ptr<data::ITIMELOG> m_log;
    std::shared_ptr<cmlinks::IContract> m_contract;
    QString m_logged, m_billed;
    bool m_billable = false;
    int m_raw = 0;
    std::optional<QDateTime> m_start, m_end; // set by Edit Time, written on OK
    bool m_ratePanel = false;
    QString m_rate;
    QString m_costText;
};

} // namespace kv::inquiry
