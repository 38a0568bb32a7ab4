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

} // namespace kv::schema
