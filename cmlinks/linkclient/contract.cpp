/*
 * Loads a contact's support contract from mapped link fields, judges whether it still holds and
 * writes changes back. Construction looks up the field names through the environment's setting
 * callback and reads the values, so a created contract is already filled. Setters change memory,
 * and Update sends the result to the link. Counted contracts keep the charges made through this
 * object apart from the total, so that Update can merge them with the count stored by then.
 * SavePoint returns a closure that restores the values in memory and leaves the link alone.
 */
#include "contract.h"

#include <contract/linkerrors.h>
#include <contract/linkinterfaces.h>

#include <foundation/dateconvert.h>
#include <foundation/exceptionclasses.h>
#include <foundation/fixdateutils.h>

namespace kv::cmlinks {

namespace {

// Dates travel to the link as ISO dates: the built-in contact manager stores
// them as such and every reader below takes them back, whatever the locale.
QString dateText(const QDateTime &value)
{
    return value.date().toString(Qt::ISODate);
}

} // namespace

QDateTime contractDayZero()
{
    // Day zero at midnight stands for "no date": empty or unmapped date fields are loaded as this
    // value.
    return QDateTime(DateSystemDayZero(), QTime(0, 0));
}

bool isContractDayZero(const QDateTime &value)
{
    // An invalid value counts as "no date" too, and the time of day is ignored.
    return !value.isValid() || value.date() == DateSystemDayZero();
}

// Creating a fixed contract reads from the link, so configuration and link errors can be raised
// from here. None and Dynamic have no class of their own and give an empty reference, which the
// caller must test for.
ContractRef TrackedContractFactory::createContract(TContractKind kind, const QString &contactId, const QString &altContactId)
{
    switch (kind) {
    case TContractKind::Null:
        return std::make_shared<TNullContract>(m_environment, contactId, altContactId);
    case TContractKind::Fixed:
        return std::make_shared<TFixedContract>(m_environment, contactId, altContactId);
    case TContractKind::BillingRate:
        return std::make_shared<TBillingRateContract>(m_environment, contactId, altContactId);
    case TContractKind::Incident:
        return std::make_shared<TIncidentContract>(m_environment, contactId, altContactId);
    case TContractKind::Timed:
        return std::make_shared<TTimedContract>(m_environment, contactId, altContactId);
    case TContractKind::None:
    case TContractKind::Dynamic:
        break;
    }
    return {};
}

TFixedContract::TFixedContract(ContractEnvironment environment, const QString &contactId, const QString &altContactId)
    : TFixedContract(std::move(environment), contactId, altContactId, "TFixedContract")
{
}

// The class name is passed down for the trace line, since the base constructor does the loading
// before any derived part exists.
TFixedContract::TFixedContract(ContractEnvironment environment, const QString &contactId, const QString &altContactId,
                               const char *className)
    : m_environment(std::move(environment)), m_contactId(contactId), m_altContactId(altContactId)
{
    load(className);
}

void TFixedContract::load(const char *className)
{
    trace(QStringLiteral(":") + QLatin1String(className) + QStringLiteral(".CREATE(") + m_contactId + QLatin1Char(',')
          + m_altContactId + QLatin1Char(')'));
    // The link must be in place before the first readDate, and this check is what lets readField
    // and writeField use the contact manager interface without testing it again.
    m_link = m_environment.link ? m_environment.link() : LinkRef();
    if (!queryInterface<IOrvContactManager>(m_link))
        throw Exception(QStringLiteral("Contract: the link object does not support IOrvContactManager"));
    if (m_contactId.isEmpty())
        throw Exception(QStringLiteral("ContactId is an empty string"));
    m_startField = requiredMapping(QStringLiteral("MAP_CT_StartDate"), QStringLiteral("Start Date"));
    m_startDate = readDate(m_startField);
    m_endField = requiredMapping(QStringLiteral("MAP_CT_EndDate"), QStringLiteral("End Date"));
    m_endDate = readDate(m_endField);
    // The modification date is optional: without a mapping it starts at day zero and Update does
    // not write it. The start and end mappings are required and raise when missing.
    m_modField = m_environment.setting ? m_environment.setting(QStringLiteral("MAP_CT_ModDate")) : QString();
    m_modDate = m_modField.isEmpty() ? contractDayZero() : readDate(m_modField);
}

QDateTime TFixedContract::now() const
{
    return m_environment.clock ? m_environment.clock() : QDateTime::currentDateTime();
}

void TFixedContract::trace(const QString &line) const
{
    if (m_environment.trace)
        m_environment.trace(line);
}

QString TFixedContract::requiredMapping(const QString &settingName, const QString &what) const
{
    const QString field = m_environment.setting ? m_environment.setting(settingName) : QString();
    if (field.isEmpty())
        throw EKelvaroConfiguration(
            QStringLiteral("Unable to locate a field mapping for the %1 contract tracking field").arg(what));
    return field;
}

QString TFixedContract::idFor(const QString &fieldName) const
{
    // The alternate contact is used only if the link supports alternates, the id is not blank and
    // the link maps this field to it. A blank alternate id therefore falls back to the main
    // contact.
    auto *alt = queryInterface<IOrvAlternateContacts>(m_link);
    if (alt && !m_altContactId.trimmed().isEmpty() && valueOrRaise(alt->IsAlternateMapping(fieldName)))
        return m_altContactId;
    return m_contactId;
}

QString TFixedContract::readField(const QString &fieldName) const
{
    return valueOrRaise(queryInterface<IOrvContactManager>(m_link)->LoadContact(idFor(fieldName), fieldName));
}

void TFixedContract::writeField(const QString &fieldName, const QString &value)
{
    auto *cm = queryInterface<IOrvContactManager>(m_link);
    // A refused write would leave the counts behind in memory only; the
    // operator hears of it instead of believing the contract was saved.
    if (!valueOrRaise(cm->UpdateContact(idFor(fieldName), fieldName, value))) {
        // Fetching the reason can fail as well; its error text is then shown, so the name of the
        // refused field is not lost.
        const Result<QString> reason = cm->ErrorResultString();
        throw EContactManagerException(QStringLiteral("Unable to update the contract tracking field %1.\r\n%2")
                                           .arg(fieldName, reason.ok() ? reason.value() : reason.error()));
    }
}

QDateTime TFixedContract::readDate(const QString &fieldName) const
{
    const QString text = readField(fieldName).trimmed();
    if (text.isEmpty())
        return contractDayZero();
    // The storage form first ("yyyy-mm-dd[ hh:nn:ss]"), then the locale's.
    QDateTime value = QDateTime::fromString(QString(text).replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODate);
    if (!value.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            value = QDateTime(date, QTime(0, 0));
    }
    // Day zero is passed as the default for text that is in neither form.
    if (!value.isValid())
        value = FixStrToDateTimeDef(text, contractDayZero(), FormatSettings::system(), now());
    return QDateTime(value.date(), QTime(0, 0));
}

int TFixedContract::readCount(const QString &fieldName) const
{
    bool ok = false;
    const int value = readField(fieldName).trimmed().toInt(&ok);
    // Empty or non-integer text such as "12.5" counts as 0 and raises nothing.
    return ok ? value : 0;
}

void TFixedContract::Update()
{
    // Must precede the write, which sends m_modDate as it stands after this call.
    touch();
    if (!m_modField.isEmpty())
        writeField(m_modField, dateText(m_modDate));
}

void TFixedContract::SetEndDate(const QDateTime &value)
{
    m_endDate = value;
    touch();
}

void TFixedContract::SetStartDate(const QDateTime &value)
{
    m_startDate = value;
    touch();
}

bool TFixedContract::IsValid() const
{
    // The comparison is strict and loaded dates are at midnight, so a stored end of 2024-03-31
    // holds through 30 March and has lapsed at 00:00 on the 31st.
    return now() < m_endDate;
}

std::function<void()> TFixedContract::SavePoint()
{
    // The closure captures this, so it must not be run after the contract is destroyed.
    return [this, start = m_startDate, end = m_endDate, mod = m_modDate] {
        m_startDate = start;
        m_endDate = end;
        m_modDate = mod;
    };
}

TCountedContract::TCountedContract(ContractEnvironment environment, const QString &contactId, const QString &altContactId,
                                   int minCount, const char *className)
    : TFixedContract(std::move(environment), contactId, altContactId, className)
{
    trace(QStringLiteral("| MINCOUNT = ") + QString::number(minCount));
    // The base constructor has already set the link and checked it, so the counts can be read at
    // once.
    m_purchasedField = requiredMapping(QStringLiteral("MAP_CT_Purchased"), QStringLiteral("Purchased"));
    m_purchased = readCount(m_purchasedField);
    m_usedField = requiredMapping(QStringLiteral("MAP_CT_Used"), QStringLiteral("Used"));
    m_used = readCount(m_usedField);
}

void TCountedContract::AddUsed(int count)
{
    // m_used serves the checks in memory, while m_charged holds just the part that Update has to
    // add to the stored count.
    m_used += count;
    m_charged += count;
    touch();
}

void TCountedContract::SetPurchased(int value)
{
    m_purchased = value;
    m_purchasedSet = true;
    touch();
}

void TCountedContract::SetUsed(int value)
{
    m_used = value;
    m_usedSet = true;
    // An absolute value replaces the charges gathered so far. Later AddUsed calls still raise
    // m_used, so SetUsed(7) followed by AddUsed(1) makes Update write 8.
    m_charged = 0;
    touch();
}

void TCountedContract::Update()
{
    TFixedContract::Update();
    // Example: 10 purchased and 3 used at loading, then AddUsed(2). If another workstation has
    // stored 4 meanwhile, Update stores 4 + 2 = 6 and a balance of 4, where writing m_used would
    // have stored 5 and lost a charge.
    int used = m_used;
    if (m_usedSet) {
        writeField(m_usedField, QString::number(used));
    } else if (m_charged != 0) {
        // Another workstation may have charged the contact since this object
        // read it: add this object's charges to what is stored now, in one
        // step where the contact manager offers it.
        if (auto *counters = queryInterface<IOrvContactCounters>(link())) {
            bool ok = false;
            // The link's reply is taken as the new total; if it is not a number, the field is read
            // back instead.
            used = valueOrRaise(counters->AddToContactField(idFor(m_usedField), m_usedField, m_charged)).trimmed().toInt(&ok);
            if (!ok)
                used = readCount(m_usedField);
        } else {
            used = readCount(m_usedField) + m_charged;
            writeField(m_usedField, QString::number(used));
        }
    } else {
        // Nothing charged here: the stored count stands (written as read).
        used = readCount(m_usedField);
        writeField(m_usedField, QString::number(used));
    }
    // Unless it was set here, the purchased count is read again, so the balance reflects a
    // purchase stored since loading.
    const int purchased = m_purchasedSet ? m_purchased : readCount(m_purchasedField);
    const QString balanceField = requiredMapping(QStringLiteral("MAP_CT_Balance"), QStringLiteral("Balance"));
    writeField(balanceField, QString::number(purchased - used));
    // Memory takes over the merged counts only after the balance is written; clearing m_charged
    // keeps the next Update from adding the same charges twice.
    m_used = used;
    m_purchased = purchased;
    m_charged = 0;
    m_usedSet = false;
}

std::function<void()> TCountedContract::SavePoint()
{
    // The base closure is captured as a value and run first, so dates and counts return to the
    // same moment. The pending charge and both flags must come back with the counts, as they
    // decide how Update writes them.
    return [this, dates = TFixedContract::SavePoint(), purchased = m_purchased, used = m_used, charged = m_charged,
            usedSet = m_usedSet, purchasedSet = m_purchasedSet] {
        dates();
        m_purchased = purchased;
        m_used = used;
        m_charged = charged;
        m_usedSet = usedSet;
        m_purchasedSet = purchasedSet;
    };
}

bool TCountedContract::IsValid() const
{
    // Charges not yet saved count here as well, and 10 used of 10 purchased is no longer valid.
    return TFixedContract::IsValid() && m_used < m_purchased;
}

} // namespace kv::cmlinks
