// Demo data: a living help desk from a fixed seed on both engines (every state
// and priority, operators who can log in, one who cannot), the same rows from
// the same seed, scaled for benchmarks; and the KvNewDatabase options around
// it: --demo-data, --seal and --attach.

#include <newdb/demodata.h>
#include <newdb/demoserver.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <passwords/userpasswords.h>

#include <db/connection.h>
#include <db/datalink.h>
#include <registry/iniregistry.h>
#include <registry/registry.h>
#include <serverfolder/serverfolder.h>

#include <dbfixture.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kvtest {
namespace {

// Serves as the supervisor's password and as that of all demo operators, and is also written to
// the program's password file.
const QString kPassword = QStringLiteral("Demo-Pass-1");

// Gives each test a database with a fresh schema on the engine it runs for. The schema brings one
// row in USERS and no inquiries, which the counts in the tests rely on.
class DemoDataTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or failure in the base class only leaves that function, so it has to be asked for
        // here before db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::schema::installCanonicalNames();
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = kPassword;
        auto created = kv::newdb::createSchema(*db, options);
        ASSERT_TRUE(created.ok()) << created.error().toStdString();
    }

    // Collects the first column of a query as a set, so neither order nor repeats matter. Values
    // become text, which lets numbers from both engines be compared with the same strings.
    QSet<QString> column(const QString &sql)
    {
        QSet<QString> values;
        auto rows = db->query(sql);
        EXPECT_TRUE(rows.ok());
        for (auto &rs = *rows; !rs->eof(); rs->next())
            values.insert(rs->value(0).toString());
        return values;
    }
    // The table name is joined into the statement because SQL takes no parameter in that place;
    // pass fixed names only.
    int count(const QString &table) { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table)->toInt(); }
};

