#include <actlink/actproxy.h>
#include <actlink/kvactlink.h>
#include <host/linkserverconnector.h>
#include <host/linkserverprogram.h>

#include <contract/linkmodules.h>
#include <registry/iniregistry.h>

#include <goldminesubject.h>
#include <linkconformance.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::cmlinks;
using namespace kv::cmlinks::act;

namespace kvtest {

namespace {

const QUuid kProxyClass = QUuid::fromString(u"{6A0C9E44-8B2D-4F17-A3E5-5D9B1C7E2F08}");

// Each test process: its own registry (which the surrogate it starts reads
// too), its own runtime folder, and the proxy stand-in registered by ProgID.
class ActEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Has to come before the registry object below, so that the registration goes into this
        // process's own registry and not into the user's.
        useOwnRuntimeAndRegistry(m_dir.path());
        kv::registry::IniRegistry registry;
        ASSERT_TRUE(registerActProxy(registry, kProxyClass, QStringLiteral(KVTEST_ACTPROXY)).ok());
    }

private:
    // GoogleTest keeps the environment until the last test has run, so the folder outlives every
    // test that uses it.
    QTemporaryDir m_dir;
};

// Runs during static initialisation, before the tests start. GoogleTest owns the environment and
// deletes it; the variable only gives the call a place to stand.
const auto *const kActEnvironment = ::testing::AddGlobalTestEnvironment(new ActEnvironment);

// An ACT! database for the stand-in: the pad file.
struct PadFile {
    // Declared before path, whose initialiser uses it. The folder is removed with the object, and
    // the call log beside the pad file goes with it.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("help.pad"));

    PadFile()
    {
        // The destructor writes the values to disk, so the file is complete when the constructor
        // returns and a proxy can open it.
        QSettings pad(path, QSettings::IniFormat);
        pad.setValue(QStringLiteral("users/Chris"), QStringLiteral("secret"));
        // Thirteen fields: the eleven that the link offers for searching by itself, and the two
        // USER1 fields, which come into play only through a mapping. The expected counts of 11 and
        // 12 in the tests below depend on this table.
        const char *fields[][2] = {{"TBL_CONTACT.COMPANYNAME", "C,50,Company"},
                                   {"TBL_CONTACT.FULLNAME", "C,50,Contact"},
                                   {"TBL_CONTACT.BUSINESS_EMAIL", "C,80,E-mail"},
                                   {"TBL_CONTACT.BUSINESS_PHONE", "C,25,Phone"},
                                   {"TBL_CONTACT.HOME_PHONE", "C,25,Home Phone"},
                                   {"TBL_CONTACT.BUSINESS_CITY", "C,30,City"},
                                   {"TBL_CONTACT.HOME_CITY", "C,30,Home City"},
                                   {"TBL_CONTACT.BUSINESS_STATE", "C,20,State"},
                                   {"TBL_CONTACT.HOME_STATE", "C,20,Home State"},
                                   {"TBL_CONTACT.DEPARTMENT", "C,30,Department"},
                                   {"TBL_CONTACT.BUSINESS_LINE1", "C,60,Address"},
                                   {"TBL_CONTACT.USER1", "C,30,Contract No"},
                                   {"TBL_COMPANY.USER1", "C,30,Company Code"}};
        for (const auto &field : fields)
            pad.setValue(QStringLiteral("fields/") + QLatin1String(field[0]), QString::fromLatin1(field[1]));
        // The apostrophe in the name is deliberate test data: the conformance tests search for
        // "o'hara".
        contact(pad, QStringLiteral("C1"), QStringLiteral("Hara Trading"), QStringLiteral("Ann O'Hara"),
                QStringLiteral("ann@example.com"), QStringLiteral("555-0100"));
        contact(pad, QStringLiteral("C2"), QStringLiteral("Blue Ltd"), QStringLiteral("Bob Blue"),
                QStringLiteral("bob@example.com"), QStringLiteral("555-0200"));
    }

    // Writes four fields only. The others, such as TBL_CONTACT.HOME_CITY, have no value until a
    // test updates them.
    static void contact(QSettings &pad, const QString &id, const QString &company, const QString &name,
                        const QString &email, const QString &phone)
    {
        pad.setValue(QStringLiteral("contact_%1/TBL_CONTACT.COMPANYNAME").arg(id), company);
        pad.setValue(QStringLiteral("contact_%1/TBL_CONTACT.FULLNAME").arg(id), name);
        pad.setValue(QStringLiteral("contact_%1/TBL_CONTACT.BUSINESS_EMAIL").arg(id), email);
        pad.setValue(QStringLiteral("contact_%1/TBL_CONTACT.BUSINESS_PHONE").arg(id), phone);
    }

