/*
 * Decides whether work may go on without a valid contract: a supervisor passes on the answer
 * alone, while anyone else has to give the name and password of a USERS row whose SUPERVISOR is
 * set.
 */
#include "contractoverride.h"

#include <passwords/userpasswords.h>
#include <prompter/prompter.h>

#include <db/connection.h>
#include <db/recordset.h>

namespace kv::inquiry {

TContractOverride::TContractOverride(db::Connection &connection, prompt::Prompter &prompter, bool userIsSupervisor,
                                     const QString &caption, const QString &question)
    : m_connection(connection),
      m_prompter(prompter),
      m_credentialsShown(!userIsSupervisor),
      m_caption(caption.isEmpty() ? QStringLiteral("This contract has expired") : caption),
      m_question(question.isEmpty() ? QStringLiteral("Continue working with this inquiry?") : question)
{
}

bool TContractOverride::Accept(const QString &userName, const QString &password)
{
    // With no credentials asked for, both arguments are ignored and the dialog may close at once.
    if (!m_credentialsShown)
        return true;
    if (supervisorPassword(userName, password))
        return true;
    m_prompter.error(QStringLiteral("Error"), QStringLiteral("Invalid user name/password"));
    return false;
}

bool TContractOverride::supervisorPassword(const QString &userName, const QString &password)
{
    if (userName.isEmpty())
        return false;
    auto rs = m_connection.query(QStringLiteral("SELECT USERS_ID, SUPERVISOR FROM USERS WHERE OPERID = :OperID"),
                                 {{QStringLiteral(":OperID"), userName}});
    // A failed query and an unknown name end the same way, so a database error refuses the
    // override instead of granting it.
    if (!rs || (*rs)->isEmpty())
        return false;
    const qint64 usersId = (*rs)->value(0).toLongLong();
    const QVariant supervisor = (*rs)->value(1);
    // Tested before the password, so an ordinary user's password is not even checked.
    if (supervisor.isNull() || supervisor.toInt() == 0)
        return false;
    // The same check as the login: the stored hash (or a legacy value, once).
    const Result<PasswordCheck> check = CheckUserPassword(m_connection, usersId, userName, password);
    // An error during the check and a rejected password both give false.
    return check.ok() && check.value() == PasswordCheck::Accepted;
}

} // namespace kv::inquiry
