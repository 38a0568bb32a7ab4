// The link client over a real settings store (SQLite and PostgreSQL), the
// registry stand-in and two link modules: the test link loaded as a plugin
// (two levels, refusals, failed calls) and the built-in contact manager.

#include <contactsfixture.h>
#include <testlinkcontrol.h>

#include <contract/linkerrors.h>
#include <contract/linkmodules.h>
#include <linkclient/cmlinks.h>
#include <standalone/orvstandalonecmlink.h>

#include <foundation/exceptionclasses.h>
#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>
#include <settings/kelvarosettings.h>

#include <db/connection.h>

#include <QDir>
#include <QTemporaryDir>

using namespace kv::cmlinks;

namespace kvtest {

namespace {

// What a test expects a call to raise.
template <typename E, typename F>
QString raised(F &&call)
{
    // The handler for E stands first, so E and types derived from it return their message, while
    // other std::exception types fall through to the second handler. The outcome is text instead
    // of a rethrow, so one string comparison checks both type and wording and a failure prints
    // what was raised. Something not derived from std::exception passes out to the test framework.
    try {
        call();
    } catch (const E &e) {
        return e.message();
    } catch (const std::exception &e) {
        // The prefix keeps a wrong exception type from equalling the expected message even when
        // its text is the same.
        return QStringLiteral("<other exception> ") + QString::fromUtf8(e.what());
    }
    // A call that returns normally yields this marker, so a missing exception shows up as a
    // readable text difference.
    return QStringLiteral("<nothing raised>");
}

// Gives each test its own registry file in a temporary folder and a database holding the settings
// groups of a working setup. Clients are made from these by makeLinks, and the recorders and the
// clock are fixture members handed over by address or captured through `this`, so a test can
// inspect or change them while a client is alive.
class CMLinksTest : public ContactsDbTest {
protected:
    void SetUp() override
    {
        ContactsDbTest::SetUp();
        // A fatal failure or skip in the base SetUp only leaves that function, not this one.
        // Without the check the setup would go on to write settings into a database that may not
        // have been opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        registry = std::make_unique<kv::registry::IniRegistry>(dir.filePath(QStringLiteral("registry.ini")));
        // The real module name is bound to the class id of the test plugin, so a settings code
        // that resolves to KvGmLink loads the test link. Tests that want another module register
        // over this value or delete it.
        ASSERT_TRUE(registerInprocLinkModule(*registry, QStringLiteral("KvGmLink"), testLinkClassId(),
                                             QStringLiteral(KVTEST_TESTLINK)).ok());
        // Built from the registry, so it has to come after the registry is created.
        factory = std::make_unique<LinkObjectFactory>(*registry);
        // GMS resolves to KvGmLink, and the link registered for that name reports CMLINK.GM as its
        // data key, which is why the next group carries its configuration. The DefaultDatabase
        // value given there reappears when login selects a database.
        putSettingsGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=GMS\r\n"));
        putSettingsGroup(QStringLiteral("CMLINK.GM"), QStringLiteral("DefaultDatabase=/data/archive\r\nUseAltCMLevel=1\r\n"));
        putSettingsGroup(QStringLiteral("CMLINK.SA"), standardStandAloneConfig());
        // Tracking starts switched off; a test about contracts has to write this group again
        // before it makes its client.
        putSettingsGroup(QStringLiteral("CONTRACKING"), QStringLiteral("UseContractTracking=0\r\n"));
    }

    // Builds a client on the settings stored at this moment. The previous settings object is
    // replaced on every call, while clients hold a plain pointer to it, so a client from an
    // earlier call must not read settings once a newer one has been made. Pass nullopt as the user
    // for a client with nobody logged in.
    std::unique_ptr<TCMLinks> makeLinks(std::optional<CMUser> user = CMUser{QStringLiteral("ANN"), QStringLiteral("ann-cm")})
    {
        settings = std::make_unique<kv::TKelvaroSettings>(db, registry.get());
        // Sends the server path to the temporary folder, so the configuration utility is looked up
        // below it and the expected launch target can be computed from dir.
        settings->ForceServerPath(dir.path());
        CMLinksServices s;
        s.settings = settings.get();
        s.registry = registry.get();
        s.factory = factory.get();
        // The built-in manager works on the fixture's own connection, so it sees contacts that a
        // test adds with addContact, and its writes can be read back from the table.
        s.createStandAlone = [this] { return std::make_shared<TOrvStandAloneCMLink>(db); };
        s.prompter = &prompter;
        s.launcher = &launcher;
        // Counting in place of ending the process lets the test continue after a termination
        // request and check that it came exactly once.
        s.terminate = [this] { ++terminated; };
        s.connectionString = QStringLiteral("Data Source=/srv/kv/Kelvaro.db");
        // The lambda keeps its own copy of the user, so the answer outlives the argument of
        // makeLinks.
        s.currentUser = [user] { return user; };
        // Read at the time of each call, not copied, so a test can move clockNow after the client
        // or a contract has been made.
        s.clock = [this] { return clockNow; };
        return std::make_unique<TCMLinks>(s);
    }
    // Created, initialized and logged in on the test link.
    std::unique_ptr<TCMLinks> loggedIn()
    {
        // Initialize has to come before Login: it hands the link its configuration, including the
        // database that login then opens. The test link accepts this password; a different one is
        // used elsewhere to provoke a refusal.
        auto links = makeLinks();
        links->Initialize();
        links->Login(QStringLiteral("MASTER"), QStringLiteral("secret"));
        return links;
    }
    // The plain pointer leads into the link object that the client holds, so it must be fetched
    // again after `links` is replaced by a new client.
    ITestLinkControl *control(TCMLinks &links) { return queryInterface<ITestLinkControl>(links.CMLink()); }

