#include "contract.h"

namespace kv::cmlinks {

namespace {

class TBasicContract final : public IContract {
public:
    TBasicContract(TContractKind kind, QString contactId, QString altContactId)
        : m_kind(kind), m_contactId(std::move(contactId)), m_altContactId(std::move(altContactId))
    {
    }
    TContractKind Kind() const override { return m_kind; }
    QString ContactId() const override { return m_contactId; }
    QString AltContactId() const override { return m_altContactId; }

private:
    TContractKind m_kind;
    QString m_contactId;
    QString m_altContactId;
};

} // namespace

ContractRef BasicContractFactory::createContract(TContractKind kind, const QString &contactId, const QString &altContactId)
{
    return std::make_shared<TBasicContract>(kind, contactId, altContactId);
}

} // namespace kv::cmlinks
