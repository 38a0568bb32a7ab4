#include "inquirylocks.h"

#include "currentuser.h"
#include "dbcall_p.h"

namespace kv::maindata {

bool InquiryLocks::lock(int inquiryId)
{
    const int me = m_user.usersId();
    const int rows = detail::execute(m_connection,
                                     QStringLiteral("UPDATE INQUIRY SET USERLOCKED = :me, OPENID = :oper WHERE INQUIRY_ID = :id "
                                                    "AND (USERLOCKED IS NULL OR USERLOCKED = 0 OR USERLOCKED = :me2)"),
                                     {{QStringLiteral(":me"), me},
                                      {QStringLiteral(":oper"), m_user.operId()},
                                      {QStringLiteral(":id"), inquiryId},
                                      {QStringLiteral(":me2"), me}});
    return rows == 1;
}

void InquiryLocks::unlock(int inquiryId)
{
    detail::execute(m_connection,
                    QStringLiteral("UPDATE INQUIRY SET USERLOCKED = NULL, OPENID = NULL WHERE INQUIRY_ID = :id AND USERLOCKED = :me"),
                    {{QStringLiteral(":id"), inquiryId}, {QStringLiteral(":me"), m_user.usersId()}});
}

void InquiryLocks::clearUserLocks()
{
    if (!m_user.loggedIn())
        return;
    detail::execute(m_connection, QStringLiteral("UPDATE INQUIRY SET USERLOCKED = NULL, OPENID = NULL WHERE USERLOCKED = :me"),
                    {{QStringLiteral(":me"), m_user.usersId()}});
}

} // namespace kv::maindata
