/*
 * Holds one time-log record's dialog values as text and numbers until Accept checks them and
 * writes them back. The constructor copies the record's values, and the typing, billable, rate and
 * Edit Time calls change only these copies, each ending in recomputeCost. Accept stops at the
 * first failing check with its message; after the checks it moves a timed contract's minutes and
 * then fills the record. Saving the record is left to the caller.
 */
#include "timeentry.h"

#include <linkclient/contract.h>
#include <tables/kelvarodminterfaces.h>

namespace kv::inquiry {

namespace {

std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

// The log is read at once and must not be null; the contract may be null.
TimeEntryModel::TimeEntryModel(TimeSettings settings, std::shared_ptr<data::ITIMELOG> log, std::shared_ptr<cmlinks::IContract> contract)
    : m_settings(settings), m_log(std::move(log)), m_contract(std::move(contract))
{
    m_logged = m_log->LOGMINS().AsString();
    m_billed = m_log->BILLMINS().AsString();
    m_billable = m_log->BILLABLE().AsBoolean();
    m_raw = m_log->RAWMINS().AsInteger();
}

void TimeEntryModel::SetRatePanel(bool visible, const QString &rateText)
{
    m_ratePanel = visible;
    m_rate = rateText;
    recomputeCost();
}

QString TimeEntryModel::RawText() const { return QStringLiteral("Actual time spent is %1 minutes").arg(m_raw); }

void TimeEntryModel::TypeLogged(const QString &text)
{
    m_logged = text;
    // An emptied edit leaves the billed text alone, so clearing the field to type a new number
    // does not disturb it.
    if (!text.isEmpty()) {
        const int logged = wholeNumber(text).value_or(1);
        const int billed = TypedBilledMinutes(logged, m_settings.minimumBilled, m_settings.billedIncrement);
        // With minimum and increment 15, typing 20 bills 30; without the setting the text is
        // copied as typed, with neither minimum nor increment applied.
        m_billed = m_settings.matchBillingByIncrement ? QString::number(billed) : text;
    }
    recomputeCost();
}

void TimeEntryModel::TypeBilled(const QString &text)
{
    m_billed = text;
    if (m_settings.matchLoggedToBilling)
        m_logged = text;
    recomputeCost();
}

void TimeEntryModel::SetBillable(bool on)
{
    m_billable = on;
    recomputeCost();
}

void TimeEntryModel::SetRate(const QString &text)
{
    m_rate = text;
    recomputeCost();
}

void TimeEntryModel::EditTime(const QDateTime &start, const QDateTime &end)
{
    m_start = start;
    m_end = end;
    m_raw = RawMinutes(start, end);
    if (m_settings.forceIncrements) {
        const int billed = EditTimeBilledMinutes(m_raw, m_settings.minimumBilled, m_settings.billedIncrement);
        m_billed = QString::number(billed);
        // With 22 raw minutes and minimum and increment 15, billed becomes 30, and logged becomes
        // 30 or stays 22 depending on this setting.
        m_logged = QString::number(m_settings.matchLoggedToBilling ? billed : m_raw);
    } else {
        m_logged = QString::number(m_raw);
        // An entry that is not billable keeps its earlier billed minutes here.
        if (m_billable)
            m_billed = m_logged;
    }
    recomputeCost();
}

void TimeEntryModel::recomputeCost()
{
    if (!m_ratePanel)
        return;
    const Currency rate = Currency::parse(m_rate).value_or(Currency{});
    if (rate.tenThousandths == 0)
        return;
    const std::optional<Currency> cost = EntryCost(wholeNumber(m_billed).value_or(0), rate, m_billable);
    m_costText = cost ? QStringLiteral("The total cost for this time record is ") + cost->toFixed2()
                      : QStringLiteral("The total cost for this time record is too large to compute");
}

QString TimeEntryModel::Accept()
{
    // Negative minutes are no time spent; more than a smallint column holds
    // would fail on saving (or wrap on engines that do not check).
    const auto logged = wholeNumber(m_logged);
    if (!logged || *logged < 0)
        return QStringLiteral("Logged minutes must have a valid positive number");
    if (*logged > kMaxEntryMinutes)
        return QStringLiteral("Logged minutes may not exceed %1").arg(kMaxEntryMinutes);
    const auto billed = wholeNumber(m_billed);
    if (billed && *billed < 0)
        return QStringLiteral("Billed minutes must be greater than or equal to zero");
    if (!billed)
        return QStringLiteral("Your Billing entry must have a value of 0 \r\nor better to complete this task.");
    if (*billed > kMaxEntryMinutes)
        return QStringLiteral("Billed minutes may not exceed %1").arg(kMaxEntryMinutes);
    // The cast gives null both without a contract and for one that is not timed; neither has
    // minutes to move.
    if (auto timed = std::dynamic_pointer_cast<cmlinks::ITimedContract>(m_contract)) {
        const bool isNew = m_log->TIMELOG_ID().IsNull() || m_log->TIMELOG_ID().IsUnassigned() || m_log->TIMELOG_ID().AsInteger() < 1;
        // Must run before the writes below: the old billable flag and billed minutes are read from
        // the record, and once overwritten the difference would be lost.
        if (auto delta = TimedContractAdjustment(isNew, m_log->BILLABLE().AsBoolean(), m_log->BILLMINS().AsInteger(), m_billable, *billed))
            timed->AdjustUsed(*delta);
    }
    // Both are set only by EditTime; otherwise the record keeps its stored times and raw minutes.
    if (m_start && m_end) {
        m_log->SDATE().SetAsDateTime(data::toTDateTime(*m_start));
        m_log->EDATE().SetAsDateTime(data::toTDateTime(*m_end));
        m_log->RAWMINS().SetAsInteger(m_raw);
    }
    m_log->LOGMINS().SetAsInteger(*logged);
    m_log->BILLABLE().SetAsBoolean(m_billable);
    m_log->BILLMINS().SetAsInteger(*billed);
    if (m_ratePanel) {
        m_log->BILLRATE().SetAsString(m_rate);
        m_log->BILLAMNT().SetAsFloat(BilledHoursValue(*billed));
    } else {
        // Without the rate panel the billed amount is cleared to null, while BILLRATE is left
        // untouched.
        m_log->BILLAMNT().SetValue(data::nullVariant());
    }
    return QString();
}

} // namespace kv::inquiry
