/*
 * Ties each tab kind of the inquiry window to a maker, which the registry can call to get a fresh
 * page model.
 */
#include "registertabs.h"

#include "contracttab.h"
#include "customtab.h"
#include "historytab.h"
#include "statustab.h"
#include "systemview.h"
#include "taskstab.h"

#include <window/tablayout.h>
#include <window/tabpages.h>

namespace kv::inquiry {

void registerInquiryTabs(TabPageRegistry &registry, const TabServices &services)
{
    // Each maker captures its own copy of the services, because the reference passed in may be
    // gone when a page is made. The tab item is ignored: the makers pass on only the services.
    registry.add(QStringLiteral("tasks"), [services](const TabItem &) { return std::make_unique<TInqTab_TasksModel>(services); });
    registry.add(QStringLiteral("custom"), [services](const TabItem &) { return std::make_unique<TInqTab_CustomModel>(services); });
    registry.add(QStringLiteral("history"), [services](const TabItem &) { return std::make_unique<TInqTab_HistoryModel>(services); });
    registry.add(QStringLiteral("statuspub"), [services](const TabItem &) { return std::make_unique<TInqTab_InqStatusModel>(services); });
    registry.add(QStringLiteral("view"), [services](const TabItem &) { return std::make_unique<TInqTab_SystemViewModel>(services); });
    registry.add(QStringLiteral("contract"), [services](const TabItem &) { return std::make_unique<TInqTab_ContractModel>(services); });
}

} // namespace kv::inquiry
