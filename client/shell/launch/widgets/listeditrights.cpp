/*
 * Converts an operator's list rights into permission flags and sets them on a pick-list control;
 * the CurrentUser overload fetches the rights and forwards them.
 */
#include "listeditrights.h"

#include <picklist/widgets/orvlistedit.h>

namespace kv::maindata {

picklist::PickListRights pickListRights(const ListEditRights &rights)
{
    return {rights.add, rights.edit, rights.remove};
}

void ApplyListEditRights(const ListEditRights &rights, picklist::TorvListEdit &edit)
{
    edit.SetPermissions(picklist::permissionFlags(pickListRights(rights)));
}

void ApplyListEditRights(const CurrentUser &user, picklist::TorvListEdit &edit)
{
    ApplyListEditRights(user.listEditRights(), edit);
}

} // namespace kv::maindata
