/*
 * Lets several link objects read and change GoldMine contacts, databases and activities through
 * one client library and one login per process. Each object holds a session slot with its user,
 * password and database, and calls that reach GoldMine begin with setCurSession, which moves the
 * shared login to the caller. SetModuleConfiguration loads the library, so it comes before Login,
 * and loading or updating a contact needs a Login after that. Lists come back flat, with a fixed
 * group of strings per record that the reader has to count off.
 */
#include "kvgmlinkobj.h"

#include <foundation/parsertools.h>

#include <QRegularExpression>

namespace kv::cmlinks::gm {

namespace {

// Not a column of a GoldMine table: buildFieldList adds it to the field list by hand, and the
// search, load and update methods catch it before any table of that name would be opened.
const QString kPrimaryEmail = QStringLiteral("KVGMLINK.PRIEMAIL");
// The two separators are handed to the library with each contact query and used again by
// fetchRecords to split the answer, so both sides must use the same characters. Control characters
// are used because they are not expected inside contact text.
const QString kFieldSeparator = QString(QChar(0x01));
const QString kRecordSeparator = QString(QChar(0x02));
// This order is the order of the strings in a search result: ACCOUNTNO first, then 14 columns in
// the same order as kResultFields. Change the two together, or the values will be shown under the
// wrong headings.
const QString kContactColumns =
    QStringLiteral("ACCOUNTNO;COMPANY;CONTACT;PHONE1;ADDRESS1;CITY;STATE;ZIP;COUNTRY;DEPARTMENT;KEY1;KEY2;KEY3;KEY4;KEY5");

struct SearchField {
    const char *id;
    const char *tag;
};
// The position in this table is the fieldIndex that SearchContacts takes and the line order of
// GetSearchableFields, so moving an entry changes what an index means. The tag names the index for
// a range search. It is empty for the primary e-mail, which goes to SearchEmailAddress before a
// tag is used.
const SearchField kSearchable[] = {
    {"Contact1.Company", "CONTCOMP"}, {"Contact1.Contact", "CONTNAME"}, {"Contact1.LastName", "CONTLAST"},
    {"Contact1.Phone1", "CONTPHON"},  {"Contact1.City", "CONTCITY"},    {"Contact1.State", "CONTSTAT"},
    {"Contact1.Zip", "CONTZIP"},      {"Contact1.Country", "CONTCNTY"}, {"Contact1.KEY1", "CONTKEY1"},
    {"Contact1.KEY2", "CONTKEY2"},    {"Contact1.Key3", "CONTKEY3"},    {"Contact1.Key4", "CONTKEY4"},
    {"Contact1.Key5", "CONTKEY5"},    {"KVGMLINK.PRIEMAIL", ""}};
const char *const kResultFields[] = {"Contact1.Company", "Contact1.Contact", "Contact1.Phone1",  "Contact1.Address1",
                                     "Contact1.City",    "Contact1.State",   "Contact1.Zip",     "Contact1.Country",
                                     "Contact1.Department", "Contact1.KEY1", "Contact1.KEY2",    "Contact1.Key3",
                                     "Contact1.Key4",    "Contact1.Key5"};

// Builds the quoted pattern for a "contains" test. The value is raised to upper case because the
// queries compare it with UPPER(column), and apostrophes are doubled so that they cannot end the
// SQL text early: O'Neil becomes '%O''NEIL%'.
QString sqlLikeContains(const QString &value)
{
    QString quoted = QStringLiteral("%") + value.toUpper() + QStringLiteral("%");
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The first line whose name matches wins, whatever its case. A missing name and a name with an
// empty value both give an empty string.
QString valueOf(const QStringList &lines, const QString &name)
{
    for (const QString &line : lines) {
        if (lineName(line).compare(name, Qt::CaseInsensitive) == 0)
            return lineValue(line);
    }
    return QString();
}

// Replaces the value in place, so a repeated name keeps its first position and takes the later
// value. An unknown name is added at the end.
void setLine(QStringList &lines, const QString &name, const QString &value)
{
    for (QString &line : lines) {
        if (lineName(line).compare(name, Qt::CaseInsensitive) == 0) {
            line = name + QLatin1Char('=') + value;
            return;
        }
    }
    lines << name + QLatin1Char('=') + value;
}

QString advice(const QString &folder, const QString &word)
{
    return QStringLiteral("If the \"%1\" %2 is a directory, make sure that it exists and that you are able to access "
                          "it.\n\nIf the \"%1\" %2 is a BDE Alias, make sure that it exists and that you are able to "
                          "activate it using the BDE Administrator.  Please consult your system administrator regarding "
                          "use of the BDE Administrator")
        .arg(folder, word);
}

Error handleError(const QString &table)
{
    return goldMineError(QStringLiteral("Unable to obtain a handle for the %1 table").arg(table));
}

} // namespace

// --- the process ----------------------------------------------------------------

GmProcess::~GmProcess()
{
    // The order matters: the table is closed while the login it was opened under still stands,
    // then each login still counted is undone, and the library goes last because both earlier
    // steps call into it.
    closeCachedTable();
    if (library.isLoaded()) {
        for (; loginCount > 0; --loginCount)
            library.UnloadBDE();
    }
    library.unload();
}

// Hands out the slot released last, or adds one when none is free. Free slots form a chain through
// nextFree: after releasing 0 and then 2, freeHead is 2 and points to 0, so the next two calls
// return 2 and 0. Callers keep the index and not a reference, since adding a slot may move the
// others.
int GmProcess::takeSession()
{
    int index;
    if (freeHead >= 0) {
        index = freeHead;
        freeHead = sessions[index].nextFree;
        --freeCount;
    } else {
        sessions.append(TSessionObj());
        index = int(sessions.size()) - 1;
    }
    // The wipe removes the user, password and database of the slot's former holder. It has to come
    // after nextFree was read, because it resets that too.
    sessions[index] = TSessionObj();
    sessions[index].inUse = true;
    if (sessionsChanged)
        sessionsChanged();
    return index;
}

// Call this once for each takeSession. A second release of the same slot would link it to itself
// and count it twice.
void GmProcess::releaseSession(int index)
{
    sessions[index].inUse = false;
    sessions[index].nextFree = freeHead;
    freeHead = index;
    ++freeCount;
    // Without this, a new object given the same slot would look like the current one, and
    // setCurSession would let it go on with the former holder's login.
    if (current == index)
        current = -1;
    if (sessionsChanged)
        sessionsChanged();
}

// The first number counts the slots, free ones included, and the second those in use. Three slots
// with one free give "3 sessions, 2 active"; a single used slot gives "1 session, 1 active".
QString GmProcess::sessionLabel() const
{
    const int n = int(sessions.size());
    return QStringLiteral("%1%2%3 active").arg(n).arg(n == 1 ? QStringLiteral(" session, ") : QStringLiteral(" sessions, ")).arg(n - freeCount);
}

// May be called when nothing is cached. The handle and the name are cleared together, because
// LoadContact uses the name to decide whether the handle fits.
void GmProcess::closeCachedTable()
{
    if (cachedTable && library.isLoaded())
        library.api.DB_Close(cachedTable);
    cachedTable = 0;
    cachedTableName.clear();
}

// --- the link object --------------------------------------------------------------

TKvGmLinkObj::TKvGmLinkObj(GmProcess &process, QString version, std::function<QDateTime()> now, FormatSettings format)
    : m_process(process), m_version(std::move(version)), m_now(std::move(now)), m_format(std::move(format)),
      m_session(process.takeSession())
{
    // An empty clock function falls back to the system time, so PutActivity can call m_now without
    // testing it.
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTime(); };
}

TKvGmLinkObj::~TKvGmLinkObj() { m_process.releaseSession(m_session); }

// The object's own id is answered with its IOrvUnknown pointer, so a caller must cast that answer
// back to IOrvUnknown and to nothing else. The bases lie at different addresses, and a cast to
// another type would point into the wrong part of the object.
void *TKvGmLinkObj::QueryInterface(const QUuid &iid)
{
    return iid == iKvGmLinkObjIid() ? static_cast<IOrvUnknown *>(this) : LinkObject::QueryInterface(iid);
}

Result<QString> TKvGmLinkObj::Get_ModuleUpdateUrl()
{
    return QStringLiteral("https://www.kelvaro.example/downloads/kvgmlink");
}

// Makes this object's session the one the process works for. When it is so already, just the old
// error text is cleared. Otherwise the cached table is closed first, since it was opened under the
// other caller's login, and then the login is switched.
Result<void> TKvGmLinkObj::setCurSession()
{
    // Cleared ahead of the early return, so the text left after a call belongs to that call and
    // not to an earlier one.
    m_errorText.clear();
    if (m_process.current == m_session)
        return {};
    m_process.current = m_session;
    m_process.closeCachedTable();
    // The process's one GoldMine login moves to this caller's database, as
    // this caller logged in; a caller that has not logged in uses nobody's.
    if (!session().database.isEmpty() && !session().user.isEmpty() && m_process.library.isLoaded()) {
        auto in = loginGMDatabase(session().database, false);
        if (!in)
            return in.failure();
    } else if (m_process.loggedIn) {
        // The count goes down with each UnloadBDE, so the destructor undoes just the logins that
        // are still open.
        m_process.library.UnloadBDE();
        --m_process.loginCount;
        m_process.loggedIn = false;
    }
    return {};
}

// Two things must hold: the process has a login and this session has a user. The second test is
// what makes Logout count, since Logout clears the user but leaves the process's login open. Call
// setCurSession first, or the login tested may be another caller's.
Result<void> TKvGmLinkObj::requireLogin(const QString &refusal)
{
    if (!m_process.loggedIn || session().user.isEmpty())
        return goldMineError(refusal);
    return {};
}

// Reads "name=value" lines into the settings and loads the client library. Names are trimmed and
// matched without regard to case, values are kept as they stand, and the later of two lines with
// the same name wins. It does not log in; Login uses the database stored here.
Result<bool> TKvGmLinkObj::SetModuleConfiguration(const QString &config)
{
    if (auto current = setCurSession(); !current)
        return current.failure();
    QMap<QString, QString> values;
    for (const QString &line : config.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts))
        values.insert(lineName(line).trimmed().toUpper(), lineValue(line));
    GmSettings &s = settings();
    // The words ACTIVE and ACTUAL are not stored as a time. Other text is, and an empty or missing
    // entry makes PutActivity use the present time.
    const QString actTime = values.value(QStringLiteral("ACT_TIME"));
    if (actTime.compare(QLatin1String("ACTIVE"), Qt::CaseInsensitive) != 0
        && actTime.compare(QLatin1String("ACTUAL"), Qt::CaseInsensitive) != 0)
        s.activityTime = actTime;
    s.sysDir = values.value(QStringLiteral("SYSDIR"));
    if (s.sysDir.isEmpty())
        return goldMineError(QStringLiteral("Invalid System directory"));
    s.goldDir = values.value(QStringLiteral("GOLDDIR"));
    if (s.goldDir.isEmpty())
        return goldMineError(
            QStringLiteral("Invalid GoldDir (GoldMine Error -5).  The GoldDir is where the CAL table should reside."));
    s.database = values.value(QStringLiteral("DEFAULTDATABASE"));
    s.sqlUser = values.value(QStringLiteral("GM_SQLNAME"));
    // A user name alone turns SQL mode on. The password is kept just in that mode, and
    // loginGMDatabase passes the pair on before it loads the BDE.
    s.sqlMode = !s.sqlUser.isEmpty();
    s.sqlPassword = s.sqlMode ? values.value(QStringLiteral("GM_SQLPASS")) : QString();
    s.noteUser = values.value(QStringLiteral("GMNOTEUSERNAME"));
    if (auto loaded = m_process.library.load(m_process.m_libraryFolder); !loaded)
        return loaded.failure();
    // While a login is open the session keeps the database it is using. Changing it here would
    // send this caller to a different database the next time setCurSession switches back to it.
    // The new default still takes effect at the next Login.
    if (!m_process.loggedIn)
        session().database = s.database;
    return true;
}

