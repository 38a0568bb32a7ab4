#pragma once

#include <QString>

#include <memory>

namespace kv::cmlinks {

// The kinds of support contract, in their stored order.
enum class TContractKind { None, Null, Fixed, Incident, Timed, Dynamic, BillingRate };

// The support contract of a contact as the link client hands it out. The
// contract classes proper (dates, counts, expiry) plug in through
// ContractFactory; this is the part every contract has.
class IContract {
public:
    virtual ~IContract() = default;
    virtual TContractKind Kind() const = 0;
    virtual QString ContactId() const = 0;
    virtual QString AltContactId() const = 0;
};

using ContractRef = std::shared_ptr<IContract>;

// Makes the contract object of a kind for a contact. Timed contracts are
// counted contracts with a minimum count of 0.
class ContractFactory {
public:
    virtual ~ContractFactory() = default;
    virtual ContractRef createContract(TContractKind kind, const QString &contactId, const QString &altContactId) = 0;
};

// Plain contract objects that carry kind and ids only.
class BasicContractFactory final : public ContractFactory {
public:
    ContractRef createContract(TContractKind kind, const QString &contactId, const QString &altContactId) override;
};

} // namespace kv::cmlinks
