// KvMigrate over a version-4 server folder made here (the old registry key,
// "kvconfig4.udl", "kelvaro4.mdb", links and mail folders under the old
// folder), on SQLite (the database file moves) and PostgreSQL (the database
// stays on its server; links and mail folders move): every copy and rename
// checked, a file in use stops the move, link paths keep their case.

#include <migrate/migratewizard.h>
#include <migrate/migration.h>

#include <dbfixture.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>
#include <testsupport.h>

#include <db/datalink.h>
#include <db/recordset.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv::migrate;

namespace kvtest {
namespace {

// QApplication keeps references to argc and argv for as long as it lives, so both are static here.
// It is created only when no instance exists yet, because a process may have just one, and every
// widget test in the run then shares it.
void application()
{
    static int argc = 1;
    static char name[] = "tst_admin_migrate";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Missing parent folders are made first, so a test can name a deep path directly. A failed
// ASSERT_TRUE in a void helper leaves only this helper: the failure is recorded, but the calling
// test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A missing file and an empty one both give an empty array, so the tests use QFile::exists where
// that difference counts.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Another process that holds a lock on a file, as a program working on it does.
class LockHolder {
public:
    // The lock has to come from another process: POSIX record locks belong to a process and never
    // conflict with requests of that same process. The script opens the file for writing, which an
    // exclusive lock needs, but leaves its content alone. It prints only after the lock is
    // granted, and flushes because a pipe is buffered, so the wait below ends with the lock held,
    // or after ten seconds.
    explicit LockHolder(const QString &path)
    {
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral("-c"),
                         QStringLiteral("import fcntl,sys,time\nf=open(sys.argv[1],'rb+')\nfcntl.lockf(f,fcntl.LOCK_EX)\n"
                                        "print('locked',flush=True)\ntime.sleep(120)"),
                         path});
        m_process.waitForReadyRead(10000);
    }
    // The system drops the lock when the process ends. Waiting for that end means a test can rely
    // on the file being free right after the holder's scope closes.
    ~LockHolder()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // A script that could not open or lock the file has ended with an error, so this gives false.
    // Tests assert it first, since without a lock their in-use checks would prove nothing.
    bool holding() { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

// Sets up an old and a new server folder in one temporary directory, with a registry that points
// to both, a database for the engine under test, and links and mail files to move. The members at
// the end are destroyed in reverse order: the connection goes first, then the PostgreSQL test
// database, and the directory with all the files last.
class Migrate : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::PostgreSQL)
            KV_REQUIRE_PG();
        ASSERT_TRUE(dir.isValid());
        // Both folder names end in a slash, because paths are built from them by plain
        // concatenation and the analysis test compares them as whole strings.
        oldDir = dir.filePath(QStringLiteral("Kelvaro4")) + u'/';
        newDir = dir.filePath(QStringLiteral("Kelvaro5")) + u'/';
        QDir().mkpath(oldDir + QStringLiteral("Configuration"));
        QDir().mkpath(newDir + QStringLiteral("Configuration"));
        // The registry is an INI file inside the temporary directory, so each test starts with
        // just the two ServerDir values written here.
        registry = std::make_unique<kv::registry::IniRegistry>(dir.filePath(QStringLiteral("registry.ini")));
        ASSERT_TRUE(registry->writeString(migratetexts::oldKey(), QStringLiteral("ServerDir"), oldDir).ok());
        ASSERT_TRUE(registry->writeString(migratetexts::newKey(), QStringLiteral("ServerDir"), newDir).ok());

