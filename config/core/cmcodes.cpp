/*
 * Turns a contact-manager code into the link module's name, its settings group and the hub's
 * label. Module and group come from one table, while the label comes from a separate chain of
 * comparisons. A new code therefore needs an entry in both places.
 */
#include "cmcodes.h"

#include <array>

namespace kv::config {

namespace {
struct CodeRow {
    const char *code;
    const char *module;
    const char *group;
};
// Codes may share a module and group, as GMS, GMW and GMC do, so neither leads back to a single
// code. The size must match the rows: a larger number would leave null pointers at the end.
constexpr std::array<CodeRow, 12> kCodes{{
    {"ACT", "KvActClassicLink", "CMLINK.ACT"},
    {"GMS", "KvGmLink", "CMLINK.GM"},
    {"GMW", "KvGmLink", "CMLINK.GM"},
    {"GMC", "KvGmLink", "CMLINK.GM"},
    {"STD", "KvStandAloneLink", "CMLINK.SA"},
    {"TMW", "KvTmLink", "CMLINK.TM"},
    {"ACTDN", "KvActNetLink", "CMLINK.ADN"},
    {"ACTD2", "KvActV2Link", "CMLINK.ADN"},
    {"ACT2013", "KvActLink", "CMLINK.ADN"},
    {"BCM", "KvBcmLink", "CMLINK.BCM"},
    {"TS", "KvOlkLink", "CMLINK.TS"},
    {"OLK", "KvOlkLink", "CMLINK.TS"},
}};

// The pointer leads into the constant table, so it stays valid and nobody frees it; null means no
// row matched.
const CodeRow *findExact(const QString &code)
{
    for (const auto &row : kCodes)
        if (code == QLatin1String(row.code))
            return &row;
    return nullptr;
}
} // namespace

QString linkModuleName(const QString &code)
{
    if (const auto *row = findExact(code))
        return QString::fromLatin1(row->module);
    // A code such as "XYZ" comes back as it is and so names its module directly; an empty code
    // stays empty.
    return code;
}

QString linkSettingsGroup(const QString &code)
{
    if (const auto *row = findExact(code))
        return QString::fromLatin1(row->group);
    return {};
}

QString contactManagerLabel(const QString &code)
{
    // The code is upper-cased once, so "act2013" matches "ACT2013"; the literals below must stay
    // in upper case to match at all.
    const QString c = code.toUpper();
    if (c == QLatin1String("STD"))
        return QStringLiteral("Contact Manager: Standalone");
    if (c == QLatin1String("BCM"))
        return QStringLiteral("Microsoft Small Business Contact Manager");
    if (c == QLatin1String("GMS"))
        return QStringLiteral("Contact Manager: GoldMine (SQL)");
    if (c == QLatin1String("GMC"))
        return QStringLiteral("Contact Manager: GoldMine Corporate Edition");
    if (c == QLatin1String("GMW"))
        return QStringLiteral("Contact Manager: GoldMine (dBase)");
    if (c == QLatin1String("ACT"))
        return QStringLiteral("Contact Manager: ACT!");
    if (c == QLatin1String("ACTDN"))
        return QStringLiteral("Contact Manager: ACT! 2005/2006");
    if (c == QLatin1String("ACTD2"))
        return QStringLiteral("Contact Manager: ACT! 2007-2012");
    if (c == QLatin1String("ACT2013"))
        return QStringLiteral("Contact Manager: ACT! 2013");
    if (c == QLatin1String("TMW"))
        return QStringLiteral("Contact Manager: TeleMagic");
    if (c == QLatin1String("TS"))
        return QStringLiteral("Contact Manager: ") + tsProductName();
    if (c == QLatin1String("OLK"))
        return QStringLiteral("Contact Manager: Outlook / Exchange Server");
    return {};
}

} // namespace kv::config
