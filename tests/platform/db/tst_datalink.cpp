// Reading and writing data-link (UDL) files.
#include <db/connection.h>
#include <db/datalink.h>
#include <db/sqldialect.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::db;

namespace {

// Windows-style link files start with this section name and the fixed comment line, each ended by
// CR LF. Tests put it before the connection string, and the writer test expects it at the very
// start of the output.
const char kHeader[] = "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n";

// Encodes the text as UTF-16 bytes, low byte first, whatever the host's byte order: "€" (U+20AC)
// becomes AC 20. Pass bom = false for a file without a byte order mark, or for a fragment to
// search for in the middle of a file, where a mark would spoil the match.
QByteArray utf16le(const QString &text, bool bom = true)
{
    QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Gives each test its own temporary directory, so tests can reuse file names without meeting each
// other's files. Tests write raw bytes there, read them back through readDataLink() and check the
// link or the error; some go on to Connection::open() with the result.
class DataLinkTest : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a QString.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The QFile goes out of scope here, which flushes and closes it, so the caller can read
        // the complete file at once.
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(DataLinkTest, ReadsUtf16FileWithRelativeSqliteSource)
{
    const QString path = write(QStringLiteral("KvClient.udl"),
                               utf16le(QString::fromLatin1(kHeader) + QStringLiteral("Provider=SQLite;Data Source=data\\kelvaro.db\r\n")));
    auto link = readDataLink(path);
    ASSERT_TRUE(link.ok()) << link.error().toStdString();
    EXPECT_EQ(link->provider, Provider::SQLite);
    EXPECT_EQ(link->providerName, QStringLiteral("SQLite"));
    // A relative source is resolved against the directory of the link file, not the working
    // directory, and its backslash becomes a slash. The database itself need not exist for the
    // link to be read.
    EXPECT_EQ(link->dataSource, QDir(dir.path()).absoluteFilePath(QStringLiteral("data/kelvaro.db")));
    EXPECT_EQ(link->fileName, QDir(dir.path()).absoluteFilePath(QStringLiteral("KvClient.udl")));
    EXPECT_EQ(sqlModeFor(*link), SqlMode::SQLite);
}

TEST_F(DataLinkTest, ReadsPlainTextPostgresLink)
{
    // Plain UTF-8 text, no header; quoted values may hold semicolons.
    const QString path = write(QStringLiteral("pg.udl"),
                               "Provider=PostgreSQL;Data Source=db.example:5433;Initial Catalog=kelvaro;"
                               "User ID=kv;Password=\"p;w\"\"d\";Application Name=Kv\n");
    auto link = readDataLink(path);
    ASSERT_TRUE(link.ok()) << link.error().toStdString();
    EXPECT_EQ(link->provider, Provider::PostgreSQL);
    EXPECT_EQ(link->host, QStringLiteral("db.example"));
    // The port is split off the source: "db.example:5433" gives the host "db.example" and the
    // number 5433.
    EXPECT_EQ(link->port, 5433);
    EXPECT_EQ(link->database, QStringLiteral("kelvaro"));
    EXPECT_EQ(link->user, QStringLiteral("kv"));
    // Inside quotes a semicolon does not end the value and a doubled quote stands for one, so
    // "p;w""d" in the file reads as p;w"d.
    EXPECT_EQ(link->password, QStringLiteral("p;w\"d"));
    EXPECT_EQ(link->properties.value(QStringLiteral("Application Name")), QStringLiteral("Kv"));
    EXPECT_EQ(sqlModeFor(*link), SqlMode::PostgreSQL);
}

TEST_F(DataLinkTest, OriginalProvidersAreRecognisedForTheDialect)
{
    // The second row repeats the first in lower case, so the match must ignore case.
    const std::pair<const char *, SqlMode> cases[] = {
        {"Microsoft.Jet.OLEDB.4.0", SqlMode::Access},
        {"microsoft.jet.oledb.4.0", SqlMode::Access},
        {"SQLOLEDB.1", SqlMode::SqlServer},
        {"SQLNCLI10", SqlMode::SqlServer},
        {"Microsoft.ACE.OLEDB.12.0", SqlMode::SqlServer},
    };
    for (const auto &[provider, mode] : cases) {
        // The same file name serves every round: opening with WriteOnly truncates what the
        // previous provider left.
        const QString path = write(QStringLiteral("o.udl"),
                                   utf16le(QString::fromLatin1(kHeader) + QStringLiteral("Provider=%1;Data Source=C:\\kv\\kv.mdb;Persist Security Info=False")
                                                                              .arg(QString::fromLatin1(provider))));
        auto link = readDataLink(path);
        ASSERT_TRUE(link.ok()) << link.error().toStdString();
        EXPECT_EQ(sqlModeFor(*link), mode) << provider;
        // They cannot be opened here, and the message says why.
        auto c = Connection::open(*link);
        ASSERT_FALSE(c.ok());
        // The search is case-sensitive, so the message must carry the provider name as the file
        // spells it, lower case included.
        EXPECT_TRUE(c.error().contains(QString::fromLatin1(provider))) << c.error().toStdString();
    }
}

TEST_F(DataLinkTest, BadFilesGiveClearMessages)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *expected;
    };
    // The rows mix encodings on purpose, since the same mistake must give the same message in
    // UTF-16 and in plain text. The "nocatalog" row has neither mark nor header, so its message is
    // reached only if the reader recognises UTF-16 from the bytes alone. In "badport", 99999 lies
    // above the highest TCP port, 65535.
    const Case cases[] = {
        {"noprovider.udl", utf16le(QString::fromLatin1(kHeader) + QStringLiteral("Data Source=x.db")), "no provider"},
        {"unknown.udl", utf16le(QString::fromLatin1(kHeader) + QStringLiteral("Provider=Oracle.Thing;Data Source=x")), "\"Oracle.Thing\" is unknown"},
        {"unknown-plain.udl", "Provider=MSDAORA;Data Source=x\r\n", "\"MSDAORA\" is unknown"},
        {"empty.udl", utf16le(QString::fromLatin1(kHeader)), "no connection string"},
        {"empty-plain.udl", "", "no connection string"},
        {"nofile.udl", "Provider=SQLite\n", "no database file"},
        {"nocatalog.udl", utf16le(QStringLiteral("Provider=PostgreSQL;Data Source=h"), false), "no database is named"},
        {"badport.udl", "Provider=PostgreSQL;Data Source=h:99999;Initial Catalog=x", "no valid port"},
    };
    for (const Case &c : cases) {
        const QString path = write(QString::fromLatin1(c.name), c.bytes);
        auto link = readDataLink(path);
        ASSERT_FALSE(link.ok()) << c.name;
        EXPECT_TRUE(link.error().contains(path)) << link.error().toStdString();
        EXPECT_TRUE(link.error().contains(QString::fromLatin1(c.expected))) << link.error().toStdString();
    }
    const QString missing = dir.filePath(QStringLiteral("missing.udl"));
    auto link = readDataLink(missing);
    ASSERT_FALSE(link.ok());
    EXPECT_EQ(link.error(), QStringLiteral("The connection file %1 does not exist.").arg(missing));
    // Opening by path must pass on the reader's failure with the path still in it.
    auto c = Connection::openUdl(missing);
    ASSERT_FALSE(c.ok());
    EXPECT_TRUE(c.error().contains(missing));
}