        kv::schema::installCanonicalNames();
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("first-Secret");
        kv::db::DataLink link;
        // On SQLite the database file lies inside the old folder and is therefore part of the
        // move. It is an SQLite database in spite of its mdb ending.
        if (GetParam() == Engine::SQLite) {
            link.providerName = QStringLiteral("SQLite");
            link.provider = kv::db::Provider::SQLite;
            link.dataSource = oldDir + QStringLiteral("kelvaro4.mdb");
            auto created = kv::newdb::createDatabase(link, options);
            ASSERT_TRUE(created.ok()) << created.error().toStdString();
            db = *created;
        } else {
            auto made = TestDatabase::create(Engine::PostgreSQL);
            ASSERT_TRUE(made.ok()) << made.error().toStdString();
            // The fixture keeps the test database object for the whole test; the data link and the
            // connection both come from it.
            pg = std::move(*made);
            link = pg->dataLink();
            auto connection = pg->connect();
            ASSERT_TRUE(connection.ok());
            db = *connection;
            ASSERT_TRUE(kv::newdb::createSchema(*db, options).ok());
        }
        // The old installation's data link under its old name (in another
        // letter case), and the new installation's one with pieces of its own.
        ASSERT_TRUE(kv::db::writeDataLink(oldDir + QStringLiteral("Configuration/KvConfig4.UDL"), link).ok());
        // On SQLite the new link first names placeholder.db, a file that is never created.
        // updateConnectionStrings has to replace that path and leave the other parts, such as
        // Mode=Share Deny None, as they are.
        if (GetParam() == Engine::SQLite) {
            QByteArray udl("\xff\xfe", 2);
            const QString text = QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                                                "Provider=SQLite;Data Source=%1;Persist Security Info=False;Mode=Share Deny None\r\n")
                                     .arg(newDir + QStringLiteral("placeholder.db"));
            // The file is UTF-16 with the byte order mark FF FE in front. Each QChar takes two
            // bytes, hence the doubled size; the raw copy matches the mark on a little-endian
            // machine.
            udl.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            writeFile(newDir + QStringLiteral("Configuration/KvConfig.udl"), udl);
            // Two client links for the update to deal with: qnkv5.udl must end up with the same
            // bytes as KvConfig.udl, and qnkv4.udl must be gone.
            writeFile(newDir + QStringLiteral("qnkv5.udl"), "old client link");
            writeFile(newDir + QStringLiteral("qnkv4.udl"), "older client link");
        } else {
            // The PostgreSQL database stays where it is, so the old and the new link name the same
            // one from the start.
            ASSERT_TRUE(kv::db::writeDataLink(newDir + QStringLiteral("Configuration/KvConfig.udl"), link).ok());
        }

        // Mail folders and links of the old installation.
        put(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=POSTOFFICE\r\nINBOX=%1PostOfficeBoxes/In/\r\nSENT=%1Mail/Sent/\r\n"
                                                          "OUTBOX=/elsewhere/out/")
                                              .arg(oldDir));
        put(QStringLiteral("Links"), QString()); // MainDir empty: the old folder's Links
        writeFile(oldDir + QStringLiteral("PostOfficeBoxes/In/0001.eml"), "in one");
        // The inbox needs two files: the move test locks this second one and expects the first to
        // have been copied by the time the move stops.
        writeFile(oldDir + QStringLiteral("PostOfficeBoxes/In/0002.eml"), "in two");
        writeFile(oldDir + QStringLiteral("Mail/Sent/0003.eml"), "sent");
        writeFile(oldDir + QStringLiteral("Links/Inq7/Report Draft.DOC"), "draft");
        writeFile(oldDir + QStringLiteral("Links/readme.txt"), "links folder file");
        // Of the three links, two lie below the old folder and one elsewhere, so the tests expect
        // a count of 2.
        addLink(oldDir + QStringLiteral("Links/Inq7/Report Draft.DOC"));
        addLink(QStringLiteral("/elsewhere/other.doc"));
        addLink(oldDir + QStringLiteral("Links/gone.doc")); // its file is missing
    }
    // Any row with this key is deleted before the insert, so that setting(), which reads a single
    // value, finds the text given here and not an earlier row.
    void put(const QString &key, const QString &text)
    {
        ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM GLOBALSETTINGS WHERE DataKey = :k"), {{QStringLiteral(":k"), key}}).ok());
        ASSERT_TRUE(db->insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GlobalSettings_ID"),
                               {{QStringLiteral("DataKey"), key}, {QStringLiteral("Data"), text}})
                        .ok());
    }
    void addLink(const QString &name)
    {
        ASSERT_TRUE(db->insert(QStringLiteral("LINKS"), QStringLiteral("LINKS_ID"), {{QStringLiteral("LINKFILENAME"), name}}).ok());
    }
    // The new installation's database, as the programs will open it.
    std::shared_ptr<kv::db::Connection> newDb()
    {
        // Opening through the new folder's data link tests the link as well: on SQLite it works as
        // intended only after the copy and the link update. A failure is recorded and gives a null
        // pointer, which the caller has to check.
        auto c = kv::db::Connection::openUdl(newDir + QStringLiteral("Configuration/KvConfig.udl"));
        EXPECT_TRUE(c.ok()) << (c ? std::string() : c.error().toStdString());
        return c.valueOr(nullptr);
    }
    // Rows are sorted by LINKS_ID because the caller compares the whole list by position, and
    // without an ORDER BY an engine may return rows in any order.
    QStringList links(kv::db::Connection &c)
    {
        QStringList out;
        auto rows = c.query(QStringLiteral("SELECT LINKFILENAME FROM LINKS ORDER BY LINKS_ID"));
        EXPECT_TRUE(rows.ok());
        for ((*rows)->first(); !(*rows)->eof(); (*rows)->next())
            out << (*rows)->value(0).toString();
        return out;
    }
    // A missing key and a failed query both come back as an empty string. A check that some text
    // is absent would therefore pass for them too.
    QString setting(kv::db::Connection &c, const QString &key)
    {
        auto v = c.scalar(QStringLiteral("SELECT Data FROM GLOBALSETTINGS WHERE DataKey = :k"), {{QStringLiteral(":k"), key}});
        return v ? v->toString() : QString();
    }
    // The clock always gives the same moment, so names and texts made from it can be compared
    // literally, such as the suffix 202612180304 of the renamed database.
    TData data() { return TData(*registry, [] { return QDateTime(QDate(2026, 12, 18), QTime(3, 4)); }); }

    QTemporaryDir dir;
    QString oldDir;
    QString newDir;
    std::unique_ptr<kv::registry::IniRegistry> registry;
    std::unique_ptr<TestDatabase> pg;
    std::shared_ptr<kv::db::Connection> db;
};

