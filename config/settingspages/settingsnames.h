#pragma once

// Class names of the settings pages beyond those the hub opens (those are in
// core/pagenames.h), named once.

#include <config/core/pagenames.h>

namespace kv::config::pages {
inline QString scheduleAdvanced() { return QStringLiteral("TScheduleAdvancedForm"); }
inline QString scheduleHolidays() { return QStringLiteral("TScheduleHolidaysForm"); }
inline QString escalation() { return QStringLiteral("TEscalationSettings"); }
inline QString inbound() { return QStringLiteral("TEmailInboundSettings"); }
inline QString outbound() { return QStringLiteral("TEmailOutboundSettings"); }
inline QString outboundAccounts() { return QStringLiteral("TEmailOutboundAccounts"); }
inline QString priorityDetails() { return QStringLiteral("TPriorityDetails"); }
inline QString productDetails() { return QStringLiteral("TProductDetails"); }
inline QString ctChooseMode() { return QStringLiteral("TCTChooseMode"); }
inline QString ctMappings() { return QStringLiteral("TCTMappings"); }
inline QString ctWarnings() { return QStringLiteral("TCTWarnings"); }
// Pages of other areas that the optional features page opens.
inline QString timeTracking() { return QStringLiteral("TTimeTracking"); }
inline QString billingRates() { return QStringLiteral("TBillingRatesList"); }
inline QString rmaSettings() { return QStringLiteral("TRMASettings"); }
} // namespace kv::config::pages
