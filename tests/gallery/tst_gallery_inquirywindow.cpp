// The inquiry window in the window gallery: TfrmInqRec over a demo inquiry,
// with the tab strip the demo's settings build (the pages stay empty until
// their classes plug into the page factory).

#include <clientprogramfixture.h>

#include <rules/frameworkevents.h>
#include <windowwidgets/inquiryrecordform.h>

#include <linkclient/cmlinks.h>
#include <maindata/globaldata.h>
#include <standalone/orvstandalonecmlink.h>
#include <tables/kelvarodm.h>
#include <tables/kelvarodminterfaces.h>

#include <framework/framework.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>

#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "gallery.h"

namespace kvtest {
namespace {

// Stands up a temporary SQLite demo server, builds the services the inquiry window depends on and
// saves a picture of the window with an unfinished inquiry loaded. The connection feeds the type
// registry and the main data; these feed the links, then the rules, and the window takes them all
// through one services struct. The services hold plain pointers to locals, so each local must be
// declared before the objects that use it.
TEST(Gallery, TfrmInqRec)
{
    widgetApplication();
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    auto c = server->connect();
    ASSERT_TRUE(c.ok());
    auto db = c.value();
    kv::data::ClearRegistries();
    kv::data::RegisterKelvaroTypes(db);
    // Declared after the connection but before everything that works with records, so its
    // destructor runs once the window and main data are gone and while the connection still
    // exists.
    struct Registries {
        ~Registries() { kv::data::ClearRegistries(); } // even after a failed assertion
    } registries;
    QTemporaryDir local;
    kv::registry::IniRegistry registry(local.filePath(QStringLiteral("registry.ini")));
    kv::maindata::MainDataOptions options;
    // filePath() returns no trailing slash, so one is added to make this a folder prefix.
    options.localDataFolder = local.filePath(QStringLiteral("local")) + QLatin1Char('/');
    kv::maindata::TMainData md(db, options);
    md.Settings().ForceServerPath(server->serverFolder());
    auto users = kv::data::TUSERSDM::Create(db)->SelectWithParams(QStringLiteral("OPERID = :o"), {{QStringLiteral(":o"), QStringLiteral("MGRACE")}});
    ASSERT_FALSE(users.empty());
    md.SetCurrentUser(kv::data::As<kv::data::IUSERS>(users.front()));
    kv::prompt::ScriptedPrompter prompter;
    kv::cmlinks::CMLinksServices ls;
    ls.settings = &md.Settings();
    ls.registry = &registry;
    ls.createStandAlone = [db] { return std::make_shared<kv::cmlinks::TOrvStandAloneCMLink>(db); };
    ls.prompter = &prompter;
    kv::cmlinks::TCMLinks links(ls);
    links.Initialize();
    // The login names the same operator that was set as current user above, so links and main data
    // agree.
    links.Login(QStringLiteral("MGRACE"), QString());
    kv::inquiry::FrameworkEventsServices rs;
    rs.mainData = &md;
    rs.links = &links;
    rs.prompter = &prompter;
    kv::inquiry::TdmFrameworkEvents rules(rs);

    auto rows = kv::data::GetObjectType(QStringLiteral("Inquiry"))
                    ->SelectWithParams(QStringLiteral("FINISHED = 0"), {}, QStringLiteral("INQUIRY_ID"), 1);
    ASSERT_FALSE(rows.empty());
    kv::inquiry::InquiryRecordServices s;
    s.mainData = &md;
    s.links = &links;
    s.prompter = &prompter;
    s.rules = &rules;
    kv::inquiry::TfrmInqRec window(s);
    window.LoadInquiry(kv::data::As<kv::data::IINQUIRY>(rows.front()));
    // The lookup goes by object name, so the window's tab widget must keep the name tabStrip.
    EXPECT_GE(window.findChild<QTabWidget *>(QStringLiteral("tabStrip"))->count(), 3);
    save(window, QStringLiteral("TfrmInqRec"), QSize(1024, 760));
}

} // namespace
} // namespace kvtest