// Runs the analysis calls in the order a move needs them, registry first, then the configured
// paths, then the link count, and checks the results without moving anything.
TEST_P(Migrate, AnalysisFindsTheOldInstallationAndWhatCanMove)
{
    TData d = data();
    ASSERT_TRUE(d.readRegistry().ok());
    ASSERT_TRUE(d.loadConfigurationPaths().ok());
    EXPECT_EQ(d.OldServerDir(), oldDir);
    EXPECT_EQ(d.NewServerDir(), newDir);
    EXPECT_EQ(d.EmailSendMethod(), QStringLiteral("POSTOFFICE"));
    EXPECT_EQ(d.folder(Folder::Inbox), oldDir + QStringLiteral("PostOfficeBoxes/In/"));
    EXPECT_EQ(d.folder(Folder::Deleted), oldDir + QStringLiteral("PostOfficeBoxes/Deleted/")); // the default
    EXPECT_EQ(d.folder(Folder::Linked), oldDir + QStringLiteral("Links/"));
    // The outbox was set to /elsewhere/out/, which is not below the old folder, so it is not a
    // candidate for moving.
    EXPECT_FALSE(d.folderUnderOld(Folder::Outbox));
    // The count goes by path alone: Links/gone.doc is included although its file does not exist,
    // and /elsewhere/other.doc is not.
    ASSERT_EQ(*d.countOldLinks(), 2);
    EXPECT_EQ(d.databaseMovable(), GetParam() == Engine::SQLite);
    EXPECT_TRUE(d.linksMovable());
    EXPECT_TRUE(d.emailMovable());
    // The time stamp goes between base name and ending: kelvaro4.mdb becomes
    // kelvaro4_202612180304.mdb.
    EXPECT_EQ(d.renamedDatabaseName(), QStringLiteral("kelvaro4_202612180304.mdb"));
}

