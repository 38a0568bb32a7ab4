#pragma once

// KvDbUtil's data module (TMaindata) without widgets: the server folder, the
// database connection opened from the server's data link, the supervisor
// login and the two ways of running a statement. A statement is run as a
// query or as a command because the caller says which, never by looking for
// "SELECT" in its text.

#include <core/result.h>
#include <db/connection.h>

#include <QString>

#include <memory>

namespace kv::prompt {
class Prompter;
}

namespace kv::dbutil {

class TMaindata {
public:
    // Over the program context's connection (or, in tests and the gallery,
    // one made there).
    TMaindata(QString serverDir, std::shared_ptr<db::Connection> connection);

    QString ServerDir() const { return m_serverDir; }
    db::Connection &connection() { return *m_connection; }
    std::shared_ptr<db::Connection> sharedConnection() const { return m_connection; }
    // The tools that need an Access database are offered only for one.
    bool isAccessDatabase() const;
    // The connection's description for the support report, without secrets.
    QString connectionText() const;

    // A query: true when it returns a row.
    [[nodiscard]] Result<bool> RunQuery(const QString &sql, const db::Params &params = {});
    // A command: the number of rows it changed.
    [[nodiscard]] Result<int> RunCommand(const QString &sql, const db::Params &params = {});

    // Supervisors only. Unknown user: false without a message; a supervisor
    // with a wrong password: "Invalid Password"; anyone else: "You must be a
    // Supervisor to run DBUtil". Errors of the database are shown too.
    bool ValidLogin(const QString &userName, const QString &password, prompt::Prompter &prompter);

private:
    QString m_serverDir;
    std::shared_ptr<db::Connection> m_connection;
};

namespace dbutiltexts {
inline QString title() { return QStringLiteral("Quenlix Kelvaro DBUtil"); }
inline QString noServer() { return QStringLiteral("Unable to configure from this machine.  Please install a Kelvaro client first"); }
inline QString noDataLink()
{
    return QStringLiteral("Unable to configure from this machine.  Please install a Kelvaro 5.0 client first");
}
inline QString invalidPassword() { return QStringLiteral("Invalid Password"); }
inline QString notSupervisor() { return QStringLiteral("You must be a Supervisor to run DBUtil"); }
inline QString invalidLogin() { return QStringLiteral("Invalid login."); }
} // namespace dbutiltexts

} // namespace kv::dbutil
