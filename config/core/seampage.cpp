/*
 * Fills the registry with factories for the core pages; a page object is made only when its
 * factory runs.
 */
#include "seampage.h"

#include "entrymenu.h"
#include "loginpage.h"
#include "pagenames.h"
#include "wizardhost.h"

namespace kv::config {

QStringList seamPageNames()
{
    return {pages::myKelvaro()};
}

void registerCorePages(PageRegistry &registry)
{
    // The factory keeps its own copy of the name, because the list is gone when it runs.
    for (const QString &name : seamPageNames())
        registry.add(name, [name](const PageContext &c) { return std::make_unique<SeamPage>(name, c); });
    registry.add(pages::login(), [](const PageContext &c) { return std::make_unique<TfrmLoginKelvaro>(c); });
    registry.add(pages::hub(), [](const PageContext &c) { return std::make_unique<TEntryMenuForm>(c); });
    registry.add(pages::configSelect(), [](const PageContext &c) { return std::make_unique<TConfigSelectForm>(c); });
}

} // namespace kv::config