    // Makes the next calls of that name fail, as many as times says. A second use for the same
    // name replaces the count and does not add to it.
    void fail(const QString &call, int times = 1)
    {
        QSettings pad(path, QSettings::IniFormat);
        pad.setValue(QStringLiteral("fail/") + call, times);
    }

    // Reads the log and deletes it, so each use returns only the calls made since the one before.
    // A log that does not exist gives an empty list.
    QStringList calls()
    {
        QFile log(path + QStringLiteral(".calls"));
        QStringList names;
        if (log.open(QIODevice::ReadOnly))
            names = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        log.remove();
        return names;
    }

    // The extra text is appended without a separator, so it has to begin with its own line break,
    // as the mapping test does.
    QString configuration(const QString &extra = QString()) const
    {
        return QStringLiteral("CMDB_PATH=%1%2").arg(path, extra);
    }
};

// Each link gets its own proxy, created from the registry that the environment prepared, so no
// login or error text carries over between tests.
std::unique_ptr<TKvActLink> makeLink()
{
    return std::make_unique<TKvActLink>(createActProxy(kv::registry::IniRegistry()), QStringLiteral("5.0.0.7"));
}

// Keeps three outcomes apart: a failed call is recorded and gives an empty list, a null list gives
// the single entry "<nil>", and an empty list stays empty. A null list therefore cannot pass for
// one without entries.
QStringList lines(const kv::Result<StringsRef> &list)
{
    EXPECT_TRUE(list.ok()) << (list.ok() ? "" : list.error().toStdString());
    return list.ok() ? copyStrings(*list).value_or(QStringList{QStringLiteral("<nil>")}) : QStringList();
}

} // namespace

// At login even a failing proxy counts as a refusal: the call succeeds, the answer is false and
// the reason is in ErrorResultString. The table pairs each cause with its exact text.
TEST(KvActLink, LoginRefusalsAreFalseWithTheirTexts)
{
    PadFile pad;
    // prepare runs on a new link just before its login, so every case starts from a clean state.
    struct Case { const char *name; std::function<void(TKvActLink &)> prepare; QString password; QString text; };
    const Case cases[] = {
        {"wrong password", [&](TKvActLink &l) { (void)l.SetModuleConfiguration(pad.configuration()); },
         QStringLiteral("guess"), QStringLiteral("Invalid contact manager username or password.")},
        {"pad file gone", [&](TKvActLink &l) { (void)l.SetModuleConfiguration(QStringLiteral("CMDB_PATH=/nowhere.pad")); },
         QStringLiteral("secret"), QStringLiteral("Unable to process pad file.")},
        {"no pad setting", [&](TKvActLink &l) { (void)l.SetModuleConfiguration(QString()); }, QStringLiteral("secret"),
         QStringLiteral("Unable to process pad file.")},
        {"proxy fails", [&](TKvActLink &l) {
             (void)l.SetModuleConfiguration(pad.configuration());
             // Requested after the configuration, so that the one failure is left for the
             // SetPadFile that belongs to the login.
             pad.fail(QStringLiteral("SetPadFile"));
         },
         QStringLiteral("secret"),
         QStringLiteral("Unable to locate the ACT! framework.\r\nPlease make sure that ACT! is installed and run at least once.")},
    };
    for (const Case &c : cases) {
        auto link = makeLink();
        c.prepare(*link);
        const auto loggedIn = link->Login(QStringLiteral("Chris"), c.password);
        ASSERT_TRUE(loggedIn.ok()) << c.name;
        EXPECT_FALSE(*loggedIn) << c.name;
        EXPECT_EQ(link->ErrorResultString().value(), c.text) << c.name;
    }
}

TEST(KvActLink, AMissingPadFileIsRefusedButTheSettingsStay)
{
    auto link = makeLink();
    // The default is the opposite of the expected answer, so a failed call yields true and does
    // not pass for a refusal. The other tests choose their defaults in the same way.
    EXPECT_EQ(link->SetModuleConfiguration(QStringLiteral("CMDB_PATH=/data/none.pad")).valueOr(true), false);
    EXPECT_EQ(link->ErrorResultString().value(),
              QStringLiteral("Unable to find the specified ACT! pad file.\r\nPad File = \"/data/none.pad\""));
    // The refused path was kept all the same, and the login now meets the missing file with a
    // different text from the one above.
    EXPECT_FALSE(link->Login(QStringLiteral("Chris"), QStringLiteral("secret")).valueOr(true));
    EXPECT_EQ(link->ErrorResultString().value(), QStringLiteral("Unable to process pad file."));
}

