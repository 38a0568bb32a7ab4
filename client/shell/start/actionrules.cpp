/*
 * Turns row focus and rights into a table of enabled flags: four actions accept a focused row on
 * either page, the other four need the current page's row, three of them with a right as well.
 */
#include "actionrules.h"

namespace kv::client {

QHash<QString, bool> inquiryActionsEnabled(const InquiryActionInput &in)
{
    const bool c = in.currentRow;
    const bool either = in.currentRow || in.historyRow;
    return {
        {QStringLiteral("act_OpenInquiry"), either},     {QStringLiteral("act_Links"), either},
        {QStringLiteral("act_TimeLog"), either},         {QStringLiteral("actPrint"), either},
        {QStringLiteral("act_DeleteInquiry"), c && in.mayDelete}, {QStringLiteral("act_Refer"), c && in.mayRefer},
        {QStringLiteral("actSchedule"), c && in.mayAdd}, {QStringLiteral("P&hone Line"), c},
    };
}

} // namespace kv::client
