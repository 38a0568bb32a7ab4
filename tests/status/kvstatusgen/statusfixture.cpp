/*
 * Builds a working help desk with a status root in a temporary folder, so that the generator can
 * be run against real files and a real database. setUp() creates the database on SQLite or
 * PostgreSQL, fills it with demo data, copies the root files and records their place in a private
 * registry. defaultSettings() and saveSettings() then supply the settings document, and
 * environment() hands the same folders, connection and registry to the run. The query helpers read
 * through that connection too, so setUp() must have succeeded before they are called. At the end
 * the destructor closes the connection and drops a PostgreSQL database.
 */
#include "statusfixture.h"

#include <generator/sitekeys.h>
#include <newdb/demodata.h>
#include <newdb/demoserver.h>
#include <status/settings/statuspasswords.h>
#include <status/settings/statussettings.h>

#include <db/connection.h>
#include <db/datalink.h>
#include <newdb/newdatabase.h>
#include <testsupport.h>
#include <registry/registry.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace kvtest {

// Qt allows one application object per process, so the first call creates it and later calls share
// it. argc and argv are static because the object refers to them for its whole life. The result is
// null if an application of a simpler kind, such as QGuiApplication, already exists.
QApplication *statusApp()
{
    static int argc = 1;
    static char name[] = "tst_status";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    return qobject_cast<QApplication *>(QApplication::instance());
}

namespace {
// The target is joined by plain concatenation, so `to` must end with a slash. Copying stops at the
// first failure and leaves what was already copied; a target that exists counts as a failure,
// because QFile::copy() does not overwrite.
bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QDir(from).relativeFilePath(path);
        // QFile::copy() creates no folders, so each file's folder is made first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(path, target))
            return false;
    }
    return true;
}
} // namespace

StatusServer::~StatusServer()
{
    // PostgreSQL refuses to drop a database that still has sessions, so this connection goes
    // first. A WorkEnvironment holds a share of it and should be gone by now as well.
    db.reset();
    // The name is set only on the PostgreSQL path of setUp(). For SQLite the database lies in the
    // temporary folder, which QTemporaryDir removes.
    if (pgDatabase.isEmpty())
        return;
    // Needs no check: pgDatabase is filled only after setUp() has found a server.
    const auto server = pgServer();
    kv::db::DataLink admin;
    admin.providerName = QStringLiteral("PostgreSQL");
    admin.provider = kv::db::Provider::PostgreSQL;
    admin.host = server->host;
    admin.port = server->port;
    admin.user = server->user;
    admin.dataSource = admin.host;
    // A session cannot drop the database it is connected to, so this one uses the server's
    // standard maintenance database.
    admin.database = QStringLiteral("postgres");
    if (auto c = kv::db::Connection::open(admin))
        (void)(*c)->execute(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgDatabase));
}

