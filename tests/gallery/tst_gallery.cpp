// The window gallery. Each window gets one test that opens it over the demo
// server folder (or the server folder its program uses) at a fixed size and
// saves <build>/gallery/<class>.png; windows of programs other than the client
// are named <program>.<class>.png. Every test rewrites index.html from the
// pictures present. A window added by a later issue adds its test here.

#include <clientprogramfixture.h>

#include <mainform/about.h>
#include <mainform/alarmdialog.h>
#include <mainform/loginform.h>
#include <mainform/mainform.h>

#include <contactswidgets/altcontactselectdlg.h>
#include <contract/linkmodules.h>
#include <dbpatch/patchform.h>
#include <testlinkcontrol.h>
#include <schedulerwindow/logindialog.h>
#include <schedulerwindow/mainform.h>
#include <newdb/newdatabase.h>
#include <schedulerfixture.h>

#include <launch/widgets/launchmanager.h>
#include <launch/widgets/launchprop.h>
#include <launch/widgets/listlinksdlg.h>
#include <picklist/listeditcontroller.h>
#include <picklist/picklistregistry.h>
#include <picklist/widgets/itemeditdlg.h>
#include <picklist/widgets/listeditcnfgdlg.h>
#include <picklist/widgets/listeditdlg.h>
#include <picklist/widgets/orvlistedit.h>
#include <picklist/widgets/picklisteditdlg.h>

#include <launcher/recordinglauncher.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>
#include <testsupport.h>

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv::client;

