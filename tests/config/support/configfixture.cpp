/*
 * Creates a demo server on the chosen engine and stacks the data module, the page registry and the
 * wizard host on it, so a test drives real pages and checks their rows over the module's own
 * connection. Building stops at the first failure and leaves its reason in m_error, with data
 * module, connection and host still null. SetUp therefore looks at the outcome before a test
 * touches them.
 */
#include "configfixture.h"

#include <config/core/corepages.h>
#include <cmpages/cmpages.h>
#include <demofolder.h>
#include <settings/kelvarosettings.h>
#include <config/mykelvaro/mkvmainform.h>
#include <settingspages/settingspages.h>
#include <standalone/orvstandalonecmlink.h>
#include <users/userspages.h>

#include <QDir>

namespace kvtest::config {

ConfigFolders::ConfigFolders(kvtest::Engine engine)
{
    // An empty variable counts as unset. Both m_unavailable and m_error are set, so valid() is
    // false here too.
    if (engine == kvtest::Engine::PostgreSQL && qEnvironmentVariableIsEmpty("KV_TEST_PG")) {
        m_unavailable = true;
        m_error = QStringLiteral("KV_TEST_PG is not set");
        return;
    }
    kv::newdb::DemoServerOptions o;
    o.folder = m_dir.filePath(QStringLiteral("server"));
    o.database.supervisorPassword = adminPassword();
    auto udl = kvtest::createDemoServerOn(engine, o, m_pg);
    if (!udl) {
        m_error = udl.error();
        return;
    }
    kv::config::TKelvaroData::Options options;
    options.serverFolder = kv::ServerFolder::fromStored(serverDir());
    options.trace = [this](const QString &sql) { m_traced << sql; };
    options.report = [this](const QString &text) { m_reported << text; };
    // m_db is still null at this point; the callback reads it when called, after the connection
    // has been taken below.
    options.createStandAlone = [this] { return std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(m_db); };
    auto data = kv::config::TKelvaroData::create(options);
    if (!data) {
        m_error = data.error();
        return;
    }
    m_data = std::move(data.value());
    m_db = m_data->connection();
    kv::config::registerCorePages(m_registry);
    kv::config::registerUserPages(m_registry);
    kv::config::registerSettingsPages(m_registry);
    kv::config::registerCMPages(m_registry);
    kv::config::registerMyKelvaroPages(m_registry);
    // The host's context holds plain pointers to the data module and the prompter, so both must
    // outlive it.
    m_host = std::make_unique<kv::config::WizardHost>(m_registry, kv::config::PageContext{m_data.get(), &m_prompter});
}

ConfigFolders::~ConfigFolders()
{
    // The host goes before the module it points to. m_pg and m_dir are destroyed after this body,
    // once the fixture's hold on the connection is gone.
    m_host.reset();
    m_data.reset();
    m_db.reset();
}

// Like the other add helpers, gives -1 when the insert fails.
qint64 ConfigFolders::addDepartment(const QString &id, const QString &name)
{
    return m_db->insert(QStringLiteral("DEPTS"), QStringLiteral("DEPTS_ID"), {{QStringLiteral("DEPTID"), id}, {QStringLiteral("DEPTNAME"), name}})
        .valueOr(-1);
}

qint64 ConfigFolders::addUser(const QString &operId, const QString &name, qint64 deptsId, bool active, bool supervisor)
{
    return m_db->insert(QStringLiteral("USERS"), QStringLiteral("USERS_ID"),
                        {{QStringLiteral("OPERID"), operId}, {QStringLiteral("OPNAME"), name}, {QStringLiteral("DEPTS_ID"), deptsId},
                         {QStringLiteral("USERACTIVE"), active}, {QStringLiteral("SUPERVISOR"), supervisor}})
        .valueOr(-1);
}

qint64 ConfigFolders::addInquiry(const QString &owner, bool finished)
{
    return m_db->insert(QStringLiteral("INQUIRY"), QStringLiteral("INQUIRY_ID"),
                        {{QStringLiteral("NOPER"), owner}, {QStringLiteral("FINISHED"), finished}})
        .valueOr(-1);
}

qint64 ConfigFolders::addPriority(const QString &name, const QString &escUser, const QString &recipients)
{
    // Empty texts are passed as null variants, not as empty strings.
    return m_db->insert(QStringLiteral("PRIORITY"), QStringLiteral("PRIORITY_ID"),
                        {{QStringLiteral("ESCDESC"), name},
                         {QStringLiteral("ESCUSER"), escUser.isEmpty() ? QVariant() : QVariant(escUser)},
                         {QStringLiteral("EMAIL"), recipients.isEmpty() ? QVariant() : QVariant(recipients)}})
        .valueOr(-1);
}

// Deleting without regard to case keeps one row when the group is already stored in other letters.
void ConfigFolders::setGroup(const QString &group, const QString &text)
{
    (void)m_db->execute(QStringLiteral("DELETE FROM GlobalSettings WHERE UPPER(DATAKEY) = UPPER(:k)"), {{QStringLiteral(":k"), group}});
    (void)m_db->insert(QStringLiteral("GlobalSettings"), QStringLiteral("GlobalSettings_ID"),
                       {{QStringLiteral("DATAKEY"), group}, {QStringLiteral("DATA"), text}});
    // The rows were changed behind the settings object, so it has to read the group again.
    m_data->Settings().ReloadGroup(group);
}

QVariant ConfigFolders::scalar(const QString &sql, const kv::db::Params &params) const
{
    // A failed query gives an invalid QVariant, which reads as null, 0 or empty text.
    return m_db->scalar(sql, params).valueOr(QVariant());
}

void ConfigTest::SetUp()
{
    f = std::make_unique<ConfigFolders>(GetParam());
    // Asked before valid(), which would turn a missing server into a failure instead of a skip.
    if (f->unavailable())
        GTEST_SKIP() << "KV_TEST_PG not set: no PostgreSQL server for this run";
    ASSERT_TRUE(f->valid()) << f->error().toStdString();
}

} // namespace kvtest::config
