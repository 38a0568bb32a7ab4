// The link contract: list helpers, interface look-up, registration of link
// modules in the registry stand-in and loading them as plugins, and the
// conformance kit against the test link module loaded that way.

#include <linkconformance.h>
#include <testlinkcontrol.h>

#include <contract/istrings.h>
#include <contract/linkinterfaces.h>
#include <contract/linkmodules.h>

#include <registry/iniregistry.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kv::cmlinks;

namespace kvtest {

// Works upward from plain text helpers to loaded modules: list and field splitting, then
// queryInterface on an object built in the test, then creation by class id, and last the
// LinkConformance suite over the plugin. The module tests share one path: a registration is
// written to an INI registry in a temporary folder, and LinkObjectFactory, given that registry,
// turns the class id into an object or an error text. TwoFaced serves twice, as the object for the
// look-up test and as the answer of a pretended out-of-process host.
TEST(LinkLists, NameValueAndFieldPieces)
{
    // The name ends at the first '=' and the value is cut at its first two commas only. So
    // "24,20,City, town" gives "24", "20" and "City, town", the label keeping its own comma, and
    // "A=x=y" has the value "x=y". A line without '=' is all name, and pieces that are absent come
    // back empty.
    struct Case {
        QString line, name, value, type, length, label;
    } cases[] = {
        {QStringLiteral("KVGMLINK.PRIEMAIL=C,35,Primary E-Mail Address"), QStringLiteral("KVGMLINK.PRIEMAIL"),
         QStringLiteral("C,35,Primary E-Mail Address"), QStringLiteral("C"), QStringLiteral("35"),
         QStringLiteral("Primary E-Mail Address")},
        {QStringLiteral("Contacts.CITY=24,20,City, town"), QStringLiteral("Contacts.CITY"), QStringLiteral("24,20,City, town"),
         QStringLiteral("24"), QStringLiteral("20"), QStringLiteral("City, town")},
        {QStringLiteral("Bare"), QStringLiteral("Bare"), QString(), QString(), QString(), QString()},
        {QStringLiteral("A=x=y"), QStringLiteral("A"), QStringLiteral("x=y"), QStringLiteral("x=y"), QString(), QString()},
    };
    // QString() compares equal to any empty string, so these checks do not tell a null result from
    // an empty one.
    for (const Case &c : cases) {
        EXPECT_EQ(lineName(c.line), c.name) << c.line.toStdString();
        EXPECT_EQ(lineValue(c.line), c.value) << c.line.toStdString();
        EXPECT_EQ(fieldPiece(lineValue(c.line), 0), c.type) << c.line.toStdString();
        EXPECT_EQ(fieldPiece(lineValue(c.line), 1), c.length) << c.line.toStdString();
        EXPECT_EQ(fieldPiece(lineValue(c.line), 2), c.label) << c.line.toStdString();
    }
}

TEST(LinkLists, NilDiffersFromEmpty)
{
    // A null reference stands for nil and copies to an optional without a value; a list with no
    // lines copies to an optional holding an empty list. Callers have to test the optional before
    // they look at the lines.
    EXPECT_FALSE(copyStrings(StringsRef()).has_value());
    // ASSERT rather than EXPECT, because the next check dereferences the optional.
    ASSERT_TRUE(copyStrings(makeStrings({})).has_value());
    EXPECT_TRUE(copyStrings(makeStrings({}))->isEmpty());
    auto list = makeStrings({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Item(1), QStringLiteral("b"));
    EXPECT_EQ(list->Item(2), QString()) << "outside the list";
    EXPECT_EQ(list->Item(-1), QString());
}

namespace {

// Answers for two interfaces only.
class TwoFaced final : public LinkObject<IOrvModuleInfo, IOrvContactEmailSearch> {
public:
    kv::Result<QString> Get_ModuleVersion() override { return QStringLiteral("1"); }
    kv::Result<QString> Get_ModuleName() override { return QStringLiteral("Two"); }
    kv::Result<QString> Get_ModuleUpdateUrl() override { return QString(); }
    kv::Result<QString> Get_ModuleDescription() override { return QString(); }
    // A successful result that carries a nil list, which is different from an error.
    kv::Result<StringsRef> SearchEmailAddress(const QString &) override { return StringsRef(); }
};

// KVTEST_TESTLINK has to expand to a string literal, since QStringLiteral takes nothing else. The
// path must be absolute: the factory refuses relative ones, as the "relative path" case below
// expects.
QString testLinkPath() { return QStringLiteral(KVTEST_TESTLINK); }

} // namespace

TEST(LinkObjects, AnswerOnlyForTheirInterfaces)
{
    LinkRef object = std::make_shared<TwoFaced>();
    // The look-up hands out a plain pointer that owns nothing, so the object must be kept alive
    // for as long as the pointer is used.
    auto *info = queryInterface<IOrvModuleInfo>(object);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Get_ModuleName().valueOr(QString()), QStringLiteral("Two"));
    EXPECT_NE(queryInterface<IOrvContactEmailSearch>(object), nullptr);
    EXPECT_EQ(queryInterface<IOrvContactManager>(object), nullptr);
    EXPECT_EQ(queryInterface<IOrvAlternateContacts>(object), nullptr);
    EXPECT_EQ(queryInterface<IOrvContactManager>(LinkRef()), nullptr);
}

TEST(LinkObjects, InterfaceIdsAreTheRegisteredOnes)
{
    // Programs and link modules are built separately and find each other's interfaces by these
    // ids, so changing one breaks the look-up between them. The texts are lower case with braces
    // because that is what QUuid::toString returns.
    const std::pair<QUuid, const char *> ids[] = {
        {IOrvContactManager::iid(), "{cb7585b7-aa80-4007-afab-2d1714a8ebd6}"},
        {IOrvContactEmailSearch::iid(), "{b598fa80-194d-4bc2-8e02-7bd806f6d6e3}"},
        {IOrvModuleInfo::iid(), "{b328fc56-9cf2-43cb-9ce2-59f67cec046d}"},
        {IOrvModuleConfiguration::iid(), "{abc4b70b-19d5-4cb9-ac47-c925777a8749}"},
        {IOrvContactManagerDatabase::iid(), "{cd201f45-50bc-4af3-81d8-f4447f03eb1d}"},
        {IOrvSecondaryContacts::iid(), "{6f1e6da7-bc36-4d68-b528-9c1c79ee1c14}"},
        {IOrvContactActivity::iid(), "{a38171b0-2c04-4b29-8377-eb135c90bf55}"},
        {IOrvContactFieldPrompt::iid(), "{d2226997-65b5-4937-b19f-acc3485f944b}"},
        {IOrvAlternateContacts::iid(), "{d161813b-bd75-42d1-b381-1174bda3f83d}"},
        {IOrvContactMultiLevel::iid(), "{1c297068-49cb-415c-90a2-35337329f39f}"},
        {IOrvContactManagerSessions::iid(), "{eddced0b-02b7-4b51-824e-77cc34fc212d}"},
        {IOrvContactEditing::iid(), "{6c5e6f92-96f4-4467-b497-0bf30c778de0}"},
        {IOrvEditedContact::iid(), "{f98a724b-3dbd-418c-a2a8-f1b54bc0f37d}"},
    };
    for (const auto &[id, text] : ids) {
        EXPECT_FALSE(id.isNull()) << text;
        EXPECT_EQ(id.toString(), QLatin1String(text));
    }
}

// Each test starts with a folder and a registry of its own, so no registration carries over from
// one test to the next.
class LinkModulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        registry = std::make_unique<kv::registry::IniRegistry>(dir.filePath(QStringLiteral("registry.ini")));
    }
    // Declared before the registry so that it is destroyed after it; the folder holding
    // registry.ini is still there when the registry goes away.
    QTemporaryDir dir;
    std::unique_ptr<kv::registry::IniRegistry> registry;
};