// A refusal by GoldMine is an ordinary answer here: the result is false and the reason is put in
// m_errorText. Failures of other kinds are returned as errors.
Result<bool> TKvGmLinkObj::Login(const QString &user, const QString &password)
{
    if (auto current = setCurSession(); !current)
        return current.failure();
    if (!m_process.library.isLoaded())
        return goldMineError(QStringLiteral("Not logged into Goldmine"));
    // The credentials are stored before the login because loginGMDatabase reads them from the
    // session. They are also what setCurSession uses later to log this caller in again.
    session().user = user.toUpper();
    session().password = password.toUpper();
    auto in = loginGMDatabase(settings().database, false);
    if (!in) {
        // A refused login leaves this caller logged out.
        session().user.clear();
        session().password.clear();
        m_errorText = in.error();
        return in.failedWith(ErrorKind::Refused) ? Result<bool>(false) : in;
    }
    return in;
}

// Replaces the process's login by one to the given folder, using the user and password of the
// current session. The old login is closed first, so after a failure the process has no login at
// all rather than the earlier one. With onlyRecord the folder is stored, the old login is dropped
// and the result is false without an error.
Result<bool> TKvGmLinkObj::loginGMDatabase(const QString &folder, bool onlyRecord)
{
    GmSettings &s = settings();
    session().database = folder;
    if (m_process.loggedIn) {
        m_process.library.UnloadBDE();
        --m_process.loginCount;
        m_process.loggedIn = false;
    }
    s.database = folder;
    if (onlyRecord)
        return false;
    // The SQL credentials have to be in place before LoadBDE opens the database. A zero answer is
    // a refusal and ends the attempt.
    if (s.sqlMode && api().SetSQLUserPass(gmText(s.sqlUser).constData(), gmText(s.sqlPassword).constData()) == 0)
        return goldMineError(QStringLiteral("Unable to log into the Goldmine SQLServer.\nPlease verify that your user name "
                                            "and password are correct."));
    const int n = api().LoadBDE(gmText(s.sysDir).constData(), gmText(s.goldDir).constData(), gmText(folder).constData(),
                                gmText(session().user).constData(), gmText(session().password).constData());
    // Both 0 and 1 count as a successful login. Other codes become a message below, and one that
    // is not listed keeps its number: 5 gives "Unknown GoldMine Error (5)".
    if (n == 0 || n == 1) {
        m_process.loggedIn = true;
        ++m_process.loginCount;
        return true;
    }
    QString text;
    switch (n) {
    case -20: text = QStringLiteral("Goldmine DATADICT.XML failed to load."); break;
    case -10: text = QStringLiteral("No SQL Credentials for GoldMine"); break;
    case -9:
        text = QStringLiteral("The %1 user does not have access to this contact (GoldMine Error -9)").arg(session().user);
        break;
    case -8: text = QStringLiteral("General Failure (GoldMine Error -8)"); break;
    case -7: text = QStringLiteral("Failed to allocate the needed TLS slot (GoldMine Error -7)"); break;
    case -6:
        text = QStringLiteral("Invalid CommonDir (GoldMine Error -6).  The CommonDir is where the Contact1 table should "
                              "reside.")
               + advice(folder, QStringLiteral("CommonDir"));
        break;
    case -5:
        text = QStringLiteral("Invalid GoldDir (GoldMine Error -5).  The GoldDir is where the CAL table should reside.")
               + advice(s.goldDir, QStringLiteral("GoldDir"));
        break;
    case -4: text = QStringLiteral("Cannot validate the license file (GoldMine Error -4)"); break;
    case -3:
        text = QStringLiteral("Cannot load license file (GoldMine Error -3)\nMake sure that the %1 directory exists and you "
                              "have rights to access it")
                   .arg(s.sysDir);
        break;
    case -2:
        text = QStringLiteral("Cannot find license file (GoldMine Error -2).\nMake sure that the %1 directory exists.")
                   .arg(s.sysDir);
        break;
    case -1: text = QStringLiteral("BDE Failed to load (GoldMine Error -1)"); break;
    default: text = QStringLiteral("Unknown GoldMine Error (%1)").arg(n); break;
    }
    return goldMineError(text);
}