// Follows one migration in sequence, and the steps build on each other: the database is copied
// before it is renamed, the connection strings follow, and links and folders come last because
// their new paths are read through the new data link. The database steps run on SQLite only; the
// rest runs on both engines.
TEST_P(Migrate, EveryMoveIsCheckedAndLinksKeepTheirCase)
{
    TData d = data();
    ASSERT_TRUE(d.readRegistry().ok());
    ASSERT_TRUE(d.loadConfigurationPaths().ok());
    ASSERT_TRUE(d.countOldLinks().ok());
    d.closeAnalysis();
    if (GetParam() == Engine::SQLite) {
        // The fixture's own connection is given up, so the test does not itself keep open the file
        // it is about to copy and rename.
        db.reset();
        {
            // A program still works on the old database: nothing is copied.
            LockHolder holder(oldDir + QStringLiteral("kelvaro4.mdb"));
            ASSERT_TRUE(holder.holding());
            EXPECT_TRUE(fileInUse(oldDir + QStringLiteral("kelvaro4.mdb")));
            auto copied = d.copyDatabase();
            ASSERT_FALSE(copied.ok());
            EXPECT_TRUE(copied.error().contains(QStringLiteral("in use"))) << copied.error().toStdString();
            EXPECT_FALSE(QFile::exists(newDir + QStringLiteral("kelvaro5.mdb")));
            // The rename must refuse a locked file just as the copy does, and the old database
            // must still be there under its old name.
            auto renamed = d.renameOldDatabase();
            ASSERT_FALSE(renamed.ok());
            EXPECT_TRUE(QFile::exists(oldDir + QStringLiteral("kelvaro4.mdb")));
        }
        EXPECT_FALSE(fileInUse(oldDir + QStringLiteral("kelvaro4.mdb")));
        ASSERT_TRUE(d.copyDatabase().ok());
        EXPECT_EQ(readFile(newDir + QStringLiteral("kelvaro5.mdb")), readFile(oldDir + QStringLiteral("kelvaro4.mdb")));
        // A second copy finds the target and stops.
        auto again = d.copyDatabase();
        ASSERT_FALSE(again.ok());
        EXPECT_TRUE(again.error().contains(migratetexts::fileExists()));
        // The rename refuses a name that is taken, and says so.
        writeFile(oldDir + d.renamedDatabaseName(), "taken");
        ASSERT_FALSE(d.renameOldDatabase().ok());
        EXPECT_TRUE(QFile::exists(oldDir + QStringLiteral("kelvaro4.mdb")));
        // With the blocking file gone the same rename succeeds, which shows that the refusal left
        // nothing behind that stands in its way.
        QFile::remove(oldDir + d.renamedDatabaseName());
        ASSERT_TRUE(d.renameOldDatabase().ok());
        EXPECT_FALSE(QFile::exists(oldDir + QStringLiteral("kelvaro4.mdb")));
        EXPECT_TRUE(QFile::exists(oldDir + QStringLiteral("kelvaro4_202612180304.mdb")));

        ASSERT_TRUE(d.updateConnectionStrings().ok());
        const QByteArray udl = readFile(newDir + QStringLiteral("Configuration/KvConfig.udl"));
        // Skips the two bytes of the byte order mark and halves the rest, as fromUtf16 counts
        // 16-bit units and not bytes.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(udl.constData() + 2), (udl.size() - 2) / 2);
        EXPECT_TRUE(text.contains(QStringLiteral("Provider=SQLite;Data Source=%1kelvaro5.mdb;Persist Security Info=False;"
                                                 "Mode=Share Deny None")
                                      .arg(newDir)))
            << text.toStdString();
        EXPECT_EQ(readFile(newDir + QStringLiteral("qnkv5.udl")), udl);
        EXPECT_FALSE(QFile::exists(newDir + QStringLiteral("qnkv4.udl")));
    }

    auto moved = d.moveLinks();
    ASSERT_TRUE(moved.ok()) << moved.error().toStdString();
    // Two of the three links change. The link whose file is missing is rewritten too, so its
    // absence neither stops the move nor lowers the count.
    EXPECT_EQ(*moved, 2);
    auto fresh = newDb();
    ASSERT_NE(fresh, nullptr);
    // Only the folder part is exchanged: the tail Links/Inq7/Report Draft.DOC keeps its capitals
    // and its space, and the link outside the old folder stays as it was.
    EXPECT_EQ(links(*fresh), (QStringList{newDir + QStringLiteral("Links/Inq7/Report Draft.DOC"), QStringLiteral("/elsewhere/other.doc"),
                                          newDir + QStringLiteral("Links/gone.doc")}));
    EXPECT_EQ(readFile(newDir + QStringLiteral("Links/Inq7/Report Draft.DOC")), "draft");
    EXPECT_TRUE(QFile::exists(oldDir + QStringLiteral("Links/Inq7/Report Draft.DOC"))); // nothing deleted

    // A mail file that is in use stops its folder; the setting stays.
    {
        LockHolder holder(oldDir + QStringLiteral("PostOfficeBoxes/In/0002.eml"));
        ASSERT_TRUE(holder.holding());
        auto inbox = d.moveFolder(Folder::Inbox);
        ASSERT_FALSE(inbox.ok());
        EXPECT_TRUE(inbox.error().contains(QStringLiteral("0002.eml")));
        // The stored path may change only after the whole folder is copied; otherwise the programs
        // would look in a new folder that lacks 0002.eml.
        EXPECT_FALSE(setting(*fresh, QStringLiteral("POSTOFFICE")).contains(newDir));
    }
    // Copied before the stop: found again, the move stops at it.
    auto retried = d.moveFolder(Folder::Inbox);
    ASSERT_FALSE(retried.ok());
    EXPECT_TRUE(retried.error().contains(migratetexts::fileExists()));
    // Only 0001.eml had reached the new folder before the stop, so removing that one copy is
    // enough for the next attempt to pass.
    QFile::remove(newDir + QStringLiteral("PostOfficeBoxes/In/0001.eml"));
    // Each folder must report success, also the outbox, which lies elsewhere, and the deleted
    // folder, which the fixture never creates. For the links folder, the draft that moveLinks
    // already copied must not stop the move.
    for (Folder f : {Folder::Inbox, Folder::Outbox, Folder::Sent, Folder::Deleted, Folder::Linked})
        ASSERT_TRUE(d.moveFolder(f).ok()) << int(f);
    EXPECT_EQ(readFile(newDir + QStringLiteral("PostOfficeBoxes/In/0002.eml")), "in two");
    EXPECT_EQ(readFile(newDir + QStringLiteral("Mail/Sent/0003.eml")), "sent");
    EXPECT_EQ(readFile(newDir + QStringLiteral("Links/readme.txt")), "links folder file");
    const QString postOffice = setting(*fresh, QStringLiteral("POSTOFFICE"));
    // The comparison ignores case because the old setting spelled the key INBOX and either
    // spelling will do.
    EXPECT_TRUE(postOffice.contains(QStringLiteral("Inbox=%1PostOfficeBoxes/In/").arg(newDir), Qt::CaseInsensitive)) << postOffice.toStdString();
    EXPECT_TRUE(postOffice.contains(QStringLiteral("OUTBOX=/elsewhere/out/")));
    // MainDir was empty before, meaning the old folder's Links. After the move the new path has to
    // be written out.
    EXPECT_TRUE(setting(*fresh, QStringLiteral("Links")).contains(QStringLiteral("MainDir=%1Links/").arg(newDir)));

    ASSERT_TRUE(d.markMoved(QStringLiteral("DESK1"), QStringLiteral("admin")).ok());
    EXPECT_EQ(registry->readString(migratetexts::oldKey(), QStringLiteral("Moved")),
              QStringLiteral("2026-12-18 03:04:00 on DESK1 by admin"));
}

