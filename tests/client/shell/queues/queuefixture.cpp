/*
 * Gives each test a database with schema and demo data, then helpers to add and read rows and to
 * log operators in. SetUp has to succeed first, because the helpers work on the rows it creates.
 * Rows are written and read through the fixture's `db`, while each workstation opens a second
 * connection to the same test database, so locks between operators can be tested. Helpers that
 * return a value record a failure and carry on, with 0 or a null QVariant where a query or insert
 * failed.
 */
#include "queuefixture.h"

#include <framework/framework.h>
#include <newdb/demodata.h>
#include <newdb/newdatabase.h>
#include <schema/schemacheck.h>
#include <tables/kelvarodm.h>

#include <db/connection.h>
#include <db/recordset.h>
#include <settings/sqltools.h>

namespace kvtest {

void QueueTest::SetUp()
{
    DbTest::SetUp();
    // A fatal failure or skip in the base only leaves the base's own SetUp, so it must be checked
    // here before `db` is dereferenced.
    if (IsSkipped() || HasFatalFailure())
        return;
    kv::schema::installCanonicalNames();
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("first-secret");
    auto created = kv::newdb::createSchema(*db, options);
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    kv::newdb::DemoDataOptions demo;
    demo.operatorPassword = QStringLiteral("demo-Secret-42");
    auto filled = kv::newdb::fillDemoData(*db, demo);
    ASSERT_TRUE(filled.ok()) << filled.error().toStdString();
    kv::data::ClearRegistries();
    kv::data::RegisterKelvaroTypes(db);
}

void QueueTest::TearDown()
{
    // GoogleTest calls TearDown even after a skipped or failed SetUp, so this may run with nothing
    // registered. It comes before the base's part, the reverse of the set-up order.
    kv::data::ClearRegistries();
    DbTest::TearDown();
}

std::unique_ptr<kv::maindata::TMainData> QueueTest::workstation(const QString &operId)
{
    auto connection = testDb->connect();
    EXPECT_TRUE(connection.ok());
    kv::maindata::MainDataOptions options;
    options.localDataFolder = serverFolder.filePath(QStringLiteral("local-") + operId);
    // Reads `clockNow` at each call, so a test that changes it also moves the time of workstations
    // already created. The lambda holds `this`, so a workstation must not outlive the fixture.
    options.clock = [this] { return clockNow; };
    options.lockAttempts = 20;
    options.lockPause = std::chrono::milliseconds(10);
    auto md = std::make_unique<kv::maindata::TMainData>(connection.value(), options);
    md->Settings().ForceServerPath(serverFolder.path());
    auto users = kv::data::TUSERSDM::Create(connection.value())
                     ->Select(QStringLiteral("OPERID = ") + kv::queues::q(operId), QString(), 0, false, QStringLiteral("*"));
    // ASSERT_* needs a void function, so an unknown operator is recorded here and the module is
    // returned without a current user.
    EXPECT_FALSE(users.empty()) << operId.toStdString();
    if (!users.empty())
        md->SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    return md;
}

kv::queues::QueueUser QueueTest::queueUser(const QString &operId)
{
    auto md = workstation(operId);
    return kv::queues::QueueUser::fromRecord(*md->Connection(), *md->CurrentUser());
}

QVariant QueueTest::scalar(const QString &sql, const kv::db::Params &params)
{
    auto v = db->scalar(sql, params);
    EXPECT_TRUE(v.ok()) << (v.ok() ? std::string() : v.error().toStdString());
    return v.ok() ? *v : QVariant();
}

int QueueTest::usersId(const QString &operId)
{
    return scalar(QStringLiteral("SELECT USERS_ID FROM USERS WHERE OPERID = :o"), {{QStringLiteral(":o"), operId}}).toInt();
}

int QueueTest::deptsId(const QString &deptId)
{
    return scalar(QStringLiteral("SELECT DEPTS_ID FROM DEPTS WHERE DEPTID = :d"), {{QStringLiteral(":d"), deptId}}).toInt();
}

int QueueTest::addUser(const QString &operId, const QString &deptId, bool active)
{
    kv::db::Params values{{QStringLiteral("OPERID"), operId},
                          {QStringLiteral("OPNAME"), operId},
                          {QStringLiteral("USERACTIVE"), active}};
    // With no department the column is left out of the insert, instead of storing the 0 that a
    // failed lookup gives.
    if (!deptId.isEmpty())
        values.append({QStringLiteral("DEPTS_ID"), deptsId(deptId)});
    auto key = db->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"), values);
    EXPECT_TRUE(key.ok()) << key.error().toStdString();
    return key.ok() ? int(*key) : 0;
}

int QueueTest::addInquiry(const QString &inqNo, const QString &noper, const kv::db::Params &more)
{
    kv::db::Params values{{QStringLiteral("INQNO"), inqNo},
                          {QStringLiteral("NOPER"), noper},
                          {QStringLiteral("FINISHED"), false},
                          {QStringLiteral("PRIORITY_ID"), 1},
                          {QStringLiteral("SDATE"), clockNow.addDays(-2)},
                          {QStringLiteral("STATE"), QStringLiteral("O")}};
    for (const auto &[name, value] : more) {
        // Replaces a default rather than naming the column twice in the INSERT: `finished`
        // overrides FINISHED, while LINE, which has no default, is appended. If `more` repeats a
        // name, the last value wins.
        auto same = std::find_if(values.begin(), values.end(), [&](const auto &v) { return v.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (same != values.end())
            same->second = value;
        else
            values.append({name, value});
    }
    auto key = db->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"), values);
    EXPECT_TRUE(key.ok()) << key.error().toStdString();
    return key.ok() ? int(*key) : 0;
}

void QueueTest::putSetting(const QString &group, const QString &text)
{
    // Removing the old row first lets a test set the same group again without leaving two rows for
    // one DataKey.
    exec(QStringLiteral("DELETE FROM GLOBALSETTINGS WHERE DataKey = :k"), {{QStringLiteral(":k"), group}});
    auto key = db->insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GlobalSettings_ID"),
                          {{QStringLiteral("DataKey"), group}, {QStringLiteral("Data"), text}});
    ASSERT_TRUE(key.ok()) << key.error().toStdString();
}

} // namespace kvtest