// Forgets this session's credentials and leaves the process's login alone. requireLogin refuses
// from now on because the user is empty, and the open login ends or is replaced when another
// session becomes current.
Result<bool> TKvGmLinkObj::Logout()
{
    if (auto current = setCurSession(); !current)
        return current.failure();
    session().user.clear();
    session().password.clear();
    session().database.clear();
    return true;
}

// --- data sets ------------------------------------------------------------------------

Result<QStringList> TKvGmLinkObj::fetchLines(GmHandle dataSet, int bufferSize, const QString &failure)
{
    QStringList values;
    QByteArray buffer(bufferSize, '\0');
    for (;;) {
        const int n = api().DS_Fetch(dataSet, buffer.data(), bufferSize, 512);
        if (n <= 0) {
            api().DS_Close(dataSet);
            return goldMineError(failure);
        }
        // The length is held to the buffer size, so a larger number from the library cannot make
        // the conversion read past the buffer.
        QStringList lines = QString::fromLocal8Bit(buffer.constData(), qMin(n, bufferSize)).split(QLatin1Char('\n'));
        const QString first = lines.isEmpty() ? QString() : lines.takeFirst();
        values += lines;
        if (first != QLatin1String("0"))
            return values;
    }
}

// Fetches the records in two steps: a call without a buffer tells the size, and a second call
// fills a buffer of that size. A size or answer of zero or less gives an empty list, so callers
// cannot tell a failed fetch from no hits. The data set is left open for the caller to close.
QList<QStringList> TKvGmLinkObj::fetchRecords(GmHandle dataSet)
{
    const int size = api().DS_Fetch(dataSet, nullptr, 0, 100);
    QList<QStringList> records;
    if (size <= 0)
        return records;
    QByteArray buffer(size, '\0');
    const int n = api().DS_Fetch(dataSet, buffer.data(), size, 100);
    if (n <= 0)
        return records;
    QStringList pieces = QString::fromLocal8Bit(buffer.constData(), qMin(n, size)).split(kRecordSeparator);
    // The first and the last piece are not records. A text of header, 0x02, A, 0x01, B, 0x01, 0x02
    // splits into the header, the record and an empty tail, and just the middle piece is kept.
    for (int i = 1; i + 1 < pieces.size(); ++i) {
        QStringList fields = pieces.at(i).split(kFieldSeparator);
        // One empty piece is removed, not all of them, so a record whose last column is really
        // empty keeps that column and its place in the flat list.
        if (!fields.isEmpty() && fields.last().isEmpty())
            fields.removeLast(); // every field is followed by a separator
        records << fields;
    }
    return records;
}

