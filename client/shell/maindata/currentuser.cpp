/*
 * Holds one shared operator record and reads it afresh for each question, answering with 0, empty
 * text or no rights while none is set.
 */
#include "currentuser.h"

#include <tables/kelvarodminterfaces.h>

namespace kv::maindata {

void CurrentUser::set(std::shared_ptr<data::IUSERS> user)
{
    // Stored before the callback runs, because operId() must already read the new record; a null
    // user reports an empty id.
    m_user = std::move(user);
    if (m_changed)
        m_changed(operId());
}

int CurrentUser::usersId() const { return m_user ? m_user->USERS_ID().AsInteger() : 0; }

QString CurrentUser::operId() const { return m_user ? m_user->OPERID().AsString() : QString(); }

ListEditRights CurrentUser::listEditRights() const
{
    ListEditRights rights;
    if (m_user) {
        rights.add = m_user->SEC_ADD_LISTITEM().AsBoolean();
        rights.edit = m_user->SEC_EDIT_LISTITEM().AsBoolean();
        rights.remove = m_user->SUPERVISOR().AsBoolean();
    }
    return rights;
}

} // namespace kv::maindata