// Stops at the first step that fails and returns its error. The order matters: the registry is
// needed to create the server folder, the database before the demo data, and the demo data before
// the extra inquiry, which borrows one of its contacts.
QString StatusServer::setUp(Engine engine)
{
    statusApp();
    if (!dir.isValid())
        return QStringLiteral("no temporary folder");
    // Server and root folder end with a slash because file names are appended to them directly.
    // siteDir has none, so its users add their own.
    serverDir = dir.filePath(QStringLiteral("server")) + QLatin1Char('/');
    rootDir = dir.filePath(QStringLiteral("status root")) + QLatin1Char('/');
    siteDir = dir.filePath(QStringLiteral("site"));
    registry = std::make_unique<kv::registry::IniRegistry>(dir.filePath(QStringLiteral("registry.ini")));
    QString udlPath;
    if (engine == Engine::SQLite) {
        kv::newdb::DemoServerOptions options;
        options.folder = serverDir;
        options.database.supervisorPassword = QStringLiteral("First-Admin-9");
        options.registry = registry.get();
        auto udl = kv::newdb::createDemoServerFolder(options);
        if (!udl)
            return udl.error();
        udlPath = *udl;
    } else {
        const auto server = pgServer();
        if (!server)
            return QStringLiteral("no PostgreSQL server");
        kv::db::DataLink link;
        link.providerName = QStringLiteral("PostgreSQL");
        link.provider = kv::db::Provider::PostgreSQL;
        link.host = server->host;
        link.port = server->port;
        link.user = server->user;
        link.dataSource = QStringLiteral("%1:%2").arg(server->host).arg(server->port);
        // The destructor puts this name unquoted into DROP DATABASE, and PostgreSQL folds unquoted
        // names to lower case. A name with capitals might not be found again.
        pgDatabase = uniqueName(QStringLiteral("kvstatus")).toLower();
        link.database = pgDatabase;
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("First-Admin-9");
        auto created = kv::newdb::createDatabase(link, options);
        if (!created)
            return created.error();
        // Lets go of what createDatabase() returned before the database is opened again through
        // the server folder's UDL file.
        created->reset();
        // This link file lies outside the server folder. attachServerFolder() takes it as input,
        // and the connection below is then opened from the folder's own
        // Configuration/KvConfig.udl.
        const QString given = dir.filePath(QStringLiteral("kelvaro.udl"));
        if (auto w = kv::db::writeDataLink(given, link); !w)
            return w.error();
        auto attached = kv::newdb::attachServerFolder(serverDir, given, registry.get());
        if (!attached)
            return attached.error();
        udlPath = serverDir + QStringLiteral("Configuration/KvConfig.udl");
    }
    auto c = kv::db::Connection::openUdl(udlPath);
    if (!c)
        return c.error();
    db = *c;
    kv::newdb::DemoDataOptions demo;
    demo.operatorPassword = QStringLiteral("First-Admin-9");
    if (auto filled = kv::newdb::fillDemoData(*db, demo); !filled)
        return filled.error();
    // One inquiry whose texts carry markup, for a contact the filter keeps.
    auto contact = db->scalar(QStringLiteral("select ConID from INQUIRY where CONCOM <> 'Birch Dental' order by INQNO"));
    if (!contact)
        return contact.error();
    markupInquiry = QStringLiteral("77-0001");
    // Name, company, description and status carry angle brackets, an ampersand or quotes, so a
    // page that fails to escape one of these columns shows it. The phone number has a leading 1
    // and an extension.
    auto inserted = db->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"),
                               {{QStringLiteral("INQNO"), markupInquiry},
                                {QStringLiteral("ConID"), contact->toString()},
                                {QStringLiteral("CONNAME"), QStringLiteral("Sam <b>Smith</b>")},
                                {QStringLiteral("CONCOM"), QStringLiteral("Smith & <Sons>")},
                                {QStringLiteral("CONEMAIL"), QStringLiteral("sam@smith-sons.example")},
                                {QStringLiteral("CONPHONE"), QStringLiteral("1 (555) 010-7788 x 12")},
                                {QStringLiteral("DESCR"), QStringLiteral("<script>alert(1)</script> & more")},
                                {QStringLiteral("STATUS"), QStringLiteral("Open \"waiting\"")},
                                {QStringLiteral("STATE"), QStringLiteral("O")},
                                {QStringLiteral("PRODUCT"), QStringLiteral("Ledger Pro")},
                                {QStringLiteral("FINISHED"), false},
                                {QStringLiteral("LDATE"), QDateTime::currentDateTime()}});
    if (!inserted)
        return inserted.error();
    if (!copyTree(QStringLiteral(KV_STATUS_ROOT_FILES) + QLatin1Char('/'), rootDir))
        return QStringLiteral("cannot copy the status root files");
    if (auto r = registry->writeString(kv::registry::productKey(), kv::status::rootDirValue(), rootDir); !r)
        return r.error();
    return {};
}

// The document exists only in memory and is built anew on each call, so a test can change its copy
// before passing it to saveSettings().
std::unique_ptr<TXMLParser> StatusServer::defaultSettings() const
{
    auto p = std::make_unique<TXMLParser>();
    p->Parse(QStringLiteral("<qnkvstatpublishconfig/>"));
    TXMLElement *root = p->RootElement();
    auto &a = root->Attributes();
    a.SetValue(QStringLiteral("flags"), QStringLiteral("2"));
    a.SetValue(QStringLiteral("template"), QStringLiteral("Standard"));
    a.SetValue(QStringLiteral("cmuser"), QStringLiteral("statuspub"));
    // Encoding fails only for characters beyond one byte; this plain text has none, so the result
    // can be used unchecked.
    a.SetValue(QStringLiteral("cmpassword"), *kv::status::encodeHexPassword(QStringLiteral("cm-pass")));
    TXMLElement *contacts = root->AddElement(QStringLiteral("contactfilter"));
    contacts->Attributes().SetValue(QStringLiteral("filtermode"), QStringLiteral("SIMPLE"));
    TXMLElement *row = contacts->AddElement(QStringLiteral("item"));
    row->Attributes().SetValue(QStringLiteral("userow"), QStringLiteral("1"));
    row->Attributes().SetValue(QStringLiteral("cmfield"), QStringLiteral("COMPANY"));
    // Together with the value this keeps contacts of other companies. The value is in small
    // letters while the table has "Birch Dental", so the filter works only because the comparison
    // ignores case.
    row->Attributes().SetValue(QStringLiteral("operator"), QStringLiteral("1"));
    row->Attributes().SetValue(QStringLiteral("value"), QStringLiteral("birch dental"));
    row->Attributes().SetValue(QStringLiteral("join"), QStringLiteral("1"));
    TXMLElement *index = root->AddElement(QStringLiteral("indexoptions"));
    index->Attributes().SetValue(QStringLiteral("emailindex"), QStringLiteral("1"));
    index->Attributes().SetValue(QStringLiteral("phoneindex"), QStringLiteral("1"));
    // Help texts are stored as Base64, so their markup cannot mix with the elements of the
    // settings document.
    index->AddElement(QStringLiteral("inquirysearchhelp"))
        ->SetText(kv::status::encodeHelpText(QStringLiteral("<p>Type the inquiry number from our e-mail and your company's name.</p>")));
    index->AddElement(QStringLiteral("emailsearchhelp"))->SetText(kv::status::encodeHelpText(QStringLiteral("<p>Your e-mail address.</p>")));
    index->AddElement(QStringLiteral("phonesearchhelp"))->SetText(kv::status::encodeHelpText(QStringLiteral("<p>Your phone number.</p>")));
    TXMLElement *detail = root->AddElement(QStringLiteral("detailfields"));
    // Per row: the label, the database column and the caption. An empty caption is still written,
    // as an empty attribute.
    const char *fields[][3] = {{"Inquiry Number", "INQNO", "Inquiry #"}, {"Status", "STATUS", ""},
                               {"Description", "DESCR", ""}, {"Contact Name", "CONNAME", "Contact"},
                               {"Company", "CONCOM", ""}, {"Last Worked On", "LDATE", ""}, {"Finished", "FINISHED", ""}};
    for (const auto &f : fields) {
        TXMLElement *e = detail->AddElement(QStringLiteral("field"));
        e->Attributes().SetValue(QStringLiteral("name"), QString::fromLatin1(f[0]));
        e->Attributes().SetValue(QStringLiteral("FieldName"), QString::fromLatin1(f[1]));
        e->Attributes().SetValue(QStringLiteral("caption"), QString::fromLatin1(f[2]));
    }
    TXMLElement *vars = root->AddElement(QStringLiteral("templatefields"));
    const char *values[][2] = {{"COMPANYNAME", "Riverton Software Support"}, {"FOOTER", "Questions? Call 555-0100."}};
    for (const auto &v : values) {
        TXMLElement *e = vars->AddElement(QStringLiteral("field"));
        e->Attributes().SetValue(QStringLiteral("name"), QString::fromLatin1(v[0]));
        e->Attributes().SetValue(QStringLiteral("value"), QString::fromLatin1(v[1]));
        e->Attributes().SetValue(QStringLiteral("visible"), QStringLiteral("true"));
    }
    // siteDir is only named here. setUp() does not create it, so the run has to.
    TXMLElement *location = root->AddElement(QStringLiteral("publishlocation"));
    location->Attributes().SetValue(QStringLiteral("mode"), QStringLiteral("Folder"));
    location->Attributes().SetValue(QStringLiteral("folder"), siteDir);
    return p;
}