// Drives the real form with mouse clicks from the welcome page to Finish and then looks at the
// files and the registry. The prompter stands in for message boxes and records what would have
// been shown.
TEST_P(Migrate, TheWizardWalksEveryChosenMove)
{
    application();
    db.reset();
    kv::prompt::ScriptedPrompter prompter;
    TData d = data();
    WizardContext context;
    context.data = &d;
    context.prompter = &prompter;
    // Zero delay and pause keep the steps from adding waiting time to the test.
    context.stepDelay = 0;
    context.stepPause = 0;
    context.computer = QStringLiteral("DESK1");
    context.user = QStringLiteral("admin");
    // The form works with pointers to the data and the prompter on this stack, so it is deleted
    // below before they go out of scope.
    auto *form = new TForm1(context);
    form->show();
    EXPECT_EQ(form->currentClass(), QStringLiteral("TWelcomeForm"));
    EXPECT_EQ(form->btnPrev->text(), QStringLiteral("&Cancel"));
    QTest::mouseClick(form->btnNext, Qt::LeftButton);
    // The page changes while events are processed, so the test runs the event loop for up to ten
    // seconds and does not expect the page right after the click. If it never comes, the recorded
    // prompts are printed as a hint to the cause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->currentClass() == QLatin1String("TSelectOptions"); }, 10000))
        << prompter.texts().join(u'|').toStdString();
    // The stack holds the pages left behind, not the one on show.
    EXPECT_EQ(form->pageStack(), QStringList{QStringLiteral("TWelcomeForm")});
    auto *options = qobject_cast<TSelectOptions *>(form->currentPage());
    ASSERT_NE(options, nullptr);
    // The database box starts ticked only where the file can move, which is on SQLite.
    EXPECT_EQ(options->cbDatabase->isChecked(), GetParam() == Engine::SQLite);
    if (GetParam() == Engine::SQLite) {
        options->cbDatabase->setChecked(false);
        EXPECT_FALSE(form->btnNext->isEnabled()); // the database must move when it can
        options->cbDatabase->setChecked(true);
    }
    ASSERT_TRUE(form->btnNext->isEnabled());
    QTest::mouseClick(form->btnNext, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->currentClass() == QLatin1String("TFinishedWizard"); }, 10000))
        << prompter.texts().join(u'|').toStdString();
    // A run without trouble asks and reports nothing, so any recorded prompt counts as a failure,
    // even when the last page was reached.
    EXPECT_TRUE(prompter.prompts().isEmpty()) << prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(form->btnNext->text(), QStringLiteral("Finish"));
    EXPECT_EQ(readFile(newDir + QStringLiteral("Links/Inq7/Report Draft.DOC")), "draft");
    EXPECT_EQ(QFile::exists(newDir + QStringLiteral("kelvaro5.mdb")), GetParam() == Engine::SQLite);
    qobject_cast<TFinishedWizard *>(form->currentPage())->cbRemove->setChecked(true);
    QTest::mouseClick(form->btnNext, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    delete form;
    // The Moved value under the old key is the lasting trace of a finished migration; here only
    // its presence is checked, as the move test above compares the full text.
    EXPECT_TRUE(registry->readString(migratetexts::oldKey(), QStringLiteral("Moved")).has_value());
}

