/*
 * Gives each test a client session of its own over a demo server and drives the window's model
 * with queued answers instead of real dialogs. SetUp creates the server, opens two connections and
 * logs TBAKER in. logIn builds the main data module, then the link client, then the rule book; the
 * later ones are handed plain pointers into the earlier ones, so they are dropped in the reverse
 * order. openWindow joins these objects with the services from tabServices into a window model.
 * The callbacks read the fixture's members when they run, so a test can queue answers after the
 * window is open.
 */
#include "tabsdemofixture.h"

#include <tabs/registertabs.h>
#include <window/tablayout.h>

#include <standalone/orvstandalonecmlink.h>
#include <tables/kelvarodm.h>

#include <framework/framework.h>
#include <settings/kelvarosettings.h>

#include <db/connection.h>

#include <testsupport.h>

namespace kvtest {

void TabsDemoTest::SetUp()
{
    if (GetParam() == Engine::PostgreSQL)
        KV_REQUIRE_PG();
    server = DemoServer::create(GetParam());
    ASSERT_NE(server, nullptr);
    auto c = server->connect();
    ASSERT_TRUE(c.ok()) << c.error().toStdString();
    db = *c;
    // The checks use a connection apart from the one the window saves through, so they see what
    // was committed and not what an open transaction still holds.
    auto c2 = server->connect();
    ASSERT_TRUE(c2.ok());
    connection = *c2;
    ASSERT_TRUE(folder.isValid());
    registry = std::make_unique<kv::registry::IniRegistry>(folder.filePath(QStringLiteral("registry.ini")));
    logIn(QStringLiteral("TBAKER"));
}

void TabsDemoTest::TearDown()
{
    rules.reset();
    links.reset();
    mainData.reset();
    // The type registrations live outside the fixture and were made with this test's connection,
    // so they must go before the next test registers its own.
    kv::data::ClearRegistries();
}

// Can run again in the middle of a test to pick up a changed USERS row. A window opened earlier
// must be destroyed first, because it was given plain pointers to the objects replaced here.
void TabsDemoTest::logIn(const QString &operId)
{
    rules.reset();
    links.reset();
    mainData.reset();
    kv::data::ClearRegistries();
    kv::data::RegisterKelvaroTypes(connection);
    kv::maindata::MainDataOptions options;
    options.localDataFolder = folder.filePath(QStringLiteral("local-") + operId) + QLatin1Char('/');
    mainData = std::make_unique<kv::maindata::TMainData>(connection, options);
    mainData->Settings().ForceServerPath(server->serverFolder());
    auto users = kv::data::TUSERSDM::Create(connection)->SelectWithParams(QStringLiteral("OPERID = :o"), {{QStringLiteral(":o"), operId}});
    ASSERT_EQ(users.size(), 1u);
    mainData->SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    kv::cmlinks::CMLinksServices s;
    s.settings = &mainData->Settings();
    s.registry = registry.get();
    s.createStandAlone = [this] { return std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(connection); };
    s.prompter = &prompter;
    links = std::make_unique<kv::cmlinks::TCMLinks>(s);
    links->Initialize();
    links->Login(operId, QString());
    kv::inquiry::FrameworkEventsServices r;
    r.mainData = mainData.get();
    r.links = links.get();
    r.prompter = &prompter;
    r.formatSettings = kv::FormatSettings::us();
    rules = std::make_unique<kv::inquiry::TdmFrameworkEvents>(r);
}

kv::inquiry::TabServices TabsDemoTest::tabServices()
{
    kv::inquiry::TabServices t;
    t.dialog = [this] {
        kv::inquiry::DialogServices d;
        d.mainData = mainData.get();
        d.prompter = &prompter;
        d.rules = rules.get();
        d.formatSettings = kv::FormatSettings::us();
        return d;
    };
    t.links = nullptr; // filled per call below: the link client is made again at each log-in
    t.launcher = &launcher;
    t.askNote = [this](const kv::inquiry::NoteRequest &request) -> std::optional<kv::inquiry::NoteResult> {
        // Recorded before the queue is looked at, so a request that ends as cancelled is in
        // notesAsked too.
        notesAsked << request;
        if (noteAnswers.isEmpty())
            return std::nullopt;
        return noteAnswers.takeFirst()(request);
    };
    t.tasks.show = [this](kv::inquiry::TaskDetailsModel &model) {
        if (taskAnswers.isEmpty())
            return false;
        return taskAnswers.takeFirst()(model);
    };
    t.tasks.askReopen = [this] {
        ++reopenAsked;
        return reopen;
    };
    t.tasks.refer = [this](const std::shared_ptr<kv::data::ITASKS> &task) {
        // An empty name in the queue and an empty queue both cancel, and the task keeps its owner.
        const QString owner = referAnswers.isEmpty() ? QString() : referAnswers.takeFirst();
        if (owner.isEmpty())
            return false;
        task->NOPERID().SetAsString(owner);
        return true;
    };
    return t;
}

std::unique_ptr<kv::inquiry::TInquiryRecordModel> TabsDemoTest::openWindow(int inquiryId)
{
    // The pages of this window see the link client of the current log-in.
    kv::inquiry::TabPageRegistry current;
    kv::inquiry::TabServices t = tabServices();
    t.links = links.get();
    kv::inquiry::registerInquiryTabs(current, t);
    pages = current;
    kv::inquiry::InquiryRecordServices s;
    s.mainData = mainData.get();
    s.links = links.get();
    s.prompter = &prompter;
    s.rules = rules.get();
    s.pageFactory = pages.factory();
    s.formatSettings = kv::FormatSettings::us();
    s.launcher = &launcher;
    s.commands = commands;
    s.saveStepHook = [this](const QString &step) {
        if (stepHook)
            stepHook(step);
    };
    // The window's own note dialog draws on the same queue as the pages' askNote, so answers must
    // be queued in the order in which both will ask. Only the text is passed on.
    s.dialogs.note = [this](const kv::inquiry::NoteAsk &ask) -> std::optional<QString> {
        kv::inquiry::NoteRequest request;
        request.caption = ask.caption;
        request.text = ask.text;
        notesAsked << request;
        if (noteAnswers.isEmpty())
            return std::nullopt;
        auto answer = noteAnswers.takeFirst()(request);
        return answer ? std::optional<QString>(answer->text) : std::nullopt;
    };
    auto window = std::make_unique<kv::inquiry::TInquiryRecordModel>(s);
    auto inquiry = kv::data::Supports<kv::data::IINQUIRY>(kv::data::LoadObject(QStringLiteral("Inquiry"), inquiryId));
    // EXPECT and not ASSERT, since gtest's ASSERT macros need a void function; on failure the
    // window comes back without an inquiry.
    EXPECT_NE(inquiry, nullptr);
    if (inquiry)
        window->LoadInquiry(inquiry);
    return window;
}

kv::inquiry::ITabPage *TabsDemoTest::selectKind(kv::inquiry::TInquiryRecordModel &window, const QString &kind)
{
    for (int i = 0; i < int(window.Tabs().size()); ++i)
        if (window.Tabs()[i].kind == kind)
            return window.SelectTab(i);
    return nullptr;
}

void TabsDemoTest::setGroup(const QString &group, const QString &text)
{
    auto updated = db->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = :d WHERE DataKey = :k"),
                               {{QStringLiteral(":d"), text}, {QStringLiteral(":k"), group}});
    ASSERT_TRUE(updated.ok()) << updated.error().toStdString();
    if (*updated == 0) {
        auto inserted = db->insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GlobalSettings_ID"), {{QStringLiteral("DataKey"), group}, {QStringLiteral("Data"), text}});
        ASSERT_TRUE(inserted.ok()) << inserted.error().toStdString();
    }
    // The row was written past the settings object, which has to load the group again to see it.
    mainData->Settings().LoadSettings(group);
}

QVariant TabsDemoTest::scalar(const QString &sql, const kv::db::Params &params)
{
    auto v = db->scalar(sql, params);
    EXPECT_TRUE(v.ok()) << sql.toStdString() << ": " << (v.ok() ? std::string() : v.error().toStdString());
    return v.valueOr(QVariant());
}

int TabsDemoTest::demoInquiry(const QString &extraWhere)
{
    // extraWhere is appended as it stands, so it has to begin with a blank and AND. With no match
    // MIN gives NULL and the result is 0, which the tests rule out before they open a window.
    return scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM INQUIRY WHERE NOPER = 'TBAKER' AND FINISHED = 0") + extraWhere).toInt();
}

} // namespace kvtest
