#include "newdatabase.h"

#include <passwords/userpasswords.h>

#include <schema/builtins.h>
#include <schema/catalog.h>
#include <schema/schemacheck.h>

#include <db/connection.h>
#include <settings/globalsettingstable.h>
#include <settings/usersettingstable.h>

#include <QDateTime>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace kv::newdb {

namespace {

schema::Engine engineOf(const db::Connection &c)
{
    return c.provider() == db::Provider::PostgreSQL ? schema::Engine::PostgreSQL : schema::Engine::SQLite;
}

// A settings group's text: Name=Value lines, each ended by CR LF.
QString group(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *l : lines)
        text += QLatin1String(l) + QStringLiteral("\r\n");
    return text;
}

struct SettingsGroup {
    const char *dataKey;
    QString data;
};

// Groups that the programs load at start-up and treat as a configuration
// error when missing.
QList<SettingsGroup> initialSettings()
{
    return {
        {"Options", group({"QueueRefreshRate=360", "DefCurrentView=Default"})},
        {"POSTOFFICE", group({"SENDMETHOD=POSTOFFICE"})},
        {"TIMEFILE", group({"TimelineEvents=False"})},
        {"TASKS", group({"USETASKS=False"})},
        {"MYKELVARO", group({"UseMyKelvaro=False"})},
        // The client reads UseRMA without a default: a missing group would stop its start.
        {"RMA", group({"UseRMA=False"})},
        // The intake-form page reads its colour from this group.
        {"INTAKEFORMS", group({"UseIntake=False"})},
        {"StickyNotes", group({"RequireAdminToAssign=True", "RequireAdminToChange=True"})},
        // The scheduler's plans and the escalation service start switched off.
        {"SCHEDULER", group({"ScheduleAdvanced=False", "ScheduleHolidays=False"})},
        {"ESCSERVER", group({"UseEscSvr=False", "EMailNotification=0"})},
        // A new inquiry takes this priority (one of kPriorities below); without
        // it the client cannot create an inquiry.
        {"Priority", group({"PriorityDefault=Normal", "EvalPrDefaultDefault=0"})},
        // Contacts start in the built-in contact manager over the Contacts table.
        {"CONTACTMGR", group({"ContactManager=STD"})},
        {"CMLINK.SA", group({"MAP_ContactId=CONTACTS_ID", "MAP_ConName=CONTACT", "MAP_ConCompany=COMPANY",
                             "MAP_conAddr1=ADDR1", "MAP_conAddr2=ADDR2", "MAP_conCity=CITY", "MAP_conState=STATE",
                             "MAP_conZip=ZIP", "MAP_conCountry=COUNTRY", "MAP_conPhone=PHONE", "MAP_conFax=FAX",
                             "MAP_conEmail=EMAIL", "MAP_conNotepad=NOTES"})},
    };
}

struct Priority {
    const char *name;
    int importance;
    int normalText, normalBack, highText, highBack; // colour values, red in the low byte
};

// Key 1 must exist: new tasks take priority 1.
const Priority kPriorities[] = {
    {"Normal", 2, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x800000},
    {"High", 1, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0x0000FF},
    {"Low", 3, 0x808080, 0xFFFFFF, 0xFFFFFF, 0x808080},
};

Result<void> check(const NewDatabaseOptions &o)
{
    static const QRegularExpression plainId(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (o.supervisorId.isEmpty() || o.supervisorId.size() > 8 || !plainId.match(o.supervisorId).hasMatch())
        return makeError(QStringLiteral("The supervisor id \"%1\" must be 1 to 8 letters, digits or underscores.")
                             .arg(o.supervisorId));
    if (o.departmentId.isEmpty() || o.departmentId.size() > 8)
        return makeError(QStringLiteral("The department id \"%1\" must be 1 to 8 characters.").arg(o.departmentId));
    if (o.supervisorPassword.isEmpty())
        return makeError(QStringLiteral("The supervisor needs a first password."));
    return {};
}

template <typename T>
Result<void> failed(const Result<T> &r, const QString &what)
{
    return r.failure().reworded(QStringLiteral("%1: %2").arg(what, r.error()));
}

} // namespace

