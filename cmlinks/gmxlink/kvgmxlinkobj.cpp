/*
 * Turns the link's calls into GoldMine XML requests and the answers into strings, lists and flags.
 * SetModuleConfiguration has to come first, as it creates the API object that send needs; a login
 * then adds a session, and m_current picks the one whose id later requests carry. Reads take the
 * steps DS_Query, DS_Fetch and DS_Close; writes open a table area and go through recordStep. A
 * failed call to the API is an error result, while a refused read mostly gives an empty result
 * with the reason in m_errorText. TKvGmxLinkSessions sets m_current from an index and runs the
 * same calls.
 */
#include "kvgmxlinkobj.h"

#include "goldminedata.h"

#include <foundation/fixdateutils.h>
#include <foundation/parsertools.h>

#include <QRegularExpression>

namespace kv::cmlinks::gmx {

namespace {

// Stands for an address kept in CONTSUPP rows, not for a table and column. SearchContacts,
// LoadContact and UpdateContact therefore test for it before they split a field id at the dot.
const QString kPrimaryEmail = QStringLiteral("KVGMLINK.PRIEMAIL");
// Has the shape of the lines buildFieldList makes: name, then type, length and description. The
// part after the equals sign is what goes into the field list.
const QString kPrimaryEmailLine = QStringLiteral("KVGMLINK.PRIEMAIL=C,35,Primary E-Mail Address");

// The position here is the fieldIndex of SearchContacts, so a new order changes what an index
// searches. The entries before the last are all Contact1 columns, which the fixed "from CONTACT1"
// of that search relies on.
const QStringList kSearchableFields = {
    QStringLiteral("Contact1.Company"), QStringLiteral("Contact1.Contact"), QStringLiteral("Contact1.LastName"),
    QStringLiteral("Contact1.Phone1"),  QStringLiteral("Contact1.City"),    QStringLiteral("Contact1.State"),
    QStringLiteral("Contact1.Zip"),     QStringLiteral("Contact1.Country"), QStringLiteral("Contact1.KEY1"),
    QStringLiteral("Contact1.KEY2"),    QStringLiteral("Contact1.Key3"),    QStringLiteral("Contact1.Key4"),
    QStringLiteral("Contact1.Key5"),    kPrimaryEmail};

// Same columns in the same order as kContactRowColumns, less the leading ACCOUNTNO. Callers match
// values to names by position, so the two lists have to change together.
const QStringList kResultFields = {
    QStringLiteral("Contact1.Company"), QStringLiteral("Contact1.Contact"), QStringLiteral("Contact1.Phone1"),
    QStringLiteral("Contact1.Address1"), QStringLiteral("Contact1.City"),   QStringLiteral("Contact1.State"),
    QStringLiteral("Contact1.Zip"),     QStringLiteral("Contact1.Country"), QStringLiteral("Contact1.Department"),
    QStringLiteral("Contact1.KEY1"),    QStringLiteral("Contact1.KEY2"),    QStringLiteral("Contact1.Key3"),
    QStringLiteral("Contact1.Key4"),    QStringLiteral("Contact1.Key5")};

// The searches append the values of each row to one flat list without names, so contacts are told
// apart by counting. With these 15 columns the first contact starts at position 0, the second at
// 15.
const QString kContactRowColumns = QStringLiteral(
    "ACCOUNTNO,COMPANY,CONTACT,PHONE1,ADDRESS1,CITY,STATE,ZIP,COUNTRY,DEPARTMENT,KEY1,KEY2,KEY3,KEY4,KEY5");

// GoldMine's SQL takes values only as literals: quotes are doubled so a
// value can never end its literal.
QString sqlText(const QString &value)
{
    // The outer quotes are added here, so callers put the result into the SQL without any of their
    // own: dog's comes out as 'dog''s', and an empty value as ''.
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Table and column names stand in the SQL unquoted, where sqlText is no help, so LoadContact and
// UpdateContact test them with this pattern first. An empty name fails.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

Error listIndexError(int index)
{
    return Error{QStringLiteral("List index out of bounds (%1)").arg(index), ErrorKind::InvalidInput};
}

// The text is usually the m_errorText that checkStatus has just built, so a message carries both
// the step and the status: "(DB_Open) GoldMine Error: Goldmine Error 5 : ...". The kind Refused
// tells it from a call that didn't get through.
Error raised(const QString &step, const QString &text)
{
    return Error{QStringLiteral("(%1) GoldMine Error: %2").arg(step, text), ErrorKind::Refused};
}

// Dates go to GoldMine as eight digits, 5 March 2024 as 20240305. LoadContact takes fields of type
// D apart in the same form.
QString yyyymmdd(const QDateTime &moment) { return moment.toString(QStringLiteral("yyyyMMdd")); }
QString hhnn(const QDateTime &moment) { return moment.toString(QStringLiteral("HH:mm")); }

} // namespace

// --- object ----------------------------------------------------------------

TKvGmxLinkObj::TKvGmxLinkObj(GmxEnvironment environment) : m_env(std::move(environment)), m_sessionTwins(*this)
{
    // A caller may bring its own session list and clock. After these defaults both are set, so the
    // other methods use them without a check.
    if (!m_env.sessions)
        m_env.sessions = &processSessions();
    if (!m_env.now)
        m_env.now = [] { return QDateTime::currentDateTime(); };
}

TKvGmxLinkObj::~TKvGmxLinkObj()
{
    // Ends the session m_current selects. The result is dropped because a destructor has no way to
    // report it.
    if (m_loggedIn)
        (void)Logout();
}

void *TKvGmxLinkObj::QueryInterface(const QUuid &iid)
{
    // A void pointer loses its type, so the cast fixes which base the address belongs to. A
    // receiver that casts it back to IOrvUnknown could otherwise end up with a wrong address.
    if (iid == iKvGmxLinkObjIid())
        return static_cast<IOrvUnknown *>(this);
    if (void *own = LinkObject::QueryInterface(iid))
        return own;
    return m_sessionTwins.QueryInterface(iid); // the session-indexed twins
}

Result<QString> TKvGmxLinkObj::Get_ModuleUpdateUrl()
{
    return QStringLiteral("https://www.kelvaro.example/downloads/kvgmlink");
}

void TKvGmxLinkObj::trace(const QString &text) const
{
    if (m_env.trace)
        m_env.trace(text);
}

// --- the request layer ---------------------------------------------------------

Result<TCMSessionObj *> TKvGmxLinkObj::currentSession()
{
    // An index outside the list is the one error here. The active flag isn't looked at, so a
    // session that has been logged out is still returned.
    TCMSessionObj *session = m_env.sessions->SessionAt(m_current);
    if (!session)
        return listIndexError(m_current);
    return session;
}

std::optional<int> TKvGmxLinkObj::sessionIdOf(const TCMSessionObj *session) const
{
    return session ? std::optional<int>(session->sessionId) : std::nullopt;
}

Result<GmxResponse> TKvGmxLinkObj::send(const GmxRequest &request)
{
    // SetModuleConfiguration sets m_api and later configurations keep it. Until then requests stop
    // here as NotConfigured, before anything is traced.
    auto *api = queryInterface<IGoldMineData>(m_api);
    if (!api)
        return Error{QStringLiteral("The GoldMine link has no settings yet (SetModuleConfiguration)."),
                     ErrorKind::NotConfigured};
    // LoadBDE counts as a login too: loginDatabase sends it in place of Login while the engine
    // isn't loaded, with the same credentials.
    const bool login = request.call() == QLatin1String("Login") || request.call() == QLatin1String("LoadBDE");
    // Login requests carry the password: only their name goes to the trace.
    trace(login ? QStringLiteral("Request: %1").arg(request.call()) : QStringLiteral("Request: ") + request.text());
    // An error here means the call itself failed. A refusal by GoldMine arrives as an ordinary
    // response and is left to the caller, through checkStatus or a look at the code.
    auto answer = api->ExecuteCommand(request.text());
    if (!answer)
        return answer.failure();
    trace(QStringLiteral("Result: ") + *answer);
    return parseResponse(*answer);
}

// Compares the code as a number, so "01" passes as well as "1". A refusal fills m_errorText, but
// success doesn't empty it, which is why public methods clear it themselves. An answer without
// root or status is false too and leaves the last code and texts as they were.
bool TKvGmxLinkObj::checkStatus(const GmxResponse &response)
{
    if (!response.hasRoot || !response.hasStatus)
        return false;
    m_lastStatusCode = statusNumber(response.code);
    m_lastStatusText = response.text;
    if (m_lastStatusCode == 1)
        return true;
    m_errorText = QStringLiteral("Goldmine Error %1 : %2").arg(response.code, response.text);
    trace(QStringLiteral("Error: ") + m_errorText);
    return false;
}

// Runs one SELECT and hands each fetched row to the handler. False means GoldMine refused a step
// and m_errorText says why; an error result means a missing session, a failed call, a handler's
// error or, with raiseQueryRefusal, a refused DS_Query. There is a single fetch of recordCount
// rows and no second one, so rows beyond it aren't read.
Result<bool> TKvGmxLinkObj::query(const QString &sql, int recordCount, const RowHandler &row, GmxFetchOptions options)
{
    auto session = currentSession();
    if (!session)
        return session.failure();
    // Copied as a plain number because the handler may run further requests, as the one in
    // SearchEmailAddress does. The number stays right even if the session list moves in the
    // meantime.
    const int sessionId = (*session)->sessionId;
    GmxRequest request(QStringLiteral("DS_Query"), sessionId);
    // CDATA lets comparison signs and ampersands stand in the SQL as they are. With plainSql the
    // statement goes as an ordinary value and without the XML declaration.
    if (options.plainSql)
        request.data(QStringLiteral("SQL"), sql);
    else
        request.withDeclaration().cdata(QStringLiteral("SQL"), sql);
    request.data(QStringLiteral("Filter"), QString());
    auto queried = send(request);
    if (!queried)
        return queried.failure();
    if (!checkStatus(*queried)) {
        if (options.raiseQueryRefusal)
            return Error{QStringLiteral("(DS_Query) ") + m_errorText, ErrorKind::Refused};
        return false;
    }
    // An accepted DS_Query gives the name of its result area in the status text. The fetch and the
    // close refer to the result by that name alone.
    const QString area = queried->text;

    auto fetched = send(GmxRequest(QStringLiteral("DS_Fetch"), sessionId)
                            .data(QStringLiteral("Area"), area)
                            .data(QStringLiteral("RecordCount"), QString::number(recordCount))
                            .data(QStringLiteral("Raw"), QStringLiteral("0")));
    if (!fetched)
        return fetched.failure();
    // Compared as sent, so "01" isn't success here, unlike in checkStatus. The message is built in
    // the same form, but the last status code and text stay those of the DS_Query.
    if (fetched->code != QLatin1String("1")) {
        m_errorText = QStringLiteral("Goldmine Error %1 : %2").arg(fetched->code, fetched->text);
        return false;
    }
    // The area is still open while rows are handled, so a handler that queries works with a second
    // area beside this one. A handler's error ends the walk and becomes the result.
    for (const GmxRow &r : fetched->rows) {
        if (auto handled = row(r); !handled)
            return handled.failure();
    }
    auto closed = send(GmxRequest(QStringLiteral("DS_Close"), sessionId).data(QStringLiteral("Area"), area));
    if (!closed)
        return closed.failure();
    // Without checkClose a refused close doesn't matter, since the handler has had its rows by
    // then.
    if (options.checkClose && !checkStatus(*closed))
        return false;
    return true;
}

// For steps that must succeed before the next may run: a refusal becomes an error result with
// raisedAs in front, so a chain of steps stops at the first one refused. The answer is returned
// because some callers need its text.
Result<GmxResponse> TKvGmxLinkObj::recordStep(const GmxRequest &request, const QString &raisedAs)
{
    auto answer = send(request);
    if (!answer)
        return answer.failure();
    if (!checkStatus(*answer))
        return raised(raisedAs, m_errorText);
    return answer;
}

// Returns the work area, which GoldMine gives in the status text. The later DB_ steps name it, and
// closing it is up to the caller.
Result<QString> TKvGmxLinkObj::openTable(const QString &table)
{
    auto session = currentSession();
    if (!session)
        return session.failure();
    auto opened = recordStep(GmxRequest(QStringLiteral("DB_Open"), (*session)->sessionId)
                                 .data(QStringLiteral("Table"), table),
                             QStringLiteral("DB_Open"));
    if (!opened)
        return opened.failure();
    return opened->text;
}

// The request names an area and a field but no record, so the area must already stand on the right
// one through DB_Seek or DB_Append. The value goes as CDATA so that notes with angle brackets or
// ampersands arrive as typed.
Result<void> TKvGmxLinkObj::replaceField(const QString &area, const QString &field, const QString &value,
                                         const QString &raisedAs)
{
    auto session = currentSession();
    if (!session)
        return session.failure();
    auto replaced = recordStep(GmxRequest(QStringLiteral("DB_Replace"), (*session)->sessionId)
                                   .data(QStringLiteral("Area"), area)
                                   .data(QStringLiteral("Field"), field)
                                   .cdata(QStringLiteral("NewValue"), value)
                                   .data(QStringLiteral("Append"), QStringLiteral("0")),
                               raisedAs);
    if (!replaced)
        return replaced.failure();
    return {};
}

Result<void> TKvGmxLinkObj::unlockAndClose(const QString &area)
{
    auto session = currentSession();
    if (!session)
        return session.failure();
    const int id = (*session)->sessionId;
    // The unlock names the area that the close gives up, so it has to go first. The step's name
    // also serves as the label of its error.
    for (const QString &step : {QStringLiteral("DB_Unlock"), QStringLiteral("DB_Close")}) {
        auto done = recordStep(GmxRequest(step, id).data(QStringLiteral("Area"), area), step);
        if (!done)
            return done.failure();
    }
    return {};
}

// --- settings, sessions and databases ------------------------------------------

Result<bool> TKvGmxLinkObj::SetModuleConfiguration(const QString &config)
{
    m_errorText.clear();
    QMap<QString, QString> values;
    // Names are trimmed and put in upper case, so " SysDir " is found as SYSDIR. Empty lines are
    // skipped, both kinds of line ending work, and a name given twice keeps its last value.
    for (const QString &line : config.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts))
        values.insert(lineName(line).trimmed().toUpper(), lineValue(line));
    const QString actTime = values.value(QStringLiteral("ACT_TIME"));
    // ACTIVE leaves the stored time as it was. Anything else replaces it, even the empty text of a
    // missing setting, which activityTime then reads as the current time.
    if (actTime.compare(QLatin1String("ACTIVE"), Qt::CaseInsensitive) != 0)
        m_activityTime = actTime;
    // Both directories are required each time although loginDatabase sends them only with LoadBDE:
    // whether the next login is the one that loads the engine isn't known yet.
    m_sysDir = values.value(QStringLiteral("SYSDIR"));
    if (m_sysDir.isEmpty())
        return Error{QStringLiteral("Invalid System directory"), ErrorKind::InvalidInput};
    m_goldDir = values.value(QStringLiteral("GOLDDIR"));
    if (m_goldDir.isEmpty())
        return Error{QStringLiteral("Invalid GoldDir (GoldMine Error -5).  The GoldDir is where the CAL table should "
                                    "reside."),
                     ErrorKind::InvalidInput};
    // May be empty. Login uses it, and loginDatabase overwrites it, so after a change of database
    // a plain Login goes to the one chosen last.
    m_database = values.value(QStringLiteral("DEFAULTDATABASE"));
    // Name and password are taken as a pair. Without GM_SQLNAME both keep their earlier values,
    // even when GM_SQLPASS is given.
    if (const QString sqlUser = values.value(QStringLiteral("GM_SQLNAME")); !sqlUser.isEmpty()) {
        m_sqlUser = sqlUser;
        m_sqlPassword = values.value(QStringLiteral("GM_SQLPASS"));
    }
    m_noteUser = values.value(QStringLiteral("GMNOTEUSERNAME"));
    // The API object is created once and survives later calls with new settings, so sessions that
    // are open keep working through the same object.
    if (!m_api) {
        if (!m_env.registry)
            return Error{QStringLiteral("GoldMine's XML API is not available here."), ErrorKind::NotConfigured};
        auto api = createGoldMineData(*m_env.registry);
        if (!api)
            return api.failure();
        m_api = *api;
    }
    return true;
}

Result<bool> TKvGmxLinkObj::Login(const QString &user, const QString &password)
{
    m_errorText.clear();
    // The index -1 makes loginDatabase add a session instead of refreshing one.
    return loginDatabase(user, password, -1, m_database);
}

// Serves both a new login and a change of database. Below 0, sessionIndex appends a session and
// makes it current; otherwise the entry at that index is refreshed in place, so callers can go on
// using the index. False means the answer had no status or a code other than "1".
Result<bool> TKvGmxLinkObj::loginDatabase(const QString &user, const QString &password, int sessionIndex,
                                          const QString &database)
{
    trace(QStringLiteral("LoginDatabase User=%1 Database=%2").arg(user, database));
    m_database = database;
    GmxSessionList &sessions = *m_env.sessions;
    // While the engine isn't loaded, the login has to be a LoadBDE with the two directories;
    // afterwards a plain Login is enough. The flag is copied because the same choice is needed
    // again once the answer is in.
    const bool apiLoaded = sessions.apiLoaded;
    GmxRequest request(apiLoaded ? QStringLiteral("Login") : QStringLiteral("LoadBDE"), std::nullopt);
    // Upper case applies to the request alone; AddSession keeps both as given. SelectDatabase
    // later passes the stored values through here, where they are converted again.
    request.data(QStringLiteral("User"), user.toUpper()).data(QStringLiteral("Password"), password.toUpper());
    if (!apiLoaded)
        request.data(QStringLiteral("SysDir"), m_sysDir).data(QStringLiteral("GoldDir"), m_goldDir);
    request.data(QStringLiteral("ComDir"), database)
        .data(QStringLiteral("SQLUser"), m_sqlUser)
        .data(QStringLiteral("SQLPassword"), m_sqlPassword);
    auto answer = send(request);
    if (!answer)
        return answer.failure();
    if (answer->sessionId) {
        bool ok = false;
        int id = answer->sessionId->toInt(&ok);
        if (!ok)
            id = 0;
        if (sessionIndex < 0) {
            m_current = sessions.AddSession(id, user, database, password, this);
        } else if (TCMSessionObj *session = sessions.SessionAt(sessionIndex)) {
            session->sessionId = id;
            session->active = true;
            session->database = database;
            // What was read belongs to the old database. The same contact id and table could mean
            // another record in the new one, so LoadContact must not find it in the cache.
            session->cachedResponse.clear();
            session->cachedContactId.clear();
            session->cachedTable.clear();
        }
    }
    if (!answer->hasStatus) {
        m_loggedIn = false;
        return false;
    }
    const bool success = answer->code == QLatin1String("1");
    // Only the answer to a LoadBDE sets the flag. A refused Login says nothing about the engine,
    // which other sessions may be using.
    if (!apiLoaded)
        sessions.apiLoaded = success;
    m_errorText = success ? QString() : answer->text;
    m_loggedIn = success;
    return success;
}

Result<bool> TKvGmxLinkObj::Logout()
{
    m_errorText.clear();
    return logoutSession(false);
}

Result<bool> TKvGmxLinkObj::logoutSession(bool forDatabaseChange)
{
    auto session = currentSession();
    if (!session)
        return session.failure();
    GmxSessionList &sessions = *m_env.sessions;
    // The last active session takes the engine down with it: with two active a plain Logout goes
    // out, with one an UnloadBDE, and the next login is then a LoadBDE. A change of database keeps
    // the engine, because its own login follows directly.
    const bool last = !forDatabaseChange && sessions.ActiveSessionCount() == 1;
    auto answer = send(GmxRequest(last ? QStringLiteral("UnloadBDE") : QStringLiteral("Logout"),
                                  (*session)->sessionId));
    if (!answer)
        return answer.failure();
    if (last)
        sessions.apiLoaded = false;
    // The session counts as closed once there is an answer, whatever its status. The entry stays
    // in the list with user and password, ready for loginDatabase to refresh.
    sessions.CloseSession(m_current);
    m_loggedIn = false;
    const bool ok = checkStatus(*answer);
    if (ok)
        m_errorText.clear();
    return ok;
}

Result<StringsRef> TKvGmxLinkObj::GetDatabaseList()
{
    m_errorText.clear();
    // The names and paths are parallel lists: each name has its path at the same position, and
    // SelectDatabaseByIndex relies on that. Whatever adds or removes in one has to do so in the
    // other.
    m_databaseNames.clear();
    m_databasePaths.clear();
    auto done = query(QStringLiteral("SELECT DirName,DirPath FROM SPFILES"), 101, [this](const GmxRow &row) {
        const QString name = fieldValue(row, QStringLiteral("DirName")).value_or(QString());
        // For example, the path "GMSQL:" becomes "MSSQL:GMSQL:dbo".
        QString path = fieldValue(row, QStringLiteral("DirPath")).value_or(QString());
        // An SQL database alias ("GMSQL:") names the server's dbo schema.
        if (CountTokens(path, QStringLiteral(":")) == 2 && GetToken(path, QStringLiteral(":"), 2).isEmpty())
            path = QStringLiteral("MSSQL:") + path + QStringLiteral("dbo");
        if (name.isEmpty())
            return Result<void>();
        // A later row overrides an earlier one of the same name: a path replaces the old one in
        // place, and an empty path removes the entry. The rows A=1, B=2, A=3 and B with no path
        // leave just A=3.
        const int at = int(m_databaseNames.indexOf(name));
        if (path.isEmpty()) {
            if (at >= 0) {
                m_databaseNames.removeAt(at);
                m_databasePaths.removeAt(at);
            }
        } else if (at >= 0) {
            m_databasePaths[at] = path;
        } else {
            m_databaseNames << name;
            m_databasePaths << path;
        }
        return Result<void>();
    });
    if (!done)
        return done.failure();
    if (!*done)
        return StringsRef();
    QStringList lines;
    for (int i = 0; i < m_databaseNames.size(); ++i)
        lines << m_databaseNames.at(i) + QLatin1Char('=') + m_databasePaths.at(i);
    return makeStrings(lines);
}

Result<bool> TKvGmxLinkObj::SelectDatabase(const QString &path)
{
    m_errorText.clear();
    auto session = currentSession();
    if (!session)
        return session.failure();
    // Compares the exact text, so a path counts as the current database only when spelled as it
    // was at login. Nothing is sent then and the cache stays.
    if (path == (*session)->database)
        return true;
    // These have to be copies, because loginDatabase writes to the entry that session points to.
    const QString user = (*session)->user;
    const QString password = (*session)->password;
    auto out = logoutSession(true);
    if (!out || !*out)
        return out;
    // With m_current the login refreshes the same entry, so the index a caller holds now stands
    // for the new database.
    return loginDatabase(user, password, m_current, path);
}

Result<bool> TKvGmxLinkObj::SelectDatabaseByIndex(int index)
{
    // The list is fetched only when empty and is otherwise the one GetDatabaseList returned last,
    // so index counts its lines. If GoldMine refuses the listing, the lists stay empty and the
    // range check below turns the index down.
    if (m_databaseNames.isEmpty()) {
        auto listed = GetDatabaseList();
        if (!listed)
            return listed.failure();
    }
    if (index < 0 || index >= m_databasePaths.size())
        return listIndexError(index);
    return SelectDatabase(m_databasePaths.at(index));
}

// --- fields and contacts ------------------------------------------------------------

Result<void> TKvGmxLinkObj::buildFieldList()
{
    // The lines are what callers see, in the order of the rows; m_fieldList holds the same values
    // by upper-case name for lookups. Both start empty, so after a refusal the next method that
    // finds no lines tries again. A refusal is no error result here, just an empty list with
    // m_errorText set.
    m_fieldLines.clear();
    m_fieldList.clear();
    bool rowsNode = false;
    auto session = currentSession();
    if (!session)
        return session.failure();
    // The walk needs to know whether the answer had a rows node at all, so
    // this query runs its steps here.
    const int sessionId = (*session)->sessionId;
    auto queried = send(GmxRequest(QStringLiteral("DS_Query"), sessionId)
                            .data(QStringLiteral("SQL"), QStringLiteral("select FIELD_NAME,DBFNAME,FIELDDESC,"
                                                                         "FIELD_TYPE,FIELD_LEN,LOCALLABEL from "
                                                                         "CONTUDEF"))
                            .data(QStringLiteral("Filter"), QString()));
    if (!queried)
        return queried.failure();
    if (!checkStatus(*queried))
        return {};
    const QString area = queried->text;
    auto fetched = send(GmxRequest(QStringLiteral("DS_Fetch"), sessionId)
                            .data(QStringLiteral("Area"), area)
                            .data(QStringLiteral("RecordCount"), QStringLiteral("512"))
                            .data(QStringLiteral("Raw"), QStringLiteral("0")));
    if (!fetched)
        return fetched.failure();
    if (fetched->code != QLatin1String("1")) {
        m_errorText = QStringLiteral("Goldmine Error %1 : %2").arg(fetched->code, fetched->text);
        return {};
    }
    // An answer without the node leaves the list wholly empty. With a node that has no rows, the
    // primary e-mail field is still added.
    rowsNode = fetched->hasRows;
    if (!rowsNode)
        return {};
    // Keeps one line per field, comparing names without regard to case. A repeated name rewrites
    // its line where it stands, with the newest spelling and value, so the order of the other
    // lines doesn't change.
    auto setLine = [this](const QString &name, const QString &value) {
        const QString key = name.toUpper();
        if (m_fieldList.contains(key)) {
            for (QString &line : m_fieldLines) {
                if (lineName(line).toUpper() == key)
                    line = name + QLatin1Char('=') + value;
            }
        } else {
            m_fieldLines << name + QLatin1Char('=') + value;
        }
        m_fieldList.insert(key, value);
    };
    for (const GmxRow &row : fetched->rows) {
        const auto v = [&row](const char *name) { return fieldValue(row, QLatin1String(name)).value_or(QString()); };
        // Gives lines such as "CONTACT1.CITY=C,30,City". The type has to come first, as that is
        // where fieldType looks for it.
        setLine(v("DBFNAME") + QLatin1Char('.') + v("FIELD_NAME"),
                v("FIELD_TYPE") + QLatin1Char(',') + v("FIELD_LEN") + QLatin1Char(',') + v("FIELDDESC"));
    }
    // Set after the rows, so its fixed description wins over a row of the same name.
    setLine(kPrimaryEmail, lineValue(kPrimaryEmailLine));
    auto closed = send(GmxRequest(QStringLiteral("DS_Close"), sessionId).data(QStringLiteral("Area"), area));
    if (!closed)
        return closed.failure();
    return {};
}

QString TKvGmxLinkObj::fieldType(const QString &fieldId) const
{
    // Takes the first part of the stored text, "C" from "C,35,Primary E-Mail Address". LoadContact
    // and UpdateContact compare it with "D" to find date fields.
    return GetToken(m_fieldList.value(fieldId.toUpper()), QStringLiteral(","), 1);
}

Result<StringsRef> TKvGmxLinkObj::GetFieldList()
{
    m_errorText.clear();
    // Reads the fields again on each call, while the other methods build the list only when it's
    // empty. This is how changed field definitions get in.
    if (auto built = buildFieldList(); !built)
        return built.failure();
    return makeStrings(m_fieldLines);
}

Result<StringsRef> TKvGmxLinkObj::GetSearchableFields()
{
    if (m_fieldLines.isEmpty()) {
        if (auto built = buildFieldList(); !built)
            return built.failure();
    }
    QStringList lines;
    // A field missing from GoldMine's list still gets its line, with nothing after the equals
    // sign. Leaving it out would shift the later lines away from the fieldIndex that
    // SearchContacts expects.
    for (const QString &name : kSearchableFields)
        lines << name + QLatin1Char('=') + m_fieldList.value(name.toUpper());
    return makeStrings(lines);
}

Result<StringsRef> TKvGmxLinkObj::GetSearchResultFields()
{
    if (m_fieldLines.isEmpty()) {
        if (auto built = buildFieldList(); !built)
            return built.failure();
    }
    QStringList lines;
    // The line order is that of the values in a search row after its ACCOUNTNO, so unknown fields
    // keep their line here as well.
    for (const QString &name : kResultFields)
        lines << name + QLatin1Char('=') + m_fieldList.value(name.toUpper());
    return makeStrings(lines);
}

Result<StringsRef> TKvGmxLinkObj::GetSearchMethods()
{
    // The positions are the methodIndex of SearchContacts: 0 fixes the value at the start of the
    // column, 1 finds it anywhere.
    return makeStrings({QStringLiteral("Begins With"), QStringLiteral("Contains")});
}

Result<StringsRef> TKvGmxLinkObj::SearchContacts(int fieldIndex, int methodIndex, const QString &value)
{
    m_errorText.clear();
    trace(QStringLiteral("SearchContacts FieldToSearch=%1 MethodToSearch=%2 SearchValue=%3")
              .arg(fieldIndex)
              .arg(methodIndex)
              .arg(value));
    if (m_fieldLines.isEmpty()) {
        if (auto built = buildFieldList(); !built)
            return built.failure();
    }
    if (fieldIndex < 0 || fieldIndex >= kSearchableFields.size())
        return listIndexError(fieldIndex);
    const QString name = kSearchableFields.at(fieldIndex);
    // The address isn't a CONTACT1 column and needs its own search. The method index plays no part
    // in it, as that search builds its own patterns.
    if (name.compare(kPrimaryEmail, Qt::CaseInsensitive) == 0)
        return SearchEmailAddress(value);
    const QString column = GetToken(name, QStringLiteral("."), 2).toUpper();
    QString sql;
    if (methodIndex == 0 || methodIndex == 1) {
        // The value "ber" gives BER% for method 0 and %BER% for method 1. Value and column are
        // both compared in upper case, so case doesn't matter.
        const QString pattern = (methodIndex == 1 ? QStringLiteral("%") : QString()) + value.toUpper()
                                + QStringLiteral("%");
        // One arg call fills the markers in a single pass. A percent sign followed by digits in
        // the pattern, as in %212%, is thus left alone and not taken for a marker.
        sql = QStringLiteral("select %1 from CONTACT1 where UPPER(%2) LIKE %3 order by %2")
                  .arg(kContactRowColumns, column, sqlText(pattern));
    }
    QStringList results;
    auto done = query(sql, 101, [&results](const GmxRow &row) {
        for (const GmxField &field : row)
            results << field.second;
        return Result<void>();
    });
    if (!done)
        return done.failure();
    // A refused search gives an empty StringsRef, one without matches a list with no lines, and
    // m_errorText explains the first.
    return *done ? makeStrings(results) : StringsRef();
}

Result<StringsRef> TKvGmxLinkObj::SearchEmailAddress(const QString &address)
{
    m_errorText.clear();
    QStringList patterns{address};
    const int at = int(address.indexOf(QLatin1Char('@')));
    if (at > 0)
        patterns << QLatin1Char('@') + address.mid(at + 1).section(QLatin1Char('@'), 0, 0);
    QStringList results;
    for (const QString &pattern : patterns) {
        const QString upper = pattern.toUpper();
        const QString sql = QStringLiteral("select ACCOUNTNO, RECTYPE, CONTACT, CONTSUPREF, ADDRESS1 from CONTSUPP "
                                           "where RECTYPE = 'P' and UPPER(CONTACT) = 'E-MAIL ADDRESS' and "
                                           "(UPPER(CONTSUPREF) LIKE %1 or UPPER(ADDRESS1) LIKE %2) order by "
                                           "CONTSUPREF")
                                .arg(sqlText(upper + QLatin1Char('%')),
                                     sqlText(QLatin1Char('%') + upper + QLatin1Char('%')));
        // Each e-mail row leads through its ACCOUNTNO to the contact, which a second query reads
        // while this one is still open. If that inner query is refused, the row adds nothing and
        // the search goes on; an error result ends it. A refused outer DS_Query is raised as an
        // error.
        auto done = query(sql, 101, [&](const GmxRow &row) -> Result<void> {
            const QString accountNo = fieldValue(row, QStringLiteral("ACCOUNTNO")).value_or(QString());
            auto appended = query(QStringLiteral("select %1 from CONTACT1 where ACCOUNTNO = %2")
                                      .arg(kContactRowColumns, sqlText(accountNo)),
                                  101, [&results](const GmxRow &contact) {
                                      for (const GmxField &field : contact)
                                          results << field.second;
                                      return Result<void>();
                                  });
            if (!appended)
                return appended.failure();
            return {};
        }, GmxFetchOptions{.raiseQueryRefusal = true});
        if (!done)
            return done.failure();
        if (!*done)
            return StringsRef(); // a refused fetch ends the whole search
    }
    return makeStrings(results);
}

Result<QString> TKvGmxLinkObj::primaryContactEmail(const QString &contactId)
{
    QString result;
    bool found = false;
    auto done = query(QStringLiteral("select LINKACCT, CONTACT, CONTSUPREF, ADDRESS1 from CONTSUPP where RECTYPE = "
                                     "'P' and AccountNo = %1")
                          .arg(sqlText(contactId)),
                      101, [&](const GmxRow &row) {
                          // The fields are read by position, in the order of the select. Rows with
                          // a LINKACCT are passed over, since secondContactEmail uses that column
                          // to tie an address to a secondary contact. The first match counts.
                          if (!found && row.size() >= 4 && row.at(0).second.isEmpty()
                              && row.at(1).second.compare(QLatin1String("E-mail Address"), Qt::CaseInsensitive) == 0) {
                              result = row.at(2).second + row.at(3).second;
                              found = true;
                          }
                          return Result<void>();
                      });
    if (!done)
        return done.failure();
    // Empty both when the contact has no such address and when the query was refused; m_errorText
    // tells the two apart.
    return result;
}

Result<QString> TKvGmxLinkObj::LoadContact(const QString &contactId, const QString &fieldId)
{
    m_errorText.clear();
    // The field list is needed at the end, where fieldType decides whether the value is shown as a
    // date.
    if (m_fieldLines.isEmpty()) {
        if (auto built = buildFieldList(); !built)
            return built.failure();
    }
    trace(QStringLiteral("LoadContact ContactId=%1 FieldId=%2").arg(contactId, fieldId));
    if (fieldId.compare(kPrimaryEmail, Qt::CaseInsensitive) == 0)
        return primaryContactEmail(contactId);
    const QString table = GetToken(fieldId, QStringLiteral("."), 1);
    const QString column = GetToken(fieldId, QStringLiteral("."), 2);
    if (!isIdentifier(table) || !isIdentifier(column)) {
        m_errorText = QStringLiteral("\"%1\" is not a field of GoldMine.").arg(fieldId);
        return QString();
    }
    auto session = currentSession();
    if (!session)
        return session.failure();
    TCMSessionObj *s = *session;
    // The session keeps the whole row read last, so asking for Contact1.City and then
    // Contact1.State of one contact takes a single query. An empty cachedResponse counts as no
    // cache, which is how UpdateContact and loginDatabase drop it. The table name is compared with
    // its case.
    if (!(contactId == s->cachedContactId && table == s->cachedTable && !s->cachedResponse.isEmpty())) {
        const int sessionId = s->sessionId;
        auto queried = send(GmxRequest(QStringLiteral("DS_Query"), sessionId)
                                .withDeclaration()
                                .cdata(QStringLiteral("SQL"), QStringLiteral("select * from %1 where ACCOUNTNO = %2")
                                                                  .arg(table, sqlText(contactId)))
                                .data(QStringLiteral("Filter"), QString()));
        if (!queried)
            return queried.failure();
        if (!checkStatus(*queried))
            return QString();
        const QString area = queried->text;
        // The raw text is what goes into the cache, and send hands back only the parsed form, so
        // this fetch calls the object directly. The query before it went through send, which has
        // checked that the object is there.
        auto *api = queryInterface<IGoldMineData>(m_api);
        const QString fetchRequest = GmxRequest(QStringLiteral("DS_Fetch"), sessionId)
                                         .data(QStringLiteral("Area"), area)
                                         .data(QStringLiteral("RecordCount"), QStringLiteral("2"))
                                         .data(QStringLiteral("Raw"), QStringLiteral("0"))
                                         .text();
        trace(QStringLiteral("Request: ") + fetchRequest);
        auto fetched = api->ExecuteCommand(fetchRequest);
        if (!fetched)
            return fetched.failure();
        // Looked up again after the requests, as a pointer into the session list isn't good for
        // long.
        s = m_env.sessions->SessionAt(m_current);
        s->cachedResponse = *fetched;
        s->cachedContactId = contactId;
        s->cachedTable = table;
        auto closed = send(GmxRequest(QStringLiteral("DS_Close"), sessionId).data(QStringLiteral("Area"), area));
        if (!closed)
            return closed.failure();
        if (!checkStatus(*closed))
            return QString();
    }
    // A cached and a fresh answer both pass through here, so the status is checked the same way
    // for either.
    const GmxResponse cached = parseResponse(s->cachedResponse);
    if (cached.code != QLatin1String("1")) {
        m_errorText = QStringLiteral("Goldmine Error %1 : %2").arg(cached.code, cached.text);
        return QString();
    }
    std::optional<QString> value;
    // The first row that has the column gives the value. A column the table doesn't have ends in
    // an empty string without an error text.
    for (const GmxRow &row : cached.rows) {
        if ((value = fieldValue(row, column)))
            break;
    }
    if (!value)
        return QString();
    if (fieldType(fieldId) == QLatin1String("D")) {
        // "20240305" is read as 2024, 3 and 5 and returned in the short date format. A value that
        // makes no valid date, such as an empty one, goes back unchanged.
        const int year = value->mid(0, 4).toInt(), month = value->mid(4, 2).toInt(), day = value->mid(6, 2).toInt();
        const QDate date(year, month, day);
        if (year > 0 && month > 0 && day > 0 && date.isValid())
            return m_env.format.formatDateTime(m_env.format.shortDateFormat, QDateTime(date, QTime(0, 0)));
    }
    return *value;
}

Result<bool> TKvGmxLinkObj::UpdateContact(const QString &contactId, const QString &fieldId, const QString &value)
{
    m_errorText.clear();
    if (m_fieldLines.isEmpty()) {
        if (auto built = buildFieldList(); !built)
            return built.failure();
    }
    trace(QStringLiteral("UpdateContact ContactId=%1 FieldId=%2 Value=%3").arg(contactId, fieldId, value));
    if (fieldId.compare(kPrimaryEmail, Qt::CaseInsensitive) == 0) {
        m_errorText = QStringLiteral("Updating the primary e-mail field can only be performed from within GoldMine.");
        return false;
    }
    const QString table = GetToken(fieldId, QStringLiteral("."), 1);
    const QString column = GetToken(fieldId, QStringLiteral("."), 2);
    if (!isIdentifier(table) || !isIdentifier(column)) {
        m_errorText = QStringLiteral("\"%1\" is not a field of GoldMine.").arg(fieldId);
        return false;
    }
    // The write goes through one area: open, set the order, seek, replace, unlock, close. The
    // replace works on whatever record the area stands on, so the order and the seek must both
    // have succeeded before it.
    auto area = openTable(table);
    if (!area)
        return area.failure();
    auto session = currentSession();
    if (!session)
        return session.failure();
    const int sessionId = (*session)->sessionId;
    // The seek expects the account number, so the order has to be the index for it: CONTACC for
    // CONTACT1, in any case, and for other tables the tag named like the table.
    const QString tag = table.compare(QLatin1String("CONTACT1"), Qt::CaseInsensitive) == 0 ? QStringLiteral("CONTACC")
                                                                                           : table;
    auto ordered = recordStep(GmxRequest(QStringLiteral("DB_SetOrder"), sessionId)
                                  .data(QStringLiteral("Area"), *area)
                                  .data(QStringLiteral("Tag"), tag),
                              QStringLiteral("DB_SetOrder"));
    if (!ordered)
        return ordered.failure();
    // Uses send and not recordStep, so that a refusal can close the area and return false instead
    // of an error.
    auto sought = send(GmxRequest(QStringLiteral("DB_Seek"), sessionId)
                           .data(QStringLiteral("Area"), *area)
                           .cdata(QStringLiteral("Expression"), contactId));
    if (!sought)
        return sought.failure();
    if (!checkStatus(*sought)) {
        // A contact that is not there is a refusal the caller expects.
        (void)send(GmxRequest(QStringLiteral("DB_Close"), sessionId).data(QStringLiteral("Area"), *area));
        // checkStatus has already put the reason into m_errorText, and the close before this line
        // leaves it alone because its answer isn't checked.
        m_errorText = QStringLiteral("(DB_Seek) GoldMine Error: ") + m_errorText;
        return false;
    }
    QString written = value;
    // Only text with a dash or slash is converted. A value like 20240305 is taken to be in
    // GoldMine's form already, and an empty one passes unchanged too.
    if (fieldType(fieldId) == QLatin1String("D")
        && (value.contains(QLatin1Char('-')) || value.contains(QLatin1Char('/')))) {
        // The invalid default date marks text that can't be read. No field has been replaced by
        // then, so the area only needs closing.
        const QDate date = FixStrToDateDef(value, QDate(), m_env.format, m_env.now());
        if (!date.isValid()) {
            (void)send(GmxRequest(QStringLiteral("DB_Close"), sessionId).data(QStringLiteral("Area"), *area));
            m_errorText = QStringLiteral("\"%1\" is not a date.").arg(value);
            return false;
        }
        written = date.toString(QStringLiteral("yyyyMMdd"));
    }
    if (auto replaced = replaceField(*area, column, written, QStringLiteral("DB_Replace ") + column); !replaced)
        return replaced.failure();
    if (auto closed = unlockAndClose(*area); !closed)
        return closed.failure();
    // Later reads of this contact see the new value.
    if (TCMSessionObj *s = m_env.sessions->SessionAt(m_current)) {
        // Otherwise LoadContact would go on answering from the row read before the change. The
        // cache goes whichever contact it held.
        s->cachedResponse.clear();
        s->cachedContactId.clear();
        s->cachedTable.clear();
    }
    m_errorText.clear();
    return true;
}

Result<QString> TKvGmxLinkObj::secondContactEmail(const QString &contactId, const QString &recId)
{
    // The record id alone finds the address, as the query matches LINKACCT with it.
    Q_UNUSED(contactId);
    QString result;
    bool first = true;
    auto done = query(QStringLiteral("select CONTSUPREF, ADDRESS1 from CONTSUPP where RECTYPE = 'P' and CONTACT = "
                                     "'E-Mail Address' and LINKACCT = %1")
                          .arg(sqlText(recId)),
                      101, [&](const GmxRow &row) {
                          // Only the first row counts. If it has fewer than two fields the result
                          // stays empty, even when more rows follow.
                          if (first && row.size() >= 2)
                              result = row.at(0).second + row.at(1).second;
                          first = false;
                          return Result<void>();
                      });
    if (!done)
        return done.failure();
    return result;
}

Result<StringsRef> TKvGmxLinkObj::GetSecondaryContacts(const QString &contactId)
{
    m_errorText.clear();
    QStringList lines;
    auto done = query(QStringLiteral("select CONTACT, PHONE, FAX, CITY, STATE, ZIP, RECID from CONTSUPP where "
                                     "RECTYPE = 'C' and ACCOUNTNO = %1 order by CONTACT")
                          .arg(sqlText(contactId)),
                      101, [&](const GmxRow &row) -> Result<void> {
                          for (const GmxField &field : row) {
                              // The record id is used only to find the address and isn't returned.
                              // It is selected last, so the address takes the seventh place after
                              // CONTACT, PHONE, FAX, CITY, STATE and ZIP.
                              if (field.first.compare(QLatin1String("RECID"), Qt::CaseInsensitive) == 0) {
                                  auto email = secondContactEmail(contactId, field.second);
                                  if (!email)
                                      return email.failure();
                                  // Added even when empty. Leaving it out would shift the values
                                  // of the following contacts, which callers tell apart by
                                  // position.
                                  lines << *email;
                              } else {
                                  lines << field.second;
                              }
                          }
                          return {};
                      });
    if (!done)
        return done.failure();
    return *done ? makeStrings(lines) : StringsRef();
}

// --- activities -------------------------------------------------------------------

QString TKvGmxLinkObj::activityTime(const QDateTime &now) const
{
    // An empty setting and ACTUAL both give the time of the call, such as 14:05. Another setting,
    // 09:00 for instance, is used as it stands.
    if (m_activityTime.isEmpty() || m_activityTime.compare(QLatin1String("ACTUAL"), Qt::CaseInsensitive) == 0)
        return hhnn(now);
    return m_activityTime;
}

// An unfinished activity lives in CAL: a known id updates its record, otherwise one is appended. A
// finished one is written to CONTHIST and its CAL record is deleted. The result is the id of a
// newly appended CAL record, to be passed in next time; an update or a finished activity returns
// an empty string.
Result<QString> TKvGmxLinkObj::PutActivity(const QString &activityId, const QString &contactId, bool isFinished,
                                           const QString &activityNotepad, const QString &company,
                                           const QString &reference, const QString &description)
{
    m_errorText.clear();
    trace(QStringLiteral("PutActivity ActivityId=%1 ContactId=%2 IsFinished=%3 Company=%4 Reference=%5 "
                         "Description=%6")
              .arg(activityId, contactId, isFinished ? QStringLiteral("True") : QStringLiteral("False"), company,
                   reference, description));
    auto session = currentSession();
    if (!session)
        return session.failure();
    const int sessionId = (*session)->sessionId;
    // The order CALRECID makes the seek compare activity ids. The seek's answer is returned
    // unchecked, because both users of this step accept certain refusals as "not found".
    const auto setOrderAndSeek = [&](const QString &area, const QString &id) -> Result<GmxResponse> {
        auto ordered = recordStep(GmxRequest(QStringLiteral("DB_SetOrder"), sessionId)
                                      .data(QStringLiteral("Area"), area)
                                      .data(QStringLiteral("Tag"), QStringLiteral("CALRECID")),
                                  QStringLiteral("DB_SetOrder"));
        if (!ordered)
            return ordered.failure();
        return send(GmxRequest(QStringLiteral("DB_Seek"), sessionId)
                        .data(QStringLiteral("Area"), area)
                        .cdata(QStringLiteral("Expression"), id));
    };
    const auto append = [&](const QString &area) -> Result<QString> {
        auto appended = send(GmxRequest(QStringLiteral("DB_Append"), sessionId).data(QStringLiteral("Area"), area));
        if (!appended)
            return appended.failure();
        // Called for the m_errorText it leaves, which the error below quotes. The decision itself
        // rests on code 0 alone.
        checkStatus(*appended);
        if (statusNumber(appended->code) == 0)
            return raised(QStringLiteral("DB_Append"), m_errorText);
        return appended->text;
    };
    // Read once, so the creation and activity times of a record agree even if the minute changes
    // between requests.
    const QDateTime now = m_env.now();

    if (!isFinished) {
        auto area = openTable(QStringLiteral("CAL"));
        if (!area)
            return area.failure();
        QString id = activityId;
        if (!id.isEmpty()) {
            auto sought = setOrderAndSeek(*area, id);
            if (!sought)
                return sought.failure();
            if (!checkStatus(*sought)) {
                // Codes 2 and 3 are taken as "not found" and lead to a new record. Another code is
                // a real failure and must not end in a second activity.
                const int code = statusNumber(sought->code);
                if (code != 2 && code != 3)
                    return raised(QStringLiteral("DB_Seek"), m_errorText);
                id.clear(); // the activity is gone: a new one takes its place
            }
        }
        QString result;
        // Owner, contact and times are written on a new record only. An update keeps them and
        // changes just the notes and the reference further down.
        if (id.isEmpty()) {
            auto newId = append(*area);
            if (!newId)
                return newId.failure();
            result = *newId;
            const QList<QPair<QString, QString>> fields = {
                {QStringLiteral("USERID"), m_noteUser},
                {QStringLiteral("ACCOUNTNO"), contactId},
                {QStringLiteral("RECTYPE"), QStringLiteral("T")},
                {QStringLiteral("COMPANY"), company},
                {QStringLiteral("ACTVCODE"), QStringLiteral("HLP")},
                {QStringLiteral("CREATEBY"), m_noteUser.toUpper()},
                {QStringLiteral("CREATEAT"), hhnn(now)},
                {QStringLiteral("CREATEON"), yyyymmdd(now)},
                {QStringLiteral("ONTIME"), activityTime(now)},
                {QStringLiteral("ONDATE"), yyyymmdd(now)}};
            for (const auto &field : fields) {
                if (auto r = replaceField(*area, field.first, field.second, QStringLiteral("DB_Replace ") + field.first);
                    !r)
                    return r.failure();
            }
        }
        // Written for new and existing activities alike. The area stands on the right record
        // either way, through the append or through the seek.
        if (auto r = replaceField(*area, QStringLiteral("NOTES"), activityNotepad, QStringLiteral("DB_Replace NOTES"));
            !r)
            return r.failure();
        if (auto r = replaceField(*area, QStringLiteral("REF"), reference, QStringLiteral("DB_Replace REF")); !r)
            return r.failure();
        if (auto closed = unlockAndClose(*area); !closed)
            return closed.failure();
        m_errorText.clear();
        return result;
    }

    // Finished: the history record, then the pending entry goes.
    auto area = openTable(QStringLiteral("CONTHIST"));
    if (!area)
        return area.failure();
    auto newId = append(*area);
    if (!newId)
        return newId.failure();
    // The same base fields as for a new CAL record without COMPANY, plus SRECTYPE, NOTES, REF and
    // RESULTCODE. They all go in one list, as a history record is always new here.
    const QList<QPair<QString, QString>> history = {
        {QStringLiteral("USERID"), m_noteUser},
        {QStringLiteral("ACCOUNTNO"), contactId},
        {QStringLiteral("RECTYPE"), QStringLiteral("T")},
        {QStringLiteral("SRECTYPE"), QStringLiteral("T")},
        {QStringLiteral("ACTVCODE"), QStringLiteral("HLP")},
        {QStringLiteral("CREATEBY"), m_noteUser.toUpper()},
        {QStringLiteral("CREATEAT"), hhnn(now)},
        {QStringLiteral("CREATEON"), yyyymmdd(now)},
        {QStringLiteral("ONTIME"), activityTime(now)},
        {QStringLiteral("ONDATE"), yyyymmdd(now)},
        {QStringLiteral("NOTES"), activityNotepad},
        {QStringLiteral("REF"), reference},
        {QStringLiteral("RESULTCODE"), QStringLiteral("FIN")}};
    for (const auto &field : history) {
        if (auto r = replaceField(*area, field.first, field.second, QStringLiteral("DB_Replace")); !r)
            return r.failure();
    }
    // The history record is finished before CAL is touched, so a failure up to this point leaves
    // the pending entry where it was.
    if (auto closed = unlockAndClose(*area); !closed)
        return closed.failure();

    // An activity that was finished straight away has no pending entry and so no id; the history
    // record is all it needs.
    if (!activityId.isEmpty()) {
        auto cal = openTable(QStringLiteral("CAL"));
        if (!cal)
            return cal.failure();
        auto sought = setOrderAndSeek(*cal, activityId);
        if (!sought)
            return sought.failure();
        const bool found = checkStatus(*sought);
        // Here just code 3 passes as "not found"; the branch for unfinished activities accepts 2
        // as well.
        if (!found && statusNumber(sought->code) != 3)
            return raised(QStringLiteral("DB_Seek"), m_errorText);
        // Delete and unlock need a record the seek has found, while the close follows in either
        // case. That is why unlockAndClose isn't used here.
        if (found) {
            if (auto deleted = recordStep(GmxRequest(QStringLiteral("DB_Delete"), sessionId)
                                              .data(QStringLiteral("Area"), *cal),
                                          QStringLiteral("DB_Delete"));
                !deleted)
                return deleted.failure();
            if (auto unlocked = recordStep(GmxRequest(QStringLiteral("DB_Unlock"), sessionId)
                                               .data(QStringLiteral("Area"), *cal),
                                           QStringLiteral("DB_Unlock"));
                !unlocked)
                return unlocked.failure();
        }
        if (auto closed = recordStep(GmxRequest(QStringLiteral("DB_Close"), sessionId).data(QStringLiteral("Area"), *cal),
                                     QStringLiteral("DB_Close"));
            !closed)
            return closed.failure();
    }
    // A seek that found nothing has left its message behind. The call has succeeded all the same,
    // so the message must not remain.
    m_errorText.clear();
    return QString();
}

// --- the session-indexed twins ------------------------------------------------------

Result<void> TKvGmxLinkSessions::select(int sessionIndex)
{
    // The list is shared by all link objects of the process, so an index inside it may still be
    // someone else's. Both checks come before m_current changes, and a refused index leaves the
    // selection as it was.
    const TCMSessionObj *session = m_link.m_env.sessions->SessionAt(sessionIndex);
    if (!session)
        return listIndexError(sessionIndex);
    // Sessions belong to the caller that logged them in.
    if (session->owner != &m_link)
        return Error{QStringLiteral("Session %1 belongs to another caller.").arg(sessionIndex), ErrorKind::Refused};
    // The selection outlasts the call: a later call made on the link itself, without an index,
    // works on this session.
    m_link.m_current = sessionIndex;
    return {};
}

// Expands to the session check and the start of a return statement, so the line using it supplies
// the call and the semicolon. It reads the parameter by name, so each method using it has to call
// its index sessionIndex. If the selection fails, the link's method isn't run.
#define KV_GMX_TWIN(call)                                                                                          \
    if (auto selected = select(sessionIndex); !selected)                                                           \
        return selected.failure();                                                                                 \
    return m_link.call

Result<int> TKvGmxLinkSessions::Login(const QString &user, const QString &password)
{
    // There is no index to select before a login. loginDatabase adds the session and makes it
    // current, so m_current is the index the caller passes from then on; -1 stands for a refused
    // login.
    auto loggedIn = m_link.Login(user, password);
    if (!loggedIn)
        return loggedIn.failure();
    return *loggedIn ? m_link.m_current : -1;
}
Result<bool> TKvGmxLinkSessions::Logout(int sessionIndex) { KV_GMX_TWIN(Logout()); }
Result<QString> TKvGmxLinkSessions::ErrorResultString(int sessionIndex) { KV_GMX_TWIN(ErrorResultString()); }
Result<StringsRef> TKvGmxLinkSessions::GetFieldList(int sessionIndex) { KV_GMX_TWIN(GetFieldList()); }
Result<StringsRef> TKvGmxLinkSessions::GetSearchResultFields(int sessionIndex) { KV_GMX_TWIN(GetSearchResultFields()); }
Result<StringsRef> TKvGmxLinkSessions::GetSearchableFields(int sessionIndex) { KV_GMX_TWIN(GetSearchableFields()); }
Result<StringsRef> TKvGmxLinkSessions::GetSearchMethods(int sessionIndex) { KV_GMX_TWIN(GetSearchMethods()); }
Result<StringsRef> TKvGmxLinkSessions::SearchContacts(int sessionIndex, int fieldIndex, int methodIndex,
                                                      const QString &value)
{
    KV_GMX_TWIN(SearchContacts(fieldIndex, methodIndex, value));
}
Result<QString> TKvGmxLinkSessions::LoadContact(int sessionIndex, const QString &contactId, const QString &fieldId)
{
    KV_GMX_TWIN(LoadContact(contactId, fieldId));
}
Result<bool> TKvGmxLinkSessions::UpdateContact(int sessionIndex, const QString &contactId, const QString &fieldId,
                                               const QString &value)
{
    KV_GMX_TWIN(UpdateContact(contactId, fieldId, value));
}
Result<QString> TKvGmxLinkSessions::KVConnect(int sessionIndex, LinkWord first, LinkWord second)
{
    KV_GMX_TWIN(KVConnect(first, second));
}
Result<StringsRef> TKvGmxLinkSessions::SearchEmailAddress(int sessionIndex, const QString &address)
{
    KV_GMX_TWIN(SearchEmailAddress(address));
}
Result<QString> TKvGmxLinkSessions::PutActivity(int sessionIndex, const QString &contactId, const QString &activityId,
                                                bool isFinished, const QString &activityNotepad,
                                                const QString &company, const QString &reference,
                                                const QString &description)
{
    // This method takes the contact id before the activity id and the link's own takes them the
    // other way round. Both are strings, so the compiler wouldn't notice a mix-up.
    KV_GMX_TWIN(PutActivity(activityId, contactId, isFinished, activityNotepad, company, reference, description));
}
Result<StringsRef> TKvGmxLinkSessions::GetDatabaseList(int sessionIndex) { KV_GMX_TWIN(GetDatabaseList()); }
Result<bool> TKvGmxLinkSessions::SelectDatabase(int sessionIndex, const QString &path)
{
    KV_GMX_TWIN(SelectDatabase(path));
}
Result<bool> TKvGmxLinkSessions::SelectDatabaseByIndex(int sessionIndex, int index)
{
    // Here index picks the database and sessionIndex the session. The list it counts in belongs to
    // the link object, not to the session.
    KV_GMX_TWIN(SelectDatabaseByIndex(index));
}
Result<StringsRef> TKvGmxLinkSessions::GetSecondaryContacts(int sessionIndex, const QString &contactId)
{
    KV_GMX_TWIN(GetSecondaryContacts(contactId));
}

#undef KV_GMX_TWIN

} // namespace kv::cmlinks::gmx
