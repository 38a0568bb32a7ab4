/*
 * Tests calls on a link object that lives in another process, from single encoded messages up to a
 * real server program. The first tests stay in this process and check the wire encoding, the
 * dispatcher and the switch parsing. The later ones connect through connectTestServer or
 * configuredLink and follow the server's life by the lines it appends to the trace file. The
 * LinkHostChild tests are bodies for child processes, which two LinkHost tests start from this
 * same executable and then kill. At the end the shared conformance suite runs against objects that
 * a factory gets from the server program.
 */
#include <host/linkdispatcher.h>
#include <host/linkhostserver.h>
#include <host/linkserverconnector.h>
#include <host/linkserverprogram.h>
#include <host/linkwire.h>

#include <contract/linkmodules.h>
#include <ipc/frame.h>
#include <registry/iniregistry.h>

#include <linkconformance.h>
#include <testlinkcontrol.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

#include <sys/types.h>

using namespace kv::cmlinks;
using kv::Result;

namespace kvtest {

namespace {

// Has to be an absolute path, as the connector refuses a relative one. The registration test also
// expects the program to record exactly this text as its own location.
const QString kServer = QStringLiteral(KVTEST_LINKHOST_SERVER);

// Every test process gets a runtime folder of its own, so tests running at
// once never meet each other's servers; servers end soon after their last caller.
class RuntimeFolder : public ::testing::Environment {
public:
    // Runs before the first test, so the variables are in place before a server or a child process
    // is started and inherits them.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The XDG rules ask for a runtime folder that nobody but its owner can enter.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A child process keeps the folder and trace file it inherited. With a folder of its own
        // it would start a second server instead of reaching its parent's, and the parent would
        // wait in vain for its trace lines.
        if (!qEnvironmentVariableIsSet("KVTEST_LINKHOST_CHILD")) {
            qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
            qputenv("KVTEST_LINKHOST_TRACE", m_dir.filePath(QStringLiteral("trace.log")).toLocal8Bit());
        }
        // Half a second is short enough for a test to see the server end well within the ten
        // seconds that waitFor allows.
        qputenv("KV_LINKSERVER_IDLE_MS", "500");
    }

private:
    // Lives as long as the environment object, so the sockets and the trace stay in place for all
    // tests of the process.
    QTemporaryDir m_dir;
};

// Registering from an initializer gets the environment in before the tests run without a main of
// our own. googletest takes ownership of the object.
const auto *const kRuntimeFolder = ::testing::AddGlobalTestEnvironment(new RuntimeFolder);

// Reads the whole file anew on each call, so polling callers see lines that other processes have
// added since. Nothing clears the file between tests: a test that expects an absolute count relies
// on a trace that was empty when it began.
QStringList traceLines()
{
    QFile file(qEnvironmentVariable("KVTEST_LINKHOST_TRACE"));
    // No file yet means that no server has written a line, which counts as an empty trace.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Counts the lines whose first word is the given one. The added space makes it a whole-word match:
// "created" counts "created 4711", where 4711 is a process id.
int traceCount(const QString &what)
{
    int n = 0;
    for (const QString &line : traceLines())
        n += line.startsWith(what + QLatin1Char(' ')) ? 1 : 0;
    return n;
}

// Polls every 20 ms until the condition holds or the time is up. The condition is tested before
// the deadline, so it gets one more try after the last sleep. The sleep blocks this thread and
// runs no event loop, so a condition that needs socket events has to drive them itself.
bool waitFor(const std::function<bool()> &condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Gives the caller an object of its own, starting the server program if none is serving the class
// yet.
Result<LinkRef> connectTestServer(const LinkServerConnectOptions &options = {})
{
    return connectLinkServer(testLinkClassId(), kServer, options);
}

// Connects, configures and logs in, in that order, because an object without its configuration
// refuses the login. The checks here don't stop the test, since googletest's ASSERT macros need a
// function that returns void; callers therefore assert on the returned reference, which is null
// when no connection was made.
LinkRef configuredLink(const QString &user = QStringLiteral("MASTER"))
{
    auto link = connectTestServer();
    EXPECT_TRUE(link.ok()) << link.error().toStdString();
    if (!link)
        return nullptr;
    auto *config = queryInterface<IOrvModuleConfiguration>(*link);
    auto *cm = queryInterface<IOrvContactManager>(*link);
    EXPECT_TRUE(config && cm);
    EXPECT_TRUE(config->SetModuleConfiguration(QStringLiteral("DefaultDatabase=/data/main")).valueOr(false));
    EXPECT_TRUE(cm->Login(user, QStringLiteral("secret")).valueOr(false));
    return *link;
}

} // namespace

// --- the wire ----------------------------------------------------------------

TEST(LinkWire, ValuesKeepTheirMeaningAcrossTheWire)
{
    using namespace wire;
    // Mixes an apostrophe, a line break and characters from outside Latin-1, so a step that
    // narrows or normalises the text would show.
    const QString text = QStringLiteral("Ann O'Hara\r\nZürich \u65e5\u672c");
    EXPECT_EQ(fromWire<QString>(decodeReply(encodeReply(toReply(Result<QString>(text))))->value), text);
    EXPECT_EQ(fromWire<bool>(toWire(true)), true);
    EXPECT_EQ(fromWire<int>(toWire(-1)), -1);
    // This value needs 47 bits. Cut to 32 bits it would come back as 0xffffffff, so the check
    // catches a narrowing on the way.
    EXPECT_EQ(fromWire<LinkWord>(toWire(LinkWord(0x7fffffffffffLL))), LinkWord(0x7fffffffffffLL));

    // "no list" and an empty list stay apart; items come back in order.
    struct Case { const char *name; StringsRef list; };
    // The second item of "two" is a null string. QString compares null and empty as equal, so this
    // checks that the item keeps its place in the list, not that it stays null.
    const Case cases[] = {{"null", StringsRef()}, {"empty", makeStrings({})},
                          {"two", makeStrings({QStringLiteral("a=b"), QString()})}};
    for (const Case &c : cases) {
        const auto reply = decodeReply(encodeReply(toReply(Result<StringsRef>(c.list))));
        ASSERT_TRUE(reply) << c.name;
        const StringsRef back = fromReply<StringsRef>(*reply).value();
        EXPECT_EQ(copyStrings(back), copyStrings(c.list)) << c.name;
    }

    // Two layers are checked: the reply itself decodes well, and the result inside it is a failure
    // that keeps both its kind and its message.
    const auto failed = decodeReply(encodeReply(toReply(Result<bool>(kv::Error{"gone", kv::ErrorKind::Refused}))));
    ASSERT_TRUE(failed);
    const auto asResult = fromReply<bool>(*failed);
    EXPECT_TRUE(asResult.failedWith(kv::ErrorKind::Refused));
    EXPECT_EQ(asResult.error(), QStringLiteral("gone"));
}

TEST(LinkWire, DamagedFramesAreRefused)
{
    using namespace wire;
    // The intact request is decoded first, so the refusals that follow can be put down to the
    // damage: three bytes missing at the end, then one byte too many.
    const QByteArray request = encodeRequest({IOrvContactManager::iid().toByteArray(), "Login", {QString(), QString()}});
    EXPECT_TRUE(decodeRequest(request));
    EXPECT_FALSE(decodeRequest(request.left(request.size() - 3)));
    EXPECT_FALSE(decodeRequest(request + "x"));
    EXPECT_FALSE(decodeRequest(encodeReply(Reply{true, QVariant(1), QString(), 0}))); // a reply is no request
    // The length is given because the text holds a zero byte, where a plain conversion would stop:
    // two odd bytes and seven letters make 9.
    EXPECT_FALSE(decodeReply(QByteArray("\xff\x00garbage", 9)));
}

TEST(LinkDispatcher, WrongArgumentsAndUnknownMethodsAreErrorsNotCrashes)
{
    // The object is loaded straight into this process, so the dispatcher is tested with no server
    // or socket in between.
    auto object = LinkObjectFactory::createFromLibrary(QStringLiteral(KVTEST_TESTLINK), testLinkClassId());
    ASSERT_TRUE(object.ok()) << object.error().toStdString();
    const LinkDispatcher dispatcher;
    const QByteArray cm = IOrvContactManager::iid().toByteArray();
    EXPECT_FALSE(dispatcher.dispatch(**object, {cm, "Login", {QStringLiteral("only one")}}).ok);
    EXPECT_FALSE(dispatcher.dispatch(**object, {cm, "FormatDisk", {}}).ok);
    EXPECT_FALSE(dispatcher.dispatch(**object, {IOrvContactFieldPrompt::iid().toByteArray(), "GetFieldPrompt",
                                                {QStringLiteral("x")}})
                     .ok); // an interface the object does not answer for
    // An empty interface id with this method name asks which interfaces the object answers for.
    // The list must agree with the refusal above and leave out the field prompt.
    const auto answered = dispatcher.dispatch(**object, {QByteArray(), wire::queryInterfacesMethod(), {}});
    ASSERT_TRUE(answered.ok);
    EXPECT_TRUE(answered.value.toStringList().contains(IOrvContactManager::iid().toString()));
    EXPECT_FALSE(answered.value.toStringList().contains(IOrvContactFieldPrompt::iid().toString()));
}

TEST(LinkServerProgram, SwitchesAfterSlashOrHyphenInAnyCase)
{
    // The arguments come without the program name, as the server's main strips it before asking
    // for the mode.
    struct Case { QStringList arguments; LinkServerMode mode; };
    const Case cases[] = {
        {{}, LinkServerMode::Interactive},
        {{QStringLiteral("/regserver")}, LinkServerMode::Register},
        {{QStringLiteral("-UnRegServer")}, LinkServerMode::Unregister},
        {{QStringLiteral("-Embedding")}, LinkServerMode::Serve},
        {{QStringLiteral("/AUTOMATION")}, LinkServerMode::Serve},
        {{QStringLiteral("regserver")}, LinkServerMode::Interactive}, // no switch without its mark
    };
    for (const Case &c : cases)
        EXPECT_EQ(linkServerMode(c.arguments), c.mode) << c.arguments.join(QLatin1Char(' ')).toStdString();
}

// --- through the server program -------------------------------------------------

TEST(LinkHost, OneServerProcessServesEveryCallerWithAnObjectEach)
{
    // This call brings the server up; the next one must join it.
    LinkRef first = configuredLink();
    auto second = connectTestServer();
    ASSERT_TRUE(first && second.ok()) << (second.ok() ? "" : second.error().toStdString());

    // The second object is a fresh one: not configured, so its login is refused,
    // while the first one's session goes on.
    auto *firstCm = queryInterface<IOrvContactManager>(first);
    auto *secondCm = queryInterface<IOrvContactManager>(*second);
    // The fallback is the opposite of the expected value, so a call that fails outright cannot
    // pass for a refusal. The other valueOr checks on true and false work the same way.
    EXPECT_EQ(secondCm->Login(QStringLiteral("MASTER"), QStringLiteral("secret")).valueOr(true), false);
    EXPECT_EQ(secondCm->ErrorResultString().valueOr(QString()), QStringLiteral("Login refused for MASTER."));
    EXPECT_TRUE(firstCm->UpdateContact(QStringLiteral("C-100"), QStringLiteral("Contact1.Phone1"),
                                       QStringLiteral("555-1111"))
                    .valueOr(false));
    EXPECT_EQ(firstCm->LoadContact(QStringLiteral("C-100"), QStringLiteral("Contact1.Phone1")).valueOr(QString()),
              QStringLiteral("555-1111"));
    ASSERT_TRUE(queryInterface<IOrvModuleConfiguration>(*second)
                    ->SetModuleConfiguration(QStringLiteral("DefaultDatabase=/data/main"))
                    .valueOr(false));
    ASSERT_TRUE(secondCm->Login(QStringLiteral("OTHER"), QStringLiteral("secret")).valueOr(false));
    // The first object has already changed this number to 555-1111. Reading 555-0100 here shows
    // that the two objects don't share their contact data.
    EXPECT_EQ(secondCm->LoadContact(QStringLiteral("C-100"), QStringLiteral("Contact1.Phone1")).valueOr(QString()),
              QStringLiteral("555-0100"));

    // One serving line beside two created lines means one process with two objects. A process that
    // finds the class already served writes "second" instead.
    EXPECT_EQ(traceCount(QStringLiteral("serving")), 1);
    EXPECT_EQ(traceCount(QStringLiteral("created")), 2);

    // Releasing the objects releases the server's; then the server ends.
    first.reset();
    second = LinkRef();
    // The release happens in the server process after the references here are gone, so it has to
    // be waited for.
    EXPECT_TRUE(waitFor([] { return traceCount(QStringLiteral("released")) == 2; }));
    // The server writes this line once its event loop has returned, which takes the idle time on
    // top of the release.
    EXPECT_TRUE(waitFor([] { return traceCount(QStringLiteral("ended")) == 1; }));
}

// Two outcomes must stay apart across the process boundary. A failed call comes back as a Result
// with an error text, while a refusal is a call that succeeds, returns false and leaves its reason
// in ErrorResultString.
TEST(LinkHost, ErrorsAndRefusalsComeBackAsTheLinkGaveThem)
{
    auto link = connectTestServer();
    ASSERT_TRUE(link.ok()) << link.error().toStdString();
    auto *config = queryInterface<IOrvModuleConfiguration>(*link);
    auto *cm = queryInterface<IOrvContactManager>(*link);
    const auto crashed = config->SetModuleConfiguration(QStringLiteral("Crash=1"));
    ASSERT_FALSE(crashed.ok());
    EXPECT_EQ(crashed.error(), QStringLiteral("The contact manager could not be reached."));
    // Uses the same link again, so the failed call before it must not have cost the connection.
    EXPECT_EQ(config->SetModuleConfiguration(QStringLiteral("Broken=1")).valueOr(true), false);
    EXPECT_EQ(cm->ErrorResultString().valueOr(QString()), QStringLiteral("The settings name no GoldMine folder."));
    const auto stopped = cm->Login(QStringLiteral("CRASH"), QString());
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(), QStringLiteral("The contact manager stopped answering."));
    // Interfaces the server's object does not answer for are not offered here either.
    EXPECT_EQ(queryInterface<IOrvContactFieldPrompt>(*link), nullptr);
    EXPECT_NE(queryInterface<IOrvContactManagerDatabase>(*link), nullptr);
}

TEST(LinkHost, ACallerEndedMidCallHasItsObjectReleasedAndOthersGoOn)
{
    // Holds an object throughout, so the server has a caller left when the child is gone and
    // doesn't end for being idle.
    LinkRef survivor = configuredLink();
    ASSERT_TRUE(survivor);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVTEST_LINKHOST_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // On Linux this link leads to the running executable, so the child is this same test program,
    // with the filter picking the one test it should run.
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), {QStringLiteral("--gtest_filter=LinkHostChild.SlowLogin")});
    ASSERT_TRUE(child.waitForStarted());
    // The survivor's object is the first and the child's the second. The line appears before the
    // child's login is under way, hence the extra pause.
    ASSERT_TRUE(waitFor([] { return traceCount(QStringLiteral("created")) == 2; }));
    QThread::msleep(500); // the child's slow call is under way
    // The child gets no chance to release its link, so the server has to notice the loss from the
    // connection.
    child.kill();
    child.waitForFinished();

    // Exactly one release: the child's object goes, and the survivor's must still answer below.
    EXPECT_TRUE(waitFor([] { return traceCount(QStringLiteral("released")) == 1; }));
    auto *cm = queryInterface<IOrvContactManager>(survivor);
    EXPECT_EQ(cm->LoadContact(QStringLiteral("C-100"), QStringLiteral("Contact1.Phone1")).valueOr(QString()),
              QStringLiteral("555-0100"));
}