Result<void> insertInitialRows(db::Connection &c, const NewDatabaseOptions &o)
{
    if (auto ok = check(o); !ok)
        return ok;

    auto dept = c.insert(QStringLiteral("DEPTS"), QStringLiteral("DEPTS_ID"),
                         {{QStringLiteral("DEPTID"), o.departmentId}, {QStringLiteral("DEPTNAME"), o.departmentName}});
    if (!dept)
        return failed(dept, QStringLiteral("Creating the department failed"));

    auto hash = HashUserPassword(o.supervisorPassword);
    if (!hash)
        return hash.failure();
    db::Params user{
        {QStringLiteral("OPERID"), o.supervisorId},
        {QStringLiteral("OPNAME"), o.supervisorName},
        {QStringLiteral("DEPTS_ID"), *dept},
        {QStringLiteral("OPPASSHASH"), *hash},
        {QStringLiteral("SUPERVISOR"), true},
        {QStringLiteral("USERACTIVE"), true},
    };
    // The supervisor holds every right.
    for (const schema::Column &col : schema::findTable(u"USERS")->columns) {
        if (QLatin1String(col.name).startsWith(QLatin1String("SEC_")))
            user.append({QLatin1String(col.name), true});
    }
    auto supervisor = c.insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"), user);
    if (!supervisor)
        return failed(supervisor, QStringLiteral("Creating the supervisor account failed"));
    // An operator without a module list may use no module, so the supervisor
    // gets one that names every module.
    if (auto r = UserSettingsTable(c).write(*supervisor, o.supervisorId, schema::moduleAccessKey(), schema::allModulesList());
        !r)
        return failed(r, QStringLiteral("Creating the supervisor's module list failed"));

    for (const Priority &p : kPriorities) {
        auto r = c.insert(QStringLiteral("PRIORITY"), QStringLiteral("PRIORITY_ID"),
                          {{QStringLiteral("ESCDESC"), QLatin1String(p.name)},
                           {QStringLiteral("IMPORTANCE"), p.importance},
                           {QStringLiteral("NORMALTEXT"), p.normalText},
                           {QStringLiteral("NORMALBACK"), p.normalBack},
                           {QStringLiteral("HIGHTEXT"), p.highText},
                           {QStringLiteral("HIGHBACK"), p.highBack}});
        if (!r)
            return failed(r, QStringLiteral("Creating the priorities failed"));
    }

    for (const schema::Counter &n : schema::counters()) {
        auto r = c.insert(QStringLiteral("UNIQNUMS"), QStringLiteral("UNIQNUMS_ID"),
                          {{QStringLiteral("TABLE_NAME"), QLatin1String(n.tableName)},
                           {QStringLiteral("FIELDNAME"), QLatin1String(n.fieldName)},
                           {QStringLiteral("NEXTNUM"), n.startsAfter}});
        if (!r)
            return failed(r, QStringLiteral("Creating the number counters failed"));
    }

    for (const schema::BuiltInLinkKind &k : schema::builtInLinkKinds()) {
        auto r = c.insert(QStringLiteral("LINKLAUNCH"), QStringLiteral("LINKLAUNCH_ID"),
                          {{QStringLiteral("DESCRIPTION"), QLatin1String(k.description)},
                           {QStringLiteral("LINKTOKEN"), int(k.token)}});
        if (!r)
            return failed(r, QStringLiteral("Creating the link kinds failed"));
    }

    // The inquiry window makes its Line list on first use, and a list made
    // that way refuses a blank entry: every inquiry would need a phone line.
    // A new help desk starts with a Line list that allows none.
    if (auto r = c.insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                          {{QStringLiteral("TABLE_NAME"), QStringLiteral("INQUIRY")},
                           {QStringLiteral("FIELD_NAME"), QStringLiteral("LINE")},
                           {QStringLiteral("TITLE"), QStringLiteral("Line")},
                           {QStringLiteral("ALLOW_BLANK"), true},
                           {QStringLiteral("VALID_ENTRY"), false}});
        !r)
        return failed(r, QStringLiteral("Creating the pick lists failed"));

    // Stamped with the program only, so that every new database is the same.
    GlobalSettingsTable settings(c);
    for (const SettingsGroup &g : initialSettings()) {
        auto r = settings.addGroupStamped(QLatin1String(g.dataKey), g.data, newDatabaseProgram(), QDateTime());
        if (!r)
            return failed(r, QStringLiteral("Creating the settings groups failed"));
    }
    return {};
}

