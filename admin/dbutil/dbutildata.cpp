/*
 * Holds the server folder and the shared connection, and runs the login check and the tools'
 * statements over them. A statement takes one of two paths: RunQuery reduces a result set to
 * whether it has a row, while RunCommand passes on the count from execute. Both hand a failure
 * back to the caller as a Result. ValidLogin instead shows its failures through the prompter and
 * answers false.
 */
#include "dbutildata.h"

#include <db/datalink.h>
#include <db/recordset.h>
#include <passwords/userpasswords.h>
#include <prompter/prompter.h>
#include <supportinfo/secretmask.h>

namespace kv::dbutil {

TMaindata::TMaindata(QString serverDir, std::shared_ptr<db::Connection> connection)
    : m_serverDir(std::move(serverDir)), m_connection(std::move(connection))
{
    // "C:/Srv" becomes "C:/Srv/" and a folder already ending in a slash is kept. An empty one
    // stays empty, since adding a slash would turn it into the root "/".
    if (!m_serverDir.isEmpty() && !m_serverDir.endsWith(u'/'))
        m_serverDir += u'/';
}

bool TMaindata::isAccessDatabase() const
{
    return m_connection->dataLink().providerName.compare(QLatin1String("Microsoft.Jet.OLEDB.4.0"), Qt::CaseInsensitive) == 0;
}

QString TMaindata::connectionText() const
{
    const db::DataLink &link = m_connection->dataLink();
    const QString text = secretmask::connectionStringWithoutSecrets(link);
    return link.fileName.isEmpty() ? text : QStringLiteral("FILE NAME=") + link.fileName + QStringLiteral(" (") + text + u')';
}

Result<bool> TMaindata::RunQuery(const QString &sql, const db::Params &params)
{
    auto rows = m_connection->query(sql, params);
    if (!rows)
        return rows.failure();
    return !(*rows)->isEmpty();
}

Result<int> TMaindata::RunCommand(const QString &sql, const db::Params &params) { return m_connection->execute(sql, params); }

bool TMaindata::ValidLogin(const QString &userName, const QString &password, prompt::Prompter &prompter)
{
    // If several rows share an OPERID, the sort lets the one with the lowest USERS_ID decide.
    auto rows = m_connection->query(QStringLiteral("SELECT USERS_ID, SUPERVISOR FROM USERS WHERE OPERID = :id ORDER BY USERS_ID"),
                                    {{QStringLiteral(":id"), userName}});
    if (!rows) {
        prompter.error(dbutiltexts::title(), rows.error());
        return false;
    }
    if ((*rows)->isEmpty())
        return false;
    (*rows)->first();
    const qint64 usersId = (*rows)->value(0).toLongLong();
    const bool supervisor = (*rows)->value(1).toBool();
    auto checked = CheckUserPassword(*m_connection, usersId, userName, password);
    if (!checked) {
        prompter.error(dbutiltexts::title(), checked.error());
        return false;
    }
    // Without the supervisor flag the answer is the same text whether or not the password matched.
    if (*checked != PasswordCheck::Accepted || !supervisor) {
        prompter.error(dbutiltexts::title(), supervisor ? dbutiltexts::invalidPassword() : dbutiltexts::notSupervisor());
        return false;
    }
    return true;
}

} // namespace kv::dbutil
