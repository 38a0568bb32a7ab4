#include "userspages.h"

#include "templatedetails.h"
#include "userdetails.h"
#include "usersdeptsmain.h"

#include <config/core/pagenames.h>
#include <config/core/wizardhost.h>

namespace kv::config {

void registerUserPages(PageRegistry &registry)
{
    registry.addClass<TUsersDeptsMain>(pages::usersDepts());
    registry.addClass<TDeptDetails>(pages::deptDetails());
    registry.addClass<TUserDetails>(pages::userDetails());
    registry.addClass<TTemplateDetails>(pages::templateDetails());
}

} // namespace kv::config
