#pragma once

// Support contracts. A contract lives in mapped fields of the contact's record
// in the contact manager (settings group CONTRACKING names the fields); the
// objects here read those fields when they are made, count in memory, and
// write the counts back on Update. Callers learn the kind by asking for the
// interfaces (dynamic_cast / supports<>): every object is an IBaseContract and
// an IContract; counted kinds are ICountedContract and one of IIncidentContract
// or ITimedContract; INullContract marks a contact to whom tracking does not
// apply. Nothing is cached between look-ups: two objects of one contact are
// independent. What an object charges (AddUsed, AdjustUsed) reaches the
// contact's record as a difference, so the charges of two workstations on one
// contact add up; the values an administrator sets (SetUsed, SetPurchased,
// the dates) are written as they stand and the last Update wins.
//
// Dates are whole days. A date that was never set (an empty or unreadable
// field) is the day zero of the date system (30 December 1899), which counts as
// long expired. Failures are raised: EKelvaroConfiguration for a missing field
// mapping, EContactManagerException for a failed or refused link call.

#include <contract/orvunknown.h>

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace kv::cmlinks {

// The kinds of support contract, in their stored order.
enum class TContractKind { None, Null, Fixed, Incident, Timed, Dynamic, BillingRate };

class IContract {
public:
    virtual ~IContract() = default;
    virtual TContractKind Kind() const = 0;
    virtual QString ContactId() const = 0;
    virtual QString AltContactId() const = 0;

    virtual QString GetName() const = 0;
    virtual QDateTime GetEndDate() const = 0;
    virtual QDateTime GetModifiedDate() const = 0;
    virtual QDateTime GetStartDate() const = 0;
    // Writes the contract back into the contact's record.
    virtual void Update() = 0;
    virtual void SetEndDate(const QDateTime &value) = 0;
    virtual void SetStartDate(const QDateTime &value) = 0;
    // True while now is before the end date (and, for counted kinds, while
    // something is left).
    virtual bool IsValid() const = 0;
    // The object's state now, to be put back by calling the result: a save
    // whose transaction was rolled back takes the contract back with it.
    virtual std::function<void()> SavePoint() = 0;
};

// Kind markers: they add no operations.
class IBaseContract : public virtual IContract {};
class IBillingRateContract : public virtual IContract {};
class INullContract : public virtual IContract {};

// A contract with a purchased and a used count (incidents or minutes).
class ICountedContract : public virtual IContract {
public:
    virtual QString GetUnitName() const = 0;
    virtual int GetBalance() const = 0;
    virtual int GetPurchased() const = 0;
    virtual int GetUsed() const = 0;
    virtual void AddUsed(int count) = 0;
    // As AddUsed; a negative delta gives units back.
    virtual void AdjustUsed(int delta) = 0;
    virtual void SetPurchased(int value) = 0;
    virtual void SetUsed(int value) = 0;
};

class IIncidentContract : public virtual ICountedContract {};
class ITimedContract : public virtual ICountedContract {};

using ContractRef = std::shared_ptr<IContract>;

// The contract seen as interface I, or nullptr.
template <typename I>
std::shared_ptr<I> supports(const ContractRef &contract)
{
    return std::dynamic_pointer_cast<I>(contract);
}

// The day zero of the date system: what an unset contract date reads as.
QDateTime contractDayZero();
bool isContractDayZero(const QDateTime &value);

// What a contract object needs from its program.
struct ContractEnvironment {
    std::function<LinkRef()> link;                              // the contact-manager link object
    std::function<QString(const QString &name)> setting;        // CONTRACKING settings
    std::function<QDateTime()> clock;                           // none: the current time
    std::function<void(const QString &line)> trace;             // debug trace; none: not written
};

// Makes the contract object of a kind for a contact. Timed contracts are
// counted contracts with a minimum count of 0.
class ContractFactory {
public:
    virtual ~ContractFactory() = default;
    virtual ContractRef createContract(TContractKind kind, const QString &contactId, const QString &altContactId) = 0;
};

// The contract classes over the contact manager's fields.
class TrackedContractFactory final : public ContractFactory {
public:
    explicit TrackedContractFactory(ContractEnvironment environment) : m_environment(std::move(environment)) {}
    ContractRef createContract(TContractKind kind, const QString &contactId, const QString &altContactId) override;

private:
    ContractEnvironment m_environment;
};

// A dated contract: start and end date, optional modification date.
class TFixedContract : public IBaseContract {
public:
    TFixedContract(ContractEnvironment environment, const QString &contactId, const QString &altContactId);

    TContractKind Kind() const override { return TContractKind::Fixed; }
    QString ContactId() const override { return m_contactId; }
    QString AltContactId() const override { return m_altContactId; }
    QString GetName() const override { return QStringLiteral("Fixed Contract"); }
    QDateTime GetEndDate() const override { return m_endDate; }
    QDateTime GetModifiedDate() const override { return m_modDate; }
    QDateTime GetStartDate() const override { return m_startDate; }
    void Update() override;
    void SetEndDate(const QDateTime &value) override;
    void SetStartDate(const QDateTime &value) override;
    bool IsValid() const override;
    std::function<void()> SavePoint() override;

protected:
    // For the subclasses: names the class in the trace line of creation.
    TFixedContract(ContractEnvironment environment, const QString &contactId, const QString &altContactId,
                   const char *className);
    QDateTime now() const;
    void touch() { m_modDate = now(); }
    // The mapping of a required field; raises the configuration error naming `what`.
    QString requiredMapping(const QString &settingName, const QString &what) const;
    QString readField(const QString &fieldName) const;
    void writeField(const QString &fieldName, const QString &value);
    QDateTime readDate(const QString &fieldName) const;
    int readCount(const QString &fieldName) const;
    void trace(const QString &line) const;
    // The contact (or linked company) id a mapped field is kept under.
    QString idFor(const QString &fieldName) const;
    const LinkRef &link() const { return m_link; }

    ContractEnvironment m_environment;

private:
    void load(const char *className);

    LinkRef m_link;
    QString m_contactId;
    QString m_altContactId;
    QDateTime m_startDate;
    QDateTime m_endDate;
    QDateTime m_modDate;
    QString m_startField;
    QString m_endField;
    QString m_modField;
};

class TBillingRateContract final : public TFixedContract, public IBillingRateContract {
public:
    TBillingRateContract(ContractEnvironment environment, const QString &contactId, const QString &altContactId)
        : TFixedContract(std::move(environment), contactId, altContactId, "TBillingRateContract")
    {
    }
    TContractKind Kind() const override { return TContractKind::BillingRate; }
};

class TNullContract final : public TFixedContract, public INullContract {
public:
    TNullContract(ContractEnvironment environment, const QString &contactId, const QString &altContactId)
        : TFixedContract(std::move(environment), contactId, altContactId, "TNullContract")
    {
    }
    TContractKind Kind() const override { return TContractKind::Null; }
};

// Purchased and used counts on top of the dates; made only as one of its kinds.
class TCountedContract : public TFixedContract, public virtual ICountedContract {
public:
    int GetBalance() const override { return m_purchased - m_used; }
    int GetPurchased() const override { return m_purchased; }
    int GetUsed() const override { return m_used; }
    void AddUsed(int count) override;
    void AdjustUsed(int delta) override { AddUsed(delta); }
    void SetPurchased(int value) override;
    void SetUsed(int value) override;
    // Writes the modification date; the used count as the stored count plus
    // what this object charged since it was read (or, after SetUsed, as set);
    // the balance from the purchased and used counts stored then.
    void Update() override;
    bool IsValid() const override;
    std::function<void()> SavePoint() override;

protected:
    TCountedContract(ContractEnvironment environment, const QString &contactId, const QString &altContactId, int minCount,
                     const char *className);

private:
    int m_purchased = 0;
    int m_used = 0;
    int m_charged = 0;            // AddUsed / AdjustUsed since the last read or Update
    bool m_usedSet = false;       // SetUsed: written as it stands
    bool m_purchasedSet = false;  // SetPurchased: the balance is worked out from it
    QString m_purchasedField;
    QString m_usedField;
};

class TIncidentContract final : public TCountedContract, public IIncidentContract {
public:
    TIncidentContract(ContractEnvironment environment, const QString &contactId, const QString &altContactId)
        : TCountedContract(std::move(environment), contactId, altContactId, 1, "TIncidentContract")
    {
    }
    TContractKind Kind() const override { return TContractKind::Incident; }
    QString GetName() const override { return QStringLiteral("Incident Contract"); }
    QString GetUnitName() const override { return QStringLiteral("Incidents"); }
};

class TTimedContract final : public TCountedContract, public ITimedContract {
public:
    TTimedContract(ContractEnvironment environment, const QString &contactId, const QString &altContactId)
        : TCountedContract(std::move(environment), contactId, altContactId, 0, "TTimedContract")
    {
    }
    TContractKind Kind() const override { return TContractKind::Timed; }
    QString GetName() const override { return QStringLiteral("Timed Contract"); }
    QString GetUnitName() const override { return QStringLiteral("Minutes"); }
};

} // namespace kv::cmlinks
