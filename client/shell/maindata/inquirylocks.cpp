/*
 * Takes and releases inquiry locks by updating the INQUIRY row itself, with the operator's id in
 * USERLOCKED marking the owner. The database tests and writes in one statement, so no separate
 * read can go stale in between.
 */
#include "inquirylocks.h"

#include "currentuser.h"
#include "dbcall_p.h"

namespace kv::maindata {

InquiryLocks::Statement InquiryLocks::lockStatement(int inquiryId, ReturnRow returnRow) const
{
    const int me = m_user.usersId();
    Statement s;
    // For operator 7 the row matches when USERLOCKED is NULL, 0 or 7, so locking one's own inquiry
    // again succeeds, while a row holding 12 stays untouched.
    s.sql = QStringLiteral("UPDATE INQUIRY SET USERLOCKED = :me, OPENID = :oper WHERE INQUIRY_ID = :id "
                           "AND (USERLOCKED IS NULL OR USERLOCKED = 0 OR USERLOCKED = :me2)");
    if (returnRow == ReturnRow::Yes)
        s.sql += QStringLiteral(" RETURNING *");
    s.params = {{QStringLiteral(":me"), me},
                {QStringLiteral(":oper"), m_user.operId()},
                {QStringLiteral(":id"), inquiryId},
                {QStringLiteral(":me2"), me}};
    return s;
}

bool InquiryLocks::lock(int inquiryId)
{
    const Statement s = lockStatement(inquiryId, ReturnRow::No);
    return detail::execute(m_connection, s.sql, s.params) == 1;
}

void InquiryLocks::unlock(int inquiryId)
{
    // The owner test makes releasing another operator's lock do nothing, without an error.
    detail::execute(m_connection,
                    QStringLiteral("UPDATE INQUIRY SET USERLOCKED = NULL, OPENID = NULL WHERE INQUIRY_ID = :id AND USERLOCKED = :me"),
                    {{QStringLiteral(":id"), inquiryId}, {QStringLiteral(":me"), m_user.usersId()}});
}

void InquiryLocks::clearUserLocks()
{
    // Before the login usersId() is 0, which would match rows that hold 0 as unlocked.
    if (!m_user.loggedIn())
        return;
    detail::execute(m_connection, QStringLiteral("UPDATE INQUIRY SET USERLOCKED = NULL, OPENID = NULL WHERE USERLOCKED = :me"),
                    {{QStringLiteral(":me"), m_user.usersId()}});
}

} // namespace kv::maindata