TEST(KvActLink, SearchableFieldsAreTheElevenPlusMappedContactUserFields)
{
    PadFile pad;
    auto link = makeLink();
    ASSERT_TRUE(link->SetModuleConfiguration(pad.configuration()).valueOr(false));
    ASSERT_TRUE(link->Login(QStringLiteral("Chris"), QStringLiteral("secret")).valueOr(false));
    const QStringList eleven = lines(link->GetSearchableFields());
    ASSERT_EQ(eleven.size(), 11);
    EXPECT_EQ(eleven.first(), QStringLiteral("TBL_CONTACT.COMPANYNAME=C,50,Company"));
    // Configuring again adds the mappings without another login. Of the two mapped fields only
    // TBL_CONTACT.USER1 is a contact field, so the list grows from 11 to 12 and not to 13.
    ASSERT_TRUE(link->SetModuleConfiguration(pad.configuration(QStringLiteral(
                    "\r\nMAP_conUsrFld1=TBL_COMPANY.USER1\r\nMAP_conUsrFld3=TBL_CONTACT.USER1"))).valueOr(false));
    const QStringList mapped = lines(link->GetSearchableFields());
    ASSERT_EQ(mapped.size(), 12) << "the company field is not a contact search field";
    EXPECT_EQ(mapped.last(), QStringLiteral("TBL_CONTACT.USER1=C,30,Contract No"));
    // The result fields follow the mapping too. They decide the length of each group in a search
    // result.
    EXPECT_EQ(lines(link->GetSearchResultFields()), mapped);
}

TEST(KvActLink, ASearchExpandsEveryFoundContact)
{
    PadFile pad;
    auto link = makeLink();
    ASSERT_TRUE(link->SetModuleConfiguration(pad.configuration()).valueOr(false));
    ASSERT_TRUE(link->Login(QStringLiteral("Chris"), QStringLiteral("secret")).valueOr(false));
    ASSERT_EQ(lines(link->GetSearchableFields()).size(), 11);
    // Discards what configuration, login and field list have logged, so that the counts below
    // belong to the search alone.
    pad.calls();
    // Field 0 is the company and method 1 is "Contains"; both "Hara Trading" and "Blue Ltd" have a
    // d.
    const QStringList found = lines(link->SearchContacts(0, 1, QStringLiteral("d")));
    // Each contact takes 12 entries, its id followed by 11 field values. C1 therefore stands at 0
    // with company and name at 1 and 2, and the second contact starts at 12.
    ASSERT_EQ(found.size(), 2 * 12);
    EXPECT_EQ(found.at(0), QStringLiteral("C1"));
    EXPECT_EQ(found.at(2), QStringLiteral("Ann O'Hara"));
    const QStringList calls = pad.calls();
    EXPECT_EQ(calls.count(QStringLiteral("SearchContacts")), 1);
    // The proxy's search returns ids only, so the link loads every result field of every hit with
    // a call of its own: 2 contacts times 11 fields are 22 calls.
    EXPECT_EQ(calls.count(QStringLiteral("LoadContact")), 2 * 11);
    EXPECT_TRUE(lines(link->SearchContacts(0, 0, QStringLiteral("zz"))).isEmpty());
    // Valid indexes run from 0 to 10, so 11 is the first one outside. It gives a failed call,
    // unlike a search without hits, which gives an empty list.
    EXPECT_FALSE(link->SearchContacts(11, 0, QString()).ok()) << "a field index outside the list fails";
}

TEST(KvActLink, UpdatesAndProxyFailures)
{
    PadFile pad;
    auto link = makeLink();
    ASSERT_TRUE(link->SetModuleConfiguration(pad.configuration()).valueOr(false));
    ASSERT_TRUE(link->Login(QStringLiteral("Chris"), QStringLiteral("secret")).valueOr(false));
    EXPECT_FALSE(link->UpdateContact(QStringLiteral("C1"), QStringLiteral("TBL_READONLY.X"), QStringLiteral("v"))
                     .valueOr(true));
    EXPECT_EQ(link->ErrorResultString().value(), QStringLiteral("Unable to update field TBL_READONLY.X to value v"));
    // C1 has no home city yet, so the update creates the value. It also has to empty the error
    // text left by the refusal above.
    EXPECT_TRUE(link->UpdateContact(QStringLiteral("C1"), QStringLiteral("TBL_CONTACT.HOME_CITY"), QStringLiteral("Cork"))
                    .valueOr(false));
    EXPECT_EQ(link->ErrorResultString().value(), QString()) << "a success clears the last failure";
    // After login a proxy failure reaches the caller as a failed call with the proxy's own
    // message, where Login turned it into false.
    pad.fail(QStringLiteral("LoadContact"));
    const auto failed = link->LoadContact(QStringLiteral("C1"), QStringLiteral("TBL_CONTACT.HOME_CITY"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), QStringLiteral("The ACT! proxy failed in LoadContact."));
}

