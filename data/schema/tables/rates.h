#pragma once

// Who may use a billing rate (RATES) and what a mapped-field rate amounts to.

#include <QString>

#include <optional>

namespace kv::data {
class IRATES;
}

namespace kv::tables {

// Selection texts of the rate lists; both lists are ordered by kRatesOrder.
inline constexpr const char *kUnitRatesWhere = "RATETYPE ='UNIT' OR RATETYPE='VARUNIT'";
inline constexpr const char *kTimeRatesWhere = "RATETYPE = 'TIME' OR RATETYPE='VARTIME'";
inline constexpr const char *kRatesOrder = "RATENAME";

// The RATETYPE values.
inline constexpr const char *kRateTime = "TIME";
inline constexpr const char *kRateUnit = "UNIT";
inline constexpr const char *kRateVarTime = "VARTIME";
inline constexpr const char *kRateVarUnit = "VARUNIT";

struct RateUser {
    bool supervisor = false;
    int usersId = 0;
    int deptsId = 0;
};

// The restriction columns of one rate; an empty optional is a NULL column
// (no restriction).
struct RateRestrictions {
    bool restricted = false;          // RATERESTRICTED: supervisors only
    std::optional<int> userOnly;      // RATEUSERONLY
    std::optional<int> deptOnly;      // RATEDEPTONLY
};

RateRestrictions restrictionsOf(kv::data::IRATES &rate);

// Whether the rate is offered to the user. Checked in this order: restricted
// rates only to supervisors; then RATEUSERONLY and RATEDEPTONLY, which
// supervisors are not subject to.
bool rateOfferedTo(const RateRestrictions &rate, const RateUser &user);

// The rate of a mapped-field rate: RATELOOKUP is an XML text whose document
// element has one child per code with the attributes "code", "rate" and
// "default". The child whose code equals `mappedValue` (case ignored) gives
// the rate, else the child whose default is "-1"; none, or text that is not
// XML, gives an empty optional. A rate that is not a number reads as 0.
std::optional<double> lookupMappedRate(const QString &rateLookupXml, const QString &mappedValue);

} // namespace kv::tables