TEST_P(DemoDataTest, ALivingHelpDeskFromTheSeed)
{
    kv::newdb::DemoDataOptions options;
    options.operatorPassword = kPassword;
    auto added = kv::newdb::fillDemoData(*db, options);
    ASSERT_TRUE(added.ok()) << added.error().toStdString();
    EXPECT_EQ(added->operators, 5);
    // The reported numbers are compared with the rows really present. That works because the
    // tables were empty before the fill.
    EXPECT_EQ(added->inquiries, count(QStringLiteral("INQUIRY")));
    EXPECT_EQ(added->contacts, count(QStringLiteral("CONTACTS")));
    EXPECT_EQ(added->timeLogs, count(QStringLiteral("TIMELOG")));
    EXPECT_GT(added->timeLogs, 0);
    EXPECT_EQ(added->tasks, count(QStringLiteral("TASKS")));
    EXPECT_GT(added->tasks, 0);
    EXPECT_EQ(added->mails, count(QStringLiteral("EMAILINBOX")));
    EXPECT_EQ(added->hotTips, count(QStringLiteral("HOTTIPS")));
    EXPECT_EQ(added->knownIssues, count(QStringLiteral("BUGS")));

    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT STATE FROM INQUIRY")),
              (QSet<QString>{QStringLiteral("P"), QStringLiteral("S"), QStringLiteral("W"), QStringLiteral("F")}));
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT PRIORITY_ID FROM INQUIRY")),
              (QSet<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // Two distinct values mean that there are both finished and open inquiries.
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT FINISHED FROM INQUIRY")).size(), 2);
    // Every note and contact of an inquiry is filled in.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY WHERE NOTES IS NULL OR CONNAME IS NULL"))->toInt(), 0);
    // The demo numbers are the client's own (1-0001 onwards) and the inquiry
    // counter goes on after them.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT NEXTNUM FROM UNIQNUMS WHERE TABLE_NAME = 'inquiry'"))->toInt(), 10000 + added->inquiries);
    // The minimum is taken over text, where the leading zeros keep 1-0001 ahead of 1-0010. With
    // the 30 inquiries of the default scale the counter checked above stands at 10030.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT MIN(INQNO) FROM INQUIRY"))->toString(), QStringLiteral("1-0001"));

    for (const kv::newdb::DemoOperator &op : kv::newdb::demoOperators()) {
        // The password check wants the row id as well as the operator's name, so the id is looked
        // up first.
        const qint64 id = db->scalar(QStringLiteral("SELECT USERS_ID FROM USERS WHERE OPERID = :o"),
                                     {{QStringLiteral(":o"), QLatin1String(op.operId)}})
                              ->toLongLong();
        // Goes through the real password check rather than comparing columns, so it proves that
        // the stored form can be used to log in.
        auto checked = kv::CheckUserPassword(*db, id, QLatin1String(op.operId), kPassword);
        ASSERT_TRUE(checked.ok());
        EXPECT_EQ(*checked, kv::PasswordCheck::Accepted) << op.operId;
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT USERACTIVE FROM USERS WHERE OPERID = 'FORMER'"))->toBool(), false);
    // Filling in data must leave the structure alone: the comparison with the schema may find no
    // difference.
    auto diff = kv::schema::compareWithSchema(*db);
    ASSERT_TRUE(diff.ok());
    EXPECT_TRUE(diff->isEmpty());
}

TEST_P(DemoDataTest, BadOptionsAddNothing)
{
    // One option is bad at a time. The scale is put back to 1 before the password is cleared, so
    // the second refusal can only come from the password.
    kv::newdb::DemoDataOptions options;
    options.operatorPassword = kPassword;
    options.scale = 0;
    EXPECT_FALSE(kv::newdb::fillDemoData(*db, options).ok());
    options.scale = 1;
    options.operatorPassword.clear();
    EXPECT_FALSE(kv::newdb::fillDemoData(*db, options).ok());
    EXPECT_EQ(count(QStringLiteral("INQUIRY")), 0);
    // The one user left is the row that createSchema made in SetUp.
    EXPECT_EQ(count(QStringLiteral("USERS")), 1);
}

TEST_P(DemoDataTest, TheScaleMultipliesTheRows)
{
    kv::newdb::DemoDataOptions options;
    options.operatorPassword = kPassword;
    options.scale = 3;
    auto added = kv::newdb::fillDemoData(*db, options);
    ASSERT_TRUE(added.ok()) << added.error().toStdString();
    // Scale 1 stands for 30 inquiries, 20 contacts and 6 known issues, so 3 gives 90, 60 and 18.
    // The operators do not grow with the scale and stay at 5.
    EXPECT_EQ(added->inquiries, 90);
    EXPECT_EQ(added->contacts, 60);
    EXPECT_EQ(added->knownIssues, 18);
    EXPECT_EQ(added->operators, 5);
}

KV_DB_INSTANTIATE(DemoDataTest);

// The rows of one demo database that do not depend on the day it was made.
QStringList demoRows(const QString &folder)
{
    kv::db::DataLink link;
    link.provider = kv::db::Provider::SQLite;
    link.dataSource = folder + QStringLiteral("/demo.db");
    // The folder is new and empty, so the database file has to be created on opening.
    auto c = kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
    EXPECT_TRUE(c.ok());
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = kPassword;
    EXPECT_TRUE(kv::newdb::createSchema(**c, options).ok());
    kv::newdb::DemoDataOptions demo;
    demo.operatorPassword = kPassword;
    EXPECT_TRUE(kv::newdb::fillDemoData(**c, demo).ok());
    QStringList rows;
    // No date or time is selected, as those follow the day of the run. The ORDER BY fixes the
    // sequence, so two lists can be compared as they are.
    auto rs = (*c)->query(QStringLiteral("SELECT INQNO, STATE, PRIORITY_ID, NOPER, CONNAME, DESCR FROM INQUIRY ORDER BY INQNO"));
    EXPECT_TRUE(rs.ok());
    for (auto &r = *rs; !r->eof(); r->next()) {
        QStringList fields;
        // The 6 is the number of columns in the SELECT above and has to change with it.
        for (int i = 0; i < 6; ++i)
            fields << r->value(i).toString();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

TEST(DemoData, TheSameSeedGivesTheSameHelpDesk)
{
    kv::schema::installCanonicalNames();
    // Two folders give two separate databases, both filled with the default seed.
    QTemporaryDir a, b;
    const QStringList first = demoRows(a.path());
    // Checked before the comparison, since two empty lists would be equal too.
    ASSERT_EQ(first.size(), 30);
    EXPECT_EQ(first, demoRows(b.path()));
}

// Runs the real program as a separate process. SetUp prepares a private configuration folder and a
// password file inside a temporary folder, and run() hands that environment to each call.
class KvNewDatabaseProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(dir.filePath(QStringLiteral("config")));
        env = QProcessEnvironment::systemEnvironment();
        // Keeps what --register writes inside the test's folder instead of the settings of the
        // user who runs the tests.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        // The file is closed when SetUp ends, so the password is on disk before the first run.
        QFile pw(dir.filePath(QStringLiteral("pw")));
        ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
        pw.write(kPassword.toUtf8() + "\n");
    }
    // Returns the exit code and, if asked, the output with standard output first and the error
    // output after it. The text replaces that of the run before.
    int run(const QStringList &args, QString *out = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KVNEWDATABASE_EXE), args);
        EXPECT_TRUE(p.waitForFinished(120000));
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }
    QTemporaryDir dir;
    QProcessEnvironment env;
};

