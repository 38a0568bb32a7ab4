/*
 * Ties four page names to factories in the registry. Registering builds no page: a factory makes a
 * new page from the context passed to it each time it is called, and the caller owns the result.
 */
#include "userspages.h"

#include "templatedetails.h"
#include "userdetails.h"
#include "usersdeptsmain.h"

#include <config/core/pagenames.h>
#include <config/core/wizardhost.h>

namespace kv::config {

void registerUserPages(PageRegistry &registry)
{
    registry.add(pages::usersDepts(), [](const PageContext &c) { return std::make_unique<TUsersDeptsMain>(c); });
    registry.add(pages::deptDetails(), [](const PageContext &c) { return std::make_unique<TDeptDetails>(c); });
    registry.add(pages::userDetails(), [](const PageContext &c) { return std::make_unique<TUserDetails>(c); });
    registry.add(pages::templateDetails(), [](const PageContext &c) { return std::make_unique<TTemplateDetails>(c); });
}

} // namespace kv::config
