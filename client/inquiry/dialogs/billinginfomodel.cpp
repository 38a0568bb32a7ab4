/*
 * Holds the state of a billing dialog without its widgets and writes the accepted values to a
 * time-log record. The constructor reads settings, rights and the user list; SetContract may then
 * fill the rates, and SetTimeLog lays the record's own values over them. Call SetInquiry,
 * SetContract and SetTimeLog in that order: the first drops the contract, and the last passes it
 * to the new TimeEntryModel and searches the rate list. Rate text passes through m_rateText to
 * that model, whichever side is set first. Failed list and rate queries throw Exception.
 */
#include "billinginfomodel.h"

#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>
#include <tables/kelvarodminterfaces.h>
#include <tables/rates.h>

#include <linkclient/contract.h>

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>
#include <foundation/booltext.h>
#include <framework/orvdmframework.h>
#include <prompter/prompter.h>

namespace kv::inquiry {

namespace {

bool right(const std::shared_ptr<data::IUSERS> &user, data::TPDField &(data::IUSERS::*field)())
{
    // With no user the answer is false, so a missing login grants nothing.
    return user && ((*user).*field)().AsBoolean();
}

std::optional<int> optionalInt(const QVariant &v)
{
    // Keeps "no id" apart from id 0: " 12 " gives 12 and "0" gives 0, while null, blank and "1.5"
    // give nothing.
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// A currency text in the fixed format with two decimals; 0 when it is no number.
QString fixed2(const QString &text)
{
    return Currency::parse(text.trimmed()).value_or(Currency{}).toFixed2();
}

} // namespace

BillingInfoModel::BillingInfoModel(DialogServices services) : m_services(std::move(services))
{
    auto &settings = m_services.mainData->Settings();
    m_settings = TimeSettings::read(
        [&settings](const QString &name, const QString &def) { return settings.GetSettingDef(QStringLiteral("TIMEFILE"), name, def); });
    // The setting defaults to "0"; with rates off, SetContract stops early and the rate list stays
    // empty.
    m_useRates = SettingBool(settings.GetSettingDef(QStringLiteral("ADVTIME"), QStringLiteral("USETIMEANDBILLING"), QStringLiteral("0")), false);

    auto user = m_services.mainData->CurrentUser();
    m_viewBilling = right(user, &data::IUSERS::SEC_VIEW_BILLING);
    m_billTime = right(user, &data::IUSERS::SEC_BILL_TIME);
    m_optionTime = right(user, &data::IUSERS::SEC_OPTION_TIME);
    m_rateSelect = right(user, &data::IUSERS::SEC_TMBILL_RATESELECT);
    m_rateValue = right(user, &data::IUSERS::SEC_TMBILL_RATEVALUE);
    m_timeValue = right(user, &data::IUSERS::SEC_TIME_VALUE);
    m_editTime = right(user, &data::IUSERS::SEC_EDIT_TIME);
    if (user) {
        m_supervisor = user->SUPERVISOR().AsBoolean();
        m_usersId = user->USERS_ID().AsInteger();
        m_deptsId = user->DEPTS_ID().AsInteger();
        m_defaultRate = optionalInt(user->DEFAULT_RATE_ID().Value());
    }

    auto &db = *m_services.mainData->Connection();
    auto depts = db.query(QStringLiteral("SELECT DEPTID FROM DEPTS ORDER BY DEPTID"));
    if (!depts)
        throw Exception(depts.error());
    for (auto &rs = **depts; !rs.eof(); rs.next())
        m_users << rs.value(0).toString();
    auto users = db.query(QStringLiteral("SELECT OPERID, USERACTIVE FROM USERS WHERE OPERID IS NOT NULL AND OPERID <> '' ORDER BY OPERID"));
    if (!users)
        throw Exception(users.error());
    for (auto &rs = **users; !rs.eof(); rs.next())
        if (StrToBoolDef(rs.value(1).toString(), false))
            m_users << rs.value(0).toString();
}

BillingInfoModel::~BillingInfoModel() = default;

void BillingInfoModel::SetInquiry(std::shared_ptr<data::IINQUIRY> inquiry)
{
    m_inquiry = std::move(inquiry);
    // The old contract belonged to the previous inquiry, so SetContract has to follow, even when
    // the inquiry is the same.
    m_contract.reset();
    if (!m_inquiry)
        return;
    m_contact = m_inquiry->CONNAME().AsString();
    m_company = m_inquiry->CONCOM().AsString();
    m_phone = m_inquiry->CONPHONE().AsString();
    m_fax = m_inquiry->CONFAX().AsString();
}

void BillingInfoModel::SetContract(std::shared_ptr<cmlinks::IContract> contract)
{
    m_contract = std::move(contract);
    if (!m_useRates)
        return;
    // Rates are offered with no contract (a null pointer or an INullContract) or with one that
    // supports IBillingRateContract. Another kind is still kept in m_contract, but no rates are
    // filled.
    if (m_contract && !std::dynamic_pointer_cast<cmlinks::IBillingRateContract>(m_contract)
        && !std::dynamic_pointer_cast<cmlinks::INullContract>(m_contract))
        return;
    m_ratesShown = true;
    fillRates();
}

void BillingInfoModel::fillRates()
{
    m_rates.clear();
    m_selected = -1;
    auto rows = m_services.mainData->Connection()->query(
        QStringLiteral("SELECT RATES_ID, RATENAME, RATETYPE, RATEVALUE, RATERESTRICTED, RATEUSERONLY, RATEDEPTONLY FROM RATES WHERE %1 ORDER BY %2")
            .arg(QLatin1String(tables::kTimeRatesWhere), QLatin1String(tables::kRatesOrder)));
    if (!rows)
        throw Exception(rows.error());
    auto &rs = **rows;
    if (rs.isEmpty()) {
        // An empty table explains itself in the label; a list emptied only by the visibility check
        // below leaves the label alone.
        m_billingLabel = QStringLiteral("(Rates table does not contain time based rates)");
        return;
    }
    const RateChooser chooser{m_supervisor, m_usersId, m_deptsId};
    for (; !rs.eof(); rs.next()) {
        const RateRestrictions restrictions{StrToBoolDef(rs.value(4).toString(), false), optionalInt(rs.value(5)), optionalInt(rs.value(6))};
        if (!RateVisible(restrictions, chooser))
            continue;
        BillingRateItem item;
        item.ratesId = rs.value(0).toInt();
        const QString name = rs.value(1).toString();
        // A VARTIME rate shows its name alone; another type adds its amount, so "Standard" with
        // value 85 reads "Standard   85.00".
        item.text = rs.value(2).toString().compare(QLatin1String("VARTIME"), Qt::CaseInsensitive) == 0
                        ? name
                        : name + QStringLiteral("   ") + fixed2(rs.value(3).toString());
        // The size before the append is the index this item is about to get.
        if (m_defaultRate && *m_defaultRate == item.ratesId)
            m_selected = int(m_rates.size());
        m_rates << item;
    }
    // Without a visible default rate the first one is chosen; an empty list keeps -1, and
    // evaluateRate then does nothing.
    if (m_selected < 0 && !m_rates.isEmpty())
        m_selected = 0;
    evaluateRate();
}

void BillingInfoModel::SelectRate(int index)
{
    // An index out of range becomes -1, which clears the selection but leaves the rate text as it
    // was.
    m_selected = index >= 0 && index < m_rates.size() ? index : -1;
    evaluateRate();
}

void BillingInfoModel::evaluateRate()
{
    if (m_selected < 0)
        return;
    // The list items carry only text and id, so the value and its mapping are read again for the
    // selected rate.
    auto rows = m_services.mainData->Connection()->query(
        QStringLiteral("SELECT RATEVALUE, RATEMAPPING, RATELOOKUP FROM RATES WHERE RATES_ID = :id"),
        {{QStringLiteral(":id"), m_rates.at(m_selected).ratesId}});
    if (!rows)
        throw Exception(rows.error());
    auto &rs = **rows;
    if (rs.eof())
        return;
    const QString value = rs.value(0).toString();
    const QString mapping = rs.value(1).toString();
    const QString lookup = rs.value(2).toString();
    if (mapping.isEmpty()) {
        SetRateText(fixed2(value));
        return;
    }
    // A mapped rate has to wait for its provider; SetFieldMappingProvider runs this evaluation
    // again.
    if (!m_provider)
        return;
    const QString mapped = m_provider->GetMappedValue(mapping);
    // A lookup name sends the mapped value through the rules. Without one, the mapped value is
    // itself the rate if it is a number, else RATEVALUE steps in: with RATEVALUE 50, "62.5" gives
    // 62.50 and "n/a" gives 50.00.
    if (!lookup.isEmpty())
        SetRateText(fixed2(m_services.rules ? m_services.rules->LookupRate(mapped, lookup) : QString()));
    else
        SetRateText(Currency::parse(mapped.trimmed()) ? fixed2(mapped) : fixed2(value));
}

void BillingInfoModel::SetRateText(const QString &text)
{
    m_rateText = text;
    // Before SetTimeLog there is no entry model; the text waits in m_rateText and is handed over
    // at the end of that method.
    if (m_entry)
        m_entry->SetRatePanel(m_ratesShown, m_rateText);
}

QString BillingInfoModel::dateTimeText(const QDateTime &moment) const
{
    const FormatSettings &fs = m_services.formatSettings;
    return QStringLiteral("%1 at %2").arg(fs.formatDateTime(fs.shortDateFormat, moment), fs.formatDateTime(fs.longTimeFormat, moment));
}

void BillingInfoModel::SetTimeLog(std::shared_ptr<data::ITIMELOG> log)
{
    m_log = std::move(log);
    // The log must not be null. The entry model is built with the contract held now; SetContract
    // does not pass a later one on.
    m_entry = std::make_unique<TimeEntryModel>(m_settings, m_log, m_contract);
    // An unset date is not converted; m_startAt stays invalid on first use and the shown text is
    // then empty.
    if (!m_log->SDATE().IsNull() && !m_log->SDATE().IsUnassigned())
        m_startAt = data::fromTDateTime(m_log->SDATE().AsDateTime());
    if (!m_log->EDATE().IsNull() && !m_log->EDATE().IsUnassigned())
        m_endAt = data::fromTDateTime(m_log->EDATE().AsDateTime());
    m_startText = m_startAt.isValid() ? dateTimeText(m_startAt) : QString();
    m_endText = m_endAt.isValid() ? dateTimeText(m_endAt) : QString();
    m_user = m_log->OPERID().AsString();
    m_action = m_log->LOGACTION().AsString();
    m_notes = m_log->BILLNOTES().AsString();
    if (const auto rateId = optionalInt(m_log->RATES_ID().Value())) {
        auto name = m_services.mainData->Connection()->scalar(QStringLiteral("SELECT RATENAME FROM RATES WHERE RATES_ID = :id"),
                                                              {{QStringLiteral(":id"), *rateId}});
        // If the lookup fails or the rate is gone, the selection made by fillRates stands.
        if (name.ok() && !name->isNull()) {
            int found = -1;
            for (int i = 0; i < m_rates.size(); ++i)
                if (m_rates.at(i).ratesId == *rateId)
                    found = i;
            if (found < 0) {
                // A rate this user may not choose (or no longer a time
                // rate) still shows, but cannot be changed.
                m_rates << BillingRateItem{name->toString(), *rateId};
                found = int(m_rates.size()) - 1;
                // Switches off rateBoxEnabled(); nothing in this class resets it.
                m_rateLocked = true;
            }
            // Set directly rather than through SelectRate, which would evaluate the rate and
            // replace the current rate text.
            m_selected = found;
        }
    }
    // The amount stored in the record takes precedence over the one evaluated from the rate table.
    if (m_ratesShown && !m_log->BILLRATE().IsNull() && !m_log->BILLRATE().AsString().isEmpty())
        m_rateText = fixed2(m_log->BILLRATE().AsString());
    m_entry->SetRatePanel(m_ratesShown, m_rateText);
}

void BillingInfoModel::SetFieldMappingProvider(IFieldMappingProvider *provider)
{
    m_provider = provider;
    // evaluateRate replaces whatever rate text stands by now, unless it finds nothing to evaluate.
    if (m_ratesShown)
        evaluateRate();
}

void BillingInfoModel::EditTime(const QDateTime &start, const QDateTime &end)
{
    if (!m_entry)
        return;
    m_entry->EditTime(start, end);
    m_startAt = start;
    m_endAt = end;
    m_startText = dateTimeText(start);
    m_endText = dateTimeText(end);
}

BillingInfoModel::Field BillingInfoModel::accept(const QString &user, const QString &action, const QString &notes)
{
    if (!m_entry)
        return Field::Other;
    // Both checks come before the field writes below, so a refusal returns without reaching them.
    if (!CheckListText(m_services, QStringLiteral("TIMELOG"), QStringLiteral("ACTION"), action, QStringLiteral("Action")))
        return Field::Action;
    const QString refused = m_entry->Accept();
    if (!refused.isEmpty()) {
        m_services.prompter->error(errorCaption(), refused);
        // The control is picked from the first word of the refusal text, so rewording those
        // messages in TimeEntryModel would send the focus to Other.
        if (refused.startsWith(QLatin1String("Logged")))
            return Field::Logged;
        if (refused.startsWith(QLatin1String("Billed")))
            return Field::Billed;
        return Field::Other;
    }
    m_user = user;
    m_action = action;
    m_notes = notes;
    // Empty text is stored as null, not as an empty string.
    auto setText = [](data::TPDField &field, const QString &text) {
        if (text.isEmpty())
            field.SetValue(data::nullVariant());
        else
            field.SetAsString(text);
    };
    setText(m_log->OPERID(), user);
    setText(m_log->BILLNOTES(), notes);
    // Unlike user and notes, an empty action leaves the stored LOGACTION unchanged.
    if (!action.isEmpty())
        m_log->LOGACTION().SetAsString(action);
    // Without a selected rate the record keeps the RATES_ID it had.
    if (m_selected >= 0)
        m_log->RATES_ID().SetAsInteger(m_rates.at(m_selected).ratesId);
    return Field::None;
}

} // namespace kv::inquiry