// Fills the process's field list with lines of the form "Table.Field=type,length,label". The list
// is cleared first and filled after the checks, so a failure leaves it empty and the next caller
// that finds it empty tries again.
Result<void> TKvGmLinkObj::buildFieldList()
{
    QStringList &list = m_process.fieldList;
    list.clear();
    const GmHandle dataSet = api().DS_Range("CONTUDEF", "CONTUDEF", "", "",
                                            "FIELD_NAME;DBFNAME;FIELDDESC;FIELD_TYPE;FIELD_LEN;LOCALLABEL", "", "", "");
    if (!dataSet)
        return handleError(QStringLiteral("CONTUDEF"));
    auto values = fetchLines(dataSet, 47104, QStringLiteral("Unable to obtain a handle for the CONTUDEF table"));
    if (!values)
        return values.failure();
    // The values come six to a row, in the order of the columns asked for. A count that does not
    // divide by 6 would shift later rows into the wrong columns, so nothing is used. fetchLines
    // succeeded, so closing is up to this method.
    if (values->size() % 6 != 0) {
        api().DS_Close(dataSet);
        return Error{QStringLiteral("TempStrings.Count is invalid"), ErrorKind::Failed};
    }
    for (int i = 0; i < values->size(); i += 6) {
        const QString name = values->at(i), table = values->at(i + 1), description = values->at(i + 2);
        const QString type = values->at(i + 3), local = values->at(i + 5).trimmed();
        bool ok = false;
        const int length = values->at(i + 4).trimmed().toInt(&ok);
        // A row of COMPANY, Contact1, Company, C, 40 and an empty local label gives
        // "Contact1.COMPANY=C,40,Company". The local label is preferred when there is one, and a
        // length that is not a number becomes 0.
        setLine(list, table + QLatin1Char('.') + name,
                type + QLatin1Char(',') + QString::number(ok ? length : 0) + QLatin1Char(',')
                    + (local.isEmpty() ? description : local));
    }
    api().DS_Close(dataSet);
    // Added even when the table had no rows, so a list that was built is not empty, and an empty
    // list can stand for "not built yet".
    list << kPrimaryEmail + QStringLiteral("=C, 35,Primary E-Mail Address");
    return {};
}

// The type is the first part of the field's line. A failed build is ignored here: the type is then
// not found, and LoadContact returns the value as it was read.
QString TKvGmLinkObj::fieldType(const QString &fieldId)
{
    if (m_process.fieldList.isEmpty())
        (void)buildFieldList();
    return GetToken(valueOf(m_process.fieldList, fieldId), QStringLiteral(","), 1);
}

// The list is built at the first need and then shared by the sessions of the process. The caller
// gets a Strings object made from it.
Result<StringsRef> TKvGmLinkObj::GetFieldList()
{
    if (auto current = setCurSession(); !current)
        return current.failure();
    if (m_process.fieldList.isEmpty()) {
        if (auto built = buildFieldList(); !built)
            return built.failure();
    }
    return makeStrings(m_process.fieldList);
}

// GetFieldList is called for its side effect of filling the process's list, from which the lines
// are taken. A field missing there still gets its line, with nothing after the "=", so the line
// numbers go on matching kSearchable.
Result<StringsRef> TKvGmLinkObj::GetSearchableFields()
{
    auto fields = GetFieldList();
    if (!fields)
        return fields;
    QStringList lines;
    for (const SearchField &field : kSearchable)
        lines << QLatin1String(field.id) + QLatin1Char('=') + valueOf(m_process.fieldList, QLatin1String(field.id));
    return makeStrings(lines);
}

// The lines name the strings of a found contact from the second one on; the first string of each
// record is the account number, which has no line here.
Result<StringsRef> TKvGmLinkObj::GetSearchResultFields()
{
    auto fields = GetFieldList();
    if (!fields)
        return fields;
    QStringList lines;
    for (const char *field : kResultFields)
        lines << QLatin1String(field) + QLatin1Char('=') + valueOf(m_process.fieldList, QLatin1String(field));
    return makeStrings(lines);
}

// The positions are the methodIndex of SearchContacts, which tests for 1, "Contains", and treats
// any other number as "Begins With".
Result<StringsRef> TKvGmLinkObj::GetSearchMethods()
{
    return makeStrings({QStringLiteral("Begins With"), QStringLiteral("Contains")});
}

