/*
 * Opens the configuration utility's database, checks who may use it, and loads the contact-manager
 * link for that person. The create functions build the object and start() fills it in, settings
 * before markers, because the marker check reads a setting. Both login routes end in acceptUser,
 * which fills the operator fields and the contact-manager name and password. LoadCurrentCMLink
 * later logs in with that name and password, so a login normally comes before it. The link is held
 * until UnloadCMLink or destruction, while session values and objects let pages share state under
 * upper-cased names.
 */
#include "kelvarodata.h"

#include "cmcodes.h"

#include <contract/linkinterfaces.h>
#include <contract/linkmodules.h>
#include <foundation/legacyscrambler.h>
#include <fs/fileresolver.h>
#include <passwords/userpasswords.h>
#include <program/programcontext.h>
#include <registry/registry.h>
#include <secrets/secretbox.h>
#include <settings/kelvarosettings.h>
#include <ticket/ticket.h>

#include <kelvarodm.h>

#include <QFile>
#include <QUuid>

namespace kv::config {

TKelvaroData::TKelvaroData(Options options) : m_options(std::move(options)) {}

// The link goes first and the session objects next, while the settings and the connection still
// exist; those are members and are destroyed only after this body. The destructor has to be
// defined here, where the settings class is complete, because the header only forward-declares it.
TKelvaroData::~TKelvaroData()
{
    m_link.reset();
    m_sessionObjects.clear();
}

// The folder is checked before the data link is looked up in it, so an unknown folder gives its
// own message instead of a failed search.
Result<std::unique_ptr<TKelvaroData>> TKelvaroData::create(Options options)
{
    if (options.serverFolder.isNull())
        return makeError(ErrorKind::NotConfigured, datatexts::noServerFolder());
    const ServerFolder folder = options.serverFolder;
    const auto udl = program::findDataLink(folder);
    if (!udl)
        return udl.failure();
    auto connection = db::Connection::openUdl(*udl);
    if (!connection)
        return connection.failure();
    return create(std::move(options), connection.value());
}

// The folder check is repeated because callers with an open connection come straight here.
Result<std::unique_ptr<TKelvaroData>> TKelvaroData::create(Options options, std::shared_ptr<db::Connection> connection)
{
    if (options.serverFolder.isNull())
        return makeError(ErrorKind::NotConfigured, datatexts::noServerFolder());
    // The constructor is private, so std::make_unique could not call it. The object is still
    // incomplete at this point: it has no connection or settings until start() has run, and it is
    // handed out only after that.
    std::unique_ptr<TKelvaroData> data(new TKelvaroData(std::move(options)));
    if (auto started = data->start(std::move(connection)); !started)
        return started.failure();
    return data;
}

Result<void> TKelvaroData::start(std::shared_ptr<db::Connection> connection)
{
    m_connection = std::move(connection);
    m_settings = std::make_unique<TConfigureKelvaroSettings>(m_connection, m_options.registry);
    // The server path is set before createMarker makes the first read of a setting.
    m_settings->ForceServerPath(m_options.serverFolder.path());
    m_settings->SetProgramName(QStringLiteral("KvConfig"));
    data::RegisterObjectTypes(m_connection);
    // Nothing reads these two files; they record in the server folder that
    // the Outlook or the GoldMine link was configured.
    createMarker(QStringLiteral("KVOLLINK.DAT"), {QStringLiteral("OLK")});
    createMarker(QStringLiteral("KVGMLINK.DAT"), {QStringLiteral("GMS"), QStringLiteral("GMW"), QStringLiteral("GMC")});
    return {};
}

void TKelvaroData::createMarker(const QString &fileName, const QStringList &codes)
{
    // An existing marker ends the work before the contact-manager code is read. A marker is never
    // deleted here, so it stays when another contact manager is chosen later.
    if (fs::defaultFileResolver().find(ServerDir(), fileName))
        return;
    if (!codes.contains(contactManagerCode()))
        return;
    QFile marker(m_options.serverFolder.filePath(fileName));
    // An empty file made exclusively: a second program making it at the same
    // moment finds it there and leaves it.
    (void)marker.open(QIODevice::NewOnly | QIODevice::WriteOnly);
}

void TKelvaroData::traceStatement(const QString &sql) const
{
    if (m_options.trace)
        m_options.trace(sql);
}

// A successful result can hold a null pointer: that is what a statement without rows gives.
// Callers must test the pointer as well as the result before reading rows.
Result<std::unique_ptr<db::RecordSet>> TKelvaroData::ExecSql(const QString &sql, const db::Params &params)
{
    if (sql.toUpper().contains(QLatin1String("SELECT")))
        return query(sql, params);
    auto done = execute(sql, params);
    if (!done)
        return done.failure();
    return std::unique_ptr<db::RecordSet>();
}

Result<int> TKelvaroData::execute(const QString &sql, const db::Params &params)
{
    traceStatement(sql);
    return m_connection->execute(sql, params);
}

Result<std::unique_ptr<db::RecordSet>> TKelvaroData::query(const QString &sql, const db::Params &params)
{
    traceStatement(sql);
    return m_connection->query(sql, params);
}

// A failed statement comes back as a failure, so a 0 means that the statement ran. A value that
// does not convert to an integer also reads as 0.
Result<int> TKelvaroData::CountSql(const QString &sql, const db::Params &params)
{
    traceStatement(sql);
    auto value = m_connection->scalar(sql, params);
    if (!value)
        return value.failure();
    return value->isValid() && !value->isNull() ? value->toInt() : 0;
}

Result<qint64> TKelvaroData::insert(const QString &table, const QString &key, const db::Params &values)
{
    traceStatement(QStringLiteral("insert into %1").arg(table));
    return m_connection->insert(table, key, values);
}

QString TKelvaroData::GetSession(const QString &name) const
{
    auto it = m_session.constFind(name.toUpper());
    return it == m_session.constEnd() ? QString() : it->second;
}

// The upper-cased name is the key and the caller's spelling is kept beside the value. After
// setting "Page" to "a" and then "PAGE" to "b" there is one entry, under PAGE, with value "b", and
// sessionNames lists it as "PAGE".
void TKelvaroData::SetSession(const QString &name, const QString &value)
{
    if (value.isEmpty())
        m_session.remove(name.toUpper());
    else
        m_session.insert(name.toUpper(), {name, value});
}

// Names come out in the order of their upper-cased keys, not in the order they were set.
QStringList TKelvaroData::sessionNames() const
{
    QStringList names;
    for (const auto &entry : m_session)
        names << entry.first;
    return names;
}

void TKelvaroData::SetSessionObj(const QString &name, std::unique_ptr<QObject> object)
{
    if (!object)
        m_sessionObjects.erase(name.toUpper());
    else
        m_sessionObjects[name.toUpper()] = std::move(object);
}

// The pointer stays owned by this object. It dangles once SetSessionObj replaces or frees the
// object of that name, so callers should fetch it again rather than keep it.
QObject *TKelvaroData::GetSessionObj(const QString &name) const
{
    auto it = m_sessionObjects.find(name.toUpper());
    return it == m_sessionObjects.end() ? nullptr : it->second.get();
}

Result<LoginResult> TKelvaroData::ValidLogin(const QString &userName, const QString &password)
{
    // Should several rows share the name, the order makes the one with the lowest USERS_ID count.
    auto rows = query(QStringLiteral("select USERS_ID, SUPERVISOR from users where OPERID = :id order by USERS_ID"),
                      {{QStringLiteral(":id"), userName}});
    if (!rows)
        return rows.failure();
    // An unknown name returns without calling the report sink, unlike the two refusals below.
    if ((*rows)->isEmpty())
        return LoginResult::UnknownUser;
    const qint64 usersId = (*rows)->value(QStringLiteral("USERS_ID")).toLongLong();
    const bool supervisor = (*rows)->value(QStringLiteral("SUPERVISOR")).toInt() != 0;
    if (!supervisor) {
        // Whatever the password: only supervisors may configure.
        if (m_options.report)
            m_options.report(datatexts::notSupervisor());
        return LoginResult::NotSupervisor;
    }
    auto checked = CheckUserPassword(*m_connection, usersId, userName, password);
    if (!checked)
        return checked.failure();
    if (*checked != PasswordCheck::Accepted) {
        // The older forms are tried only after the normal check has declined. When this returns
        // true the password has already been stored anew, so the next login passes the normal
        // check.
        auto legacy = acceptLegacyPassword(usersId, userName, password);
        if (!legacy)
            return legacy.failure();
        if (legacy.value())
            return acceptUser(usersId);
        if (m_options.report)
            m_options.report(datatexts::invalidPassword());
        return LoginResult::WrongPassword;
    }
    return acceptUser(usersId);
}

namespace {
// Letters A to Z compare without regard to case, nothing else does.
bool equalIgnoringAsciiCase(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a.at(i), y = b.at(i);
        if (x.unicode() < 128)
            x = x.toUpper();
        if (y.unicode() < 128)
            y = y.toUpper();
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

Result<bool> TKelvaroData::acceptLegacyPassword(qint64 usersId, const QString &userName, const QString &password)
{
    // The configuration utility took an older stored password in either letter
    // case, and a password stored unscrambled as it stands. Such a value is
    // accepted once more and replaced by a hash now.
    auto rows = query(QStringLiteral("select OPPASS, OPPASSHASH from users where USERS_ID = :id"), {{QStringLiteral(":id"), usersId}});
    if (!rows)
        return rows.failure();
    // Once a hash is stored the older column no longer counts, so an old password cannot be used
    // after a new one was set. An empty older value is refused below as well, so an empty password
    // never matches here.
    if ((*rows)->isEmpty() || !(*rows)->value(1).toString().isEmpty())
        return false;
    const QString stored = (*rows)->value(0).toString();
    if (stored.isEmpty())
        return false;
    QString decoded = ScrambleText(stored, userName, false);
    // Only the decoded form is compared without regard to case; a value stored unscrambled must
    // match exactly.
    const bool match = equalIgnoringAsciiCase(decoded, password) || stored == password;
    decoded.fill(QChar(0));
    if (!match)
        return false;
    // If the hash cannot be stored the login fails with that error, although the password matched.
    if (auto hashed = SetUserPassword(*m_connection, usersId, password); !hashed)
        return hashed.failure();
    return true;
}

Result<LoginResult> TKelvaroData::LoginByTicket(const ticket::TicketOffice &office, const QString &ticketPath,
                                                const QString &operId)
{
    // Redeeming comes first, so the ticket is spent even when one of the later checks refuses the
    // login.
    auto holder = office.redeem(ticketPath, QStringLiteral("KvConfig"));
    if (!holder)
        return holder.failure();
    if (holder->operId.compare(operId, Qt::CaseInsensitive) != 0)
        return makeError(ErrorKind::Refused,
                         QStringLiteral("The ticket was issued for %1, not for %2.").arg(holder->operId, operId));
    auto rows = query(QStringLiteral("select USERS_ID, SUPERVISOR, OPERID from users where USERS_ID = :id"),
                      {{QStringLiteral(":id"), holder->usersId}});
    if (!rows)
        return rows.failure();
    // The row is found by the ticket's user id and its name is compared again. A user renamed
    // since the ticket was issued, or an id now carrying another name, counts as unknown.
    if ((*rows)->isEmpty() ||
        (*rows)->value(QStringLiteral("OPERID")).toString().compare(operId, Qt::CaseInsensitive) != 0)
        return LoginResult::UnknownUser;
    // The supervisor flag is read from the database now, not taken from the ticket, so a right
    // withdrawn in the meantime is noticed.
    if ((*rows)->value(QStringLiteral("SUPERVISOR")).toInt() == 0) {
        if (m_options.report)
            m_options.report(datatexts::notSupervisor());
        return LoginResult::NotSupervisor;
    }
    return acceptUser(holder->usersId);
}

// The last step of each login. The fields are assigned only after the row was read, so a failure
// leaves the previous operator and his contact-manager login as they were.
Result<LoginResult> TKelvaroData::acceptUser(qint64 usersId)
{
    auto rows = query(QStringLiteral("select OPERID, OP_CM_USERID, OP_CM_PASSWORD, OP_CM_PASSWORD_PROT from users "
                                     "where USERS_ID = :id"),
                      {{QStringLiteral(":id"), usersId}});
    if (!rows)
        return rows.failure();
    if ((*rows)->isEmpty())
        return LoginResult::UnknownUser;
    auto &row = **rows;
    const QString cmUser = row.value(QStringLiteral("OP_CM_USERID")).toString();
    auto cmPassword = RevealContactManagerPassword(ServerDir(), row.value(QStringLiteral("OP_CM_PASSWORD_PROT")).toString(),
                                                   row.value(QStringLiteral("OP_CM_PASSWORD")).toString(), cmUser);
    // The stored spelling is kept, not the typed one, because UpdateLoggedInCMLogin finds the row
    // by this name.
    m_operId = row.value(QStringLiteral("OPERID")).toString();
    m_operUsersId = usersId;
    m_cmUser = cmUser;
    // A sealed value that no longer opens (another installation's key) leaves
    // the contact-manager password empty rather than refusing the login.
    m_cmPassword = cmPassword ? cmPassword.value() : QString();
    m_cmDirty = false;
    return LoginResult::Accepted;
}

// Setting the value already held does not count as a change, so CmUserPassChanged stays false when
// a page merely writes back what it read.
void TKelvaroData::setCMUser(const QString &value)
{
    if (value == m_cmUser)
        return;
    m_cmUser = value;
    m_cmDirty = true;
}

void TKelvaroData::setCMPassword(const QString &value)
{
    if (value == m_cmPassword)
        return;
    m_cmPassword = value;
    m_cmDirty = true;
}

// Puts both values in place for the next link login without marking them as changed. A link
// already loaded keeps its earlier login until UnloadCMLink is called.
void TKelvaroData::TestCMUserPass(const QString &user, const QString &password)
{
    m_cmUser = user;
    m_cmPassword = password;
}

Result<void> TKelvaroData::UpdateLoggedInCMLogin()
{
    // With nobody logged in there is no row to write to, and this counts as success.
    if (m_operId.isEmpty())
        return {};
    // Sealing comes before the update, so when it fails the stored login stays untouched.
    auto sealed = secrets::protectSecret(ServerDir(), m_cmPassword);
    if (!sealed)
        return sealed.failure();
    // The sealed form replaces any older scrambled value.
    auto done = execute(QStringLiteral("update users set OP_CM_USERID = :u, OP_CM_PASSWORD_PROT = :p, OP_CM_PASSWORD = NULL "
                                       "where OPERID = :id"),
                        {{QStringLiteral(":u"), m_cmUser}, {QStringLiteral(":p"), sealed.value()},
                         {QStringLiteral(":id"), m_operId}});
    if (!done)
        return done.failure();
    return {};
}

// The code is asked from the settings at each call and not kept here, so the group and link names
// derived from it follow a change of the setting.
QString TKelvaroData::contactManagerCode()
{
    return m_settings->GetSetting(contactManagerGroup(), contactManagerSetting());
}

QString TKelvaroData::ModuleDataKey() { return linkSettingsGroup(contactManagerCode()); }

QString TKelvaroData::CMLinkConnectionSettings()
{
    const QString group = ModuleDataKey();
    if (group.isEmpty())
        return {};
    return m_settings->GetSettingGroupText(group);
}

// The steps are: find the module name for the code, make the object, then, with doLogin, configure
// it and log in. The object is cached only at the end, so after a failure at any step the next
// call starts afresh.
Result<std::shared_ptr<cmlinks::IOrvUnknown>> TKelvaroData::LoadCurrentCMLink(bool doLogin)
{
    // The cached link is returned whatever doLogin says. To log in after a load without login, or
    // to use changed settings, call UnloadCMLink first.
    if (m_link)
        return m_link;
    const QString code = contactManagerCode();
    const QString moduleName = code.isEmpty() ? QString() : linkModuleName(code);
    if (moduleName.isEmpty())
        return makeError(ErrorKind::NotConfigured, datatexts::cmNotConfigured());
    std::shared_ptr<cmlinks::IOrvUnknown> link;
    if (m_options.createStandAlone && moduleName == QLatin1String("KvStandAloneLink")) {
        // The built-in manager has no registration: it is made directly.
        link = m_options.createStandAlone();
        if (!link)
            return makeError(datatexts::cmCreateFailed());
    } else {
        if (!m_options.registry || !m_options.registry->keyExists(registry::modulesKey()))
            return makeError(ErrorKind::NotConfigured,
                             QStringLiteral("The registry key %1 cannot be opened.").arg(registry::modulesKey()));
        // A missing value and an empty one are treated alike and give the same message.
        const QString guidText = m_options.registry->readString(registry::modulesKey(), moduleName).value_or(QString());
        if (guidText.isEmpty())
            return makeError(ErrorKind::NotConfigured, datatexts::cmGuidEmpty());
        const QUuid classId = QUuid::fromString(guidText);
        if (classId.isNull())
            return makeError(ErrorKind::InvalidInput, QStringLiteral("'%1' is not a valid class identifier.").arg(guidText));
        // The factory is kept in the options, so links loaded later reuse it. The registry pointer
        // was tested above, which makes the dereference valid.
        if (!m_options.linkFactory)
            m_options.linkFactory = std::make_shared<cmlinks::LinkObjectFactory>(*m_options.registry);
        auto object = m_options.linkFactory->createObject(classId);
        if (!object)
            return object.failure().withContext(datatexts::cmCreateFailed() + QStringLiteral("\r\n"));
        link = object.value();
    }
    if (doLogin) {
        auto *configuration = cmlinks::queryInterface<cmlinks::IOrvModuleConfiguration>(link);
        if (!configuration)
            return makeError(datatexts::cmNoConfiguration());
        const QString group = linkSettingsGroup(code);
        if (group.isEmpty())
            return makeError(ErrorKind::NotConfigured, datatexts::cmUnknownType());
        if (code == QLatin1String("STD")) {
            // This is a reference to the settings' own list, so the removals below change the
            // group itself. Going backwards keeps the indexes still to be visited valid: with
            // CMDB_Path=a, X=1, cmdb_path=b, items 2 and 0 go and X=1 stays. The group then gets
            // one fresh CMDB_Path naming the data link file of the open connection. SaveSettings
            // is not called here.
            QStringList &lines = m_settings->GetSettingGroup(group);
            for (qsizetype i = lines.size() - 1; i >= 0; --i)
                if (lines.at(i).section(QLatin1Char('='), 0, 0).compare(QLatin1String("CMDB_Path"), Qt::CaseInsensitive) == 0)
                    lines.removeAt(i);
            m_settings->SetSetting(group, QStringLiteral("CMDB_Path"),
                                   QStringLiteral("FILE NAME=") + m_connection->dataLink().fileName);
        }
        // Two outcomes are told apart: a call that failed passes on its own error, while a call
        // that answered false gets the general configuration message. Login below is handled the
        // same way. The configuration must precede Login, which passes only the user and password.
        auto configured = configuration->SetModuleConfiguration(m_settings->GetSettingGroupText(group));
        if (!configured)
            return configured.failure();
        if (!configured.value())
            return makeError(datatexts::cmConfigurationError());
        auto *manager = cmlinks::queryInterface<cmlinks::IOrvContactManager>(link);
        if (!manager)
            return makeError(datatexts::cmNoContactManager());
        auto loggedIn = manager->Login(m_cmUser, m_cmPassword);
        if (!loggedIn)
            return loggedIn.failure();
        if (!loggedIn.value()) {
            // A refused login is reported instead of handing on a link that
            // cannot work.
            QString reason = datatexts::cmLoginRefused().arg(m_cmUser);
            // The link's own explanation is optional: if asking for it fails or gives nothing, the
            // refusal is reported without it.
            if (auto why = manager->ErrorResultString(); why && !why->isEmpty())
                reason += QStringLiteral("\r\n") + why.value();
            return makeError(ErrorKind::Refused, reason);
        }
    }
    m_link = link;
    return m_link;
}

void TKelvaroData::UnloadCMLink() { m_link.reset(); }

// Text that cannot be parsed is reported and left stored as it is; the default document is written
// only when the group is blank. That default has two functions with empty code and is saved at
// once, so later calls read it back.
Result<QDomDocument> TKelvaroData::GetXMLScriptFunctions()
{
    const QString group = QStringLiteral("KVScripts");
    const QString text = m_settings->GetSettingGroupText(group);
    QDomDocument doc;
    if (!text.trimmed().isEmpty()) {
        QString message;
        int line = 0;
        if (!doc.setContent(text, &message, &line))
            return makeError(ErrorKind::InvalidInput,
                             QStringLiteral("The script functions cannot be read: %1 (line %2)").arg(message).arg(line));
        return doc;
    }
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\"")));
    QDomElement root = doc.createElement(QStringLiteral("KVScripts"));
    doc.appendChild(root);
    for (const char *name : {"getpriority", "billnewinquiry"}) {
        QDomElement script = doc.createElement(QStringLiteral("Script"));
        script.setAttribute(QStringLiteral("functionName"), QString::fromLatin1(name));
        script.setAttribute(QStringLiteral("language"), QStringLiteral("JScript"));
        script.setAttribute(QStringLiteral("code"), QString());
        root.appendChild(script);
    }
    // An indent of -1 writes the document without added line breaks or spaces.
    m_settings->SetSettingGroupText(group, doc.toString(-1));
    m_settings->SaveSettings(group);
    return doc;
}

// Looks only at the direct children of the root and compares the name with regard to case; the
// first match wins. The tag name is not checked. No match gives a null element, so test isNull().
// The returned element shares its data with the document, so changing it changes the document too.
QDomElement TKelvaroData::FindScriptFunction(const QDomDocument &doc, const QString &functionName)
{
    for (QDomNode n = doc.documentElement().firstChild(); !n.isNull(); n = n.nextSibling()) {
        QDomElement e = n.toElement();
        if (!e.isNull() && e.attribute(QStringLiteral("functionName")) == functionName)
            return e;
    }
    return {};
}

} // namespace kv::config
