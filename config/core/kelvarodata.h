#pragma once

// TKelvaroData: the configuration utility's one data module. It holds the
// server folder, the database connection opened from the server folder's
// data link, the settings store, the values pages pass to one another
// (session values, names compared without regard to case), the logged-in
// administrator and his contact-manager login, and the contact-manager link
// object once loaded.
//
// Every statement runs with its values bound. Statement tracing hands the
// statement text to the trace sink, never the bound values, so no password
// or other typed value reaches a log.
//
// Creation fails (and the program ends with the message) when the server
// folder is unknown or the database cannot be opened: nothing carries on
// without a database.

#include <core/result.h>
#include <db/connection.h>
#include <serverfolder/serverfolder.h>

#include <QDomDocument>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kv {
class TConfigureKelvaroSettings;
}
namespace kv::registry {
class Registry;
}
namespace kv::cmlinks {
class IOrvUnknown;
class LinkObjectFactory;
} // namespace kv::cmlinks
namespace kv::ticket {
class TicketOffice;
}

namespace kv::config {

// How a login check ended. The messages of the refusals were shown through
// the data module's report sink already.
enum class LoginResult { Accepted, UnknownUser, WrongPassword, NotSupervisor };

namespace datatexts {
inline QString noServerFolder() { return QStringLiteral("Unable to configure from this machine.  Please install a Kelvaro client first"); }
inline QString invalidPassword() { return QStringLiteral("Invalid Password"); }
inline QString notSupervisor() { return QStringLiteral("You must be a Supervisor to run KvConfig"); }
inline QString cmNotConfigured() { return QStringLiteral("The contact manager is not configured properly."); }
inline QString cmGuidEmpty() { return QStringLiteral("CmLinkGuidStr is an empty string"); }
inline QString cmCreateFailed() { return QStringLiteral("Unable to create the contact manager link"); }
inline QString cmNoConfiguration() { return QStringLiteral("MC does not support IOrvModuleConfiguration"); }
inline QString cmUnknownType() { return QStringLiteral("Unable to retrieve settings.  Unknown contact manager type"); }
inline QString cmConfigurationError() { return QStringLiteral("Unknown configuration error"); }
inline QString cmNoContactManager() { return QStringLiteral("CM does not support IOrvContactManager"); }
inline QString cmLoginRefused() { return QStringLiteral("The contact manager refused the login of %1."); }
} // namespace datatexts

class TKelvaroData {
public:
    struct Options {
        ServerFolder serverFolder;                   // required
        const registry::Registry *registry = nullptr; // the Modules key of the links; may be null
        // Receives the text of every statement about to run (never its values).
        std::function<void(const QString &)> trace;
        // Receives the messages a login check shows the user.
        std::function<void(const QString &)> report;
        // Creates link objects; null: built from `registry` on first use.
        std::shared_ptr<cmlinks::LinkObjectFactory> linkFactory;
        // Makes the built-in contact manager (link KvStandAloneLink), which
        // has no registration; null: it is looked up like any other link.
        std::function<std::shared_ptr<cmlinks::IOrvUnknown>()> createStandAlone;
    };

    // Opens the server folder's data link (program::findDataLink), creates the settings store, registers the table
    // modules and writes the link marker files.
    static Result<std::unique_ptr<TKelvaroData>> create(Options options);
    // Over a connection that is open already (tests, tools).
    static Result<std::unique_ptr<TKelvaroData>> create(Options options, std::shared_ptr<db::Connection> connection);
    ~TKelvaroData();

    const ServerFolder &serverFolder() const { return m_options.serverFolder; }
    // The machine's registry (link modules, installed products); may be null.
    const registry::Registry *registry() const { return m_options.registry; }
    QString ServerDir() const { return m_options.serverFolder.path(); }
    db::Connection &KelvaroDB() { return *m_connection; }
    std::shared_ptr<db::Connection> connection() const { return m_connection; }
    TConfigureKelvaroSettings &Settings() { return *m_settings; }