// Finds contacts by one field and returns their columns in one flat list, 15 strings for a
// complete record, so two hits give 30. An index outside the field table is an error, but a caller
// that is not logged in gets a default StringsRef and no error.
Result<StringsRef> TKvGmLinkObj::SearchContacts(int fieldIndex, int methodIndex, const QString &value)
{
    if (auto current = setCurSession(); !current)
        return current.failure();
    if (fieldIndex < 0 || fieldIndex >= int(std::size(kSearchable)))
        return Error{QStringLiteral("List index out of bounds (%1)").arg(fieldIndex), ErrorKind::InvalidInput};
    const SearchField field = kSearchable[fieldIndex];
    if (kPrimaryEmail == QLatin1String(field.id))
        return SearchEmailAddress(value);
    if (!m_process.loggedIn || session().user.isEmpty())
        return StringsRef();
    if (m_process.fieldList.isEmpty()) {
        if (auto built = buildFieldList(); !built)
            return built.failure();
    }
    // The column name comes from the fixed table, as in "Contact1.LastName" giving LASTNAME, so it
    // can stand in the SQL text unquoted. The caller's value goes through sqlLikeContains instead.
    const QString column = GetToken(QLatin1String(field.id), QStringLiteral("."), 2).toUpper();
    const QByteArray columns = gmText(kContactColumns);
    GmHandle dataSet;
    if (methodIndex == 1) {
        const QString sql = QStringLiteral("SELECT %1 FROM CONTACT1 WHERE UPPER(%2) LIKE %3 ORDER BY %2")
                                .arg(QString(kContactColumns).replace(QLatin1Char(';'), QLatin1Char(',')), column,
                                     sqlLikeContains(value));
        dataSet = api().DS_Query(gmText(sql).constData(), "", gmText(kFieldSeparator).constData(),
                                 gmText(kRecordSeparator).constData());
    } else {
        // "Begins With" is a range on the field's index, from the value to the value with a Z
        // added: "smi" searches from SMI to SMIZ, and SMITH lies between them.
        dataSet = api().DS_Range("CONTACT1", field.tag, gmText(value.toUpper()).constData(),
                                 gmText((value + QLatin1Char('Z')).toUpper()).constData(), columns.constData(), "",
                                 gmText(kFieldSeparator).constData(), gmText(kRecordSeparator).constData());
    }
    if (!dataSet)
        return handleError(QStringLiteral("CONTACT1"));
    QStringList results;
    for (const QStringList &record : fetchRecords(dataSet))
        results += record;
    api().DS_Close(dataSet);
    return makeStrings(results);
}

// Looks for the address in the contacts' e-mail rows, then loads each contact found by its account
// number. The result has the same columns as SearchContacts. With no login it also answers with a
// default StringsRef.
Result<StringsRef> TKvGmLinkObj::SearchEmailAddress(const QString &address)
{
    if (auto current = setCurSession(); !current)
        return current.failure();
    if (!m_process.loggedIn || session().user.isEmpty())
        return StringsRef();
    if (m_process.fieldList.isEmpty()) {
        if (auto built = buildFieldList(); !built)
            return built.failure();
    }
    QStringList patterns{address};
    // A second search takes the part from the @ on, so other people at the same domain are found
    // after the address itself. With the @ in first place that part would equal the whole text,
    // and without one there is nothing to add, so both skip it.
    const int at = int(address.indexOf(QLatin1Char('@')));
    if (at > 0)
        patterns << address.mid(at);
    QStringList results;
    for (const QString &pattern : patterns) {
        // The address may stand in either CONTSUPREF or ADDRESS1, and both are tested. The single
        // arg call fills both places marked %1 with the same pattern.
        const QString sql = QStringLiteral("SELECT ACCOUNTNO, RECTYPE, CONTACT, CONTSUPREF, ADDRESS1 FROM CONTSUPP WHERE "
                                           "RECTYPE = 'P' AND UPPER(CONTACT) = 'E-MAIL ADDRESS' AND (UPPER(CONTSUPREF) "
                                           "LIKE %1 OR UPPER(ADDRESS1) LIKE %1) ORDER BY CONTSUPREF")
                                .arg(sqlLikeContains(pattern));
        const GmHandle found = api().DS_Query(gmText(sql).constData(), "", gmText(kFieldSeparator).constData(),
                                              gmText(kRecordSeparator).constData());
        if (!found)
            return handleError(QStringLiteral("CONTSUPP"));
        QStringList accounts;
        for (const QStringList &record : fetchRecords(found)) {
            // A contact can have several matching e-mail rows, so its account number is kept once
            // per pattern. Otherwise its record would be repeated for each row.
            if (!record.isEmpty() && !accounts.contains(record.first()))
                accounts << record.first();
        }
        api().DS_Close(found);
        for (const QString &account : accounts) {
            // The upper bound is the account number with a high character added, so the range
            // takes in the keys that begin with the account number.
            const GmHandle contact = api().DS_Range(
                "CONTACT1", "CONTACC", gmText(account).constData(), gmText(account + QChar(0xFF)).constData(),
                gmText(kContactColumns).constData(), "", gmText(kFieldSeparator).constData(),
                gmText(kRecordSeparator).constData());
            if (!contact)
                return handleError(QStringLiteral("CONTACT1"));
            for (const QStringList &record : fetchRecords(contact))
                results += record;
            api().DS_Close(contact);
        }
    }
    return makeStrings(results);
}

// The buffer is one byte longer than the size given to the library and starts out zeroed, so the
// text still ends in a zero when all of size is filled. Padding blanks are trimmed off, so values
// can be compared directly.
Result<QString> TKvGmLinkObj::readField(GmHandle table, const QString &field, int size)
{
    QByteArray buffer(size + 1, '\0');
    if (api().DB_Read(table, gmText(field).constData(), buffer.data(), size) == 0)
        return goldMineError(QStringLiteral("Unable to read field %1").arg(field));
    return QString::fromLocal8Bit(buffer.constData()).trimmed();
}

