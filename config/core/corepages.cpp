/*
 * Ties the names of the core pages to the classes the registry holds for them, using one call per
 * page.
 */
#include "corepages.h"

#include "entrymenu.h"
#include "loginpage.h"
#include "pagenames.h"
#include "wizardhost.h"

namespace kv::config {

void registerCorePages(PageRegistry &registry)
{
    registry.addClass<TfrmLoginKelvaro>(pages::login());
    registry.addClass<TEntryMenuForm>(pages::hub());
    registry.addClass<TConfigSelectForm>(pages::configSelect());
}

} // namespace kv::config
