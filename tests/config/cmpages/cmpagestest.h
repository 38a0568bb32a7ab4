/*
 * Tests for the contact-manager pages open a page from the hub, work it through the wizard host,
 * and read the saved groups back from the database. They start on the base fixture's own host;
 * after link() or linkServer() the same helpers act on a second host and data module over the same
 * database. Call either one before open(), since a page already shown belongs to the earlier host.
 */
#pragma once

// What the contact-manager page tests share: the pages opened from the hub,
// the groups as the database holds them, and a data module whose registry
// carries the test link module and the previous version's link values.

#include "configfixture.h"

#include <contract/linkmodules.h>
#include <host/linkserverconnector.h>
#include <config/core/pagenames.h>
#include <registry/iniregistry.h>
#include <settingspages/settingsform.h>
#include <testlinkcontrol.h>

#include <QRegularExpression>

namespace kvtest::config {

class CMPagesTest : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(f->data().ValidLogin(QStringLiteral("ADMIN"), ConfigFolders::adminPassword()));
    }
    // Tests should reach the host and data module through these two accessors. Using f directly
    // would bypass the linked pair once there is one.
    kv::config::WizardHost &host() { return linked ? *linked->host : f->host(); }
    kv::config::TKelvaroData &data() { return linked ? *linked->data : f->data(); }
    template <typename Page = kv::config::SettingsFormPage>
    Page *open(const QString &name)
    {
        host().ShowPage(kv::config::pages::hub(), false);
        // The hub must be the current page when the return point is marked, so that leaving the
        // opened page leads back to it.
        host().MarkReturnPoint();
        host().ShowPage(name, true);
        return current<Page>();
    }
    template <typename Page = kv::config::SettingsFormPage>
    Page *current()
    {
        return qobject_cast<Page *>(host().currentPage());
    }
    void next() { host().btnNextClick(); }
    void back() { host().btnPrevClick(); }
    QString groupText(const QString &group) const
    {
        // Reading goes through f even when a linked module is in use, because both share one
        // database. Upper-casing both sides makes the group name match in any case.
        return f->scalar(QStringLiteral("SELECT DATA FROM GlobalSettings WHERE UPPER(DATAKEY) = UPPER(:k)"), {{QStringLiteral(":k"), group}})
            .toString();
    }
    // A key as the database holds it; a null string when the line is absent.
    QString stored(const QString &group, const QString &key) const
    {
        // Splitting on runs of CR and LF accepts either line ending and drops blank lines.
        for (const QString &line : groupText(group).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
            // The first "=" ends the key, so "A=b=c" gives "b=c" for A. Lines without "=" or with
            // nothing before it are passed over.
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq > 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1);
        }
        // "Key=" gives an empty string that isn't null, so isNull() tells a blank value from an
        // absent line.
        return QString();
    }

    // A second data module over the same database whose registry names the
    // test link for `linkName` and, when asked, the previous version's
    // ACT! 2005/2006 module.
    struct Linked {
        // Members are destroyed in reverse order: the host before the data module it points to,
        // that before the registry it was given, and the folder with the registry file last.
        QTemporaryDir dir;
        std::unique_ptr<kv::registry::IniRegistry> registry;
        std::unique_ptr<kv::config::TKelvaroData> data;
        std::unique_ptr<kv::config::WizardHost> host;
    };
    // The same with the link served by the test link server program.
    void linkServer(const QString &linkName)
    {
        linked = std::make_unique<Linked>();
        linked->registry = std::make_unique<kv::registry::IniRegistry>(linked->dir.filePath(QStringLiteral("registry.ini")));
        // The link is registered before the data module is created, so the module finds it from
        // the start.
        ASSERT_TRUE(kv::cmlinks::registerLocalLinkServer(*linked->registry, linkName, kvtest::testLinkClassId(),
                                                         QStringLiteral(KVTEST_LINKHOST_SERVER)));
        kv::config::TKelvaroData::Options o;
        o.serverFolder = kv::ServerFolder::fromStored(f->serverDir());
        o.registry = linked->registry.get();
        // The factory is made here, not left to the data module as in link(), because the
        // connector for server programs has to be installed in it first.
        o.linkFactory = std::make_shared<kv::cmlinks::LinkObjectFactory>(*linked->registry);
        kv::cmlinks::installLinkServerConnector(*o.linkFactory);
        auto made = kv::config::TKelvaroData::create(o, f->database());
        ASSERT_TRUE(made) << made.error().toStdString();
        linked->data = std::move(made.value());
        // The new data module has a login of its own; the one from SetUp() belongs to f's module.
        ASSERT_TRUE(linked->data->ValidLogin(QStringLiteral("ADMIN"), ConfigFolders::adminPassword()));
        // The page registry and prompter are still f's, so prompts from linked pages also show up
        // in f->prompter().
        linked->host = std::make_unique<kv::config::WizardHost>(f->registry(), kv::config::PageContext{linked->data.get(), &f->prompter()});
    }
    void link(const QString &linkName, bool actNet = false)
    {
        linked = std::make_unique<Linked>();
        linked->registry = std::make_unique<kv::registry::IniRegistry>(linked->dir.filePath(QStringLiteral("registry.ini")));
        // An empty name registers no test link, which lets a test have the older module's entry
        // alone or none at all.
        if (!linkName.isEmpty())
            ASSERT_TRUE(kv::cmlinks::registerInprocLinkModule(*linked->registry, linkName, kvtest::testLinkClassId(),
                                                              QStringLiteral(KVTEST_TESTLINK)));
        if (actNet)
            ASSERT_TRUE(linked->registry->writeString(QStringLiteral("\\SOFTWARE\\Orvanel\\Kelvaro 4\\modules"),
                                                      QStringLiteral("KvActNetLink"), QStringLiteral("{00000000-0000-0000-0000-000000000001}")));
        kv::config::TKelvaroData::Options o;
        o.serverFolder = kv::ServerFolder::fromStored(f->serverDir());
        o.registry = linked->registry.get();
        auto made = kv::config::TKelvaroData::create(o, f->database());
        ASSERT_TRUE(made) << made.error().toStdString();
        linked->data = std::move(made.value());
        ASSERT_TRUE(linked->data->ValidLogin(QStringLiteral("ADMIN"), ConfigFolders::adminPassword()));
        linked->host = std::make_unique<kv::config::WizardHost>(f->registry(), kv::config::PageContext{linked->data.get(), &f->prompter()});
    }
    void TearDown() override
    {
        if (linked) {
            // The host goes first because its page context holds a plain pointer to the data
            // module. Both are released while f, whose database and prompter they use, still
            // exists.
            linked->host.reset();
            linked->data.reset();
        }
        linked.reset();
    }
    std::unique_ptr<Linked> linked;
};

} // namespace kvtest::config