// The body of the child process in the test above. It configures its object first, as the login
// would otherwise be refused at once, and is meant to be killed while the login runs, so the
// login's result doesn't matter.
TEST(LinkHostChild, SlowLogin)
{
    if (!qEnvironmentVariableIsSet("KVTEST_LINKHOST_CHILD"))
        GTEST_SKIP() << "run by LinkHost.ACallerEndedMidCallHasItsObjectReleasedAndOthersGoOn";
    auto link = connectTestServer();
    ASSERT_TRUE(link.ok());
    queryInterface<IOrvModuleConfiguration>(*link)->SetModuleConfiguration(QStringLiteral("DefaultDatabase=/d"));
    (void)queryInterface<IOrvContactManager>(*link)->Login(QStringLiteral("SLOW"), QStringLiteral("secret"));
}

// A call that opens a window (an event loop of its own) while its caller is
// ended: the server neither answers the gone caller nor goes down with it.
TEST(LinkHost, ACallerEndedWhileItsCallShowsAWindowLeavesTheServerServing)
{
    LinkRef survivor = configuredLink();
    ASSERT_TRUE(survivor);
    qint64 serverPid = 0;
    // Takes the process id from the trace: "serving " is 8 characters long, so "serving 4711"
    // gives 4711. With several such lines the last one counts.
    for (const QString &line : traceLines()) {
        if (line.startsWith(QLatin1String("serving ")))
            serverPid = line.mid(8).toLongLong();
    }
    ASSERT_GT(serverPid, 0);
    // The counts are taken relative to this point, with the survivor's object already among those
    // created.
    const int releasedBefore = traceCount(QStringLiteral("released"));
    const int createdBefore = traceCount(QStringLiteral("created"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVTEST_LINKHOST_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), {QStringLiteral("--gtest_filter=LinkHostChild.LoginWithAWindow")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return traceCount(QStringLiteral("created")) == createdBefore + 1; }));
    QThread::msleep(500); // the child's call has its window open
    child.kill();
    child.waitForFinished();
    // The wait must outlast the window; otherwise the checks below would run before the late
    // return they are about.
    QThread::msleep(2500); // the window closes; the call returns to a caller that is gone

    // Signal 0 delivers nothing and just asks whether the process exists. That alone doesn't show
    // a working server, so the survivor makes a real call afterwards.
    EXPECT_EQ(::kill(pid_t(serverPid), 0), 0) << "the link server ended";
    EXPECT_TRUE(waitFor([&] { return traceCount(QStringLiteral("released")) == releasedBefore + 1; }));
    auto *cm = queryInterface<IOrvContactManager>(survivor);
    EXPECT_EQ(cm->LoadContact(QStringLiteral("C-100"), QStringLiteral("Contact1.Phone1")).valueOr(QString()),
              QStringLiteral("555-0100"));
}

