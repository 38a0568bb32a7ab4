/*
 * Reads a rate's restriction columns into a plain struct, decides from that struct whether a user
 * is offered the rate, and separately resolves mapped-field rates from XML text.
 */
#include "rates.h"

#include <tables/kelvarodm.h>

#include <QDomDocument>

namespace kv::tables {

namespace {
std::optional<int> optionalInt(const kv::data::TPDField &field)
{
    // NULL must stay distinct from 0: an empty optional lifts the restriction, while 0 would be
    // compared with the user's id.
    if (field.IsNull() || field.IsUnassigned())
        return std::nullopt;
    return field.AsInteger();
}
} // namespace

RateRestrictions restrictionsOf(kv::data::IRATES &rate)
{
    RateRestrictions r;
    r.restricted = rate.RATERESTRICTED().AsBoolean();
    r.userOnly = optionalInt(rate.RATEUSERONLY());
    r.deptOnly = optionalInt(rate.RATEDEPTONLY());
    return r;
}

bool rateOfferedTo(const RateRestrictions &rate, const RateUser &user)
{
    if (rate.restricted && !user.supervisor)
        return false;
    if (user.supervisor)
        return true;
    if (rate.userOnly && *rate.userOnly != user.usersId)
        return false;
    if (rate.deptOnly && *rate.deptOnly != user.deptsId)
        return false;
    return true;
}

std::optional<double> lookupMappedRate(const QString &rateLookupXml, const QString &mappedValue)
{
    QDomDocument doc;
    if (!doc.setContent(rateLookupXml))
        return std::nullopt;
    std::optional<double> fallback;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const double rate = e.attribute(QStringLiteral("rate")).trimmed().toDouble();
        if (e.hasAttribute(QStringLiteral("code"))
            && e.attribute(QStringLiteral("code")).compare(mappedValue, Qt::CaseInsensitive) == 0)
            return rate;
        // Only the first default is remembered and the loop goes on, because a later child with
        // the matching code still wins over it.
        if (!fallback && e.attribute(QStringLiteral("default")) == QLatin1String("-1"))
            fallback = rate;
    }
    return fallback;
}

} // namespace kv::tables