Result<void> createSchema(db::Connection &c, const NewDatabaseOptions &o)
{
    if (auto ok = check(o); !ok)
        return ok;
    auto live = schema::describeDatabase(c);
    if (!live)
        return live.failure();
    for (const schema::LiveRelation &r : *live) {
        if (!r.isView)
            return makeError(QStringLiteral("The database already holds the table %1; a new database must be empty.")
                                 .arg(r.name));
    }

    db::Transaction tx(c);
    if (auto r = tx.begin(); !r)
        return r;
    for (const QString &sql : schema::createStatements(engineOf(c))) {
        if (auto r = c.execute(sql); !r)
            return r.failure().reworded(QStringLiteral("Creating the database failed: %1").arg(r.error()));
    }
    if (auto r = insertInitialRows(c, o); !r)
        return r;
    return tx.commit();
}

namespace {

// Creates the PostgreSQL database of the link when the server does not have it.
Result<void> ensurePostgresDatabase(const db::DataLink &link)
{
    db::DataLink admin = link;
    admin.database = QStringLiteral("postgres");
    auto server = db::Connection::open(admin);
    if (!server)
        return server.failure();
    auto exists = (*server)->scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :name"),
                                    {{QStringLiteral(":name"), link.database}});
    if (!exists)
        return exists.failure();
    if (exists->isValid())
        return {};
    if (auto r = (*server)->execute(QStringLiteral("CREATE DATABASE %1").arg(schema::quoteIdentifier(link.database))); !r)
        return r.failure();
    return {};
}

// A new SQLite database is made complete under a name of this run alone
// (created exclusively, readable by its owner only: it holds password hashes
// and sealed secrets) and then given its name with link(), which fails when
// the name exists: of two programs creating one database at once, one wins
// and the other fails without touching the winner's file. Nothing but this
// run's own files is ever removed.
Result<std::shared_ptr<db::Connection>> createSqliteFile(const db::DataLink &link, const NewDatabaseOptions &options)
{
    const QString temporary = link.dataSource
        + QStringLiteral(".new-%1-%2").arg(::getpid()).arg(QRandomGenerator::system()->generate64(), 0, 16);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return makeError(QStringLiteral("The database file %1 cannot be created: %2")
                             .arg(temporary, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    auto removeOwn = [&] {
        for (const char *suffix : {"-wal", "-shm", "-journal", ""})
            QFile::remove(temporary + QLatin1String(suffix));
    };
    {
        db::DataLink building = link;
        building.dataSource = temporary;
        auto c = db::Connection::open(building, db::OpenMode::MustExist);
        if (!c) {
            removeOwn();
            return c.failure();
        }
        if (auto r = createSchema(**c, options); !r) {
            c->reset();
            removeOwn();
            return r.failure();
        }
    } // closed: the database is whole in its one file
    if (::link(temporaryName.constData(), QFile::encodeName(link.dataSource).constData()) != 0) {
        const int why = errno;
        removeOwn();
        if (why == EEXIST)
            return makeError(QStringLiteral("%1 was created by another program meanwhile; it is left alone.").arg(link.dataSource));
        return makeError(QStringLiteral("The database file %1 cannot be created: %2")
                             .arg(link.dataSource, QString::fromLocal8Bit(std::strerror(why))));
    }
    removeOwn();
    auto c = db::Connection::open(link, db::OpenMode::MustExist);
    if (!c)
        return c.failure();
    return *c;
}

} // namespace

Result<std::shared_ptr<db::Connection>> createDatabase(const db::DataLink &link, const NewDatabaseOptions &options)
{
    if (auto ok = check(options); !ok)
        return ok.failure();
    if (link.provider != db::Provider::SQLite && link.provider != db::Provider::PostgreSQL)
        return makeError(QStringLiteral("A new database can be made on SQLite or PostgreSQL only."));
    if (link.provider == db::Provider::PostgreSQL) {
        if (link.database.isEmpty())
            return makeError(QStringLiteral("The connection names no database."));
        if (auto r = ensurePostgresDatabase(link); !r)
            return r.failure();
    }
    if (link.provider == db::Provider::SQLite && !QFileInfo::exists(link.dataSource))
        return createSqliteFile(link, options);
    auto c = db::Connection::open(link, db::OpenMode::CreateIfMissing);
    if (!c)
        return c.failure();
    if (auto r = createSchema(**c, options); !r)
        return r.failure();
    return *c;
}

} // namespace kv::newdb
