/*
 * Turns a contract into display texts. The unit counts are filled and made visible only if the
 * contract is also an ICountedContract; countsVisible is reset first, so they do not stay visible
 * from an earlier contract.
 */
#include "contracttab.h"

#include <linkclient/contract.h>

namespace kv::inquiry {

TInqTab_ContractModel::TInqTab_ContractModel(TabServices services) : m_services(std::move(services)) {}

void TInqTab_ContractModel::SetContract(const std::shared_ptr<cmlinks::IContract> &contract)
{
    m_contract = contract;
    countsVisible = false;
    if (!contract)
        return;
    const FormatSettings fs = m_services.dialog ? m_services.dialog().formatSettings : FormatSettings::system();
    // Day zero of a TDateTime is 30 December 1899, so a stored 0 arrives as that day and not as an
    // invalid date.
    auto date = [&fs](const QDateTime &when, QString &text) {
        // A date of 0 leaves the edit as it was.
        if (when.isValid() && when.date() != QDate(1899, 12, 30))
            text = fs.formatDateTime(fs.shortDateFormat, when);
    };
    date(contract->GetStartDate(), startDate);
    date(contract->GetEndDate(), endDate);
    date(contract->GetModifiedDate(), lastUpdated);
    name = contract->GetName();
    if (auto counted = std::dynamic_pointer_cast<cmlinks::ICountedContract>(contract)) {
        countsVisible = true;
        unitName = counted->GetUnitName();
        purchased = QString::number(counted->GetPurchased());
        used = QString::number(counted->GetUsed());
        balance = QString::number(counted->GetBalance());
    }
}

} // namespace kv::inquiry
