// The administration programs in the window gallery: the report archive
// programs, the database utility's pages, the server tools menu and the
// upgrade wizard's pages.
#include <dbutil/mainform.h>
#include <migrate/migratewizard.h>
#include <reportarchive/exportform.h>
#include <reportarchive/importform.h>
#include <servertools/mainform.h>

#include <db/connection.h>
#include <launcher/recordinglauncher.h>
#include <newdb/newdatabase.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>
#include <schema/schemacheck.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include "gallery.h"

namespace kvtest {
namespace {

// Makes the application object on the first call and does nothing on later ones, so each test can
// call it whatever the order or selection of tests. The object is left alive for the rest of the
// process.
void application()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these have
    // to outlast the function call.
    static int argc = 1;
    static char name[] = "tst_gallery";
    static char *argv[] = {name, nullptr};
    // Qt allows one application object in a process.
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

void write(const QString &path, const QByteArray &bytes)
{
    // Creates missing parent folders such as Reports, because QFile does not create them. The file
    // is flushed and closed when f goes out of scope.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A server folder with a report catalogue and its layouts.
struct ArchiveServer {
    // Deletes the folder and its contents when the struct is destroyed, so the struct has to
    // outlive the exporters and importers that work in it.
    QTemporaryDir dir;
    QString server;
    // Also makes the application object, so a test that starts with an ArchiveServer can create
    // widgets straight away.
    ArchiveServer()
    {
        application();
        // Ends in a slash because the paths below are made by appending to it.
        server = dir.filePath(QStringLiteral("server")) + u'/';
        // Four reports in three groups, with a fourth group left empty.
        write(server + QStringLiteral("KVREPORTS.XML"),
              "<kelvaro-reports version=\"1.0\"><engines><engine name=\"standard\"/></engines><main-menu-reports>"
              "<report id=\"A\" engine=\"standard\" name=\"Inquiries by category\" filename=\"bycat.xml\" title=\"I\"/>"
              "<report id=\"B\" engine=\"standard\" name=\"Time logged per operator\" filename=\"time.xml\" title=\"T\"/>"
              "</main-menu-reports><inquiry-reports>"
              "<report id=\"C\" engine=\"standard\" name=\"Inquiry sheet\" filename=\"sheet.xml\" title=\"S\"/></inquiry-reports>"
              "<rma-reports><report id=\"D\" engine=\"standard\" name=\"Return slip\" filename=\"rma.xml\" title=\"R\"/></rma-reports>"
              "<known-issue-reports/></kelvaro-reports>");
        // Writes one minimal layout for each filename in the catalogue above. A report added there
        // needs its file name here as well.
        for (const char *name : {"bycat.xml", "time.xml", "sheet.xml", "rma.xml"})
            write(server + QStringLiteral("Reports/") + QLatin1String(name), "<report-design/>");
    }
};

TEST(GalleryAdmin, KvReportExport)
{
    ArchiveServer s;
    kv::prompt::ScriptedPrompter prompter;
    kv::reportarchive::ReportExporter exporter(s.server);
    ASSERT_TRUE(exporter.open().ok());
    kv::reportarchive::TfrmReportExport form(exporter, prompter);
    const QAbstractItemModel *tree = form.tree()->model();
    // The inner index is the first top-level row and the outer one its first child, so this makes
    // the first report of the first group current.
    form.tree()->setCurrentIndex(tree->index(0, 0, tree->index(0, 0)));
    // Adds the first child of the second group without clearing the selection, so the picture
    // shows chosen reports in two groups. It follows setCurrentIndex because that call would
    // replace the selection.
    form.tree()->selectionModel()->select(tree->index(0, 0, tree->index(1, 0)), QItemSelectionModel::Select);
    save(form, QStringLiteral("KvReportExport.TfrmReportExport"), QSize(420, 420));
}

TEST(GalleryAdmin, KvReportImportPages)
{
    ArchiveServer s;
    kv::prompt::ScriptedPrompter prompter;
    kv::reportarchive::ReportExporter exporter(s.server);
    ASSERT_TRUE(exporter.open().ok());
    const QString archive = s.dir.filePath(QStringLiteral("reports.KVZ"));
    // The import pages need a real archive, so the exporter makes one from the same server folder
    // first.
    ASSERT_TRUE(exporter.exportTo({1, 2, 4, 6}, archive).ok());
    // A separate folder, so that the import does not write over the reports it was made from.
    const QString target = s.dir.filePath(QStringLiteral("target"));
    kv::reportarchive::ReportImporter importer(target);
    ASSERT_TRUE(importer.open().ok());
    kv::reportarchive::TfrmReportImport wizard(importer, prompter);
    // Takes out the wizard's pauses, which would count against the waiting time further down.
    wizard.setDelays(0, 0);
    save(wizard, QStringLiteral("KvReportImport.Welcome"), QSize(520, 400));
    // The archive has to be filled in before the click, which leads from the welcome page to the
    // confirmation.
    wizard.fileEdit()->setText(archive);
    wizard.btnNextClick();
    save(wizard, QStringLiteral("KvReportImport.Confirm"), QSize(520, 400));
    wizard.btnNextClick();
    // The last step goes on after btnNextClick returns. qWaitFor keeps the event loop running
    // until the finished page is reached, or fails after five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.page() == kv::reportarchive::TfrmReportImport::Finished; }, 5000));
    save(wizard, QStringLiteral("KvReportImport.Finished"), QSize(520, 400));
}

TEST(GalleryAdmin, KvDbUtilPages)
{
    application();
    QTemporaryDir dir;
    kv::schema::installCanonicalNames();
    kv::db::DataLink link;
    link.providerName = QStringLiteral("SQLite");
    link.dataSource = dir.filePath(QStringLiteral("kelvaro.db"));
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("gallery-Secret");
    auto db = kv::newdb::createDatabase(link, options);
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    (void)(*db)->execute(QStringLiteral("UPDATE GLOBALSETTINGS SET Data = 'SMTPServer=mail.example\r\nSMTPPassword=hunter2' "
                                        "WHERE DataKey = 'POSTOFFICE'"));
    // Works on the connection that createDatabase returned, so the pages show the settings row
    // changed just above.
    kv::dbutil::TMaindata data(dir.path(), *db);
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    // Holds the addresses of data and prompter, so these are declared before it and the main form
    // after it; the form is then destroyed first.
    kv::dbutil::PageContext context{&data, &prompter, {}};
    // Supplies fixed workstation details in place of those of the machine running the test, so the
    // support page looks the same everywhere.
    context.report.workstation = [] {
        kv::WorkstationInfo w;
        w.operatingSystem = QStringLiteral("Debian GNU/Linux 12");
        w.computerName = QStringLiteral("HELPDESK-1");
        w.computerUser = QStringLiteral("admin");
        return w;
    };
    kv::dbutil::TMainForm host(context, &launcher);
    // No page has been asked for yet, so this is the one the program opens with.
    save(host, QStringLiteral("KvDbUtil.TLoginForm"), QSize(640, 440));
    // Goes straight to the named page, so no login has to be filled in for the picture.
    host.ShowPage(QStringLiteral("MainMenuForm"), false, true);
    save(host, QStringLiteral("KvDbUtil.TMainMenuForm"), QSize(640, 440));
    host.ShowPage(QStringLiteral("UniqueNumsForm"), false, true);
    save(host, QStringLiteral("KvDbUtil.TUniqueNumsForm"), QSize(640, 440));
    host.ShowPage(QStringLiteral("ConfigForm"), false, true);
    // The cast gives null if the current page is of another class, and the assertion then stops
    // the test before the pointer is used.
    auto *config = qobject_cast<kv::dbutil::TConfigForm *>(host.currentPage());
    ASSERT_NE(config, nullptr);
    // Chooses the first key, so that the page is pictured with an entry selected.
    config->cbKey->setCurrentIndex(0);
    save(host, QStringLiteral("KvDbUtil.TConfigForm"), QSize(640, 440));
    host.ShowPage(QStringLiteral("TechSupportInfo"), false, true);
    save(host, QStringLiteral("KvDbUtil.TTechSupportInfo"), QSize(640, 440));
}

TEST(GalleryAdmin, KvServerTools)
{
    application();
    QTemporaryDir dir;
    kv::servertools::ServerToolsSetup setup;
    setup.serverDir = dir.path() + u'/';
    setup.programFolder = dir.path() + u'/';
    // Takes the place of running a program: it ignores the name and arguments and reports exit
    // code 0, so nothing is started.
    kv::servertools::ServerTools tools(setup, [](const QString &, const QStringList &) -> kv::Result<int> { return 0; });
    kv::prompt::ScriptedPrompter prompter;
    kv::launch::RecordingLauncher launcher;
    kv::servertools::TForm1 form(tools, prompter, launcher);
    save(form, QStringLiteral("KvServerTools.TForm1"), QSize(420, 415));
}

TEST(GalleryAdmin, KvMigratePages)
{
    application();
    QTemporaryDir dir;
    // An ini file in the temporary folder serves as the registry, so the settings of the machine
    // are neither read nor changed.
    kv::registry::IniRegistry registry(dir.filePath(QStringLiteral("registry.ini")));
    kv::migrate::TData data(registry);
    kv::prompt::ScriptedPrompter prompter;
    kv::migrate::WizardContext context;
    context.data = &data;
    context.prompter = &prompter;
    kv::migrate::TForm1 form(context);
    save(form, QStringLiteral("KvMigrate.TWelcomeForm"), QSize(620, 460));
    // These pages are pictured on their own, outside the wizard window, which is why they are
    // saved at a smaller size than the welcome page.
    for (const char *page : {"TSelectOptions", "TMoveDatabase", "TMoveEmail", "TFinishedWizard"}) {
        // The page is made from its class name and owned here, so it is deleted at the end of each
        // round, before the next one is made and while the context still exists.
        std::unique_ptr<QWidget> widget(kv::migrate::createMigratePage(QLatin1String(page), context));
        ASSERT_NE(widget, nullptr);
        save(*widget, QStringLiteral("KvMigrate.") + QLatin1String(page), QSize(600, 360));
    }
}

} // namespace
} // namespace kvtest
