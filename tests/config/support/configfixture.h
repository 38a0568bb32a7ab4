#pragma once

// A demo server folder (SQLite, or PostgreSQL on the KV_TEST_PG server) with
// the configuration utility's data module over it, a scripted prompter that
// records every message, and a wizard host with the core and users pages.

#include <config/core/kelvarodata.h>
#include <config/core/wizardhost.h>

#include <dbfixture.h>
#include <prompter/scriptedprompter.h>

#include <QTemporaryDir>

#include <memory>

namespace kvtest::config {

class ConfigFolders {
public:
    explicit ConfigFolders(kvtest::Engine engine = kvtest::Engine::SQLite);
    ~ConfigFolders();
    bool valid() const { return m_error.isEmpty(); }
    bool unavailable() const { return m_unavailable; }
    const QString &error() const { return m_error; }

    QString serverDir() const { return m_dir.filePath(QStringLiteral("server")) + QLatin1Char('/'); }
    std::shared_ptr<kv::db::Connection> database() const { return m_db; }
    kv::config::TKelvaroData &data() { return *m_data; }
    kv::prompt::ScriptedPrompter &prompter() { return m_prompter; }
    kv::config::WizardHost &host() { return *m_host; }
    kv::config::PageRegistry &registry() { return m_registry; }
    // The statements the data module traced, in order.
    const QStringList &traced() const { return m_traced; }
    // Messages the login check reported.
    const QStringList &reported() const { return m_reported; }

    static QString adminPassword() { return QStringLiteral("secret-for-tests"); }

    // Rows made for a test; each returns the new key.
    qint64 addDepartment(const QString &id, const QString &name);
    qint64 addUser(const QString &operId, const QString &name, qint64 deptsId, bool active = true, bool supervisor = false);
    qint64 addInquiry(const QString &owner, bool finished);
    qint64 addPriority(const QString &name, const QString &escUser, const QString &recipients);
    void setGroup(const QString &group, const QString &text);
    QVariant scalar(const QString &sql, const kv::db::Params &params = {}) const;

    // A page of that class shown with ShowPage(.., remember) and cast.
    template <typename Page>
    Page *show(const QString &className, bool remember = true)
    {
        m_host->ShowPage(className, remember);
        return qobject_cast<Page *>(m_host->currentPage());
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<kvtest::TestDatabase> m_pg;
    std::shared_ptr<kv::db::Connection> m_db;
    kv::prompt::ScriptedPrompter m_prompter;
    std::unique_ptr<kv::config::TKelvaroData> m_data;
    kv::config::PageRegistry m_registry;
    std::unique_ptr<kv::config::WizardHost> m_host;
    QStringList m_traced;
    QStringList m_reported;
    QString m_error;
    bool m_unavailable = false;
};

// Base of tests that run on both engines; PostgreSQL cases skip without KV_TEST_PG.
class ConfigTest : public ::testing::TestWithParam<kvtest::Engine> {
protected:
    void SetUp() override;
    std::unique_ptr<ConfigFolders> f;
};

} // namespace kvtest::config
