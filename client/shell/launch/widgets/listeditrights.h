#pragma once

// The client's hand-over of the logged-in operator's list rights to the
// pick-list widgets: the control's permission bits (add; edit with options
// and the default item; delete for a supervisor) and the registry editor's
// rights.

#include <maindata/currentuser.h>
#include <picklist/picklistdata.h>

namespace kv::picklist {
class TorvListEdit;
}

namespace kv::maindata {

picklist::PickListRights pickListRights(const ListEditRights &rights);
// Sets the control's permissions from the operator's rights.
void ApplyListEditRights(const ListEditRights &rights, picklist::TorvListEdit &edit);
void ApplyListEditRights(const CurrentUser &user, picklist::TorvListEdit &edit);

} // namespace kv::maindata