// rootDir comes into being when setUp() copies the root files, so this belongs after setUp() and
// before the run that reads the settings.
void StatusServer::saveSettings(const TXMLParser &settings) const
{
    (void)kv::status::saveXmlFile(settings, rootDir + kv::status::settingsFileName());
}

// The result borrows the registry and the error list by plain pointer, so this object and `errors`
// must outlive the run. With a null `errors` the messages are dropped.
kv::status::WorkEnvironment StatusServer::environment(QStringList *errors) const
{
    kv::status::WorkEnvironment env;
    env.rootDir = rootDir;
    env.serverDir = serverDir;
    env.connection = db;
    env.registry = registry.get();
    env.reportError = [errors](const QString &text) {
        if (errors)
            errors->append(text);
    };
    return env;
}

// Takes the lowest-numbered inquiry that the default filter publishes and both lookups can find.
// The markup inquiry is excluded because its texts appear escaped in the pages. When nothing fits
// or the query fails, all fields are empty, so callers check `number` first.
StatusServer::Inquiry StatusServer::sampleInquiry() const
{
    auto rows = db->query(QStringLiteral("select INQNO, CONCOM, CONEMAIL, CONPHONE from INQUIRY where CONCOM <> 'Birch Dental' "
                                         "and CONEMAIL <> '' and CONPHONE <> '' and INQNO <> :m order by INQNO"),
                          {{QStringLiteral(":m"), markupInquiry}});
    Inquiry i;
    if (!rows || (*rows)->isEmpty())
        return i;
    i.number = (*rows)->value(0).toString();
    i.company = (*rows)->value(1).toString();
    i.email = (*rows)->value(2).toString();
    i.phone = (*rows)->value(3).toString();
    // The key is the middle part of the page's file name, inq<key>.htm, and comes from the
    // generator's own function so that tests look for the name it writes.
    i.key = kv::status::inquiryKey(i.number, i.company);
    return i;
}

// A failed query gives an empty list, just like a company without inquiries.
QStringList StatusServer::inquiriesOfCompany(const QString &company) const
{
    QStringList out;
    auto rows = db->query(QStringLiteral("select INQNO from INQUIRY where CONCOM = :c"), {{QStringLiteral(":c"), company}});
    if (rows)
        for ((*rows)->first(); !(*rows)->eof(); (*rows)->next())
            out << (*rows)->value(0).toString();
    return out;
}

// Sorting by name makes the text independent of the order on disk, so two sites can be compared as
// two strings. Subfolders are not entered.
QString buildFileList(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name).join(QLatin1Char('\n'));
}

// Relies on KV_TEST_BINARY_DIR being set: an unset variable reads as empty and the path becomes
// /gallery.
QString galleryFolder()
{
    const QString folder = qEnvironmentVariable("KV_TEST_BINARY_DIR") + QStringLiteral("/gallery");
    QDir().mkpath(folder);
    return folder;
}

} // namespace kvtest
