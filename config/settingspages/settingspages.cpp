#include "settingspages.h"

#include "categorypages.h"
#include "featurepages.h"
#include "prioritypages.h"
#include "schedulerpages.h"
#include "servicespages.h"
#include "settingsnames.h"

#include <config/core/seampage.h>

namespace kv::config {

namespace {
template <typename Page>
void add(PageRegistry &registry, const QString &name)
{
    registry.add(name, [](const PageContext &c) { return std::make_unique<Page>(c); });
}
} // namespace

void registerSettingsPages(PageRegistry &registry)
{
    add<TScheduleMainForm>(registry, pages::scheduleMain());
    add<TScheduleAdvancedForm>(registry, pages::scheduleAdvanced());
    add<TScheduleHolidaysForm>(registry, pages::scheduleHolidays());
    add<TKVServicesMenu>(registry, pages::servicesMenu());
    add<TKVServicesNotInstalled>(registry, pages::servicesNotInstalled());
    add<TEscalationSettings>(registry, pages::escalation());
    add<TEmailInboundSettings>(registry, pages::inbound());
    add<TEmailOutboundSettings>(registry, pages::outbound());
    add<TEmailOutboundAccounts>(registry, pages::outboundAccounts());
    add<TPrioritiesMain>(registry, pages::priorities());
    add<TPriorityDetails>(registry, pages::priorityDetails());
    add<TCategoryProductMain>(registry, pages::categories());
    add<TProductDetails>(registry, pages::productDetails());
    add<TOptionalFeaturesMenu>(registry, pages::optionalFeatures());
    add<TCTChooseMode>(registry, pages::ctChooseMode());
    add<TCTMappings>(registry, pages::ctMappings());
    add<TCTWarnings>(registry, pages::ctWarnings());
    add<TAdvancedSettings>(registry, pages::advanced());
    // The optional features page opens these areas of other issues; until
    // they are registered they are seams like the hub's.
    for (const QString &name : {pages::timeTracking(), pages::billingRates(), pages::rmaSettings()})
        if (!registry.contains(name))
            registry.add(name, [name](const PageContext &c) { return std::make_unique<SeamPage>(name, c); });
}

} // namespace kv::config