TEST_F(LinkModulesTest, RegisteredModuleIsFoundAndLoaded)
{
    ASSERT_TRUE(registerInprocLinkModule(*registry, QStringLiteral("KvGmLink"), testLinkClassId(), testLinkPath()).ok());
    // The module list stores the class id with braces and in upper case, while QUuid writes lower
    // case, hence the toUpper on the expected text.
    EXPECT_EQ(registry->readString(kv::registry::modulesKey(), QStringLiteral("KvGmLink")).value_or(QString()),
              testLinkClassId().toString(QUuid::WithBraces).toUpper());
    LinkObjectFactory factory(*registry);
    auto created = factory.createObject(testLinkClassId());
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    auto *info = queryInterface<IOrvModuleInfo>(*created);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Get_ModuleName().valueOr(QString()), QStringLiteral("KvTestLink"));
    // Every creation is a new object with state of its own.
    auto second = factory.createObject(testLinkClassId());
    ASSERT_TRUE(second.ok());
    queryInterface<ITestLinkControl>(*created)->contacts().clear();
    EXPECT_FALSE(queryInterface<ITestLinkControl>(*second)->contacts().isEmpty());
}

TEST_F(LinkModulesTest, CreationFailuresNameTheirCause)
{
    // Built before any case registers something, so the expected errors can only appear if
    // createObject looks at the registry on each call.
    LinkObjectFactory factory(*registry);
    const QUuid unknown = QUuid::fromString(u"{11111111-2222-3333-4444-555555555555}");
    // The cases run in order on one registry and one class id, each registration replacing what
    // the case before left. "class not registered" therefore has to stay first. In "module without
    // that class" the library itself is the real test link, and only the id asked for is foreign
    // to it.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QUuid classId;
        QString expected;
    } cases[] = {
        {"class not registered", [] {}, unknown, QStringLiteral("Class not registered")},
        {"library missing",
         [&] { ASSERT_TRUE(registerInprocLinkModule(*registry, QStringLiteral("X"), unknown, dir.filePath(QStringLiteral("none.so"))).ok()); },
         unknown, QStringLiteral("Unable to load the link module")},
        {"relative path",
         [&] { ASSERT_TRUE(registerInprocLinkModule(*registry, QStringLiteral("X"), unknown, QStringLiteral("libx.so")).ok()); },
         unknown, QStringLiteral("is not an absolute path")},
        {"module without that class",
         [&] { ASSERT_TRUE(registerInprocLinkModule(*registry, QStringLiteral("X"), unknown, testLinkPath()).ok()); },
         unknown, QStringLiteral("has no class")},
        {"out-of-process without a host",
         [&] {
             // Removes the in-process registration left by the previous case, so that the local
             // server entry is the only one the factory can find for this class.
             ASSERT_TRUE(registry->deleteKey(classKey(unknown)).ok());
             ASSERT_TRUE(registerLocalLinkServer(*registry, QStringLiteral("KvGmxLink"), unknown, QStringLiteral("/opt/kv/KvGmxLink")).ok());
         },
         unknown, QStringLiteral("runs in a program of its own")},
    };
    for (const Case &c : cases) {
        // A failed ASSERT inside arrange leaves only the lambda; the loop body goes on and the
        // creation is still tried.
        c.arrange();
        auto created = factory.createObject(c.classId);
        ASSERT_FALSE(created.ok()) << c.name;
        EXPECT_TRUE(created.error().contains(c.expected)) << c.name << ": " << created.error().toStdString();
    }
}

