/*
 * Builds a fresh schema for each test and hands out TMainData objects that act as separate
 * workstations on it. SetUp creates the schema, registers the data types and then opens the ADMIN
 * workstation, an order that matters because opening one looks up its user through those types.
 * Workstations have their own connections and local folders but share the server folder and the
 * test's clock. The remaining helpers insert rows through the fixture's own connection.
 */
#include "maindatafixture.h"

#include <framework/framework.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>
#include <tables/kelvarodm.h>

#include <db/connection.h>

namespace kvtest {

void MainDataTest::SetUp()
{
    DbTest::SetUp();
    // A skip or fatal failure in the base set-up only returns from that function, so it has to be
    // checked here before db is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    kv::schema::installCanonicalNames();
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("first-secret");
    auto created = kv::newdb::createSchema(*db, options);
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    kv::data::ClearRegistries();
    kv::data::RegisterKelvaroTypes(db);
    mainData = workstation(QStringLiteral("ADMIN"));
}

// An unknown operator still gets a workstation, just without a current user.
std::unique_ptr<kv::maindata::TMainData> MainDataTest::workstation(const QString &operId)
{
    auto connection = testDb->connect();
    EXPECT_TRUE(connection.ok());
    kv::maindata::MainDataOptions options;
    options.localDataFolder = serverFolder.filePath(QStringLiteral("local-") + operId);
    // Reads clockNow at each call, so a test can move time for every workstation at once. The
    // lambda holds the fixture's address, so the object must not outlive it.
    options.clock = [this] { return clockNow; };
    // Keeps a blocked lock short: 20 attempts with 10 ms pauses wait about 200 ms.
    options.lockAttempts = 20;
    options.lockPause = std::chrono::milliseconds(10);
    auto md = std::make_unique<kv::maindata::TMainData>(connection.value(), options);
    md->Settings().ForceServerPath(serverFolder.path());
    auto users = kv::data::TUSERSDM::Create(connection.value())
                     ->Select(QStringLiteral("OPERID = '") + operId + QLatin1Char('\''), QString(), 0, false, QStringLiteral("*"));
    if (!users.empty())
        md->SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    return md;
}

int MainDataTest::addUser(const QString &operId, int deptsId)
{
    auto key = db->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"),
                          {{QStringLiteral("OPERID"), operId},
                           {QStringLiteral("OPNAME"), operId},
                           {QStringLiteral("DEPTS_ID"), deptsId}});
    EXPECT_TRUE(key.ok()) << key.error().toStdString();
    return int(key.value());
}

void MainDataTest::putSettingsGroup(const QString &group, const QString &text)
{
    // Deleting first makes this a replacement, so a group never ends up with two rows.
    exec(QStringLiteral("DELETE FROM GLOBALSETTINGS WHERE DataKey = :k"), {{QStringLiteral(":k"), group}});
    auto key = db->insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GlobalSettings_ID"),
                          {{QStringLiteral("DataKey"), group}, {QStringLiteral("Data"), text}});
    ASSERT_TRUE(key.ok()) << key.error().toStdString();
}

int MainDataTest::addInquiry(const QString &noper)
{
    auto key = db->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"),
                          {{QStringLiteral("NOPER"), noper}, {QStringLiteral("FINISHED"), false}});
    EXPECT_TRUE(key.ok()) << key.error().toStdString();
    return int(key.value());
}

} // namespace kvtest
