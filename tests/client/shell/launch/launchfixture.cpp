/*
 * Prepares a database for the launch tests and gives them direct reads of its settings tables.
 * SetUp builds on the base fixture's connection: it installs the canonical names, creates the
 * schema and then looks up the supervisor's id, which exists only once the schema does. The
 * helpers use that same connection and the test database's folder.
 */
#include "launchfixture.h"

#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>

#include <db/connection.h>

#include <QFile>

namespace kvtest {

void LaunchTest::SetUp()
{
    DbTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before db is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    kv::schema::installCanonicalNames();
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("first-secret");
    auto created = kv::newdb::createSchema(*db, options);
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    auto id = db->scalar(QStringLiteral("select USERS_ID from USERS where OPERID = :o"), {{QStringLiteral(":o"), QStringLiteral("ADMIN")}});
    ASSERT_TRUE(id.ok());
    adminId = id->toInt();
}

QString LaunchTest::makeFile(const QString &name, bool executable)
{
    const QString path = testDb->folder() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(executable ? "#!/bin/sh\nexit 0\n" : "text\n");
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

// An empty optional means there is no such row, which differs from a row holding an empty text.
std::optional<QString> LaunchTest::globalData(const QString &key)
{
    auto rs = db->query(QStringLiteral("select Data from GLOBALSETTINGS where DataKey = :k"), {{QStringLiteral(":k"), key}});
    EXPECT_TRUE(rs.ok());
    if ((*rs)->eof())
        return std::nullopt;
    return (*rs)->value(0).toString();
}

std::optional<QString> LaunchTest::userData(const QString &key, int usersId)
{
    auto rs = db->query(QStringLiteral("select DATA from USERSETTINGS where [KEY] = :k and USERS_ID = :u"),
                        {{QStringLiteral(":k"), key}, {QStringLiteral(":u"), usersId}});
    EXPECT_TRUE(rs.ok());
    if ((*rs)->eof())
        return std::nullopt;
    return (*rs)->value(0).toString();
}

} // namespace kvtest
