#pragma once

// TInqTab_Contract without widgets: the support contract in force for the
// inquiry's contact, as read-only texts (name, dates, and for a counted
// contract its purchased, used and remaining units).

#include "tabservices.h"

#include <window/tabpages.h>

namespace kv::inquiry {

class TInqTab_ContractModel : public ITabPage, public IContractHolder {
public:
    explicit TInqTab_ContractModel(TabServices services);
    void SetContract(const std::shared_ptr<cmlinks::IContract> &contract) override;
    std::shared_ptr<cmlinks::IContract> GetContract() const { return m_contract; }

    QString name, startDate, endDate, lastUpdated;
    bool countsVisible = false;
    QString unitName, purchased, used, balance;

private:
public:
    const TabServices &Services() const { return m_services; }

private:
    TabServices m_services;
    std::shared_ptr<cmlinks::IContract> m_contract;
};

} // namespace kv::inquiry