// The body of the child process in the test above, with the same steps as SlowLogin but a user
// name whose login opens a window.
TEST(LinkHostChild, LoginWithAWindow)
{
    if (!qEnvironmentVariableIsSet("KVTEST_LINKHOST_CHILD"))
        GTEST_SKIP() << "run by LinkHost.ACallerEndedWhileItsCallShowsAWindowLeavesTheServerServing";
    auto link = connectTestServer();
    ASSERT_TRUE(link.ok());
    queryInterface<IOrvModuleConfiguration>(*link)->SetModuleConfiguration(QStringLiteral("DefaultDatabase=/d"));
    (void)queryInterface<IOrvContactManager>(*link)->Login(QStringLiteral("DIALOG"), QStringLiteral("secret"));
}

TEST(LinkHost, AServerThatGoesAwayFailsTheNextCallWithAMessage)
{
    LinkRef link = configuredLink();
    ASSERT_TRUE(link);
    qint64 serverPid = 0;
    for (const QString &line : traceLines()) {
        if (line.startsWith(QLatin1String("serving ")))
            serverPid = line.mid(8).toLongLong();
    }
    ASSERT_GT(serverPid, 0);
    // SIGKILL leaves the server no time to say goodbye, so the caller first learns of it through
    // its next call.
    ASSERT_EQ(::kill(pid_t(serverPid), SIGKILL), 0);
    const auto after = queryInterface<IOrvContactManager>(link)->LoadContact(QStringLiteral("C-100"),
                                                                             QStringLiteral("Contact1.Phone1"));
    // The call has to fail rather than go on quietly with a new server, whose fresh object would
    // lack this one's configuration and login.
    ASSERT_FALSE(after.ok());
    EXPECT_TRUE(after.failedWith(kv::ErrorKind::Io));
    EXPECT_TRUE(after.error().contains(QStringLiteral("kvtest_linkhost_server"))) << after.error().toStdString();
}