namespace kvtest {
namespace {

QString galleryFolder()
{
    const QString folder = binaryDir() + QStringLiteral("/gallery");
    QDir().mkpath(folder);
    return folder;
}

void writeIndex()
{
    QDir dir(galleryFolder());
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Kelvaro 5 window gallery</title>"
                                  "<style>body{font-family:sans-serif} figure{display:inline-block;margin:1em;vertical-align:top}"
                                  "img{border:1px solid #888;max-width:640px}</style></head><body>\n<h1>Kelvaro 5 window gallery</h1>\n");
    for (const QString &png : dir.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        const QString name = png.chopped(4).toHtmlEscaped();
        html += QStringLiteral("<figure><a href=\"%1\"><img src=\"%1\" alt=\"%2\"></a><figcaption>%2</figcaption></figure>\n")
                    .arg(png.toHtmlEscaped(), name);
    }
    html += QStringLiteral("</body></html>\n");
    // Written whole under another name, then put in place.
    QFile out(dir.filePath(QStringLiteral("index.html.tmp")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(html.toUtf8());
    out.close();
    QFile::remove(dir.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(QFile::rename(out.fileName(), dir.filePath(QStringLiteral("index.html"))));
}

void save(QWidget &window, const QString &className, const QSize &size)
{
    window.resize(size);
    window.show();
    QApplication::processEvents();
    const QString path = galleryFolder() + QLatin1Char('/') + className + QStringLiteral(".png");
    ASSERT_TRUE(window.grab().save(path)) << path.toStdString();
    const QImage saved(path);
    EXPECT_EQ(saved.size(), size);
    writeIndex();
}

TEST(Gallery, TLoginFrm)
{
    widgetApplication();
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    auto c = server->connect();
    ASSERT_TRUE(c.ok());
    kv::prompt::ScriptedPrompter prompter;
    LoginController controller(*c, prompter);
    controller.setUserName(QStringLiteral("TBAKER"));
    TLoginFrm dialog(controller);
    dialog.setVersionText(LoginController::versionText(QStringLiteral("5.0.0.1")));
    save(dialog, QStringLiteral("TLoginFrm"), QSize(560, 320));
}

TEST(Gallery, TMainForm)
{
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    LoggedInClient client(*server, QStringLiteral("MGRACE"));
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    TMainForm *form = client.program->mainForm();
    form->showNormal();
    // The tab captions carry the operator's counts from the start.
    EXPECT_TRUE(form->tabCaption(Page::Current).startsWith(QStringLiteral("Current (")));
    save(*form, QStringLiteral("TMainForm"), QSize(1280, 800));
}

TEST(Gallery, TAlarmDialog)
{
    widgetApplication();
    TAlarmDialog dialog;
    dialog.preparePages(alertScheduler | alertEmail);
    save(dialog, QStringLiteral("TAlarmDialog"), QSize(480, 210));
}

TEST(Gallery, TfrmAbout)
{
    widgetApplication();
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    auto c = server->connect();
    ASSERT_TRUE(c.ok());
    kv::prompt::ScriptedPrompter prompter;
    TStandAloneCMLinks links;
    AboutContext context;
    context.connection = *c;
    context.cmLinks = &links;
    context.prompter = &prompter;
    context.programVersion = QStringLiteral("5.0.0.1");
    AboutController controller(context);
    TfrmAbout about(controller);
    save(about, QStringLiteral("TfrmAbout"), QSize(520, 360));
}

TEST(Gallery, KvSchedulerTMainForm)
{
    widgetApplication();
    kvtest::scheduler::SchedulerFolders folders;
    ASSERT_TRUE(folders.valid()) << folders.error().toStdString();
    folders.setGroup(QStringLiteral("SCHEDULER"), QStringLiteral("ScheduleAdvanced=0"));
    folders.setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=POSTOFFICE\nPOP3CheckFrequency=5"));
    folders.setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("UseEscSvr=-1\nEscInterval=15"));
    auto data = kv::scheduler::TMainData::create(folders.options());
    ASSERT_TRUE(data.ok()) << data.error().toStdString();
    kv::scheduler::SchedulerCore::Options options;
    options.listenForNotices = false;
    kv::scheduler::SchedulerCore core(**data, options);
    kv::scheduler::TMainForm form(core);
    folders.installRecordingScripts();
    form.FormCreate();
    core.stopSchedule();
    form.Timer1Timer();
    save(form, QStringLiteral("KvScheduler.TMainForm"), QSize(720, 480));
}

TEST(Gallery, KvSchedulerTLoginDialog)
{
    widgetApplication();
    kv::scheduler::TLoginDialog dialog;
    save(dialog, QStringLiteral("KvScheduler.TLoginDialog"), QSize(400, 200));
}

TEST(Gallery, KvDbPatchTForm1)
{
    widgetApplication();
    auto made = TestDatabase::create(Engine::SQLite);
    ASSERT_TRUE(made.ok());
    auto c = (*made)->connect();
    ASSERT_TRUE(c.ok());
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("first-Pass");
    ASSERT_TRUE(kv::newdb::createSchema(**c, options).ok());
    kv::admin::PatchController controller({}, (*made)->writeUdl(), QStringLiteral(KV_SHIPPED_DEFINITION));
    kv::admin::TForm1 form(controller);
    save(form, QStringLiteral("KvDbPatch.TForm1"), QSize(560, 400));
}

// A demo server with an inquiry status list, launch items and link lists, as
// an operator would have set them up.
struct LaunchPadDemo {
    LaunchPadDemo()
    {
        widgetApplication();
        server = DemoServer::create(Engine::SQLite);
        if (!server)
            return;
        auto c = server->connect();
        if (!c)
            return;
        db = *c;
        auto list = db->insert(QStringLiteral("LISTS"), QStringLiteral("LISTS_ID"),
                               {{QStringLiteral("TABLE_NAME"), QStringLiteral("INQUIRY")},
                                {QStringLiteral("FIELD_NAME"), QStringLiteral("STATUS")},
                                {QStringLiteral("TITLE"), QStringLiteral("Inquiry Status")}});
        listsId = int(list.valueOr(0));
        const char *items[][2] = {{"Open", "Being worked on"}, {"Opened", "Just opened"}, {"Waiting", "Waiting for the customer"},
                                  {"Closed", ""}, {"Escalated", "Passed to second line"}};
        for (const auto &item : items)
            (void)db->insert(QStringLiteral("LISTITEM"), QStringLiteral("LISTITEM_ID"),
                             {{QStringLiteral("LISTS_ID"), listsId},
                              {QStringLiteral("FIELD_VAL"), QString::fromLatin1(item[0])},
                              {QStringLiteral("ITEMDESC"), QString::fromLatin1(item[1])},
                              {QStringLiteral("ISDEFAULT"), qstrcmp(item[0], "Open") == 0}});
        const char *launches[][3] = {{"Remote support tool", "/opt/remote/rsupport", "--session"},
                                     {"Product manuals", "https://docs.example.com/manuals", ""},
                                     {"Price list", "/srv/shared/pricelist.ods", ""}};
        for (const auto &item : launches)
            (void)db->insert(QStringLiteral("LAUNCH"), QStringLiteral("LAUNCH_ID"),
                             {{QStringLiteral("LAUNCHDATE"), QDateTime(QDate(2026, 11, 2), QTime(9, 15))},
                              {QStringLiteral("LAUNCHDESC"), QString::fromLatin1(item[0])},
                              {QStringLiteral("LAUNCHFILE"), QString::fromLatin1(item[1])},
                              {QStringLiteral("LAUNCHPARM"), QString::fromLatin1(item[2])},
                              {QStringLiteral("LAUNCHUSER"), QStringLiteral("MGRACE")}});
        kv::launchpad::LinkListStore store(db);
        (void)store.writeUser(kv::launchpad::kLinksKey, 1, QStringLiteral("ADMIN"),
                              QStringLiteral("Vendor portal\thttps://vendor.example.com\t\r\nKnowledge base\thttps://kb.example.com\t\r\n"));
    }
    std::unique_ptr<DemoServer> server;
    std::shared_ptr<kv::db::Connection> db;
    int listsId = 0;
    kv::prompt::ScriptedPrompter prompter;
};

TEST(Gallery, TorvListEdit)
{
    LaunchPadDemo demo;
    ASSERT_TRUE(demo.db);
    kv::picklist::PickListStore store(demo.db);
    QWidget form;
    auto *layout = new QFormLayout(&form);
    auto *edit = new kv::picklist::TorvListEdit(store, demo.prompter, &form);
    edit->setListTable(QStringLiteral("INQUIRY"));
    edit->setListField(QStringLiteral("STATUS"));
    layout->addRow(QStringLiteral("Status"), edit);
    form.show();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("wa"));
    save(form, QStringLiteral("TorvListEdit"), QSize(320, 60));
}

TEST(Gallery, TListEditDlg)
{
    LaunchPadDemo demo;
    ASSERT_TRUE(demo.db);
    kv::picklist::PickListStore store(demo.db);
    kv::picklist::ListEditDlgController controller(store, demo.prompter);
    controller.setPermissions(kv::picklist::PermAdd | kv::picklist::PermEdit | kv::picklist::PermDelete | kv::picklist::PermOptions);
    ASSERT_TRUE(controller.setList(*store.load(demo.listsId)).ok());
    controller.setFocused(1);
    kv::picklist::TListEditDlg dialog(controller);
    dialog.refresh();
    save(dialog, QStringLiteral("TListEditDlg"), QSize(400, 300));
}

TEST(Gallery, TItemEditDlg)
{
    widgetApplication();
    kv::picklist::TItemEditDlg dialog;
    dialog.setValues(QStringLiteral("Waiting"), QStringLiteral("Waiting for the customer"));
    save(dialog, QStringLiteral("TItemEditDlg"), QSize(360, 130));
}

TEST(Gallery, TListEditCnfgDlg)
{
    widgetApplication();
    kv::prompt::ScriptedPrompter prompter;
    kv::picklist::TListEditCnfgDlg dialog(prompter);
    dialog.setValues(QStringLiteral("Inquiry Status"), false, true);
    save(dialog, QStringLiteral("TListEditCnfgDlg"), QSize(360, 150));
}

TEST(Gallery, TPickListEditDlg)
{
    LaunchPadDemo demo;
    ASSERT_TRUE(demo.db);
    kv::picklist::PickListRegistry registry(demo.db);
    auto kit = registry.attach(QStringLiteral("INQUIRY"), QStringLiteral("STATUS"));
    ASSERT_TRUE(kit.ok());
    kv::picklist::TPickListEditDlg dialog(registry, *kit, demo.prompter);
    dialog.SetListId({true, true, false});
    dialog.LocateValue(QStringLiteral("Wait"));
    save(dialog, QStringLiteral("TPickListEditDlg"), QSize(355, 315));
}

TEST(Gallery, Tfrm_LaunchManager)
{
    LaunchPadDemo demo;
    ASSERT_TRUE(demo.db);
    kv::launch::RecordingLauncher launcher;
    kv::launchpad::LaunchManagerController controller(demo.db, demo.prompter, launcher, {QStringLiteral("MGRACE"), {}});
    kv::launchpad::Tfrm_LaunchManager window(controller);
    save(window, QStringLiteral("Tfrm_LaunchManager"), QSize(560, 400));
}

TEST(Gallery, Tfrm_LaunchItemProperties)
{
    LaunchPadDemo demo;
    ASSERT_TRUE(demo.db);
    kv::launchpad::LaunchItemPropsController props(demo.prompter, true);
    kv::launchpad::LaunchRow row{0, QDateTime(QDate(2026, 11, 2), QTime(9, 15)), QStringLiteral("Remote support tool"),
                                 QStringLiteral("/opt/remote/rsupport"), QStringLiteral("--session"), QStringLiteral("MGRACE"), true};
    kv::launchpad::Tfrm_LaunchItemProperties dialog(props, row);
    save(dialog, QStringLiteral("Tfrm_LaunchItemProperties"), QSize(460, 230));
}

TEST(Gallery, TListLinksDlg)
{
    LaunchPadDemo demo;
    ASSERT_TRUE(demo.db);
    kv::launchpad::LinkListStore store(demo.db);
    kv::launchpad::ListLinksController controller(store, {1, QStringLiteral("ADMIN"), true});
    ASSERT_TRUE(controller.EditLinks().ok());
    kv::launchpad::TListLinksDlg dialog(controller, demo.prompter);
    dialog.setUp();
    save(dialog, QStringLiteral("TListLinksDlg"), QSize(520, 300));
}

TEST(Gallery, TLinkPropsDlg)
{
    widgetApplication();
    kv::prompt::ScriptedPrompter prompter;
    kv::launchpad::LinkPropsController props(prompter);
    props.EditLaunchItem(false);
    kv::launchpad::TLinkPropsDlg dialog(props);
    dialog.edDescription->setText(QStringLiteral("Price list"));
    dialog.edUrl->setText(QStringLiteral("/srv/shared/pricelist.ods"));
    dialog.applyMode();
    save(dialog, QStringLiteral("TLinkPropsDlg"), QSize(420, 140));
}

// Over the test link module: a contact manager whose contacts have company records.
TEST(Gallery, TAltContactSelectDlg)
{
    widgetApplication();
    using namespace kv::cmlinks;
    auto created = LinkObjectFactory::createFromLibrary(QStringLiteral(KVTEST_TESTLINK), testLinkClassId());
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    LinkRef link = *created;
    ASSERT_TRUE(queryInterface<IOrvModuleConfiguration>(link)->SetModuleConfiguration(QString()).valueOr(false));
    ASSERT_TRUE(queryInterface<IOrvContactManager>(link)->Login(QStringLiteral("MASTER"), QStringLiteral("secret")).valueOr(false));
    queryInterface<ITestLinkControl>(link)->companies()[QStringLiteral("CO-1")][QStringLiteral("Phone")] = QStringLiteral("0113 496 0000");
    TAltContactSelectDlg dialog;
    dialog.SetContactManager(link);
    ASSERT_TRUE(dialog.prepare(QStringLiteral("C-100")));
    save(dialog, QStringLiteral("TAltContactSelectDlg"), QSize(560, 320));
}

} // namespace
} // namespace kvtest
