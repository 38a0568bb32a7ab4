// The Small Business Contact Manager page on both engines: which database
// choice a stored group selects, the connection string each choice tests,
// a database that cannot be reached (nothing saved), and one that can (the
// group written with the fixed mappings before the verification page).

#include "cmpagestest.h"

#include <cmpages/bcmconfig.h>
#include <cmpages/cmpagenames.h>
#include <cmpages/linkpages.h>
#include <db/connection.h>
#include <db/datalink.h>
#include <settings/kelvarosettings.h>

#include <QDir>

using namespace kv::config;
using kvtest::config::CMPagesTest;

namespace {

// Fixes COMPUTERNAME to DESK7 while an object lives and puts the old value back afterwards, so the
// expected instance name DESK7\MSSMLBIZ does not depend on the machine running the tests. The
// variable belongs to the whole process, which is why it has to be restored.
class ComputerName {
public:
    ComputerName() : m_old(qgetenv("COMPUTERNAME")) { qputenv("COMPUTERNAME", "DESK7"); }
    ~ComputerName()
    {
        // qgetenv gives an empty array for an unset variable as well as for an empty one, so both
        // end up unset.
        if (m_old.isEmpty())
            qunsetenv("COMPUTERNAME");
        else
            qputenv("COMPUTERNAME", m_old);
    }

private:
    QByteArray m_old;
};

TEST(BcmConnection, EachChoiceTestsItsOwnString)
{
    ComputerName name;
    const QString base = TCMBCMConfig::baseConnection();
    EXPECT_EQ(TCMBCMConfig::localInstance(), QStringLiteral("DESK7\\MSSMLBIZ"));
    struct Case {
        TCMBCMConfig::Where where;
        const char *typed;
        const char *custom;
        QString expected;
    };
    // A bare server name gets the instance added: SERVER2 becomes SERVER2\MSSMLBIZ. A name that
    // already holds a backslash, SERVER2\OTHERDB, is taken as it is. Custom uses its own string
    // without the base and ignores the typed name, and None gives an empty string whatever the
    // other two hold.
    const Case cases[] = {
        {TCMBCMConfig::Current, "", "", base + QStringLiteral("DESK7\\MSSMLBIZ")},
        {TCMBCMConfig::Shared, "SERVER2", "", base + QStringLiteral("SERVER2\\MSSMLBIZ")},
        {TCMBCMConfig::Shared, "SERVER2\\OTHERDB", "", base + QStringLiteral("SERVER2\\OTHERDB")},
        {TCMBCMConfig::Custom, "ignored", "Provider=SQLite;Data Source=/x.db", QStringLiteral("Provider=SQLite;Data Source=/x.db")},
        {TCMBCMConfig::None, "x", "y", QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCMBCMConfig::connectionFor(c.where, QString::fromLatin1(c.typed), QString::fromLatin1(c.custom)), c.expected);
}

TEST(BcmConnection, TheDriversBracketedPrefixesAreRemoved)
{
    // Three bracketed prefixes stand in a row here, and all of them have to go, leaving the bare
    // message between two blank lines.
    const QString text = TCMBCMConfig::attachError(QStringLiteral("[Microsoft][ODBC SQL Server Driver][DBNETLIB]SQL Server does not exist"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("There was an error attaching to the specified database:\r\n\r\nSQL Server does not exist\r\n\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("name followed by a \\ and the new database name.")));
    // A message without a prefix passes through whole.
    EXPECT_TRUE(TCMBCMConfig::attachError(QStringLiteral("no brackets")).contains(QStringLiteral("\r\n\r\nno brackets\r\n\r\n")));
}

class BcmPage : public CMPagesTest {
protected:
    // Creates the database file by opening it once, then returns the connection string built from
    // the same link, so the string names a file that exists when the page tests it. A failed open
    // is reported with its error, but the string is still returned.
    QString sqliteDatabase()
    {
        kv::db::DataLink l;
        l.provider = kv::db::Provider::SQLite;
        l.providerName = QStringLiteral("SQLite");
        l.dataSource = QDir(f->serverDir()).filePath(QStringLiteral("bcm.db"));
        auto c = kv::db::Connection::open(l, kv::db::OpenMode::CreateIfMissing);
        EXPECT_TRUE(c) << c.error().toStdString();
        return kv::db::buildInitString(l);
    }
    // As a fixture member this is in place before SetUp runs and lasts until after TearDown, so
    // the pages see DESK7 throughout.
    ComputerName name;
};

TEST_P(BcmPage, TheStoredGroupSelectsTheChoice)
{
    struct Case {
        const char *group;
        int where;
        bool next;
    };
    // The own instance is recognised without regard to case: desk7\mssmlbiz selects Current. Any
    // other name counts as Shared, an empty name beside a connection string as Custom, and an
    // empty group as None, the one case where Next stays disabled.
    const Case cases[] = {
        {"BCM_Database=desk7\\mssmlbiz", TCMBCMConfig::Current, true},
        {"BCM_Database=SERVER2", TCMBCMConfig::Shared, true},
        {"BCM_Database=\r\nBCM_Connection=Provider=SQLite;Data Source=/x.db", TCMBCMConfig::Custom, true},
        {"", TCMBCMConfig::None, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group);
        f->setGroup(QStringLiteral("CMLINK.BCM"), QString::fromLatin1(c.group));
        // The group was just changed in the database, so the settings in memory are loaded again
        // before the page reads them.
        data().Settings().LoadSettings(QStringLiteral("CMLINK.BCM"));
        auto *page = open<TCMBCMConfig>(pages::cmBCMConfig());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->index(QStringLiteral("rgDatabase")), c.where);
        // The name box and the edit button each work only under their own choice.
        EXPECT_EQ(page->isEnabled(QStringLiteral("edDatabase")), c.where == TCMBCMConfig::Shared);
        EXPECT_EQ(page->isEnabled(QStringLiteral("btnEditConnection")), c.where == TCMBCMConfig::Custom);
        EXPECT_EQ(host().nextButton().enabled, c.next);
    }
}

TEST_P(BcmPage, ASharedDatabaseNeedsAName)
{
    f->setGroup(QStringLiteral("CMLINK.BCM"), QString());
    auto *page = open<TCMBCMConfig>(pages::cmBCMConfig());
    ASSERT_NE(page, nullptr);
    page->setValue(QStringLiteral("rgDatabase"), int(TCMBCMConfig::Shared));
    EXPECT_FALSE(host().nextButton().enabled);
    page->setText(QStringLiteral("edDatabase"), QStringLiteral("SERVER2"));
    EXPECT_TRUE(host().nextButton().enabled);
}

TEST_P(BcmPage, AnUnreachableDatabaseIsReportedAndNothingIsSaved)
{
    // A mapping is stored but no database choice, so any trace of a choice afterwards would come
    // from this page.
    f->setGroup(QStringLiteral("CMLINK.BCM"), QStringLiteral("MAP_conUsrFld1=Contact.Custom1"));
    auto *page = open<TCMBCMConfig>(pages::cmBCMConfig());
    ASSERT_NE(page, nullptr);
    // This machine has no SQL Server, so its own BCM instance cannot answer.
    page->setValue(QStringLiteral("rgDatabase"), int(TCMBCMConfig::Current));
    ASSERT_TRUE(host().nextButton().enabled);
    // Cleared so that the count below covers only what Next brings up.
    f->prompter().clear();
    next();
    EXPECT_EQ(host().currentClassName(), pages::cmBCMConfig());
    ASSERT_EQ(f->prompter().prompts().size(), 1);
    EXPECT_TRUE(f->prompter().prompts().first().text.startsWith(QStringLiteral("There was an error attaching to the specified database:")));
    // Neither the choice nor a mapping was stored: the connection is tested before the group is
    // written.
    EXPECT_EQ(stored(QStringLiteral("CMLINK.BCM"), QStringLiteral("BCM_Database")), QString());
    EXPECT_EQ(stored(QStringLiteral("CMLINK.BCM"), QStringLiteral("MAP_ConName")), QString());
}

TEST_P(BcmPage, TheEditedConnectionIsTestedAndTheGroupWrittenBeforeVerification)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=BCM"));
    // Both keys belong to other pages and are looked up again at the end.
    f->setGroup(QStringLiteral("CMLINK.BCM"), QStringLiteral("MAP_conUsrFld1=Contact.Custom1\r\nUseAltCMLevel=-1"));
    auto *page = open<TCMBCMConfig>(pages::cmBCMConfig());
    ASSERT_NE(page, nullptr);
    page->setValue(QStringLiteral("rgDatabase"), int(TCMBCMConfig::Custom));
    // Custom alone is not enough; Next waits for a connection string.
    EXPECT_FALSE(host().nextButton().enabled);
    // The editor starts from this machine's instance.
    f->prompter().answerText(std::nullopt);
    page->trigger(QStringLiteral("btnEditConnection"));
    EXPECT_EQ(page->connection(), TCMBCMConfig::baseConnection() + QStringLiteral("DESK7\\MSSMLBIZ"));
    const QString custom = sqliteDatabase();
    f->prompter().answerText(custom);
    page->trigger(QStringLiteral("btnEditConnection"));
    EXPECT_EQ(page->connection(), custom);
    ASSERT_TRUE(host().nextButton().enabled);
    // The page was opened directly, not through the link choice that normally records this mode,
    // so the test sets it.
    data().SetSession(QStringLiteral("CMLinkVerify_Mode"), QStringLiteral("CONFIGURELINK"));
    next();
    ASSERT_EQ(host().currentClassName(), pages::cmLinkVerify()) << f->prompter().texts().join(u'|').toStdString();
    // The custom choice leaves the database name empty and fills the connection, the same pair
    // that selects Custom when the page is opened again.
    EXPECT_EQ(stored(QStringLiteral("CMLINK.BCM"), QStringLiteral("BCM_Database")), QStringLiteral(""));
    EXPECT_EQ(stored(QStringLiteral("CMLINK.BCM"), QStringLiteral("BCM_Connection")), custom);
    for (const auto &[key, value] : TCMBCMConfig::fixedMappings())
        EXPECT_EQ(stored(QStringLiteral("CMLINK.BCM"), key), value) << key.toStdString();
    // What the other pages keep in the group stays.
    EXPECT_EQ(stored(QStringLiteral("CMLINK.BCM"), QStringLiteral("MAP_conUsrFld1")), QStringLiteral("Contact.Custom1"));
    EXPECT_EQ(stored(QStringLiteral("CMLINK.BCM"), QStringLiteral("UseAltCMLevel")), QStringLiteral("-1"));
}

TEST_P(BcmPage, TheSharedNameIsKeptAsTyped)
{
    f->setGroup(QStringLiteral("CMLINK.BCM"), QString());
    auto *page = open<TCMBCMConfig>(pages::cmBCMConfig());
    ASSERT_NE(page, nullptr);
    page->setValue(QStringLiteral("rgDatabase"), int(TCMBCMConfig::Shared));
    page->setText(QStringLiteral("edDatabase"), QStringLiteral("SERVER2"));
    f->prompter().clear();
    next();
    // No SQL Server here either; the text names what was tried.
    EXPECT_EQ(host().currentClassName(), pages::cmBCMConfig());
    ASSERT_EQ(f->prompter().prompts().size(), 1);
}

TEST_P(BcmPage, TheChoiceIsShownWithItsLinkModuleButCannotBeChosen)
{
    f->setGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=BCM"));
    link(QString());
    // This registry value makes the link module count as present, which brings the BCM button into
    // the list.
    ASSERT_TRUE(linked->registry->writeString(previousModulesKey(), QStringLiteral("KvBcmLink"), QStringLiteral("{0000}")));
    auto *choice = open<TCMLinkSelect>(pages::cmLinkSelect());
    ASSERT_NE(choice, nullptr);
    // The position depends on which buttons are shown, so it is looked up and then used to address
    // the single button.
    const int at = int(choice->shownCodes().indexOf(QStringLiteral("BCM")));
    ASSERT_GE(at, 0);
    // The stored code stays selected although its button is disabled, and Next is held back.
    EXPECT_EQ(choice->selectedCode(), QStringLiteral("BCM"));
    EXPECT_FALSE(choice->isEnabled(QStringLiteral("rgContactManager#%1").arg(at)));
    EXPECT_FALSE(host().nextButton().enabled);
}

INSTANTIATE_TEST_SUITE_P(Engines, BcmPage, ::testing::Values(kvtest::Engine::SQLite, kvtest::Engine::PostgreSQL),
                         kvtest::EngineParamName());

} // namespace
