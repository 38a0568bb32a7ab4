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

#include <launcher/recordinglauncher.h>
#include <mailview/frmemailview.h>
#include <mailviewer/splashform.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>
#include <testsupport.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "gallery.h"

using namespace kv::client;

namespace kvtest {
namespace {

TEST(Gallery, TLoginFrm)
{
    // Qt needs the application object before the first widget is made.
    widgetApplication();
    auto server = DemoServer::create(Engine::SQLite);
    ASSERT_NE(server, nullptr);
    auto c = server->connect();
    ASSERT_TRUE(c.ok());
    kv::prompt::ScriptedPrompter prompter;
    // The dialog works through this controller, and the controller through the connection and the
    // prompter. Locals are destroyed in reverse order, so the dialog goes first and the server
    // last; keep the declarations in this order.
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
    // If the start fails, the messages the program showed to the prompter are printed, since they
    // tell why.
    ASSERT_TRUE(client.program->start()) << client.prompter.texts().join(QLatin1Char('|')).toStdString();
    TMainForm *form = client.program->mainForm();
    // Takes the window out of a maximised state, in which it would not keep the fixed size that
    // save asks for.
    form->showNormal();
    // The tab captions carry the operator's counts from the start.
    EXPECT_TRUE(form->tabCaption(Page::Current).startsWith(QStringLiteral("Current (")));
    save(*form, QStringLiteral("TMainForm"), QSize(1280, 800));
}

TEST(Gallery, TAlarmDialog)
{
    widgetApplication();
    TAlarmDialog dialog;
    // Both flags are passed together, so the dialog is prepared for a scheduler alert and an
    // e-mail alert at once.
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
    // The context below stores the addresses of this object and of the prompter, so both are
    // declared before it and outlive the controller and the window.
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
    // The three settings groups are written before TMainData is created from the options of the
    // same folders.
    folders.setGroup(QStringLiteral("SCHEDULER"), QStringLiteral("ScheduleAdvanced=0"));
    folders.setGroup(QStringLiteral("POSTOFFICE"), QStringLiteral("SENDMETHOD=POSTOFFICE\nPOP3CheckFrequency=5"));
    folders.setGroup(QStringLiteral("ESCSERVER"), QStringLiteral("UseEscSvr=-1\nEscInterval=15"));
    auto data = kv::scheduler::TMainData::create(folders.options());
    ASSERT_TRUE(data.ok()) << data.error().toStdString();
    kv::scheduler::SchedulerCore::Options options;
    // Keeps the picture independent of notices that other programs might send during the run.
    options.listenForNotices = false;
    kv::scheduler::SchedulerCore core(**data, options);
    kv::scheduler::TMainForm form(core);
    // Installed before FormCreate starts the form's work, so that scripts run from then on are the
    // recording ones.
    folders.installRecordingScripts();
    form.FormCreate();
    // With the schedule stopped, the direct call of Timer1Timer below brings the form up to date
    // at a known moment instead of whenever the timer happens to fire.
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
    // The database starts without the program's tables, so the schema is created before the patch
    // program is pointed at it.
    ASSERT_TRUE(kv::newdb::createSchema(**c, options).ok());
    // The controller gets the path of a link file and not the open connection, along with the
    // definition file to compare with.
    kv::dbpatch::PatchController controller({}, (*made)->writeUdl(), QStringLiteral(KV_SHIPPED_DEFINITION));
    kv::dbpatch::TForm1 form(controller);
    save(form, QStringLiteral("KvDbPatch.TForm1"), QSize(560, 400));
}

TEST(Gallery, TfrmEmailView)
{
    widgetApplication();
    kv::launch::RecordingLauncher launcher;
    kv::prompt::ScriptedPrompter prompter;
    kv::mailview::TfrmEmailView view(launcher, prompter);
    // The macro and the file name are joined by the compiler, so the macro has to be a string
    // literal.
    ASSERT_TRUE(view.loadMessageFile(QStringLiteral(KV_MAILVIEW_DATA "/hostilenames.kve")));
    save(view, QStringLiteral("TfrmEmailView"), QSize(820, 620));
}

TEST(Gallery, KvMailViewerTForm1)
{
    widgetApplication();
    kv::mailviewer::TForm1 splash;
    save(splash, QStringLiteral("KvMailViewer.TForm1"), QSize(360, 180));
}

// Over the test link module: a contact manager whose contacts have company records.
TEST(Gallery, TAltContactSelectDlg)
{
    widgetApplication();
    using namespace kv::cmlinks;
    // Loads the module from its library file by class id. The steps after it depend on order:
    // configure the module, log in, add the company data, then hand the link to the dialog.
    auto created = LinkObjectFactory::createFromLibrary(QStringLiteral(KVTEST_TESTLINK), testLinkClassId());
    ASSERT_TRUE(created.ok()) << created.error().toStdString();
    LinkRef link = *created;
    // queryInterface asks the same link object for another of its interfaces. valueOr(false) turns
    // an error into false, so the assertion catches a call that failed as well as one that
    // answered no.
    ASSERT_TRUE(queryInterface<IOrvModuleConfiguration>(link)->SetModuleConfiguration(QString()).valueOr(false));
    ASSERT_TRUE(queryInterface<IOrvContactManager>(link)->Login(QStringLiteral("MASTER"), QStringLiteral("secret")).valueOr(false));
    // Writes through the returned map into the module's own data, adding company CO-1 with a phone
    // number. It is done before prepare so that the dialog can find the record.
    queryInterface<ITestLinkControl>(link)->companies()[QStringLiteral("CO-1")][QStringLiteral("Phone")] = QStringLiteral("0113 496 0000");
    TAltContactSelectDlg dialog;
    dialog.SetContactManager(link);
    // The contact manager has to be set before this call, which looks up the contact by its id.
    ASSERT_TRUE(dialog.prepare(QStringLiteral("C-100")));
    save(dialog, QStringLiteral("TAltContactSelectDlg"), QSize(560, 320));
}

} // namespace
} // namespace kvtest
