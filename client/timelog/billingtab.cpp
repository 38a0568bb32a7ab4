/*
 * Shows an inquiry's billing records as a sortable list with a billable total, and edits material
 * entries through a dialog model. Both models share the same time-log objects: the tab hands a
 * record to MaterialEntryModel, whose Accept writes the entered values back into it, and the tab
 * then rebuilds its rows from the record list. A command that runs to its end calls Refresh and
 * then tellWindow, so rows and total are current before the window hears of the change. Amounts go
 * from text through AmountOf into ten-thousandths and are multiplied by CostOf. An inquiry and a
 * field mapping provider must be set before anything is added.
 */
#include "billingtab.h"

#include <maindata/globaldata.h>
#include <rules/frameworkevents.h>
#include <window/inquiryrecord.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>
#include <tables/rates.h>

#include <core/exception.h>
#include <db/connection.h>
#include <db/recordset.h>
#include <foundation/booltext.h>
#include <prompter/prompter.h>

#include <algorithm>
#include <cmath>

namespace kv::timelog {

using inquiry::Currency;

namespace {

// Empty text is not tested here, so Refresh checks the string of a quantity as well.
bool hasValue(const data::TPDField &field)
{
    return !field.IsNull() && !field.IsUnassigned();
}

// Gives nullopt for a missing, empty or non-numeric value. The flag from toLongLong keeps bad text
// from passing as id 0, so callers can tell "no rate" from a real key.
std::optional<qint64> optionalId(const QVariant &v)
{
    if (!v.isValid() || v.isNull() || v.toString().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The permission comes in as a pointer to its accessor, which keeps the null check on the user in
// one place: without a current user the right is false.
bool right(const std::shared_ptr<data::IUSERS> &user, data::TPDField &(data::IUSERS::*field)())
{
    return user && ((*user).*field)().AsBoolean();
}

} // namespace

std::optional<Currency> CostOf(Currency quantity, Currency rate)
{
    // Both factors are scaled by 10000, so the product is scaled by 10000 twice and can exceed 64
    // bits long before the final cost does. The 128-bit type holds it until it is scaled back.
    const __int128 product = __int128(quantity.tenThousandths) * rate.tenThousandths;
    const bool negative = product < 0;
    __int128 magnitude = negative ? -product : product;
    // Adding half the divisor to the magnitude rounds halves up, and the sign is put back
    // afterwards, so negatives mirror positives. Quantity 1.5 at 2.25 is 15000 * 22500 =
    // 337500000, giving 33750 or 3.3750; 0.0001 at 0.5 is 5000, which becomes 1, and -0.0001 at
    // 0.5 becomes -1.
    magnitude = (magnitude + 5000) / 10000;
    if (magnitude > __int128(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return Currency{negative ? -qint64(magnitude) : qint64(magnitude)};
}

Currency AmountOf(const QString &text)
{
    // The fixed-point parse goes first so that ordinary decimals never pass through a double; the
    // floating route below is for number text that parse rejects.
    if (auto exact = Currency::parse(text))
        return *exact;
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // The bound keeps the scaled value inside qint64: 9.0e14 * 10000 is 9.0e18, just under the
    // limit of about 9.22e18. Beyond it llround would have no valid result, so such input counts
    // as zero, like text that is no number.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 9.0e14)
        return {};
    return Currency{qint64(std::llround(value * 10000.0))};
}

// --- MaterialEntryModel

MaterialEntryModel::MaterialEntryModel(const inquiry::DialogServices &services) : m_services(services)
{
    auto &db = *m_services.mainData->Connection();
    // The placeholder with id -1 stays at index 0, so the list is never empty and SelectCategory
    // can clamp into it. A negative id there means "no category" and skips the product query.
    m_categories = {{QStringLiteral("(Not Specified)"), -1}};
    auto cats = db.query(QStringLiteral("SELECT CATEGORY_ID, CATNAME FROM CATEGORY ORDER BY CATNAME"));
    if (!cats)
        throw Exception(cats.error());
    for (auto &rs = **cats; !rs.eof(); rs.next())
        m_categories << BillingChoice{rs.value(1).toString(), rs.value(0).toLongLong()};
    m_products = {{QStringLiteral("(Not Specified)"), -1}};

    auto user = m_services.mainData->CurrentUser();
    m_rateSelect = right(user, &data::IUSERS::SEC_TMBILL_RATESELECT);
    m_rateValue = right(user, &data::IUSERS::SEC_TMBILL_RATEVALUE);
    m_billableRight = right(user, &data::IUSERS::SEC_TMBILL_BILLABLE);
    // Without a user the chooser is no supervisor and has user and department id 0, so the
    // restriction test below still has defined input.
    const inquiry::RateChooser chooser{user && user->SUPERVISOR().AsBoolean(), user ? user->USERS_ID().AsInteger() : 0,
                                       user ? user->DEPTS_ID().AsInteger() : 0};
    auto rates = db.query(QStringLiteral("SELECT RATES_ID, RATENAME, RATEVALUE, RATERESTRICTED, RATEUSERONLY, RATEDEPTONLY FROM RATES "
                                         "WHERE %1 ORDER BY %2")
                              .arg(QLatin1String(tables::kUnitRatesWhere), QLatin1String(tables::kRatesOrder)));
    if (!rates)
        throw Exception(rates.error());
    for (auto &rs = **rates; !rs.eof(); rs.next()) {
        // A null or empty restriction column becomes nullopt, which keeps "not restricted to a
        // user or department" apart from a restriction to id 0.
        auto userOnly = optionalId(rs.value(4));
        auto deptOnly = optionalId(rs.value(5));
        const inquiry::RateRestrictions restrictions{StrToBoolDef(rs.value(3).toString(), false),
                                                     userOnly ? std::optional<int>(int(*userOnly)) : std::nullopt,
                                                     deptOnly ? std::optional<int>(int(*deptOnly)) : std::nullopt};
        if (!inquiry::RateVisible(restrictions, chooser))
            continue;
        const QVariant value = rs.value(2);
        QString text = rs.value(1).toString();
        // The amount is appended just for a rate that stores one; otherwise AmountOf would turn
        // the missing value into a zero price beside the name.
        if (!value.isNull() && !value.toString().isEmpty())
            text += QStringLiteral("   ") + AmountOf(value.toString()).toFixed2();
        m_rates << BillingChoice{text, rs.value(0).toLongLong()};
    }
    if (m_rates.isEmpty())
        m_billingLabel = QStringLiteral("No predefined billing rates are available for selection.");
    else
        m_rate = 0;
    // Fills in the text of the preselected first rate. No provider is set yet, so a rate with a
    // mapping leaves the text alone until SetFieldMappingProvider evaluates it again.
    evaluateRate();
}

void MaterialEntryModel::SelectCategory(int index)
{
    // Out-of-range indexes are pulled to the nearest entry, so -1 selects the placeholder. The
    // products are reset before the query, which drops a product chosen under the previous
    // category.
    m_category = std::clamp(index, 0, int(m_categories.size()) - 1);
    m_products = {{QStringLiteral("(Not Specified)"), -1}};
    m_product = 0;
    const qint64 id = m_categories.at(m_category).id;
    if (id < 0)
        return;
    auto rows = m_services.mainData->Connection()->query(
        QStringLiteral("SELECT PROD_ID, PRODDESC FROM PROD WHERE CATEGORY_ID = :c ORDER BY PRODDESC"), {{QStringLiteral(":c"), id}});
    if (!rows)
        throw Exception(rows.error());
    for (auto &rs = **rows; !rs.eof(); rs.next())
        m_products << BillingChoice{rs.value(1).toString(), rs.value(0).toLongLong()};
}

void MaterialEntryModel::SelectRate(int index)
{
    // Unlike SelectCategory, a bad index is ignored and the current rate and its text stay as they
    // are.
    if (index < 0 || index >= m_rates.size())
        return;
    m_rate = index;
    evaluateRate();
}

void MaterialEntryModel::SetFieldMappingProvider(inquiry::IFieldMappingProvider *provider)
{
    // The rate is worked out again because a mapped rate could not be resolved before. This
    // overwrites the rate text, so call it before SetTimeLog, which then puts a stored rate on
    // top.
    m_provider = provider;
    evaluateRate();
}

// Derives the rate text from the selected rate's row. Without a mapping the row's own RATEVALUE is
// used. With a mapping the provider supplies a value, which is either looked up through the rules
// or taken as the rate itself. The text stays unchanged when no rate is selected, its row is gone,
// or a mapping has no provider.
void MaterialEntryModel::evaluateRate()
{
    if (m_rate < 0 || m_rate >= m_rates.size())
        return;
    auto rows = m_services.mainData->Connection()->query(
        QStringLiteral("SELECT RATEVALUE, RATEMAPPING, RATELOOKUP FROM RATES WHERE RATES_ID = :id"),
        {{QStringLiteral(":id"), m_rates.at(m_rate).id}});
    if (!rows)
        throw Exception(rows.error());
    auto &rs = **rows;
    if (rs.eof())
        return;
    const QString value = rs.value(0).toString();
    const QString mapping = rs.value(1).toString();
    const QString lookup = rs.value(2).toString();
    if (mapping.isEmpty()) {
        m_rateText = AmountOf(value).toFixed2();
        return;
    }
    if (!m_provider)
        return;
    const QString mapped = m_provider->GetMappedValue(mapping);
    if (!lookup.isEmpty())
        m_rateText = AmountOf(m_services.rules ? m_services.rules->LookupRate(mapped, lookup) : QString()).toFixed2();
    else
        m_rateText = Currency::parse(mapped.trimmed()) ? AmountOf(mapped).toFixed2() : AmountOf(value).toFixed2();
}

// Loads a record into the dialog's fields. The rate index is set directly instead of through
// SelectRate, so evaluateRate does not run and the rate text stays free for the record's own
// BILLRATE.
void MaterialEntryModel::SetTimeLog(std::shared_ptr<data::ITIMELOG> log)
{
    m_log = std::move(log);
    if (!m_log)
        return;
    if (auto rateId = optionalId(m_log->RATES_ID().Value())) {
        auto rows = m_services.mainData->Connection()->query(
            QStringLiteral("SELECT CATEGORY_ID, RATENAME FROM RATES WHERE RATES_ID = :id"), {{QStringLiteral(":id"), *rateId}});
        if (rows && !(*rows)->eof()) {
            // A rate without a category maps to -1, the placeholder's id, so the loop below then
            // selects "(Not Specified)".
            const qint64 categoryId = (*rows)->value(0).isNull() ? -1 : (*rows)->value(0).toLongLong();
            for (int i = 0; i < m_categories.size(); ++i)
                if (m_categories.at(i).id == categoryId)
                    SelectCategory(i);
            auto found = std::find_if(m_rates.begin(), m_rates.end(), [&](const BillingChoice &c) { return c.id == *rateId; });
            // The record's rate can be absent from the list, for instance because RateVisible
            // filtered it out for this user. It is then appended by name and the box is locked, so
            // the entry keeps its rate and the user cannot switch away from it.
            if (found == m_rates.end()) {
                m_rates << BillingChoice{(*rows)->value(1).toString(), *rateId};
                m_rate = int(m_rates.size()) - 1;
                m_rateLocked = true;
            } else {
                m_rate = int(found - m_rates.begin());
            }
        }
    }
    m_action = m_log->LOGACTION().AsString();
    m_units = m_log->BILLAMNT().AsString();
    // An empty stored rate keeps the text evaluateRate produced, which is how a new entry starts
    // with the default rate's price.
    if (!m_log->BILLRATE().AsString().isEmpty())
        m_rateText = m_log->BILLRATE().AsString();
    m_notes = m_log->BILLNOTES().AsString();
    m_billable = m_log->BILLABLE().AsBoolean();
}

QString MaterialEntryModel::CostText() const
{
    Currency cost;
    // An entry that is not billable, an unreadable rate or a product too large for the currency
    // type all come out as zero.
    if (m_billable)
        cost = CostOf(AmountOf(m_units), Currency::parse(m_rateText.trimmed()).value_or(Currency{})).value_or(Currency{});
    return QStringLiteral("The total cost for this entry is ") + cost.toFixed2();
}

bool MaterialEntryModel::Accept()
{
    if (!m_log)
        return false;
    // The check comes before the first write, so a rejected action leaves the record untouched and
    // the dialog can stay open.
    if (!inquiry::CheckListText(m_services, QStringLiteral("TIMELOG"), QStringLiteral("ACTION"), m_action, QStringLiteral("Action")))
        return false;
    // Material is billed by units, so any minutes on the record are cleared.
    m_log->BILLMINS().SetValue(data::nullVariant());
    m_log->BILLABLE().SetAsBoolean(m_billable);
    // Empty text is stored as null and not as an empty string; the notes below follow the same
    // rule.
    if (m_action.isEmpty())
        m_log->LOGACTION().SetValue(data::nullVariant());
    else
        m_log->LOGACTION().SetAsString(m_action);
    if (m_notes.isEmpty())
        m_log->BILLNOTES().SetValue(data::nullVariant());
    else
        m_log->BILLNOTES().SetAsString(m_notes);
    if (m_rate >= 0 && m_rate < m_rates.size())
        m_log->RATES_ID().SetValue(m_rates.at(m_rate).id);
    else
        m_log->RATES_ID().SetValue(data::nullVariant());
    m_log->BILLAMNT().SetAsString(m_units);
    m_log->BILLRATE().SetAsString(m_rateText);
    return true;
}

// --- BillingTabModel

BillingTabModel::BillingTabModel(TimeLogServices services)
    : m_services(std::move(services)), m_model(std::make_unique<TimeLogRowsModel>(ColumnTitles()))
{
    m_model->setRightAligned({Minutes, Quantity, Rate, Cost});
    auto user = m_services.dialog.mainData->CurrentUser();
    m_add = right(user, &data::IUSERS::SEC_ADD_TMBILL);
    m_edit = right(user, &data::IUSERS::SEC_EDIT_TMBILL);
    m_delete = right(user, &data::IUSERS::SEC_DEL_TMBILL);
}

BillingTabModel::~BillingTabModel() = default;

QStringList BillingTabModel::ColumnTitles()
{
    return {QStringLiteral("Date"),   QStringLiteral("Type"),      QStringLiteral("Billing"), QStringLiteral("Action"), QStringLiteral("Minutes"),
            QStringLiteral("Hrs/Units"), QStringLiteral("Rate"),    QStringLiteral("Cost"),    QStringLiteral("Posted")};
}

void BillingTabModel::SetTimeLogs(const inquiry::RecordList &list)
{
    m_logs = list;
    Refresh();
}

void BillingTabModel::SetInquiry(const data::IInterfacePtr &inquiry)
{
    // Supports yields null for an object without this interface, and AddTime and AddMaterial then
    // throw.
    m_inquiry = data::Supports<data::IINQUIRY>(inquiry);
}

void BillingTabModel::SetCategoryProductSource(inquiry::IGetCurrentCategoryProduct *source)
{
    // The source may also implement these two interfaces; one it lacks leaves the earlier provider
    // or id generator in place. The lambda holds a plain pointer, so the window must outlive its
    // use here.
    if (auto *provider = dynamic_cast<inquiry::IFieldMappingProvider *>(source))
        m_provider = provider;
    if (auto *window = dynamic_cast<inquiry::TInquiryRecordModel *>(source))
        m_nextTempId = [window] { return window->NextTempId(); };
}

inquiry::IFieldMappingProvider &BillingTabModel::provider() const
{
    if (!m_provider)
        throw inquiry::EFrameworkAssertion(QStringLiteral("Parent does not support IFieldMappingProvider"));
    return *m_provider;
}

// Rebuilds total, rows, order and item model from the record list. It starts from the list's order
// each time, so the sort is applied anew and ties fall back to list order.
void BillingTabModel::Refresh()
{
    inquiry::HourglassScope busy(m_services.dialog);
    m_rows.clear();
    Currency total;
    if (m_logs)
        for (const auto &item : *m_logs) {
            auto log = data::Supports<data::ITIMELOG>(item);
            if (!log)
                continue;
            const Currency quantity = AmountOf(log->BILLAMNT().AsString());
            const Currency rate = AmountOf(log->BILLRATE().AsString());
            // The total is taken before the row filter, so it also counts billable records that
            // get no row. It adds unrounded ten-thousandths: two costs of 3.3750 sum to 67500,
            // shown as 6.75.
            if (log->BILLABLE().AsBoolean())
                total.tenThousandths += CostOf(quantity, rate).value_or(Currency{}).tenThousandths;
            // A row needs a stored quantity, and quantity or rate must be above zero. Quantity 0
            // at rate 50 is listed; 0 at 0 is not.
            if (hasValue(log->BILLAMNT()) && !log->BILLAMNT().AsString().isEmpty()
                && (quantity.tenThousandths > 0 || rate.tenThousandths > 0))
                m_rows.push_back(log);
        }
    m_balance = QStringLiteral("Total billable cost for this inquiry: ") + total.toFixed2();
    if (m_sortColumn >= 0) {
        // Keys are computed once per row up front, since sortText can query the database and a
        // sort compares a row many times. The rows must keep their order until the keys are
        // complete, because sortText finds its record by row number.
        std::vector<std::pair<std::shared_ptr<data::ITIMELOG>, QString>> keyed;
        for (int r = 0; r < RowCount(); ++r)
            keyed.emplace_back(m_rows[size_t(r)], sortText(r, m_sortColumn));
        const bool desc = m_descending;
        std::stable_sort(keyed.begin(), keyed.end(), [desc](const auto &a, const auto &b) {
            const int cmp = a.second.compare(b.second, Qt::CaseInsensitive);
            return desc ? cmp > 0 : cmp < 0;
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            m_rows[i] = keyed[i].first;
    }
    // Comes after the sort, because Cell reads m_rows by index.
    m_model->fill(m_rows, [this](int row, int column) { return Cell(row, column); });
}

void BillingTabModel::tellWindow()
{
    // Time worked is updated before the window refreshes, so the other pages can pick up the new
    // figure. Either pointer may be null.
    if (m_timeWorked)
        m_timeWorked->UpdateTimeWorked();
    if (m_window)
        m_window->Refresh();
}

std::optional<BillingTabModel::RateInfo> BillingTabModel::rateOf(const data::ITIMELOG &constLog) const
{
    // The record's field accessors are not const, so the cast is needed to read through them;
    // nothing is written.
    auto &log = const_cast<data::ITIMELOG &>(constLog);
    const auto id = optionalId(log.RATES_ID().Value());
    if (!id)
        return std::nullopt;
    auto rows = m_services.dialog.mainData->Connection()->query(QStringLiteral("SELECT RATENAME, RATETYPE FROM RATES WHERE RATES_ID = :id"),
                                                              {{QStringLiteral(":id"), *id}});
    if (!rows || (*rows)->eof())
        return std::nullopt;
    return RateInfo{(*rows)->value(0).toString(), (*rows)->value(1).toString()};
}

std::shared_ptr<data::ITIMELOG> BillingTabModel::TimeLogAt(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[size_t(row)] : nullptr;
}

bool BillingTabModel::IsMaterial(int row) const
{
    auto log = TimeLogAt(row);
    if (!log)
        return false;
    const auto rate = rateOf(*log);
    // A record with no rate, or one whose rate row cannot be read, counts as time. Any rate type
    // other than TIME and VARTIME counts as material.
    if (!rate)
        return false;
    const QString type = rate->type.toUpper();
    return type != QLatin1String("TIME") && type != QLatin1String("VARTIME");
}

QString BillingTabModel::Cell(int row, int column) const
{
    auto log = TimeLogAt(row);
    if (!log)
        return {};
    const FormatSettings &fs = m_services.dialog.formatSettings;
    switch (column) {
    case Date:
        return hasValue(log->SDATE()) ? fs.formatDateTime(fs.shortDateFormat, data::fromTDateTime(log->SDATE().AsDateTime())) : QString();
    case Type: return IsMaterial(row) ? QStringLiteral("Material") : QStringLiteral("Time");
    case Billing: {
        // Billing and Type both go through rateOf, so filling one row costs two queries.
        const auto rate = rateOf(*log);
        return rate ? rate->name : QStringLiteral("(unknown/not specified)");
    }
    case Action: return log->LOGACTION().AsString();
    case Minutes: return log->BILLMINS().AsString();
    case Quantity: return AmountOf(log->BILLAMNT().AsString()).toFixed2();
    case Rate: return AmountOf(log->BILLRATE().AsString()).toFixed2();
    case Cost:
        if (!log->BILLABLE().AsBoolean())
            return QStringLiteral("N/A");
        return CostOf(AmountOf(log->BILLAMNT().AsString()), AmountOf(log->BILLRATE().AsString())).value_or(Currency{}).toFixed2();
    case Posted: return log->POSTED().AsBoolean() ? QStringLiteral("Yes") : QString();
    default: return {};
    }
}

// Builds keys whose text order matches the value order. Numbers are right-aligned with leading
// spaces, so 9.50 sorts before 10.00, where plain text would put "10.00" first. The caller must
// pass a valid row, since the record is not checked for null.
QString BillingTabModel::sortText(int row, int column) const
{
    auto log = TimeLogAt(row);
    const auto padded = [](Currency c, int width) {
        return QStringLiteral("%1").arg(c.toFixed2(), width);
    };
    switch (column) {
    case Cost:
        // Entries shown as "N/A" sort as zero.
        return padded(log->BILLABLE().AsBoolean()
                          ? CostOf(AmountOf(log->BILLAMNT().AsString()), AmountOf(log->BILLRATE().AsString())).value_or(Currency{})
                          : Currency{},
                      12);
    case Quantity: return padded(AmountOf(log->BILLAMNT().AsString()), 12);
    case Rate: return padded(AmountOf(log->BILLRATE().AsString()), 12);
    case Billing: {
        const auto rate = rateOf(*log);
        return rate ? rate->name.toUpper() : QString();
    }
    case Minutes: return QStringLiteral("%1").arg(log->BILLMINS().AsInteger(), 10);
    case Type:
    case Date: {
        // Year-first digits make text order chronological, whatever the display format. A missing
        // date gives an empty key, which sorts first.
        const QString stamp = hasValue(log->SDATE())
                                  ? data::fromTDateTime(log->SDATE().AsDateTime()).toString(QStringLiteral("yyyyMMddHHmmss"))
                                  : QString();
        // The leading 0 or 1 groups time before material and the stamp orders each group by date:
        // material from 5 March 2024, 14:30 gets "120240305143000".
        return column == Type ? QString::number(IsMaterial(row) ? 1 : 0) + stamp : stamp;
    }
    default: return Cell(row, column);
    }
}

void BillingTabModel::TitleClick(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    if (column == m_sortColumn) {
        m_descending = !m_descending;
    } else {
        m_sortColumn = column;
        m_descending = false;
    }
    Refresh();
}

// Callers check m_inquiry first, as it is dereferenced here. The temporary id serves as key while
// the entry is unsaved, and the billable flag starts as the inquiry's own.
std::shared_ptr<data::ITIMELOG> BillingTabModel::newRecord()
{
    auto log = m_services.dialog.rules->NewTimeLog();
    if (m_nextTempId)
        log->TIMELOG_ID().SetAsInteger(m_nextTempId());
    log->BILLABLE().SetValue(m_inquiry->BILLABLE().Value());
    return log;
}

bool BillingTabModel::AddTime()
{
    if (!m_inquiry)
        throw inquiry::EFrameworkAssertion(QStringLiteral("FInquiry is unassigned"));
    if (!m_add || !m_logs)
        return false;
    auto log = newRecord();
    log->ConID().SetAsString(m_inquiry->ConID().AsString());
    log->INQUIRY_ID().SetValue(m_inquiry->INQUIRY_ID().Value());
    // Fetched before the callback is tested, so a missing provider throws while the record is
    // still outside the list.
    auto &mapping = provider();
    const bool ok = m_services.billingInfo && m_services.billingInfo(m_inquiry, nullptr, log, mapping, false) == inquiry::EntryResult::Ok;
    // The record joins the list on Ok alone; after a cancel its last reference goes away with this
    // method. The refresh below runs either way.
    if (ok)
        m_logs->push_back(log);
    Refresh();
    tellWindow();
    return ok;
}

bool BillingTabModel::AddMaterial()
{
    if (!m_inquiry)
        throw inquiry::EFrameworkAssertion(QStringLiteral("FInquiry is unassigned"));
    if (!m_add || !m_logs)
        return false;
    auto log = newRecord();
    // Set before SetTimeLog, which reads the quantity into the dialog's units.
    log->BILLAMNT().SetAsInteger(1);
    MaterialEntryModel dialog(m_services.dialog);
    dialog.SetFieldMappingProvider(&provider());
    dialog.SetTimeLog(log);
    const bool ok = m_services.material && m_services.material(dialog);
    if (ok)
        m_logs->push_back(log);
    Refresh();
    tellWindow();
    return ok;
}

void BillingTabModel::Edit(int row)
{
    auto log = TimeLogAt(row);
    if (!log || !m_edit)
        return;
    // A record without a rate is edited as time. One that names a rate which cannot be read
    // throws, since there is no way to choose between the two dialogs.
    bool time = true;
    if (optionalId(log->RATES_ID().Value())) {
        const auto rate = rateOf(*log);
        if (!rate)
            throw Exception(QStringLiteral("Item does not support IRates"));
        const QString type = rate->type.toUpper();
        time = type == QLatin1String("TIME") || type == QLatin1String("VARTIME");
    }
    if (time) {
        auto &mapping = provider();
        if (m_services.billingInfo)
            m_services.billingInfo(m_inquiry, nullptr, log, mapping, false);
    } else {
        // The dialog shares the record with the list, so accepted changes need no write-back and
        // the refresh picks them up.
        MaterialEntryModel dialog(m_services.dialog);
        dialog.SetTimeLog(log);
        if (m_services.material)
            m_services.material(dialog);
    }
    Refresh();
    tellWindow();
}

bool BillingTabModel::Delete(int row)
{
    auto log = TimeLogAt(row);
    if (!log || !m_delete || !m_logs)
        return false;
    if (!m_services.dialog.prompter->confirm(QStringLiteral("Confirm"),
                                             QStringLiteral("Are you sure you wish to delete the selected billing record?")))
        return false;
    // The focused row's own record (several unsaved entries can share a key).
    auto it = std::find_if(m_logs->begin(), m_logs->end(),
                           [&log](const data::IInterfacePtr &item) { return data::Supports<data::ITIMELOG>(item) == log; });
    if (it != m_logs->end()) {
        // Noted among the deleted records before the erase, which invalidates the iterator. The
        // local pointer keeps the record alive meanwhile.
        if (m_deleted)
            m_deleted->push_back(*it);
        m_logs->erase(it);
    }
    Refresh();
    tellWindow();
    return true;
}

} // namespace kv::timelog
