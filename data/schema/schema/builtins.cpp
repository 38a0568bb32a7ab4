/*
 * Serves the fixed tables as read-only spans and converts between a stored module list and its
 * keywords. Both conversions loop over kModules and test the input against it, not the other way
 * round. The result therefore comes in table order and table spelling, unknown words drop out and
 * a repeated keyword appears once.
 */
#include "builtins.h"

namespace kv::schema {

namespace {
const BuiltInLinkKind kKinds[] = {
    {LinkToken::ReceivedEmail, "Received E-mail"},
    {LinkToken::ReceivedEmailWithAttachments, "Received E-mail with Attachments"},
    {LinkToken::PostOfficeEmail, "Sent E-mail"},
    {LinkToken::PostOfficeEmailWithAttachments, "Sent E-mail with Attachments"},
    {LinkToken::MapiEmail, "Sent E-mail (MAPI)"},
    {LinkToken::MapiEmailWithAttachments, "Sent E-mail with Attachments (MAPI)"},
};
const Counter kCounters[] = {kInquiryNumber, kKnownIssueNumber, kReturnNumber, kHotTipNumber};
} // namespace

std::span<const BuiltInLinkKind> builtInLinkKinds() { return kKinds; }
std::span<const Counter> counters() { return kCounters; }

namespace {
const ModuleKeyword kModules[] = {
    {"BUGS", "Known Issues"},  {"CONTACTS", "Contacts"}, {"EMAIL", "E-Mail"},
    {"HISTORY", "History"},    {"HOTTIPS", "Hot Tips"},  {"CURRENT", "Current Queue"},
    {"RMA", "Returns (RMA)"}, {"INFOBASE", "Information Base"}, {"SENDEMAIL", "Send E-Mail"},
};
} // namespace

std::span<const ModuleKeyword> moduleKeywords() { return kModules; }

QString allModulesList()
{
    // Going through moduleList keeps the separator and the order in one place.
    QStringList all;
    for (const ModuleKeyword &m : kModules)
        all << QLatin1String(m.keyword);
    return moduleList(all);
}

QStringList modulesInList(const QString &data)
{
    // Pieces keep their spaces: "rma; BUGS" splits into "rma" and " BUGS", so only RMA is found.
    const QStringList pieces = data.split(QLatin1Char(';'));
    QStringList found;
    for (const ModuleKeyword &m : kModules) {
        for (const QString &piece : pieces) {
            if (piece.compare(QLatin1String(m.keyword), Qt::CaseInsensitive) == 0) {
                found << QLatin1String(m.keyword);
                break;
            }
        }
    }
    return found;
}

QString moduleList(const QStringList &keywords)
{
    QStringList ordered;
    for (const ModuleKeyword &m : kModules)
        if (keywords.contains(QLatin1String(m.keyword), Qt::CaseInsensitive))
            ordered << QLatin1String(m.keyword);
    // With no known keyword this is an empty string, which modulesInList reads back as no modules.
    return ordered.join(QLatin1Char(';'));
}

} // namespace kv::schema