    // A statement run through the shared query: when its text contains
    // "SELECT" (any case, anywhere) it is opened and its rows returned,
    // otherwise it is executed and the result holds no rows.
    Result<std::unique_ptr<db::RecordSet>> ExecSql(const QString &sql, const db::Params &params = {});
    Result<int> execute(const QString &sql, const db::Params &params = {});
    Result<std::unique_ptr<db::RecordSet>> query(const QString &sql, const db::Params &params = {});
    // The first column of the first row as an integer; 0 for no row or NULL.
    Result<int> CountSql(const QString &sql, const db::Params &params = {});
    Result<qint64> insert(const QString &table, const QString &key, const db::Params &values);

    // Session values: a name not set reads empty; an empty value removes it.
    QString GetSession(const QString &name) const;
    void SetSession(const QString &name, const QString &value);
    QStringList sessionNames() const;

    // Named objects owned by the data module; setting nullptr frees the held one.
    void SetSessionObj(const QString &name, std::unique_ptr<QObject> object);
    QObject *GetSessionObj(const QString &name) const; // nullptr when not held
    int SessionObjCount() const { return int(m_sessionObjects.size()); }

    // The administrator login typed on the login page (or given with a user id
    // and no password on the command line). A refusal's message goes to the
    // report sink: "Invalid Password" or the supervisor message.
    Result<LoginResult> ValidLogin(const QString &userName, const QString &password);
    // The login a one-time ticket from the client stands for: the ticket is
    // redeemed (used up) for "KvConfig" and must name `operId`; that user
    // must be a supervisor.
    Result<LoginResult> LoginByTicket(const ticket::TicketOffice &office, const QString &ticketPath,
                                      const QString &operId);
    bool loggedIn() const { return !m_operId.isEmpty(); }
    QString OperId() const { return m_operId; }
    qint64 operUsersId() const { return m_operUsersId; }

    QString CMUser() const { return m_cmUser; }
    QString CMPassword() const { return m_cmPassword; }
    void setCMUser(const QString &value);
    void setCMPassword(const QString &value);
    void TestCMUserPass(const QString &user, const QString &password);
    bool CmUserPassChanged() const { return m_cmDirty; }
    // Stores CMUser and CMPassword (sealed) in the logged-in user's row.
    Result<void> UpdateLoggedInCMLogin();

    // The configured contact-manager code and what derives from it.
    QString contactManagerCode();
    QString ModuleDataKey();
    QString CMLinkConnectionSettings();
    // The link object, created (and with doLogin configured and logged in) on
    // first use; later calls return the cached object as it is.
    Result<std::shared_ptr<cmlinks::IOrvUnknown>> LoadCurrentCMLink(bool doLogin);
    void UnloadCMLink();
    bool linkLoaded() const { return m_link != nullptr; }

    // The script functions kept in settings group "KVScripts".
    Result<QDomDocument> GetXMLScriptFunctions();
    static QDomElement FindScriptFunction(const QDomDocument &doc, const QString &functionName);

private:
    explicit TKelvaroData(Options options);
    Result<void> start(std::shared_ptr<db::Connection> connection);
    void traceStatement(const QString &sql) const;
    void createMarker(const QString &fileName, const QStringList &codes);
    Result<LoginResult> acceptUser(qint64 usersId);
    Result<bool> acceptLegacyPassword(qint64 usersId, const QString &userName, const QString &password);

    Options m_options;
    std::shared_ptr<db::Connection> m_connection;
    std::unique_ptr<TConfigureKelvaroSettings> m_settings;
    QMap<QString, std::pair<QString, QString>> m_session; // upper-cased name -> (name, value)
    std::map<QString, std::unique_ptr<QObject>> m_sessionObjects;
    std::shared_ptr<cmlinks::IOrvUnknown> m_link;
    QString m_operId;
    qint64 m_operUsersId = 0;
    QString m_cmUser;
    QString m_cmPassword;
    bool m_cmDirty = false;
};

} // namespace kv::config