// Walks the contact's ContSupp rows and returns the first e-mail row marked as primary. No such
// row is not an error and gives an empty string. The table is opened here for this walk, and both
// normal ends and read errors leave the loop by way of the DB_Close below it.
Result<QString> TKvGmLinkObj::primaryEmail(const QString &contactId)
{
    auto table = m_process.library.OpenGoldMineTable(QStringLiteral("ContSupp"));
    if (!table)
        return table.failure();
    QString result;
    Result<void> failed;
    if (api().DB_Range(*table, gmText(contactId).constData(), gmText(contactId).constData(), "ContSupp") == 1
        && api().DB_Top(*table) == 1) {
        do {
            auto contact = readField(*table, QStringLiteral("CONTACT"), 30);
            if (!contact) {
                failed = contact.failure();
                break;
            }
            if (contact->compare(QLatin1String("E-Mail Address"), Qt::CaseInsensitive) != 0)
                continue;
            auto ref = readField(*table, QStringLiteral("CONTSUPREF"), 100);
            auto address = readField(*table, QStringLiteral("ADDRESS1"), 100);
            auto zip = readField(*table, QStringLiteral("ZIP"), 10);
            if (!ref || !address || !zip) {
                failed = !ref ? ref.failure() : !address ? address.failure() : zip.failure();
                break;
            }
            // The mark is the second character of the ZIP column: "010" is primary and "000" is
            // not. The length is tested first, which also makes at(1) valid. An address may be
            // split over two columns, so both parts are joined.
            if ((zip->size() == 3 || zip->size() == 4) && zip->at(1) == QLatin1Char('1')) {
                result = *ref + *address;
                break;
            }
        } while (api().DB_Skip(*table, 1) == 1);
    }
    api().DB_Close(*table);
    if (!failed)
        return failed.failure();
    return result;
}

// Reads one field, named "Table.Field", of one contact. The table stays open between calls,
// because a caller usually reads many fields in a row; setCurSession and the database selection
// close it when the login changes.
Result<QString> TKvGmLinkObj::LoadContact(const QString &contactId, const QString &fieldId)
{
    if (auto current = setCurSession(); !current)
        return current.failure();
    if (auto in = requireLogin(QStringLiteral("Unable to load the contact - not logged into Goldmine")); !in)
        return in.failure();
    const QString table = GetToken(fieldId, QStringLiteral("."), 1);
    const QString field = GetToken(fieldId, QStringLiteral("."), 2);
    if (table.isEmpty())
        return Error{QStringLiteral("TableName is an empty string"), ErrorKind::InvalidInput};
    if (table.compare(QLatin1String("KVGMLINK"), Qt::CaseInsensitive) == 0
        && field.compare(QLatin1String("PRIEMAIL"), Qt::CaseInsensitive) == 0)
        return primaryEmail(contactId);
    // Names are compared exactly, so another spelling of the same table just closes and reopens
    // it.
    if (table != m_process.cachedTableName)
        m_process.closeCachedTable();
    if (!m_process.cachedTable) {
        auto opened = m_process.library.OpenGoldMineTable(table);
        if (!opened)
            return opened.failure();
        m_process.cachedTable = *opened;
        m_process.cachedTableName = table;
    }
    const GmHandle handle = m_process.cachedTable;
    // The seek works on the index chosen here. Contact2 has its own index; the other tables are
    // searched by CONTACC.
    api().DB_SetOrder(handle, table.compare(QLatin1String("Contact2"), Qt::CaseInsensitive) == 0 ? "CONTACT2" : "CONTACC");
    const int found = api().DB_Seek(handle, gmText(contactId).constData());
    if (found == 0)
        return goldMineError(QStringLiteral("Error locating contact"));
    if (found != 1)
        return QString(); // positioned on another contact: that one's value is not this one's
    // One byte more than is asked for, and zeroed, so the text stays terminated at full length. A
    // read that delivers nothing gives an empty value.
    QByteArray buffer(32768, '\0');
    api().DB_Read(handle, gmText(field).constData(), buffer.data(), 32767);
    const QString value = QString::fromLocal8Bit(buffer.constData()).trimmed();
    // Dates arrive as eight characters in the form yyyyMMdd and are returned in the short date
    // format of m_format. Text that is no real date, such as 00000000, is returned unchanged.
    if (fieldType(fieldId) == QLatin1String("D") && value.size() == 8) {
        const QDate date = QDate::fromString(value, QStringLiteral("yyyyMMdd"));
        if (date.isValid())
            return m_format.formatDateTime(m_format.shortDateFormat, QDateTime(date, QTime(0, 0)));
    }
    return value;
}

// Writes one field of an existing contact. It opens a handle of its own rather than using
// LoadContact's cached one, and every way out after that passes through finish, which closes it.
// False with a text in m_errorText means the change was declined; GoldMine's failures are errors.
Result<bool> TKvGmLinkObj::UpdateContact(const QString &contactId, const QString &fieldId, const QString &value)
{
    if (auto current = setCurSession(); !current)
        return current.failure();
    if (auto in = requireLogin(QStringLiteral("Not logged into Goldmine")); !in)
        return in.failure();
    const QString table = GetToken(fieldId, QStringLiteral("."), 1);
    const QString field = GetToken(fieldId, QStringLiteral("."), 2);
    if (table.isEmpty())
        return Error{QStringLiteral("TableName is an empty string"), ErrorKind::InvalidInput};
    if (table.compare(QLatin1String("KVGMLINK"), Qt::CaseInsensitive) == 0
        && field.compare(QLatin1String("PRIEMAIL"), Qt::CaseInsensitive) == 0) {
        m_errorText = QStringLiteral("Updating the primary e-mail field can only be performed from within GoldMine.");
        return false;
    }
    auto opened = m_process.library.OpenGoldMineTable(table);
    if (!opened)
        return opened.failure();
    const GmHandle handle = *opened;
    const auto finish = [&](Result<bool> result) {
        api().DB_Close(handle);
        return result;
    };
    api().DB_SetOrder(handle, table.compare(QLatin1String("Contact2"), Qt::CaseInsensitive) == 0 ? "CONTACT2" : "CONTACC");
    const int found = api().DB_Seek(handle, gmText(contactId).constData());
    // The seek answers 1 for an exact match and 2 when it stopped at another record. Anything else
    // is treated as a failure of the seek itself.
    if (found != 1 && found != 2)
        return finish(goldMineError(QStringLiteral("Unable to locate contact\nGoldmine Error # %1").arg(found)));
    if (found == 2) {
        // No such contact: writing would change the record the seek stopped at.
        m_errorText = goldMineErrorText(QStringLiteral("Unable to locate contact %1").arg(contactId));
        return finish(false);
    }
    const int replaced = api().DB_Replace(handle, gmText(field).constData(), gmText(value).constData(), 0);
    if (replaced != 1)
        return finish(goldMineError(QStringLiteral("Unable to replace field \"%1\"Goldmine Error # %2").arg(field).arg(replaced)));
    // The record is unlocked after the write and before finish closes the table. Just the answer 1
    // counts as success, as with DB_Replace.
    const int unlocked = api().DB_Unlock(handle);
    if (unlocked != 1)
        return finish(goldMineError(QStringLiteral("Unable to unlock table \"%1\"Goldmine Error # %2").arg(table).arg(unlocked)));
    return finish(true);
}