TEST_F(LinkModulesTest, NotALinkModule)
{
    const QString path = dir.filePath(QStringLiteral("plain.so"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a shared library");
    // Closing flushes the bytes to disk, so the loader sees the finished file and refuses it for
    // its content.
    f.close();
    auto created = LinkObjectFactory::createFromLibrary(path, testLinkClassId());
    ASSERT_FALSE(created.ok());
    EXPECT_TRUE(created.error().contains(QLatin1String("Unable to load the link module")));
}

TEST_F(LinkModulesTest, OutOfProcessServersGoThroughTheInstalledHost)
{
    const QUuid id = QUuid::fromString(u"{5EF834C2-253E-4614-870E-218C4EAB3020}");
    ASSERT_TRUE(registerLocalLinkServer(*registry, QStringLiteral("KvGmxLink"), id, QStringLiteral("/opt/kv/KvGmxLink")).ok());
    LinkObjectFactory factory(*registry);
    QString askedFor;
    // The same kind of registration fails without a connector in the test above. Here the
    // connector receives the class id and the registered program path, and the object it returns
    // becomes the result of createObject.
    factory.setOutOfProcessConnector([&](const QUuid &classId, const QString &program) -> kv::Result<LinkRef> {
        askedFor = program;
        EXPECT_EQ(classId, id);
        return LinkRef(std::make_shared<TwoFaced>());
    });
    auto created = factory.createObject(id);
    ASSERT_TRUE(created.ok());
    EXPECT_EQ(askedFor, QStringLiteral("/opt/kv/KvGmxLink"));
}

// --- the conformance kit against the test link, loaded as a plugin ---------

namespace {

// Members are destroyed in reverse order: the factory first, then the registry it was built on,
// then the folder with the registry file.
struct TestLinkSubject : ConformanceSubject {
    QTemporaryDir dir;
    std::unique_ptr<kv::registry::IniRegistry> registry;
    std::unique_ptr<LinkObjectFactory> factory;
    LinkRef create() override
    {
        auto created = factory->createObject(testLinkClassId());
        // ASSERT cannot be used in a function that returns a value, so a failed creation is
        // recorded here and a null link is handed on.
        EXPECT_TRUE(created.ok()) << created.error().toStdString();
        return created.valueOr(LinkRef());
    }
};

std::unique_ptr<ConformanceSubject> makeTestLinkSubject()
{
    auto s = std::make_unique<TestLinkSubject>();
    s->registry = std::make_unique<kv::registry::IniRegistry>(s->dir.filePath(QStringLiteral("registry.ini")));
    // Returning nullptr is the suite's sign that the subject cannot run here.
    if (!registerInprocLinkModule(*s->registry, QStringLiteral("KvGmLink"), testLinkClassId(), testLinkPath()).ok())
        return nullptr;
    s->factory = std::make_unique<LinkObjectFactory>(*s->registry);
    // The values from here on must agree with what the test link module accepts and holds at the
    // start, because the suite compares its answers with them.
    s->configuration = QStringLiteral("DefaultDatabase=/data/main");
    s->user = QStringLiteral("MASTER");
    s->password = QStringLiteral("secret");
    s->wrongPassword = QStringLiteral("guess");
    s->knownContactId = QStringLiteral("C-100");
    s->missingContactId = QStringLiteral("C-999");
    s->knownField = QStringLiteral("Contact1.Phone1");
    s->knownValue = QStringLiteral("555-0100");
    // The same field as knownField, so a write changes what knownValue is compared with. Objects
    // from create() have contacts of their own, which keeps such a write inside one object.
    s->writableField = QStringLiteral("Contact1.Phone1");
    s->writeValue = QStringLiteral("555-7777");
    s->searchField = 0;
    s->searchText = QStringLiteral("o'hara");
    s->knownEmail = QStringLiteral("ann@example.com");
    return s;
}

} // namespace

// "Plugin" becomes the end of each test's name, so it may hold only letters, digits and
// underscores and must differ from the names of other subjects in this instantiation.
INSTANTIATE_TEST_SUITE_P(TestLink, LinkConformance,
                         ::testing::Values(SubjectParam{"Plugin", makeTestLinkSubject}), SubjectParamName());

} // namespace kvtest