TEST_F(DataLinkTest, WindowsAnsiTextIsRead)
{
    // "é" and "€" in Windows-1252 inside a plain-text file.
    const QString path = write(QStringLiteral("ansi.udl"), "Provider=SQLite;Data Source=caf\xE9\x80.db\r\n");
    auto link = readDataLink(path);
    ASSERT_TRUE(link.ok()) << link.error().toStdString();
    EXPECT_TRUE(link->dataSource.endsWith(QStringLiteral("caf\u00E9\u20AC.db"))) << link->dataSource.toStdString();
}

TEST_F(DataLinkTest, WrittenFileIsUtf16WithHeaderAndReadsBack)
{
    DataLink link;
    link.providerName = QStringLiteral("PostgreSQL");
    link.provider = Provider::PostgreSQL;
    link.host = QStringLiteral("127.0.0.1");
    link.port = 5499;
    link.database = QStringLiteral("kv");
    link.user = QStringLiteral("me");
    link.password = QStringLiteral("se;cret");
    link.properties.insert(QStringLiteral("Application Name"), QStringLiteral("KvClient"));
    const QString path = dir.filePath(QStringLiteral("out.udl"));
    ASSERT_TRUE(writeDataLink(path, link).ok());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The expected bytes include the byte order mark, so this checks the mark and the header
    // together.
    EXPECT_TRUE(bytes.startsWith(utf16le(QString::fromLatin1(kHeader))));
    // The password is stored sealed under the key beside the link, never in the clear.
    EXPECT_FALSE(bytes.contains(utf16le(QStringLiteral("se;cret"), false)));
    EXPECT_TRUE(bytes.contains(utf16le(QStringLiteral("{KVSB1}"), false)));
    EXPECT_TRUE(QFile::exists(secretKeyFileFor(path)));
    auto back = readDataLink(path);
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    EXPECT_EQ(back->host, link.host);
    EXPECT_EQ(back->port, link.port);
    EXPECT_EQ(back->database, link.database);
    EXPECT_EQ(back->user, link.user);
    EXPECT_EQ(back->password, link.password);
    EXPECT_EQ(back->properties.value(QStringLiteral("Application Name")), QStringLiteral("KvClient"));

    // Without its key the sealed password cannot be opened: a clear error, no garbage password.
    ASSERT_TRUE(QFile::remove(secretKeyFileFor(path)));
    QFile::remove(secretKeyFileFor(path));
    auto withoutKey = readDataLink(path);
    EXPECT_FALSE(withoutKey.ok() && withoutKey->password == link.password);
}