TEST(LinkHost, AGarbledFrameDropsOnlyThatConnection)
{
    // Makes sure a server is listening before the raw socket connects, and serves as the bystander
    // that must not be disturbed.
    LinkRef link = configuredLink();
    ASSERT_TRUE(link);
    QLocalSocket rogue;
    rogue.connectToServer(linkServerSocketPath(testLinkClassId()));
    ASSERT_TRUE(rogue.waitForConnected(2000));
    // The frame around the text is well formed, so it gets past the framing and is refused as a
    // request.
    rogue.write(kv::ipc::encodeFrame(QByteArray("not a request")));
    rogue.waitForBytesWritten(2000);
    // No event loop runs here, so waitForReadyRead is what lets the socket notice that the server
    // has closed it.
    EXPECT_TRUE(waitFor([&] {
        rogue.waitForReadyRead(50);
        return rogue.state() != QLocalSocket::ConnectedState;
    }));
    EXPECT_EQ(queryInterface<IOrvContactManager>(link)->LoadContact(QStringLiteral("C-100"),
                                                                   QStringLiteral("Contact1.Phone1"))
                  .valueOr(QString()),
              QStringLiteral("555-0100"));
}

TEST(LinkHost, ManyCallersStartingAtOnceShareOneServer)
{
    // Several callers find no server and start the program together: one
    // process serves, the others end at once, and every caller gets an object.
    std::vector<std::unique_ptr<QThread>> threads;
    // The threads add to this at the same time. They make no test assertions of their own; the
    // total is checked after they are done.
    std::atomic<int> made{0};
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back(QThread::create([&made] {
            auto link = connectTestServer();
            if (link && queryInterface<IOrvModuleInfo>(*link)->Get_ModuleName().valueOr(QString())
                            == QLatin1String("KvTestLink"))
                ++made;
        }));
        threads.back()->start();
    }
    // All threads must have finished before the count is read, and before the vector destroys
    // them, as Qt aborts when a running QThread is destroyed.
    for (auto &thread : threads)
        thread->wait();
    EXPECT_EQ(made.load(), 6);
    EXPECT_EQ(traceCount(QStringLiteral("serving")), 1);
}

