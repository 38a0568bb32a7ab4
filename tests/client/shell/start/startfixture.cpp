/*
 * Prepares what the start-up tests share: a database with the full schema, the registered data
 * types and a main data module whose server folder is the test's temporary folder. The helpers
 * write and read rows through db, while mainData works over a second connection of its own. A
 * settings group stored after SetUp therefore has to be loaded again before a test relies on it in
 * mainData's settings.
 */
#include "startfixture.h"

#include <framework/framework.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>
#include <tables/kelvarodm.h>

#include <passwords/userpasswords.h>

#include <db/connection.h>

#include <QDir>
#include <QFile>

namespace kvtest {

void StartTest::SetUp()
{
    DbTest::SetUp();
    // A skip or a fatal failure in the base only returns from the base's SetUp, so without this
    // check the code below would go on without a usable database.
    if (IsSkipped() || HasFatalFailure())
        return;
    qputenv("XDG_RUNTIME_DIR", folder.filePath(QStringLiteral("run")).toUtf8());
    QDir().mkpath(folder.filePath(QStringLiteral("run")));
    // A runtime directory has to be private to its user, mode 0700; mkpath alone leaves the mode
    // to the umask.
    QFile::setPermissions(folder.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    kv::schema::installCanonicalNames();
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("first-secret");
    auto created = kv::newdb::createSchema(*db, options);
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    // The registries are not tied to a fixture object, so they are emptied before this test's db
    // is registered.
    kv::data::ClearRegistries();
    kv::data::RegisterKelvaroTypes(db);
    kv::maindata::MainDataOptions md;
    md.localDataFolder = folder.filePath(QStringLiteral("local"));
    auto connection = testDb->connect();
    ASSERT_TRUE(connection.ok());
    mainData = std::make_unique<kv::maindata::TMainData>(*connection, md);
    mainData->Settings().ForceServerPath(folder.path());
}

// The USERS row goes in first because its new key ties the password and the settings row to the
// operator. An id that already exists is not refused: each call adds another row.
int StartTest::addOperator(const Operator &op)
{
    kv::db::Params values{{QStringLiteral("OPERID"), op.operId},
                          {QStringLiteral("OPNAME"), op.operId + QStringLiteral(" Name")},
                          {QStringLiteral("DEPTS_ID"), 1},
                          {QStringLiteral("USERACTIVE"), op.active}};
    for (auto it = op.rights.cbegin(); it != op.rights.cend(); ++it)
        values.append({it.key(), it.value()});
    auto key = db->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"), values);
    EXPECT_TRUE(key.ok()) << key.error().toStdString();
    if (!op.password.isEmpty()) {
        auto set = kv::SetUserPassword(*db, *key, op.password, kv::secrets::HashCost::Minimum);
        EXPECT_TRUE(set.ok()) << set.error().toStdString();
    }
    auto modules = db->insert(QStringLiteral("USERSETTINGS"), QStringLiteral("USERSETTINGS_ID"),
                              {{QStringLiteral("USERS_ID"), *key},
                               {QStringLiteral("OPERID"), op.operId},
                               {QStringLiteral("KEY"), QStringLiteral("TABSECURITY")},
                               {QStringLiteral("DATA"), op.modules}});
    EXPECT_TRUE(modules.ok());
    return int(*key);
}

void StartTest::putSettingsGroup(const QString &group, const QString &text)
{
    exec(QStringLiteral("DELETE FROM GLOBALSETTINGS WHERE DataKey = :k"), {{QStringLiteral(":k"), group}});
    // A null text only removes the group, while an empty but non-null text is stored as a row.
    if (text.isNull())
        return;
    auto key = db->insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GlobalSettings_ID"),
                          {{QStringLiteral("DataKey"), group}, {QStringLiteral("Data"), text}});
    ASSERT_TRUE(key.ok()) << key.error().toStdString();
}

QVariant StartTest::scalar(const QString &sql, const kv::db::Params &params)
{
    auto v = db->scalar(sql, params);
    // A failed query fails the test but does not stop it; the caller gets an invalid QVariant.
    EXPECT_TRUE(v.ok()) << (v.ok() ? std::string() : v.error().toStdString());
    return v.ok() ? *v : QVariant();
}

} // namespace kvtest