// When both registry keys name one folder there is nothing to migrate, so the wizard must pass
// over the options page and end with none of the three moves possible.
TEST_P(Migrate, TheSameFolderTwiceGoesStraightToTheEnd)
{
    application();
    db.reset();
    ASSERT_TRUE(registry->writeString(migratetexts::oldKey(), QStringLiteral("ServerDir"), newDir).ok());
    // The new data link names the database that is there.
    auto old = kv::db::readDataLink(oldDir + QStringLiteral("Configuration/KvConfig4.UDL"));
    ASSERT_TRUE(old.ok());
    ASSERT_TRUE(kv::db::writeDataLink(newDir + QStringLiteral("Configuration/KvConfig.udl"), *old).ok());
    kv::prompt::ScriptedPrompter prompter;
    TData d = data();
    WizardContext context;
    context.data = &d;
    context.prompter = &prompter;
    context.stepDelay = 0;
    context.stepPause = 0;
    // Declared after the data and the prompter, the form is destroyed before them.
    TForm1 form(context);
    form.show();
    QTest::mouseClick(form.btnNext, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.currentClass() == QLatin1String("TFinishedWizard"); }, 10000))
        << prompter.texts().join(u'|').toStdString();
    EXPECT_FALSE(d.databaseMovable());
    EXPECT_FALSE(d.linksMovable());
    EXPECT_FALSE(d.emailMovable());
}

// Each of the four tests runs once per engine, eight runs in all, with the engine in the test
// name.
INSTANTIATE_TEST_SUITE_P(Engines, Migrate, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