TEST(LinkServerProgram, RegisterAndUnregisterSwitchesWriteTheRegistry)
{
    // Stands in for the user's configuration folder, so the program's registry entries land here
    // and not in real settings.
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    // Runs the program with one switch and returns its exit code, or -1 after a crash, so a crash
    // cannot be taken for success. With these switches the program leaves before it starts
    // serving.
    auto run = [&](const QString &option) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(kServer, {option});
        program.waitForFinished();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    };
    ASSERT_EQ(run(QStringLiteral("/REGSERVER")), 0);
    kv::registry::IniRegistry registry(config.filePath(QStringLiteral("Orvanel/Kelvaro 5.ini")));
    EXPECT_EQ(registry.readString(kv::registry::modulesKey(), QStringLiteral("KvTestLink")),
              testLinkClassId().toString(QUuid::WithBraces).toUpper());
    EXPECT_EQ(registry.readString(classKey(testLinkClassId()), localServerValue()), kServer);

    ASSERT_EQ(run(QStringLiteral("-unregserver")), 0);
    // Opened after the second run, so the check doesn't depend on what the first registry object
    // has read.
    kv::registry::IniRegistry after(config.filePath(QStringLiteral("Orvanel/Kelvaro 5.ini")));
    EXPECT_FALSE(after.readString(kv::registry::modulesKey(), QStringLiteral("KvTestLink")));
    EXPECT_FALSE(after.keyExists(classKey(testLinkClassId())));
}