    QTemporaryDir dir;
    // Declared before the factory and the settings, which are both built from it. Members are
    // destroyed in reverse order, so the registry goes after its users.
    std::unique_ptr<kv::registry::IniRegistry> registry;
    std::unique_ptr<LinkObjectFactory> factory;
    std::unique_ptr<kv::TKelvaroSettings> settings;
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    int terminated = 0;
    // Fixed so that day comparisons do not depend on when the tests run. Contracts in these tests
    // that end on 2026-12-31 are therefore current, and a modification stamp written back reads
    // 2026-03-10.
    QDateTime clockNow = QDateTime(QDate(2026, 3, 10), QTime(9, 15));
};

} // namespace

// Checks the static lookup from a settings code to a module name. It needs no database, so it is a
// plain test outside the fixture.
TEST(CMLinksCodes, CodeTable)
{
    // The gmx value matters for GMC: empty gives KvGmLink, a class id gives KvGmxLink. Codes match
    // exactly, with neither case folding nor trimming, so "std" and "GMS " yield the empty name,
    // just as an unknown code does. An empty name is what sends a client to the configuration
    // wizard.
    struct Case {
        const char *code;
        const char *gmx;
        const char *linkName;
    } cases[] = {
        {"ACT", "", "KvActClassicLink"},   {"ACTD2", "", "KvActV2Link"},   {"GMS", "", "KvGmLink"},
        {"GMW", "", "KvGmLink"},           {"GMC", "", "KvGmLink"},        {"GMC", "{5EF834C2-253E-4614-870E-218C4EAB3020}", "KvGmxLink"},
        {"STD", "", "KvStandAloneLink"},   {"TMW", "", "KvTmLink"},        {"ACTDN", "", "KvActNetLink"},
        {"ACT2013", "", "KvActLink"},      {"BCM", "", "KvBcmLink"},       {"TS", "", "KvOlkLink"},
        {"OLK", "", "KvOlkLink"},          {"std", "", ""},                {"", "", ""},
        {"GMS ", "", ""},                  {"XYZ", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCMLinks::linkNameForCode(QLatin1String(c.code), QLatin1String(c.gmx)), QLatin1String(c.linkName)) << c.code;
}

// Unlike contact manager codes, these letters match in either case ("i" and "f" are accepted). The
// text must be exactly one known letter: "FF" is not read as "F" but becomes None, as do the empty
// text and "X".
TEST(CMLinksCodes, ContractTypeLetters)
{
    const std::pair<const char *, TContractKind> cases[] = {
        {"R", TContractKind::BillingRate}, {"i", TContractKind::Incident}, {"M", TContractKind::Timed},
        {"f", TContractKind::Fixed},       {"D", TContractKind::Dynamic},  {"", TContractKind::None},
        {"FF", TContractKind::None},       {"X", TContractKind::None},
    };
    for (const auto &[text, kind] : cases)
        EXPECT_EQ(TCMLinks::ContractTypeStringToEnumeration(QLatin1String(text)), kind) << text;
}

TEST_P(CMLinksTest, UnknownOrMissingCodeStartsTheLinkWizardAndEnds)
{
    // The first pass uses a code that is unknown because of its lower case. The empty string in
    // the second pass stands for no settings row at all, which is why that branch deletes the row
    // and does not write an empty group.
    for (const QString &group : {QStringLiteral("ContactManager=std\r\n"), QString()}) {
        if (group.isEmpty())
            exec(QStringLiteral("DELETE FROM GLOBALSETTINGS WHERE DataKey = 'CONTACTMGR'"));
        else
            putSettingsGroup(QStringLiteral("CONTACTMGR"), group);
        // The prompter, the launcher and the counter belong to the fixture and would carry over
        // from the previous pass, making the checks for exactly one prompt, launch and termination
        // fail.
        prompter.clear();
        // Assignment keeps the object at its address, so the pointer that makeLinks passes on
        // still refers to this recorder.
        launcher = kv::launch::RecordingLauncher();
        terminated = 0;
        auto links = makeLinks();
        // Everything checked here has already happened during construction; Initialize has not
        // been called yet.
        EXPECT_TRUE(links->terminating());
        EXPECT_EQ(terminated, 1);
        ASSERT_EQ(prompter.texts().size(), 1);
        EXPECT_TRUE(prompter.texts().first().startsWith(
            QStringLiteral("The contact manager is not configured properly.\r\n\r\nYou must first configure")));
        EXPECT_TRUE(prompter.texts().first().contains(QLatin1String("VUZadur31")));
        ASSERT_EQ(launcher.records().size(), 1);
        EXPECT_EQ(launcher.records().first().target, QDir(dir.path()).filePath(QStringLiteral("Configuration/KvConfig")));
        EXPECT_EQ(launcher.records().first().arguments, QStringList{QStringLiteral("/CMLINKWIZARD")});
        EXPECT_EQ(prompter.prompts().first().kind, kv::prompt::Kind::Warning);
        // The terminate callback returns in this test, so the client object lives on without a
        // usable link. Further use must raise an assertion and not continue quietly.
        EXPECT_TRUE(raised<ELinkAssertion>([&] { links->Initialize(); }).contains(QLatin1String("terminating")));
    }
    // A configuration utility that cannot be started is raised from the creation.
    launcher.failNext(QStringLiteral("KvConfig could not be started."));
    // The settings row is still deleted from the last pass of the loop, so this creation takes the
    // wizard path again and meets the prepared launch failure.
    EXPECT_EQ(raised<kv::Exception>([&] { makeLinks(); }), QStringLiteral("KvConfig could not be started."));
}

TEST_P(CMLinksTest, RegistryFaultsAreFatal)
{
    // A second module keeps the modules key populated, so deleting KvGmLink below produces a
    // missing value and not a missing key. The two faults have different messages.
    ASSERT_TRUE(registry->writeString(kv::registry::modulesKey(), QStringLiteral("KvActLink"), QStringLiteral("{B2F0F832-BC00-478B-BCC7-B314B5441F85}")).ok());
    ASSERT_TRUE(registry->deleteValue(kv::registry::modulesKey(), QStringLiteral("KvGmLink")).ok());
    const QString missingValue = raised<kv::EFatalConfigurationError>([&] { makeLinks(); });
    EXPECT_TRUE(missingValue.endsWith(QStringLiteral("The contact manager is not configured properly.\r\nKvGmLink value not found in registry.")))
        << missingValue.toStdString();
    // Now the key itself is gone, which is reported before any single module is looked for.
    ASSERT_TRUE(registry->deleteKey(kv::registry::modulesKey()).ok());
    EXPECT_TRUE(raised<kv::EFatalConfigurationError>([&] { makeLinks(); }).contains(QLatin1String("Kelvaro3 modules not found in registry.")));
    // Registry faults reach the caller as exceptions; they neither start the wizard nor ask the
    // program to end.
    EXPECT_EQ(terminated, 0);
}

TEST_P(CMLinksTest, GmcChoosesTheXmlLinkOnlyWhenItsValueIsThere)
{
    putSettingsGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=GMC\r\n"));
    // A value that exists but is empty counts as absent, so GMC still falls back to KvGmLink.
    // Registering a class id under the same name two lines further on is what switches the choice
    // to KvGmxLink.
    ASSERT_TRUE(registry->writeString(kv::registry::modulesKey(), QStringLiteral("KvGmxLink"), QString()).ok());
    EXPECT_EQ(makeLinks()->CMLinkName(), QStringLiteral("KvGmLink"));
    ASSERT_TRUE(registerInprocLinkModule(*registry, QStringLiteral("KvGmxLink"), testLinkClassId(), QStringLiteral(KVTEST_TESTLINK)).ok());
    EXPECT_EQ(makeLinks()->CMLinkName(), QStringLiteral("KvGmxLink"));
}

TEST_P(CMLinksTest, InitializeHandsTheGroupWithTheOperatorToTheLink)
{
    // The note user comes from the Options group: without a setting the operator id ANN is used,
    // with GMNoteUserName=False the contact manager name ann-cm. With nobody logged in, the line
    // is left out altogether and not written with an empty value.
    struct Case {
        const char *name;
        QString options;
        std::optional<CMUser> user;
        QString expectedUserLine;
    } cases[] = {
        {"operator id by default", QStringLiteral("X=1\r\n"), CMUser{QStringLiteral("ANN"), QStringLiteral("ann-cm")},
         QStringLiteral("GMNoteUserName=ANN")},
        {"contact-manager user", QStringLiteral("GMNoteUserName=False\r\n"), CMUser{QStringLiteral("ANN"), QStringLiteral("ann-cm")},
         QStringLiteral("GMNoteUserName=ann-cm")},
        {"no user logged in", QStringLiteral("X=1\r\n"), std::nullopt, QString()},
    };
    for (const Case &c : cases) {
        putSettingsGroup(QStringLiteral("Options"), c.options);
        auto links = makeLinks(c.user);
        links->Initialize();
        // The test link hands back the configuration text it received, so the checks see what
        // crossed the interface and not what is stored in the settings.
        const QStringList lines = control(*links)->configuration().split(QStringLiteral("\r\n"));
        EXPECT_TRUE(lines.contains(QStringLiteral("DefaultDatabase=/data/archive"))) << c.name;
        // The filter collects every line containing the name, so comparing whole lists also
        // catches a line that was added twice.
        EXPECT_EQ(lines.filter(QStringLiteral("GMNoteUserName")), c.expectedUserLine.isEmpty() ? QStringList() : QStringList{c.expectedUserLine})
            << c.name;
        EXPECT_FALSE(lines.filter(QStringLiteral("CMDB_Path")).size()) << "only the built-in manager gets the database";
        EXPECT_EQ(links->moduleDataKey(), QStringLiteral("CMLINK.GM"));
    }
}

TEST_P(CMLinksTest, ConfigurationFaultsAtInitialize)
{
    // An empty group is detected before the link accepts anything, while "Broken=1" makes the test
    // link refuse its settings. Both end as a fatal configuration error, but with different text.
    struct Case {
        const char *name;
        QString group;
        QString expected;
    } cases[] = {
        {"empty group", QStringLiteral("\r\n"), QStringLiteral("Unable to locate the contact manager configuration settings")},
        {"settings refused", QStringLiteral("Broken=1\r\n"), QStringLiteral("The contact manager is not configured properly.")},
    };
    for (const Case &c : cases) {
        putSettingsGroup(QStringLiteral("CMLINK.GM"), c.group);
        // A new client per case brings a new settings object, which picks up the group just
        // written.
        auto links = makeLinks();
        EXPECT_TRUE(raised<kv::EFatalConfigurationError>([&] { links->Initialize(); }).contains(c.expected)) << c.name;
    }
    // Here the call into the link fails, as opposed to being answered with a refusal. That is
    // reported as a contact manager exception carrying the link's own text, not as a configuration
    // error.
    putSettingsGroup(QStringLiteral("CMLINK.GM"), QStringLiteral("Crash=1\r\n"));
    auto links = makeLinks();
    EXPECT_EQ(raised<EContactManagerException>([&] { links->Initialize(); }), QStringLiteral("The contact manager could not be reached."));
}

TEST_P(CMLinksTest, LoginOpensTheDefaultDatabaseOrFailsFatally)
{
    auto links = loggedIn();
    // This is the DefaultDatabase value from SetUp, having passed through Initialize into the link
    // and been selected by Login.
    EXPECT_EQ(control(*links)->selectedDatabase(), QStringLiteral("/data/archive"));

    auto refused = makeLinks();
    refused->Initialize();
    // The same client is used for both failing logins, so a refused login must leave it able to
    // try again.
    EXPECT_TRUE(raised<kv::EFatalConfigurationError>([&] { refused->Login(QStringLiteral("MASTER"), QStringLiteral("guess")); })
                    .endsWith(QStringLiteral("Unable to login to the contact manager")));
    // A call that fails during login is fatal too, unlike one that fails during Initialize. The
    // link's reason is placed between the headline and the configuration hint, so the user sees
    // both the cause and the remedy.
    const QString crashed = raised<kv::EFatalConfigurationError>([&] { refused->Login(QStringLiteral("CRASH"), QString()); });
    EXPECT_TRUE(crashed.contains(QStringLiteral("Unable to login to the contact manager\r\nThe contact manager stopped answering.\r\n")
                                 + TCMLinks::configurationHint()))
        << crashed.toStdString();
}

namespace {

// A link object that answers for the module configuration only.
class ConfigurationOnly final : public LinkObject<IOrvModuleConfiguration> {
public:
    // Reports the same data key as the test link, so Initialize finds the stored CMLINK.GM group
    // and gets through. The first missing interface is then met at Login.
    kv::Result<QString> Get_ModuleDataKey() override { return QStringLiteral("CMLINK.GM"); }
    kv::Result<bool> SetModuleConfiguration(const QString &) override { return true; }
};
// A genuine link object that lacks the configuration interface, so Initialize has to stop at its
// very first query. Its answers play no part in the check.
class NothingUseful final : public LinkObject<IOrvModuleInfo> {
public:
    kv::Result<QString> Get_ModuleVersion() override { return QString(); }
    kv::Result<QString> Get_ModuleName() override { return QStringLiteral("x"); }
    kv::Result<QString> Get_ModuleUpdateUrl() override { return QString(); }
    kv::Result<QString> Get_ModuleDescription() override { return QString(); }
};

} // namespace

// Link servers in programs of their own are reached through the host the
// program installs; what it hands back is checked like any link.
TEST_P(CMLinksTest, LinksFromAnotherProcessAndMissingInterfaces)
{
    // Registers under the name already used in SetUp, replacing the in-process plugin by a server
    // program for the same module.
    const QUuid id = QUuid::fromString(u"{050563D1-6177-4246-B933-2217DDD909CE}");
    ASSERT_TRUE(registerLocalLinkServer(*registry, QStringLiteral("KvGmLink"), id, QStringLiteral("/opt/kv/KvGmLink")).ok());
    // Creation succeeds without a connector; the error appears at Initialize, which is where the
    // link object is made.
    auto noHost = makeLinks();
    EXPECT_TRUE(raised<kv::EFatalConfigurationError>([&] { noHost->Initialize(); })
                    .contains(QLatin1String("Unable to create the contact manager link.\r\nThe link server /opt/kv/KvGmLink runs")));

    LinkRef served = std::make_shared<ConfigurationOnly>();
    // The connector captures `served` by reference, so assigning another object to it further down
    // changes what the next client receives without installing a new connector.
    factory->setOutOfProcessConnector([&](const QUuid &, const QString &) -> kv::Result<LinkRef> { return served; });
    auto partial = makeLinks();
    partial->Initialize();
    EXPECT_EQ(raised<ELinkAssertion>([&] { partial->Login(QStringLiteral("MASTER"), QStringLiteral("secret")); }),
              QStringLiteral("CM does not support IORVContactManager"));
    // Login has not succeeded on this client, yet the write still gets as far as the interface
    // query. The wording differs from the one at login by its last word, and both are compared in
    // full.
    EXPECT_EQ(raised<ELinkAssertion>([&] { partial->PutContactField(QStringLiteral("C"), QString(), QStringLiteral("F"), QString()); }),
              QStringLiteral("CM does not support IORVContactManager interface."));

    served = std::make_shared<NothingUseful>();
    auto useless = makeLinks();
    EXPECT_EQ(raised<ELinkAssertion>([&] { useless->Initialize(); }), QStringLiteral("MC does not support IORVModuleConfiguration"));
}

TEST_P(CMLinksTest, SettingsOfTheModuleGroup)
{
    auto links = loggedIn();
    // The row changes after the client has logged in. LoadSettings on the shared settings object
    // is needed for the client to see it, since the group has been read before.
    putSettingsGroup(QStringLiteral("CMLINK.GM"), QStringLiteral("MAP_ConName=Contact1.Contact\r\nRequireAltLink=0\r\nUseAltCMLevel=True\r\n"));
    settings->LoadSettings(QStringLiteral("CMLINK.GM"));
    EXPECT_EQ(links->GetContactMapping(QStringLiteral("MAP_ConName")), QStringLiteral("Contact1.Contact"));
    EXPECT_EQ(links->GetSetting(QStringLiteral("MAP_Nothing")), QString());
    EXPECT_EQ(links->GetSettingDef(QStringLiteral("MAP_Nothing"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    // Switches are understood as digits and as words: "0" reads as false here and "True" as true
    // in the line below.
    EXPECT_FALSE(links->RequireAltContacts());
    EXPECT_TRUE(links->UseAltContacts());
}

TEST_P(CMLinksTest, MappedFieldsFollowTheAlternateLevel)
{
    // The prefix of the field name selects the record. With C-100 and CO-1, Contact1.Contact is
    // read from C-100 and Company.Name from CO-1. If there is no company id or the contact does
    // not exist, the value is empty and no exception is raised.
    auto links = loggedIn();
    struct Case {
        const char *name;
        QString contactId, altId, field, expected;
    } cases[] = {
        {"contact field", QStringLiteral("C-100"), QStringLiteral("CO-1"), QStringLiteral("Contact1.Contact"), QStringLiteral("Ann O'Hara")},
        {"company field of the linked record", QStringLiteral("C-100"), QStringLiteral("CO-1"), QStringLiteral("Company.Name"),
         QStringLiteral("Acme Ltd")},
        {"company field without a linked record", QStringLiteral("C-100"), QString(), QStringLiteral("Company.Name"), QString()},
        {"no field", QStringLiteral("C-100"), QString(), QString(), QString()},
        {"missing contact", QStringLiteral("C-999"), QString(), QStringLiteral("Contact1.Contact"), QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(links->GetMappedField(c.contactId, c.altId, c.field), c.expected) << c.name;
        // An empty field name is a legal "not mapped" for GetMappedField and gives an empty value,
        // but GetContactField treats it as a broken precondition, so that row is checked with the
        // first method only.
        if (!c.field.isEmpty())
            EXPECT_EQ(links->GetContactField(c.contactId, c.altId, c.field), c.expected) << c.name;
    }
    // A lookup that finds nothing is silent, a link that fails is not: the exception names the
    // field and appends the link's reason.
    EXPECT_EQ(raised<EContactManagerException>([&] { links->GetMappedField(QStringLiteral("THROW"), QString(), QStringLiteral("Contact1.Contact")); }),
              QStringLiteral("Unable to retrieve value for field Contact1.Contact from contact manager.\r\nRecord pointer lost"));

    // The same pair of ids is passed to both writes. The update log, in the form id|field|value,
    // shows that the city went to the company record and the phone number to the contact.
    links->PutContactField(QStringLiteral("C-100"), QStringLiteral("CO-1"), QStringLiteral("Company.City"), QStringLiteral("Hull"));
    links->PutContactField(QStringLiteral("C-100"), QStringLiteral("CO-1"), QStringLiteral("Contact1.Phone1"), QStringLiteral("1"));
    EXPECT_EQ(control(*links)->updates(),
              (QStringList{QStringLiteral("CO-1|Company.City|Hull"), QStringLiteral("C-100|Contact1.Phone1|1")}));
    EXPECT_EQ(raised<EContactManagerException>([&] {
                  links->PutContactField(QStringLiteral("C-100"), QString(), QStringLiteral("KVGMLINK.PRIEMAIL"), QStringLiteral("x@y"));
              }),
              QStringLiteral("CMUpdate: Updating the primary e-mail field can only be performed from within GoldMine."));
    // The company id is empty, so the message has two spaces where the id would stand. The prefix
    // CMAltUpdate marks a failed write at company level, CMUpdate one at contact level.
    EXPECT_EQ(raised<EContactManagerException>([&] {
                  links->PutContactField(QStringLiteral("C-200"), QString(), QStringLiteral("Company.City"), QStringLiteral("x"));
              }),
              QStringLiteral("CMAltUpdate: Company record  not found."));
}

TEST_P(CMLinksTest, TheIgnoredContactIsNeitherReadNorWritten)
{
    auto links = loggedIn();
    links->IgnoreContact(QStringLiteral("C-100"));
    EXPECT_FALSE(links->StableContactId(QStringLiteral("C-100")));
    EXPECT_TRUE(links->StableContactId(QStringLiteral("C-200")));
    // The two getters answer differently for the ignored contact: this one gives a visible
    // placeholder, GetMappedField an empty text.
    EXPECT_EQ(links->GetContactField(QStringLiteral("C-100"), QString(), QStringLiteral("Contact1.Contact")), QStringLiteral("########"));
    EXPECT_EQ(links->GetMappedField(QStringLiteral("C-100"), QString(), QStringLiteral("Contact1.Contact")), QString());
    // The write is dropped without an error. Together with the empty load log below, this shows
    // that the link is not asked about the ignored contact at all.
    links->PutContactField(QStringLiteral("C-100"), QString(), QStringLiteral("Contact1.Contact"), QStringLiteral("X"));
    EXPECT_TRUE(control(*links)->updates().isEmpty());
    EXPECT_TRUE(control(*links)->loads().isEmpty());
    EXPECT_FALSE(links->GetContract(QStringLiteral("C-100"), QString(), true));
    // An empty id ends the ignoring, after which C-100 counts as stable again.
    links->IgnoreContact(QString());
    EXPECT_TRUE(links->StableContactId(QStringLiteral("C-100")));
}

TEST_P(CMLinksTest, TransactionsReadOnceAndCommitEachFieldOnceWithItsLastValue)
{
    auto links = loggedIn();
    ITestLinkControl *c = control(*links);
    // The company id is fixed here for the whole transaction. Later calls pass an empty one, and
    // the company field is still written to CO-1 at commit.
    links->StartContactTransaction(QStringLiteral("C-100"), QStringLiteral("CO-1"));
    EXPECT_EQ(links->GetContactField(QStringLiteral("C-100"), QString(), QStringLiteral("Contact1.Phone1")), QStringLiteral("555-0100"));
    // Both the contact id and the field name are matched without regard to case, so this read is
    // served from the value already fetched and the link sees a single load.
    EXPECT_EQ(links->GetContactField(QStringLiteral("c-100"), QString(), QStringLiteral("contact1.phone1")), QStringLiteral("555-0100"));
    EXPECT_EQ(c->loads().size(), 1) << "a field is read from the link once";
    links->PutContactField(QStringLiteral("C-100"), QString(), QStringLiteral("Contact1.Phone1"), QStringLiteral("first"));
    links->PutContactField(QStringLiteral("C-100"), QString(), QStringLiteral("Company.City"), QStringLiteral("Hull"));
    links->PutContactField(QStringLiteral("C-100"), QString(), QStringLiteral("Contact1.Phone1"), QStringLiteral("last"));
    // Reads inside the transaction return the pending value, although the link has not received it
    // yet.
    EXPECT_EQ(links->GetContactField(QStringLiteral("C-100"), QString(), QStringLiteral("Contact1.Phone1")), QStringLiteral("last"));
    EXPECT_TRUE(c->updates().isEmpty()) << "writes wait for the commit";
    // A second start keeps the open transaction and its values.
    links->StartContactTransaction(QStringLiteral("C-100"), QStringLiteral("CO-2"));
    EXPECT_EQ(links->findTransaction(QStringLiteral("C-100"))->AltContactId(), QStringLiteral("CO-1"));
    // Fields stay in the order of their first write. Phone1 was written first and third, so it
    // remains at the front and is committed once, with "last".
    EXPECT_EQ(links->findTransaction(QStringLiteral("C-100"))->ModifiedFields(),
              (QStringList{QStringLiteral("Contact1.Phone1"), QStringLiteral("Company.City")}));
    links->CommitContactTransaction(QStringLiteral("C-100"));
    EXPECT_EQ(c->updates(), (QStringList{QStringLiteral("C-100|Contact1.Phone1|last"), QStringLiteral("CO-1|Company.City|Hull")}));
    // A successful commit removes the transaction, so a second commit for the same contact finds
    // nothing and raises.
    EXPECT_EQ(links->findTransaction(QStringLiteral("C-100")), nullptr);
    EXPECT_EQ(raised<kv::Exception>([&] { links->CommitContactTransaction(QStringLiteral("C-100")); }),
              QStringLiteral("Contact transaction not found"));
}

TEST_P(CMLinksTest, AbortWritesNothingAndARefusedCommitKeepsTheTransaction)
{
    auto links = loggedIn();
    ITestLinkControl *c = control(*links);
    links->StartContactTransaction(QStringLiteral("C-200"), QString());
    links->PutContactField(QStringLiteral("C-200"), QString(), QStringLiteral("Contact1.Phone1"), QStringLiteral("dropped"));
    // Abort discards the pending value and also removes the transaction, which is why aborting
    // twice is an error.
    links->AbortContactTransaction(QStringLiteral("C-200"));
    EXPECT_TRUE(c->updates().isEmpty());
    EXPECT_EQ(raised<kv::Exception>([&] { links->AbortContactTransaction(QStringLiteral("C-200")); }),
              QStringLiteral("Contact transaction not found"));

    links->StartContactTransaction(QStringLiteral("C-200"), QString());
    links->PutContactField(QStringLiteral("C-200"), QString(), QStringLiteral("Contact1.Phone1"), QStringLiteral("kept"));
    // The test link refuses this field, so the commit fails although the phone number before it is
    // acceptable.
    links->PutContactField(QStringLiteral("C-200"), QString(), QStringLiteral("KVGMLINK.PRIEMAIL"), QStringLiteral("x@y"));
    EXPECT_EQ(raised<EContactManagerException>([&] { links->CommitContactTransaction(QStringLiteral("C-200")); }),
              QStringLiteral("SaveModifiedContactData: Updating the primary e-mail field can only be performed from within GoldMine."));
    ASSERT_NE(links->findTransaction(QStringLiteral("C-200")), nullptr);
    // Both fields are still marked as modified, including the one that was not refused. The caller
    // is left with a transaction it can still abort.
    EXPECT_EQ(links->findTransaction(QStringLiteral("C-200"))->ModifiedFields().size(), 2);
}

TEST_P(CMLinksTest, PreconditionsAreAssertions)
{
    auto links = loggedIn();
    // No transaction is open here, so the commit and abort rows also prove that the id is checked
    // before the lookup; otherwise they would report that no transaction was found. The texts are
    // compared exactly, down to the full stop that some of them lack.
    const std::pair<std::function<void()>, const char *> cases[] = {
        {[&] { links->GetContactField(QString(), QString(), QStringLiteral("F")); }, "Unable to get contact field.  Invalid contact id"},
        {[&] { links->GetContactField(QStringLiteral("C-100"), QString(), QString()); }, "Unable to get contact field.  Field not specified."},
        {[&] { links->GetMappedField(QString(), QString(), QStringLiteral("F")); }, "Unable to get mapped contact field.  Invalid contact id"},
        {[&] { links->PutContactField(QString(), QString(), QStringLiteral("F"), QString()); }, "Unable to set contact field value.  Invalid contact id."},
        {[&] { links->PutContactField(QStringLiteral("C-100"), QString(), QString(), QString()); }, "Unable to set contact field value.  Field not specified."},
        {[&] { links->StartContactTransaction(QString(), QString()); }, "Unable to start contact transaction.  Invalid contact id"},
        {[&] { links->CommitContactTransaction(QString()); }, "Unable to commit contact transaction.  Invalid contact id"},
        {[&] { links->AbortContactTransaction(QString()); }, "Unable to abort contact transaction.  Invalid contact id"},
        {[&] { links->GetContract(QString(), QString(), false); }, "Unable to get contract.  Invalid contact id"},
    };
    for (const auto &[call, text] : cases)
        EXPECT_EQ(raised<ELinkAssertion>(call), QLatin1String(text));
}

TEST_P(CMLinksTest, ContractKinds)
{
    struct Case {
        const char *name;
        QString tracking;                  // CONTRACKING lines besides the mappings
        QMap<QString, QString> fields;     // C-100's contact fields
        QString altId;
        bool showWarnings;
        std::optional<TContractKind> kind; // empty: no contract
        int warnings;
    } cases[] = {
        {"no means a null contract", QStringLiteral("UseContractTracking=1\r\nContractType=F"), {{"Active", "no"}}, "CO-1", true,
         TContractKind::Null, 0},
        {"yes without tracking", QStringLiteral("UseContractTracking=0\r\nContractType=F"), {{"Active", "yes"}}, "CO-1", true,
         std::nullopt, 0},
        {"fixed with both dates", QStringLiteral("UseContractTracking=1\r\nContractType=F"),
         {{"Active", "Y"}, {"Start", "2026-01-01"}, {"End", "2026-12-31"}}, "CO-1", true, TContractKind::Fixed, 0},
        {"fixed without an end date", QStringLiteral("UseContractTracking=1\r\nContractType=F"),
         {{"Active", "Y"}, {"Start", "2026-01-01"}}, "CO-1", true, std::nullopt, 0},
        {"billing rate", QStringLiteral("UseContractTracking=1\r\nContractType=r"),
         {{"Active", "y"}, {"Start", "2026-01-01"}, {"End", "2026-12-31"}}, "CO-1", true, TContractKind::BillingRate, 0},
        {"incident", QStringLiteral("UseContractTracking=1\r\nContractType=I"), {{"Active", "Y"}, {"Bought", "10"}, {"Used", "2"}},
         "CO-1", true, TContractKind::Incident, 0},
        {"timed", QStringLiteral("UseContractTracking=1\r\nContractType=M"), {{"Active", "Y"}, {"Bought", "600"}, {"Used", "0"}},
         "CO-1", true, TContractKind::Timed, 0},
        {"other active letter", QStringLiteral("UseContractTracking=1\r\nContractType=F"), {{"Active", "?"}}, "CO-1", true,
         std::nullopt, 0},
        {"dynamic F", QStringLiteral("UseContractTracking=1\r\nContractType=D\r\nContract_Type_Default=I"),
         {{"Active", "Y"}, {"Type", "F"}, {"Start", "1"}, {"End", "2"}, {"Bought", "1"}, {"Used", "1"}}, "CO-1", true,
         TContractKind::Fixed, 0},
        {"dynamic lower-case f takes the default", QStringLiteral("UseContractTracking=1\r\nContractType=D\r\nContract_Type_Default=I"),
         {{"Active", "Y"}, {"Type", "f"}, {"Start", "1"}, {"End", "2"}, {"Bought", "1"}, {"Used", "1"}}, "CO-1", true,
         TContractKind::Incident, 0},
        {"dynamic default dynamic", QStringLiteral("UseContractTracking=1\r\nContractType=D\r\nContract_Type_Default=D"),
         {{"Active", "Y"}}, "CO-1", true, std::nullopt, 0},
    };
    // Starts with a line break because the tracking text of each case ends without one; otherwise
    // the first mapping would be glued to the last setting.
    const QString mappings = QStringLiteral("\r\nMAP_CT_Active=Contact1.Active\r\nMAP_CT_Type=Contact1.Type\r\n"
                                            "MAP_CT_StartDate=Contact1.Start\r\nMAP_CT_EndDate=Contact1.End\r\n"
                                            "MAP_CT_Purchased=Contact1.Bought\r\nMAP_CT_Used=Contact1.Used\r\n");
    for (const Case &c : cases) {
        putSettingsGroup(QStringLiteral("CONTRACKING"), c.tracking + mappings);
        prompter.clear();
        // Logging in after the group is written matters, since the new client reads tracking and
        // mappings from it.
        auto links = loggedIn();
        auto &contact = control(*links)->contacts()[QStringLiteral("C-100")];
        // The test link supplies contacts with values of their own. Clearing them ensures that a
        // field left out of a case, such as the end date, is really missing.
        contact.fields.clear();
        for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
            contact.fields.insert(it.key(), it.value());
        ContractRef contract = links->GetContract(QStringLiteral("C-100"), c.altId, c.showWarnings);
        // Turns a null reference into an empty optional, so "no contract" and the null contract
        // kind remain distinguishable in the comparison.
        EXPECT_EQ(contract ? std::optional(contract->Kind()) : std::nullopt, c.kind) << c.name;
        if (contract) {
            EXPECT_EQ(contract->ContactId(), QStringLiteral("C-100")) << c.name;
            EXPECT_EQ(contract->AltContactId(), c.altId) << c.name;
        }
        EXPECT_EQ(prompter.texts().size(), c.warnings) << c.name;
    }
}

TEST_P(CMLinksTest, ContractFieldsOnAMissingCompanyRecord)
{
    // The active flag is mapped to the company level while the dates stay on the contact, so
    // whether a company record can be reached decides the outcome.
    putSettingsGroup(QStringLiteral("CONTRACKING"),
                     QStringLiteral("UseContractTracking=1\r\nContractType=F\r\nMAP_CT_Active=Company.Contract\r\n"
                                    "MAP_CT_StartDate=Contact1.Start\r\nMAP_CT_EndDate=Contact1.End\r\n"));
    auto links = loggedIn();
    // Without a company record id: no contract, the company-record warning when asked for.
    EXPECT_FALSE(links->GetContract(QStringLiteral("C-100"), QString(), false));
    EXPECT_TRUE(prompter.texts().isEmpty());
    EXPECT_FALSE(links->GetContract(QStringLiteral("C-100"), QString(), true));
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().first().contains(QLatin1String("on a company record")));
    // A contact that reaches no company record: the multi-level check drops the contract.
    prompter.clear();
    // The company record says "Y" and its id is passed in, so neither of these is what stops the
    // contract for C-200. The warning speaks of an account record, which tells this check apart
    // from the earlier one about a missing company id.
    control(*links)->companies()[QStringLiteral("CO-1")][QStringLiteral("Contract")] = QStringLiteral("Y");
    auto &bert = control(*links)->contacts()[QStringLiteral("C-200")];
    bert.fields.insert(QStringLiteral("Start"), QStringLiteral("1"));
    bert.fields.insert(QStringLiteral("End"), QStringLiteral("2"));
    EXPECT_FALSE(links->GetContract(QStringLiteral("C-200"), QStringLiteral("CO-1"), true));
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().first().contains(QLatin1String("on an account record")));
    // A contact with a company record whose active field says "Y": a fixed contract.
    prompter.clear();
    // Same company id and same dates as for C-200 above; the remaining difference is that this
    // contact belongs to the company.
    auto &ann = control(*links)->contacts()[QStringLiteral("C-100")];
    ann.fields.insert(QStringLiteral("Start"), QStringLiteral("1"));
    ann.fields.insert(QStringLiteral("End"), QStringLiteral("2"));
    auto contract = links->GetContract(QStringLiteral("C-100"), QStringLiteral("CO-1"), true);
    ASSERT_TRUE(contract);
    EXPECT_EQ(contract->Kind(), TContractKind::Fixed);
    EXPECT_TRUE(prompter.texts().isEmpty());
}

TEST_P(CMLinksTest, BuiltInContactManagerThroughTheLinkClient)
{
    putSettingsGroup(QStringLiteral("CONTACTMGR"), QStringLiteral("ContactManager=STD\r\n"));
    // For a registered module a missing key would be a fatal configuration error. STD is created
    // through createStandAlone instead and must not look there.
    ASSERT_TRUE(registry->deleteKey(kv::registry::modulesKey()).ok()) << "the built-in manager needs no registration";
    const qint64 id = addContact({{"CONTACT", "Dee Doe"}, {"CITY", "Leeds"}});
    // Contact ids travel through the link interfaces as text, whereas the table uses a number.
    const QString contactId = QString::number(id);
    auto links = makeLinks();
    EXPECT_EQ(links->CMLinkName(), QStringLiteral("KvStandAloneLink"));
    links->Initialize();
    links->Login(QStringLiteral("ANN"), QString());
    EXPECT_EQ(links->moduleDataKey(), QStringLiteral("CMLINK.SA"));
    EXPECT_FALSE(links->UseAltContacts());
    EXPECT_EQ(links->GetContactMapping(QStringLiteral("MAP_ConName")), QStringLiteral("CONTACT"));
    EXPECT_EQ(links->GetMappedField(contactId, QString(), QStringLiteral("CONTACT")), QStringLiteral("Dee Doe"));
    links->StartContactTransaction(contactId, QString());
    links->PutContactField(contactId, QString(), QStringLiteral("CITY"), QStringLiteral("York"));
    links->PutContactField(contactId, QString(), QStringLiteral("CITY"), QStringLiteral("Hull"));
    // Read straight from the table: both pending writes have left the stored city unchanged. The
    // commit below then stores the later value, Hull, and not York.
    EXPECT_EQ(contactColumn(id, QStringLiteral("CITY")).toString(), QStringLiteral("Leeds"));
    links->CommitContactTransaction(contactId);
    EXPECT_EQ(contactColumn(id, QStringLiteral("CITY")).toString(), QStringLiteral("Hull"));
    EXPECT_TRUE(raised<EContactManagerException>([&] {
                    links->PutContactField(QStringLiteral("999999"), QString(), QStringLiteral("CITY"), QStringLiteral("x"));
                }).startsWith(QLatin1String("CMUpdate: Contact 999999 was not found.")));
    // A field name that is not a column has to come back as a raised update error, just as an
    // unknown contact does.
    EXPECT_TRUE(raised<EContactManagerException>([&] {
                    links->PutContactField(contactId, QString(), QStringLiteral("x; DROP TABLE CONTACTS"), QStringLiteral("x"));
                }).startsWith(QLatin1String("CMUpdate: ")));
}

// A parameterized suite runs only once it is instantiated, and that goes by suite name. The
// classes derived further down therefore have instantiations of their own.
KV_DB_INSTANTIATE(CMLinksTest);

// The contract objects over the contact's fields, counted with a fixed clock.
class ContractObjects : public CMLinksTest {
protected:
    // Writes the group before logging in, so the new client works with it. The type is dynamic,
    // which lets a test choose the kind through the contact's Type field. The mappings for balance
    // and modification date are left out on purpose and added through `extra` where a test needs
    // them.
    std::unique_ptr<TCMLinks> tracked(const QString &extra = {})
    {
        putSettingsGroup(QStringLiteral("CONTRACKING"),
                         QStringLiteral("UseContractTracking=1\r\nContractType=D\r\nContract_Type_Default=F\r\n"
                                        "MAP_CT_Active=Contact1.Active\r\nMAP_CT_Type=Contact1.Type\r\n"
                                        "MAP_CT_StartDate=Contact1.Start\r\nMAP_CT_EndDate=Contact1.End\r\n"
                                        "MAP_CT_Purchased=Contact1.Bought\r\nMAP_CT_Used=Contact1.Used\r\n")
                             + extra);
        return loggedIn();
    }
    // Replaces all fields of C-100 directly in the test link's data, bypassing the client, so
    // fields from an earlier case cannot linger.
    void setFields(TCMLinks &links, const QMap<QString, QString> &fields)
    {
        auto &contact = control(links)->contacts()[QStringLiteral("C-100")];
        contact.fields.clear();
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            contact.fields.insert(it.key(), it.value());
    }
};

TEST_P(ContractObjects, KindsAnswerTheirInterfaces)
{
    auto links = tracked();
    // A billing rate contract shares the name "Fixed Contract", so the interface and not the name
    // identifies it. Incident and timed contracts are also counted ones, with a balance of 10 - 3
    // = 7; the others must not offer the counted interface at all.
    struct Case {
        const char *type;
        const char *name;
        const char *unit; // empty: not counted
        bool incident, timed, billing, null;
    } cases[] = {
        {"F", "Fixed Contract", "", false, false, false, false},
        {"R", "Fixed Contract", "", false, false, true, false},
        {"I", "Incident Contract", "Incidents", true, false, false, false},
        {"M", "Timed Contract", "Minutes", false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // All kinds get the same complete set of fields, so Type is the only thing that differs
        // between the passes.
        setFields(*links, {{"Active", "Y"}, {"Type", c.type}, {"Start", "2026-01-01"}, {"End", "2026-12-31"}, {"Bought", "10"},
                           {"Used", "3"}});
        ContractRef contract = links->GetContract(QStringLiteral("C-100"), QString(), false);
        ASSERT_TRUE(contract);
        EXPECT_EQ(contract->GetName(), QLatin1String(c.name));
        EXPECT_TRUE(supports<IBaseContract>(contract));
        auto counted = supports<ICountedContract>(contract);
        EXPECT_EQ(counted != nullptr, *c.unit != 0);
        if (counted) {
            EXPECT_EQ(counted->GetUnitName(), QLatin1String(c.unit));
            EXPECT_EQ(counted->GetPurchased(), 10);
            EXPECT_EQ(counted->GetUsed(), 3);
            EXPECT_EQ(counted->GetBalance(), 7);
        }
        EXPECT_EQ(supports<IIncidentContract>(contract) != nullptr, c.incident);
        EXPECT_EQ(supports<ITimedContract>(contract) != nullptr, c.timed);
        EXPECT_EQ(supports<IBillingRateContract>(contract) != nullptr, c.billing);
        EXPECT_EQ(supports<INullContract>(contract) != nullptr, c.null);
        EXPECT_EQ(contract->GetStartDate(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        EXPECT_EQ(contract->GetEndDate(), QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    }
    // A contact outside tracking gets a null contract that still reads its dates.
    setFields(*links, {{"Active", "N"}, {"Start", "2026-02-01"}, {"End", "2026-02-28"}});
    ContractRef null = links->GetContract(QStringLiteral("C-100"), QString(), false);
    ASSERT_TRUE(supports<INullContract>(null));
    EXPECT_EQ(null->GetEndDate(), QDateTime(QDate(2026, 2, 28), QTime(0, 0)));
}

// Validity is decided by the day: a contract ending today is over from the
// first moment of today; one ending tomorrow is valid all of today.
TEST_P(ContractObjects, ValidityOnTheDay)
{
    auto links = tracked();
    struct Case {
        const char *end;
        QTime now;
        bool valid;
    } cases[] = {
        {"2026-03-10", QTime(0, 0), false},       {"2026-03-10", QTime(23, 59), false},
        {"2026-03-11", QTime(23, 59, 59), true},  {"2026-03-10 17:00:00", QTime(9, 0), false},
        {"", QTime(9, 0), false},                 {"not a date", QTime(9, 0), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.end) + " " + c.now.toString().toStdString());
        // The factory's clock lambda reads this member, so it is set before the contract is made
        // and asked.
        clockNow = QDateTime(QDate(2026, 3, 10), c.now);
        setFields(*links, {{"Active", "Y"}, {"Type", "F"}, {"Start", "2026-01-01"}, {"End", QLatin1String(c.end)}});
        // The contract is made by the factory directly because GetContract gives no fixed contract
        // when the end date is missing, and the blank and unreadable rows need an object whose
        // validity can be asked.
        TrackedContractFactory factory(ContractEnvironment{
            [&] { return links->CMLink(); }, [&](const QString &n) { return settings->GetSetting(QStringLiteral("CONTRACKING"), n); },
            [this] { return clockNow; }, {}});
        ContractRef fresh = factory.createContract(TContractKind::Fixed, QStringLiteral("C-100"), QString());
        EXPECT_EQ(fresh->IsValid(), c.valid);
        // The time of day is cut off: "2026-03-10 17:00:00" reads as midnight of that day, so at
        // 09:00 the contract is already over.
        if (QLatin1String(c.end).startsWith(QLatin1String("2026-03-10")))
            EXPECT_EQ(fresh->GetEndDate(), QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
        // A blank or unreadable date becomes day zero instead of raising an error, and with such
        // an end date the contract is not valid.
        if (!QLatin1String(c.end).startsWith(QLatin1String("2026")))
            EXPECT_TRUE(isContractDayZero(fresh->GetEndDate()));
    }
}

// Counting: units used and given back, a balance below zero, the counted
// validity, and the write-back of used, balance and modification date.
TEST_P(ContractObjects, CountingAndWriteBack)
{
    auto links = tracked(QStringLiteral("MAP_CT_Balance=Contact1.Balance\r\nMAP_CT_ModDate=Contact1.Modified\r\n"));
    // Starts at 60 bought and 50 used. Giving back 20 leaves 30 used and a balance of 30; charging
    // 45 makes 75 used and a balance of 60 - 75 = -15. The count is not stopped at zero, but the
    // contract is no longer valid.
    setFields(*links, {{"Active", "Y"}, {"Type", "M"}, {"Start", "2026-01-01"}, {"End", "2026-12-31"}, {"Bought", "60"},
                       {"Used", "50"}, {"Modified", "2026-02-01"}});
    auto contract = supports<ICountedContract>(links->GetContract(QStringLiteral("C-100"), QString(), false));
    ASSERT_TRUE(contract);
    EXPECT_EQ(contract->GetModifiedDate(), QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    EXPECT_TRUE(contract->IsValid());
    contract->AdjustUsed(-20);
    EXPECT_EQ(contract->GetBalance(), 30);
    contract->AddUsed(45);
    EXPECT_EQ(contract->GetUsed(), 75);
    EXPECT_EQ(contract->GetBalance(), -15);
    EXPECT_FALSE(contract->IsValid()) << "nothing left";
    EXPECT_EQ(contract->GetModifiedDate(), clockNow) << "every change stamps the modification";
    control(*links)->updates().clear();
    contract->Update();
    // The order of the writes is fixed: modification date, used, balance. The date is stored
    // without the time of day, although the object itself holds the full clock value.
    EXPECT_EQ(control(*links)->updates(),
              QStringList({"C-100|Contact1.Modified|2026-03-10", "C-100|Contact1.Used|75", "C-100|Contact1.Balance|-15"}));
    const auto &fields = control(*links)->contacts()[QStringLiteral("C-100")].fields;
    EXPECT_EQ(fields.value(QStringLiteral("Balance")), QStringLiteral("-15"));
    // Validity is worked out afresh: with 100 bought and none used, the contract is valid again.
    contract->SetPurchased(100);
    contract->SetUsed(0);
    EXPECT_EQ(contract->GetBalance(), 100);
    EXPECT_TRUE(contract->IsValid());
    // An end date of today makes it invalid despite a balance of 100, so a counted contract needs
    // both a later end date and units left.
    contract->SetEndDate(QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    EXPECT_FALSE(contract->IsValid());
}

TEST_P(ContractObjects, MappingsAndTheirErrors)
{
    // Without a modification mapping nothing is read or written for it.
    auto links = tracked(QStringLiteral("MAP_CT_Balance=Contact1.Balance\r\n"));
    setFields(*links, {{"Active", "Y"}, {"Type", "I"}, {"Start", "2026-01-01"}, {"End", "2026-12-31"}, {"Bought", "5"}, {"Used", "1"}});
    auto incident = supports<ICountedContract>(links->GetContract(QStringLiteral("C-100"), QString(), false));
    ASSERT_TRUE(incident);
    EXPECT_TRUE(isContractDayZero(incident->GetModifiedDate()));
    incident->AddUsed(1);
    control(*links)->updates().clear();
    incident->Update();
    // One used plus one charged gives 2, leaving 5 - 2 = 3. There is no entry for the modification
    // date because that mapping is optional.
    EXPECT_EQ(control(*links)->updates(), QStringList({"C-100|Contact1.Used|2", "C-100|Contact1.Balance|3"}));

    // Without a balance mapping: made and checked, but the write-back fails
    // after the used count was written.
    links = tracked();
    setFields(*links, {{"Active", "Y"}, {"Type", "I"}, {"Start", "2026-01-01"}, {"End", "2026-12-31"}, {"Bought", "5"}, {"Used", "1"}});
    incident = supports<ICountedContract>(links->GetContract(QStringLiteral("C-100"), QString(), false));
    ASSERT_TRUE(incident);
    control(*links)->updates().clear();
    // The balance mapping, unlike the one for the modification date, is required, but its absence
    // is noticed only when the balance is about to be written.
    EXPECT_TRUE(raised<kv::EKelvaroConfiguration>([&] { incident->Update(); })
                    .endsWith(QLatin1String("Unable to locate a field mapping for the Balance contract tracking field")));
    // The used count is written even though nothing was charged, and it stays written when the
    // following balance step raises.
    EXPECT_EQ(control(*links)->updates(), QStringList({"C-100|Contact1.Used|1"}));

    // A missing required mapping at creation.
    links = tracked();
    putSettingsGroup(QStringLiteral("CONTRACKING"), QStringLiteral("UseContractTracking=1\r\nContractType=F\r\nMAP_CT_Active=Contact1.Active\r\n"
                                                                   "MAP_CT_EndDate=Contact1.End\r\nMAP_CT_StartDate=Contact1.Start\r\n"));
    // The client is already logged in, so the changed group has to be loaded explicitly before the
    // factory looks up its mappings.
    settings->LoadSettings(QStringLiteral("CONTRACKING"));
    setFields(*links, {{"Active", "Y"}, {"Start", "2026-01-01"}, {"End", "2026-12-31"}});
    TrackedContractFactory factory(ContractEnvironment{[&] { return links->CMLink(); },
                                                       [&](const QString &n) { return settings->GetSetting(QStringLiteral("CONTRACKING"), n); },
                                                       [this] { return clockNow; }, {}});
    EXPECT_TRUE(raised<kv::EKelvaroConfiguration>([&] { factory.createContract(TContractKind::Incident, QStringLiteral("C-100"), QString()); })
                    .endsWith(QLatin1String("Unable to locate a field mapping for the Purchased contract tracking field")));
    // Leaves only the end date mapped, so even a fixed contract, which needs no counts, fails on
    // the start date.
    putSettingsGroup(QStringLiteral("CONTRACKING"), QStringLiteral("MAP_CT_EndDate=Contact1.End\r\n"));
    settings->LoadSettings(QStringLiteral("CONTRACKING"));
    EXPECT_TRUE(raised<kv::EKelvaroConfiguration>([&] { factory.createContract(TContractKind::Fixed, QStringLiteral("C-100"), QString()); })
                    .endsWith(QLatin1String("Unable to locate a field mapping for the Start Date contract tracking field")));
    // The mappings are still incomplete here, so getting this message shows that the contact id is
    // checked before any mapping.
    EXPECT_EQ(raised<kv::Exception>([&] { factory.createContract(TContractKind::Fixed, QString(), QString()); }),
              QStringLiteral("ContactId is an empty string"));
}

// Two objects of one contact (two workstations): each writes back what it
// charged on top of what is stored then, so both charges count; a value set
// by an administrator is written as it stands. A save point puts an object
// back after a rolled-back save.
TEST_P(ContractObjects, ChargesOfTwoObjectsAddUp)
{
    auto links = tracked(QStringLiteral("MAP_CT_Balance=Contact1.Balance\r\n"));
    setFields(*links, {{"Active", "Y"}, {"Type", "I"}, {"Start", "2026-01-01"}, {"End", "2026-12-31"}, {"Bought", "10"}, {"Used", "2"}});
    // Both objects read a used count of 2 at this point and know nothing of each other afterwards.
    auto here = supports<ICountedContract>(links->GetContract(QStringLiteral("C-100"), QString(), false));
    auto there = supports<ICountedContract>(links->GetContract(QStringLiteral("C-100"), QString(), false));
    ASSERT_TRUE(here);
    ASSERT_TRUE(there);
    here->AddUsed(1);
    there->AddUsed(1);
    here->Update();
    control(*links)->updates().clear();
    there->Update();
    // The first update stored 2 + 1 = 3. The second adds its own charge to that stored value,
    // giving 4 and a balance of 10 - 4 = 6; writing its remembered count of 3 would have lost a
    // charge.
    EXPECT_EQ(control(*links)->updates(), QStringList({"C-100|Contact1.Used|4", "C-100|Contact1.Balance|6"}));
    EXPECT_EQ(there->GetUsed(), 4);
    here->Update(); // nothing more charged: the stored count stands
    // A reference into the test link's data, so the later checks see each new write without
    // fetching it again.
    const auto &fields = control(*links)->contacts()[QStringLiteral("C-100")].fields;
    EXPECT_EQ(fields.value(QStringLiteral("Used")), QStringLiteral("4"));

    // SavePoint returns a function that restores the object. The charge of 3 raises the count to
    // 7, and calling `back` returns it to 4 and also drops the pending charge, otherwise the next
    // update would add it to the stored value.
    const auto back = there->SavePoint();
    there->AddUsed(3);
    back();
    EXPECT_EQ(there->GetUsed(), 4);
    there->Update();
    EXPECT_EQ(fields.value(QStringLiteral("Used")), QStringLiteral("4")) << "the charge taken back is not written";

    // SetUsed replaces the count and is not a charge, so the stored 4 is overwritten with 1 and
    // the balance becomes 10 - 1 = 9.
    here->SetUsed(1);
    here->Update();
    EXPECT_EQ(fields.value(QStringLiteral("Used")), QStringLiteral("1"));
    EXPECT_EQ(fields.value(QStringLiteral("Balance")), QStringLiteral("9"));
}

// A write the contact manager refuses is reported, not taken for saved.
TEST_P(ContractObjects, RefusedWriteBackIsRaised)
{
    // The balance is mapped to a field the test link refuses to write, so the update fails at that
    // step. The exception must name the mapped field and pass on the link's reason.
    auto links = tracked(QStringLiteral("MAP_CT_Balance=KVGMLINK.PRIEMAIL\r\n"));
    setFields(*links, {{"Active", "Y"}, {"Type", "I"}, {"Start", "2026-01-01"}, {"End", "2026-12-31"}, {"Bought", "5"}, {"Used", "1"}});
    auto incident = supports<ICountedContract>(links->GetContract(QStringLiteral("C-100"), QString(), false));
    ASSERT_TRUE(incident);
    incident->AddUsed(1);
    const QString message = raised<EContactManagerException>([&] { incident->Update(); });
    EXPECT_TRUE(message.startsWith(QLatin1String("Unable to update the contract tracking field KVGMLINK.PRIEMAIL."))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("can only be performed from within"))) << message.toStdString();
}

// Fields of the company level are read from and written to the company
// record when there is one; with a blank company id, from the contact.
TEST_P(ContractObjects, AlternateLevel)
{
    auto links = tracked(QStringLiteral("MAP_CT_Balance=Company.Balance\r\n"));
    putSettingsGroup(QStringLiteral("CONTRACKING"),
                     QStringLiteral("UseContractTracking=1\r\nContractType=I\r\nMAP_CT_Active=Contact1.Active\r\n"
                                    "MAP_CT_StartDate=Contact1.Start\r\nMAP_CT_EndDate=Company.End\r\n"
                                    "MAP_CT_Purchased=Company.Bought\r\nMAP_CT_Used=Contact1.Used\r\nMAP_CT_Balance=Company.Balance\r\n"));
    links = loggedIn();
    // The contact carries its own end date and bought count, different from those of the company,
    // so the values read show which record they came from: 20 bought means CO-1, 9 would mean
    // C-100.
    setFields(*links, {{"Active", "Y"}, {"Start", "2026-01-01"}, {"End", "2026-05-05"}, {"Bought", "9"}, {"Used", "2"}});
    control(*links)->companies()[QStringLiteral("CO-1")] = {{QStringLiteral("End"), QStringLiteral("2026-12-31")},
                                                            {QStringLiteral("Bought"), QStringLiteral("20")}};
    auto viaCompany = supports<ICountedContract>(links->GetContract(QStringLiteral("C-100"), QStringLiteral("CO-1"), false));
    ASSERT_TRUE(viaCompany);
    EXPECT_EQ(viaCompany->GetEndDate().date(), QDate(2026, 12, 31));
    EXPECT_EQ(viaCompany->GetPurchased(), 20);
    control(*links)->updates().clear();
    viaCompany->Update();
    // Each write goes to the level of its own mapping. The balance combines both levels, 20 bought
    // on the company less 2 used on the contact, and is stored on the company as 18.
    EXPECT_EQ(control(*links)->updates(), QStringList({"C-100|Contact1.Used|2", "CO-1|Company.Balance|18"}));

    TrackedContractFactory factory(ContractEnvironment{[&] { return links->CMLink(); },
                                                       [&](const QString &n) { return settings->GetSetting(QStringLiteral("CONTRACKING"), n); },
                                                       [this] { return clockNow; }, {}});
    // Emptied so that the log below holds just the reads of the factory. It reads neither the
    // active nor the type field, since the kind is given by the caller.
    control(*links)->loads().clear();
    auto blank = supports<ICountedContract>(factory.createContract(TContractKind::Incident, QStringLiteral("C-100"), QStringLiteral("  ")));
    ASSERT_TRUE(blank);
    // A blank company id: every field is asked of the contact itself.
    EXPECT_EQ(control(*links)->loads(), QStringList({"C-100|Contact1.Start", "C-100|Company.End", "C-100|Company.Bought",
                                                     "C-100|Contact1.Used"}));
}

// Also runs the tests written for ContractObjects against the databases; the instantiation of the
// base fixture does not cover them.
KV_DB_INSTANTIATE(ContractObjects);

// Derives directly from the contacts fixture and not from CMLinksTest, so no settings groups are
// written and the client has to work with what a new database contains.
class NewDatabaseLinkTest : public ContactsDbTest {};

// A new installation starts with the built-in contact manager, ready to use.
TEST_P(NewDatabaseLinkTest, NewDatabaseWorksWithTheBuiltInManager)
{
    QTemporaryDir dir;
    kv::registry::IniRegistry registry(dir.filePath(QStringLiteral("registry.ini")));
    kv::TKelvaroSettings settings(db, &registry);
    settings.ForceServerPath(dir.path());
    // Without a factory, prompter or launcher: the built-in manager is made by createStandAlone
    // and needs none of them.
    CMLinksServices s;
    s.settings = &settings;
    s.registry = &registry;
    s.createStandAlone = [this] { return std::make_shared<TOrvStandAloneCMLink>(db); };
    TCMLinks links(s);
    // Fatal on purpose: a client that took the wizard path has no link, and the calls below would
    // then be meaningless.
    ASSERT_FALSE(links.terminating());
    links.Initialize();
    links.Login(QStringLiteral("ADMIN"), QString());
    const qint64 id = addContact({{"CONTACT", "First Customer"}, {"EMAIL", "first@example.com"}});
    auto *email = queryInterface<IOrvContactEmailSearch>(links.CMLink());
    ASSERT_NE(email, nullptr);
    auto found = email->SearchEmailAddress(QStringLiteral("first@example.com"));
    // The result has to be checked before it is dereferenced, and the count before the first item
    // is asked for.
    ASSERT_TRUE(found.ok());
    ASSERT_GT((*found)->Count(), 0);
    EXPECT_EQ((*found)->Item(0), QString::number(id));
    // The field name is not spelled out but taken from the stored mapping, so this also shows that
    // a new database comes with usable field mappings.
    EXPECT_EQ(links.GetMappedField(QString::number(id), QString(), links.GetContactMapping(QStringLiteral("MAP_ConName"))),
              QStringLiteral("First Customer"));
}

KV_DB_INSTANTIATE(NewDatabaseLinkTest);

} // namespace kvtest