TEST_F(KvNewDatabaseProgram, DemoServerWithDemoData)
{
    QString out;
    ASSERT_EQ(run({QStringLiteral("--demo-server"), dir.filePath(QStringLiteral("demo")), QStringLiteral("--admin-password-file"),
                   dir.filePath(QStringLiteral("pw")), QStringLiteral("--demo-data"), QStringLiteral("2")},
                  &out),
              0)
        << out.toStdString();
    // The number after --demo-data is the scale: 2 times 30 inquiries.
    EXPECT_TRUE(out.contains(QLatin1String("60 inquiries"))) << out.toStdString();
    EXPECT_EQ(run({QStringLiteral("--demo-server"), dir.filePath(QStringLiteral("other")), QStringLiteral("--admin-password-file"),
                   dir.filePath(QStringLiteral("pw")), QStringLiteral("--demo-data"), QStringLiteral("0")},
                  &out),
              2);
    EXPECT_TRUE(out.contains(QLatin1String("--demo-data needs a whole number")));
    // The bad number is refused before the server folder gets its data link, so nothing half made
    // is left to be used.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("other/Configuration/KvConfig.udl"))));
}

TEST_F(KvNewDatabaseProgram, SealAndAttachKeepThePasswordOutOfTheFiles)
{
    const QString udl = dir.filePath(QStringLiteral("remote.udl"));
    {
        // The inner block closes the file, and so writes it out, before the program reads it.
        QFile f(udl);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                "Provider=PostgreSQL;Data Source=db.example:5433;Initial Catalog=kelvaro;User ID=kelvaro;Password=Plain-Secret-9\r\n");
    }
    // Looks for the password as plain bytes and as UTF-16 text, since a data link may be stored
    // either way. A file that cannot be opened counts as holding it, so a missing file fails the
    // test instead of passing it.
    auto containsSecret = [](const QString &path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return true;
        const QByteArray bytes = f.readAll();
        return bytes.contains("Plain-Secret-9") || bytes.contains(QStringLiteral("Plain-Secret-9").toUtf8().constData()) ||
               QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2).contains(QLatin1String("Plain-Secret-9"));
    };
    // Shows that the search finds the password while it is there; without this the later negative
    // results would prove little.
    ASSERT_TRUE(containsSecret(udl));
    QString out;
    ASSERT_EQ(run({QStringLiteral("--seal"), udl}, &out), 0) << out.toStdString();
    EXPECT_FALSE(containsSecret(udl));
    // Sealing hides the password in the file but not from the reader: readDataLink gives it back
    // unchanged, and splits db.example:5433 so that 5433 is the port.
    auto sealed = kv::db::readDataLink(udl);
    ASSERT_TRUE(sealed.ok()) << sealed.error().toStdString();
    EXPECT_EQ(sealed->password, QStringLiteral("Plain-Secret-9"));
    EXPECT_EQ(sealed->port, 5433);

    const QString server = dir.filePath(QStringLiteral("server"));
    ASSERT_EQ(run({QStringLiteral("--attach"), server, udl, QStringLiteral("--register")}, &out), 0) << out.toStdString();
    for (const char *sub : {"Configuration", "Programs", "JOBQUEUE", "PostOfficeBoxes/Out"})
        EXPECT_TRUE(QDir(server + QLatin1Char('/') + QLatin1String(sub)).exists()) << sub;
    // Attaching writes two links, and each has to be free of the plain password and still
    // readable.
    for (const char *link : {"Configuration/KvConfig.udl", "Programs/KvClient.udl"}) {
        const QString path = server + QLatin1Char('/') + QLatin1String(link);
        EXPECT_FALSE(containsSecret(path)) << link;
        auto read = kv::db::readDataLink(path);
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(read->password, QStringLiteral("Plain-Secret-9"));
        EXPECT_EQ(read->database, QStringLiteral("kelvaro"));
    }
    // run() sets the variable for the child process only. This process needs it as well, before
    // the registry is made, to read what --register stored.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    kv::registry::IniRegistry registry;
    auto serverFolder = kv::ServerFolder::fromRegistry(registry);
    ASSERT_TRUE(serverFolder.ok());
    // Both sides are made absolute first, so a different spelling of the same folder does not
    // count as a difference.
    EXPECT_EQ(QDir(serverFolder->path()).absolutePath(), QDir(server).absolutePath());
}

} // namespace
} // namespace kvtest