// Returns seven strings for each further person of a contact: name, phone, fax, city, state, ZIP
// and e-mail, so two people give 14. An empty contact id gives an empty list even without a login,
// because it is tested first.
Result<StringsRef> TKvGmLinkObj::GetSecondaryContacts(const QString &contactId)
{
    if (auto current = setCurSession(); !current)
        return current.failure();
    if (contactId.isEmpty())
        return makeStrings({});
    if (auto in = requireLogin(QStringLiteral("Not logged into Goldmine")); !in)
        return in.failure();
    auto opened = m_process.library.OpenGoldMineTable(QStringLiteral("ContSupp"));
    if (!opened)
        return opened.failure();
    const GmHandle handle = *opened;
    struct Person {
        QStringList values;
        QString recId;
    };
    QList<Person> people;
    QList<QStringList> emails; // RECTYPE P rows: LINKACCT, CONTACT, CONTSUPREF, ADDRESS1
    // A column that cannot be read becomes an empty string, so the group of seven keeps its length
    // and the strings after it stay in place.
    const auto read = [&](const char *name, int size) {
        return readField(handle, QLatin1String(name), size).valueOr(QString());
    };
    if (api().DB_Range(handle, gmText(contactId).constData(), gmText(contactId).constData(), "ContSupp") == 1
        && api().DB_Top(handle) == 1) {
        // One pass gathers people (C) and detail rows (P) separately, because an e-mail row may
        // come before the person it belongs to. They are matched after the table is closed.
        do {
            const QString type = read("RECTYPE", 10);
            if (type == QLatin1String("C")) {
                people.append({{read("CONTACT", 251), read("PHONE", 251), read("FAX", 251), read("CITY", 251),
                                read("STATE", 251), read("ZIP", 251)},
                               read("RECID", 251)});
            } else if (type == QLatin1String("P")) {
                emails.append({read("LINKACCT", 251), read("CONTACT", 251), read("CONTSUPREF", 251),
                               read("ADDRESS1", 251)});
            }
        } while (api().DB_Skip(handle, 1) == 1);
    }
    api().DB_Close(handle);
    QStringList lines;
    for (const Person &person : people) {
        lines += person.values;
        QString email;
        for (const QStringList &row : emails) {
            // LINKACCT of the e-mail row holds the RECID of its person. The first match is taken,
            // and a person without one still gets an empty seventh string.
            if (row.at(0) == person.recId && row.at(1).compare(QLatin1String("E-Mail Address"), Qt::CaseInsensitive) == 0) {
                email = row.at(2) + row.at(3);
                break;
            }
        }
        lines << email;
    }
    return makeStrings(lines);
}

// --- databases -----------------------------------------------------------------------------

Result<StringsRef> TKvGmLinkObj::GetDatabaseList()
{
    if (auto current = setCurSession(); !current)
        return current.failure();
    m_databaseNames.clear();
    m_databasePaths.clear();
    const GmHandle dataSet = api().DS_Range("SPFILES", "SPFILES", "", "", "DirName;DirPath", "", "", "");
    if (!dataSet)
        return handleError(QStringLiteral("SPFILES"));
    auto values = fetchLines(dataSet, 74240, QStringLiteral("Can't load Goldmine databases"));
    if (!values)
        return values.failure();
    // Name and path come in pairs. With an odd count the pairing would be unsure, so the list is
    // refused, and the data set that fetchLines left open is closed here.
    if (values->size() % 2 != 0) {
        api().DS_Close(dataSet);
        return goldMineError(QStringLiteral("Invalid field count from SPFiles database"));
    }
    for (int i = 0; i < values->size(); i += 2) {
        const QString name = values->at(i);
        QString path = values->at(i + 1);
        // A path that is just an alias with a colon at its end is completed for SQL Server:
        // "GMDATA:" becomes "MSSQL:GMDATA:dbo". A folder such as C:\GM has its colon elsewhere and
        // is left alone.
        if (path.count(QLatin1Char(':')) == 1 && path.endsWith(QLatin1Char(':')))
            path = QStringLiteral("MSSQL:") + path + QStringLiteral("dbo");
        // A repeated name keeps its position and takes the later path, so the positions in both
        // lists go on matching.
        const int at = int(m_databaseNames.indexOf(name));
        if (at >= 0) {
            m_databasePaths[at] = path;
        } else {
            m_databaseNames << name;
            m_databasePaths << path;
        }
    }
    api().DS_Close(dataSet);
    QStringList lines;
    for (int i = 0; i < m_databaseNames.size(); ++i)
        lines << m_databaseNames.at(i) + QLatin1Char('=') + m_databasePaths.at(i);
    return makeStrings(lines);
}

// Logs the same user in again on another database. The cached table is closed first, while the
// login it was opened under is still there. A failed change leaves the process logged out, since
// loginGMDatabase drops the old login before it tries the new one.
Result<bool> TKvGmLinkObj::SelectDatabase(const QString &path)
{
    if (auto current = setCurSession(); !current)
        return current.failure();
    m_process.closeCachedTable();
    if (session().user.isEmpty())
        return goldMineError(QStringLiteral("Not logged into Goldmine"));
    return loginGMDatabase(path, false);
}