TEST(LinkServerConnector, AProgramThatIsNotThereIsAClearError)
{
    struct Case { QString program; kv::ErrorKind kind; };
    const Case cases[] = {{QStringLiteral("relative/KvGmxLink"), kv::ErrorKind::InvalidInput},
                          {QStringLiteral("/nonexistent/KvGmxLink"), kv::ErrorKind::NotFound}};
    for (const Case &c : cases) {
        // A random class id makes sure that no running server can answer in place of the program.
        const auto made = connectLinkServer(QUuid::createUuid(), c.program);
        ASSERT_FALSE(made.ok());
        EXPECT_TRUE(made.failedWith(c.kind)) << made.error().toStdString();
    }
}

// --- the conformance kit, through the host -----------------------------------------

namespace {

// The order of the members matters: the factory refers to the registry, and the registry's file
// lies in the folder. They are destroyed in reverse, so nothing outlives what it relies on.
struct HostedSubject : ConformanceSubject {
    QTemporaryDir dir;
    std::unique_ptr<kv::registry::IniRegistry> registry;
    std::unique_ptr<LinkObjectFactory> factory;
    // A failure is reported here with its message, and the suite then gets a null reference.
    LinkRef create() override
    {
        auto created = factory->createObject(testLinkClassId());
        EXPECT_TRUE(created.ok()) << created.error().toStdString();
        return created.valueOr(LinkRef());
    }
};

// Registers the server program in a registry of its own and builds a factory on it, so objects are
// made by class id as an application would make them. Returns null if the registration fails.
std::unique_ptr<ConformanceSubject> makeHostedSubject()
{
    auto s = std::make_unique<HostedSubject>();
    s->registry = std::make_unique<kv::registry::IniRegistry>(s->dir.filePath(QStringLiteral("registry.ini")));
    if (!registerLocalLinkServer(*s->registry, QStringLiteral("KvTestLink"), testLinkClassId(), kServer).ok())
        return nullptr;
    s->factory = std::make_unique<LinkObjectFactory>(*s->registry);
    // Has to be in place before the subject is handed out, as create() goes through this factory.
    installLinkServerConnector(*s->factory);
    s->configuration = QStringLiteral("DefaultDatabase=/data/main");
    s->user = QStringLiteral("MASTER");
    s->password = QStringLiteral("secret");
    s->wrongPassword = QStringLiteral("guess");
    s->knownContactId = QStringLiteral("C-100");
    s->missingContactId = QStringLiteral("C-999");
    s->knownField = QStringLiteral("Contact1.Phone1");
    s->knownValue = QStringLiteral("555-0100");
    s->writableField = QStringLiteral("Contact1.Phone1");
    // Differs from the known value of the same field, so a write without effect would show when
    // the field is read back.
    s->writeValue = QStringLiteral("555-7777");
    s->searchField = 0;
    s->searchText = QStringLiteral("o'hara");
    s->knownEmail = QStringLiteral("ann@example.com");
    return s;
}

} // namespace

// Passes the function rather than a finished subject, so nothing is registered while googletest is
// still collecting its tests.
INSTANTIATE_TEST_SUITE_P(Hosted, LinkConformance, ::testing::Values(SubjectParam{"OutOfProcess", makeHostedSubject}),
                         SubjectParamName());

} // namespace kvtest