// The registry file does not exist, so no proxy can be created. Calls that need it fail and name
// the missing class, but the module name and data key must still be available.
TEST(KvActLink, WithoutTheProxyEveryCallSaysWhich)
{
    auto link = std::make_unique<TKvActLink>(createActProxy(kv::registry::IniRegistry(QStringLiteral("/nonexistent/r.ini"))));
    const auto configured = link->SetModuleConfiguration(QStringLiteral("CMDB_PATH=/x"));
    ASSERT_FALSE(configured.ok());
    EXPECT_TRUE(configured.error().contains(QStringLiteral("KvActBridge.OrvActProxy"))) << configured.error().toStdString();
    EXPECT_EQ(link->Get_ModuleName().value(), QStringLiteral("KVACTLINK"));
    EXPECT_EQ(link->Get_ModuleDataKey().value(), QStringLiteral("CMLINK.ADN"));
}

// --- the conformance kit: in process, and served by the surrogate -------------------

namespace {

// The factory is built over the registry and is declared after it, so it is destroyed first. The
// pad file lives as long as the subject because the link reads it throughout a test.
struct ActSubject : ConformanceSubject {
    PadFile pad;
    QTemporaryDir dir;
    std::unique_ptr<kv::registry::IniRegistry> registry;
    std::unique_ptr<LinkObjectFactory> factory;
    LinkRef create() override
    {
        // A failed creation is recorded here and gives an empty reference, at which the fixture's
        // SetUp stops the test.
        auto created = factory->createObject(kvActLinkClassId());
        EXPECT_TRUE(created.ok()) << created.error().toStdString();
        return created.valueOr(LinkRef());
    }
};

// Returns null when the registration fails, and the fixture then skips the test. The two variants
// differ only in how the link is registered; the pad file and the expected values are the same.
std::unique_ptr<ConformanceSubject> makeActSubject(bool outOfProcess)
{
    auto s = std::make_unique<ActSubject>();
    if (outOfProcess) {
        // The surrogate reads the user's registry, as the callers do.
        s->registry = std::make_unique<kv::registry::IniRegistry>();
        if (!registerSurrogateLinkServer(*s->registry, kvActLinkName(), kvActLinkClassId(),
                                         QStringLiteral(KVTEST_KVACTLINK), QStringLiteral(KVTEST_KVLINKHOST))
                 .ok())
            return nullptr;
    } else {
        // A private registry file keeps the in-process registration away from the shared registry
        // that the surrogate variant uses for the same class.
        s->registry = std::make_unique<kv::registry::IniRegistry>(s->dir.filePath(QStringLiteral("r.ini")));
        if (!registerInprocLinkModule(*s->registry, kvActLinkName(), kvActLinkClassId(), QStringLiteral(KVTEST_KVACTLINK))
                 .ok())
            return nullptr;
    }
    // Created after the registration, over the registry of the chosen variant.
    s->factory = std::make_unique<LinkObjectFactory>(*s->registry);
    installLinkServerConnector(*s->factory);
    s->configuration = s->pad.configuration();
    s->user = QStringLiteral("Chris");
    s->password = QStringLiteral("secret");
    s->wrongPassword = QStringLiteral("guess");
    s->knownContactId = QStringLiteral("C1");
    // Not in the pad file, which holds only C1 and C2.
    s->missingContactId = QStringLiteral("C9");
    s->knownField = QStringLiteral("TBL_CONTACT.BUSINESS_PHONE");
    s->knownValue = QStringLiteral("555-0100");
    s->writableField = QStringLiteral("TBL_CONTACT.HOME_CITY");
    s->writeValue = QStringLiteral("Galway");
    // Index 1 is the contact's full name. The lower-case text matches "Ann O'Hara" because the
    // proxy ignores case.
    s->searchField = 1;
    s->searchText = QStringLiteral("o'hara");
    s->knownEmail = QStringLiteral("ann@example.com");
    return s;
}

} // namespace

// Runs every conformance test once for each way of loading the link. The functions build a new
// subject per test, so a value written by one test is not seen by the next.
INSTANTIATE_TEST_SUITE_P(KvActLink, LinkConformance,
                         ::testing::Values(SubjectParam{"InProcess", [] { return makeActSubject(false); }},
                                           SubjectParam{"Surrogate", [] { return makeActSubject(true); }}),
                         SubjectParamName());

} // namespace kvtest