// The index counts from 0 in the order of GetDatabaseList, which is called here when this object
// has no list yet. An index out of range and an entry without a path give the same error.
Result<bool> TKvGmLinkObj::SelectDatabaseByIndex(int index)
{
    if (auto current = setCurSession(); !current)
        return current.failure();
    m_process.closeCachedTable();
    if (m_databasePaths.isEmpty()) {
        if (auto listed = GetDatabaseList(); !listed)
            return listed.failure();
    }
    if (index < 0 || index >= m_databasePaths.size() || m_databasePaths.at(index).isEmpty())
        return Error{QStringLiteral("sDataDir is an empty string"), ErrorKind::InvalidInput};
    return SelectDatabase(m_databasePaths.at(index));
}

// --- activities -------------------------------------------------------------------------------

Result<QString> TKvGmLinkObj::PutActivity(const QString &activityId, const QString &contactId, bool isFinished,
                                          const QString &activityNotepad, const QString &company,
                                          const QString &reference, const QString &description)
{
    Q_UNUSED(description);
    if (auto current = setCurSession(); !current)
        return current.failure();
    if (auto in = requireLogin(QStringLiteral("Not logged into Goldmine")); !in)
        return in.failure();
    const GmSettings &s = settings();
    // The clock is read once, so the date and the time belong together even around midnight.
    const QDateTime now = m_now();
    const QString time = now.toString(QStringLiteral("HH:mm")), date = now.toString(QStringLiteral("yyyyMMdd"));
    // The configured time goes into ONTIME alone; CREATEAT gets the real time in either case.
    const QString onTime = s.activityTime.isEmpty() ? time : s.activityTime;
    int failures = 0;
    const auto write = [&](GmHandle table, const char *field, const QString &value) {
        // A successful write returns 1 and adds 0, while a return of 0 adds -1, so a total other
        // than 0 shows that a field was not written. The remaining fields are still tried.
        failures += api().DB_Replace(table, field, gmText(value).constData(), 0) - 1;
    };
    // Turns failed writes into one error at the end, after the tables are closed. Fields that were
    // written before or after the failed one stay written.
    const auto checked = [&](Result<QString> result) -> Result<QString> {
        if (result && failures != 0)
            return goldMineError(QStringLiteral("Some or all of the Goldmine fields could not be written back"));
        return result;
    };

    if (!isFinished) {
        const GmHandle cal = api().DB_Open("CAL");
        if (!cal)
            return handleError(QStringLiteral("CAL"));
        bool update = false;
        if (!activityId.isEmpty()) {
            api().DB_SetOrder(cal, "CALRECID");
            const int found = api().DB_Seek(cal, gmText(activityId).constData());
            if (found == 0) {
                api().DB_Close(cal);
                return goldMineError(QStringLiteral("There was an error reported by Goldmine attempting to locate an "
                                                    "existing activity record."));
            }
            // Just an exact match is updated. When the id is empty or the seek stopped at another
            // record, a new row is added instead, so a stranger's activity is not overwritten.
            update = found == 1;
        }
        if (!update) {
            if (api().DB_Append(cal, 0) == 0) {
                api().DB_Close(cal);
                return goldMineError(QStringLiteral("Unable to append to the %1 table").arg(QStringLiteral("CAL")));
            }
            write(cal, "USERID", s.noteUser.toUpper());
            write(cal, "ACCOUNTNO", contactId);
            write(cal, "RECTYPE", QStringLiteral("T"));
            write(cal, "COMPANY", company);
            write(cal, "ACTVCODE", QStringLiteral("HLP"));
            write(cal, "CREATEBY", s.noteUser.toUpper());
            write(cal, "CREATEAT", time);
            write(cal, "CREATEON", date);
            write(cal, "ONTIME", onTime);
            write(cal, "ONDATE", date);
        }
        // Notes and reference are written for new and existing rows alike. An update changes
        // nothing else, so the user, the contact and the times of an existing row stay as they
        // were.
        write(cal, "NOTES", activityNotepad);
        write(cal, "REF", reference);
        // The id is read while the table is still open and placed on the row just written. It is
        // what the caller passes as activityId next time.
        auto recId = readField(cal, QStringLiteral("RecID"), 16);
        api().DB_Unlock(cal);
        api().DB_Close(cal);
        return checked(recId);
    }

    const GmHandle cal = api().DB_Open("CAL");
    if (!cal)
        return handleError(QStringLiteral("Cal"));
    // Both tables are opened before either is changed, so when the history cannot be opened the
    // calendar row is left as it was.
    const GmHandle history = api().DB_Open("CONTHIST");
    if (!history) {
        api().DB_Close(cal);
        return handleError(QStringLiteral("ContHist"));
    }
    api().DB_SetOrder(cal, "CALRECID");
    if (api().DB_Append(history, 0) != 0) {
        write(history, "USERID", s.noteUser);
        write(history, "ACCOUNTNO", contactId);
        write(history, "RECTYPE", QStringLiteral("T"));
        write(history, "SRECTYPE", QStringLiteral("T"));
        write(history, "ACTVCODE", QStringLiteral("HLP"));
        write(history, "CREATEBY", s.noteUser.toUpper());
        write(history, "CREATEAT", time);
        write(history, "CREATEON", date);
        write(history, "ONTIME", onTime);
        write(history, "ONDATE", date);
        write(history, "NOTES", activityNotepad);
        write(history, "REF", reference);
        write(history, "RESULTCODE", QStringLiteral("FIN"));
        api().DB_Unlock(history);
    }
    // The row is deleted just on an exact match, because a seek that finds no such id may be
    // standing on another activity.
    if (!activityId.isEmpty() && api().DB_Seek(cal, gmText(activityId).constData()) == 1)
        api().DB_Delete(cal);
    api().DB_Close(history);
    api().DB_Close(cal);
    return checked(QString());
}

} // namespace kv::cmlinks::gm
