/*
 * Binds each settings page class to the class name under which the page registry knows it, so that
 * pages can be opened by name.
 */
#include "settingspages.h"

#include "categorypages.h"
#include "featurepages.h"
#include "prioritypages.h"
#include "schedulerpages.h"
#include "servicespages.h"
#include "settingsnames.h"


namespace kv::config {

// A page added here also needs a view under the same name in registerSettingsPageViews, which
// lists the same names for the widgets.
void registerSettingsPages(PageRegistry &registry)
{
    registry.addClass<TScheduleMainForm>(pages::scheduleMain());
    // The views of this page and of the holidays page cast the page to its class without a check,
    // so these two names must stay bound to these classes or to subclasses of them.
    registry.addClass<TScheduleAdvancedForm>(pages::scheduleAdvanced());
    registry.addClass<TScheduleHolidaysForm>(pages::scheduleHolidays());
    registry.addClass<TKVServicesMenu>(pages::servicesMenu());
    registry.addClass<TKVServicesNotInstalled>(pages::servicesNotInstalled());
    registry.addClass<TEscalationSettings>(pages::escalation());
    registry.addClass<TEmailInboundSettings>(pages::inbound());
    registry.addClass<TEmailOutboundSettings>(pages::outbound());
    registry.addClass<TEmailOutboundAccounts>(pages::outboundAccounts());
    registry.addClass<TPrioritiesMain>(pages::priorities());
    registry.addClass<TPriorityDetails>(pages::priorityDetails());
    registry.addClass<TCategoryProductMain>(pages::categories());
    registry.addClass<TProductDetails>(pages::productDetails());
    registry.addClass<TOptionalFeaturesMenu>(pages::optionalFeatures());
    registry.addClass<TCTChooseMode>(pages::ctChooseMode());
    registry.addClass<TCTMappings>(pages::ctMappings());
    registry.addClass<TCTWarnings>(pages::ctWarnings());
    registry.addClass<TAdvancedSettings>(pages::advanced());
}

} // namespace kv::config