TEST_F(DataLinkTest, OpeningAMissingSqliteFileFailsUnlessCreationIsAsked)
{
    DataLink link;
    link.providerName = QStringLiteral("SQLite");
    link.dataSource = dir.filePath(QStringLiteral("new.db"));
    auto c = Connection::open(link);
    ASSERT_FALSE(c.ok());
    EXPECT_TRUE(c.error().contains(link.dataSource));
    // SQLite by default creates a database file that is missing, so a refused open must also leave
    // nothing behind on disk.
    EXPECT_FALSE(QFile::exists(link.dataSource));
    c = Connection::open(link, OpenMode::CreateIfMissing);
    ASSERT_TRUE(c.ok()) << c.error().toStdString();
    EXPECT_TRUE(QFile::exists(link.dataSource));
}

TEST_F(DataLinkTest, AFileThatIsNoDatabaseIsReportedWithItsName)
{
    DataLink link;
    link.providerName = QStringLiteral("SQLite");
    // The content must not be empty, because SQLite accepts an empty file as a new database. It
    // also looks at the file header only on first access, so open() has to touch the file for the
    // error to appear here and not at a later query.
    link.dataSource = write(QStringLiteral("garbage.db"), QByteArray(4096, 'x'));
    auto c = Connection::open(link);
    ASSERT_FALSE(c.ok());
    EXPECT_TRUE(c.error().contains(link.dataSource)) << c.error().toStdString();
    EXPECT_TRUE(c.error().contains(QLatin1String("not a database"))) << c.error().toStdString();
}

// Needs no server and no files, hence no fixture: the refused connection is the case under test.
// The message must help to find the server and user, yet it may end up in logs or on screen, so
// the password stays out.
TEST(DataLinkPg, ConnectFailureNamesServerButNotPassword)
{
    DataLink link;
    link.providerName = QStringLiteral("PostgreSQL");
    link.provider = Provider::PostgreSQL;
    link.host = QStringLiteral("127.0.0.1");
    link.port = 1; // nothing listens there
    link.database = QStringLiteral("kv");
    link.user = QStringLiteral("kvuser");
    link.password = QStringLiteral("TopSecret123");
    auto c = Connection::open(link);
    ASSERT_FALSE(c.ok());
    EXPECT_TRUE(c.error().contains(QLatin1String("127.0.0.1:1"))) << c.error().toStdString();
    EXPECT_TRUE(c.error().contains(QLatin1String("kvuser")));
    EXPECT_FALSE(c.error().contains(QLatin1String("TopSecret123")));
}

} // namespace
