// The report windows in the window gallery: KvReports' main page, its
// parameter editor and default-date dialog, the designer, the report
// parameters dialog and a preview page.
#include <admin/reports/mainform.h>
#include <admin/reports/paramedit.h>
#include <admin/reports/reportdesigner.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>
#include <reportpreview/getrptparamsdlg.h>
#include <reportpreview/reportpreviewwindow.h>
#include <testsupport.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include "gallery.h"

namespace kvtest {
namespace {


// Builds a small report server in a temporary folder and takes pictures of the report windows over
// it. ReportsServer writes the catalogue, one design and a SQLite database, and the tests that
// need data hand its members to the manager, the engines and the windows. The dialogs without data
// only need application(), which creates the QApplication once and leaves it alive for later
// tests. Objects built on a ReportsServer must be declared after it, so that they go away before
// its folder does.
void application()
{
    // QApplication keeps referring to argc and argv for as long as it lives, so they are static
    // and outlast this call.
    static int argc = 1;
    // A writable array and not a literal, because argv holds pointers to non-const characters.
    static char name[] = "tst_gallery";
    static char *argv[] = {name, nullptr};
    // Qt allows one application object per process, so a second call must find the first one and
    // do nothing.
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// A server folder with a catalogue, two designs and a small database.
struct ReportsServer {
    // Declared first and so destroyed last: members go in reverse order, and the folder is removed
    // after the registry and this object's hold on the database are gone.
    QTemporaryDir dir;
    QString server;
    std::shared_ptr<kv::db::Connection> db;
    std::unique_ptr<kv::registry::IniRegistry> registry;
    kv::prompt::ScriptedPrompter prompter;

    ReportsServer()
    {
        // Runs here so that tests which start with a ReportsServer need no call of their own
        // before they create widgets.
        application();
        // The trailing slash is part of the value, because file names are appended to it directly,
        // here and in the paths below.
        server = dir.filePath(QStringLiteral("server")) + u'/';
        // mkpath creates the server folder and REPORTS in one call. Both must exist before write()
        // is used, since opening a file does not create its folders.
        QDir().mkpath(server + QStringLiteral("REPORTS"));
        kv::db::DataLink link;
        link.providerName = QStringLiteral("SQLite");
        link.dataSource = dir.filePath(QStringLiteral("db.sqlite"));
        db = *kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        (void)db->execute(QStringLiteral("CREATE TABLE USERS (USERS_ID INTEGER PRIMARY KEY, OPERID TEXT, SUPERVISOR INTEGER, "
                                         "SEC_REPORT_CONF INTEGER, OPPASS TEXT, OPPASSHASH TEXT)"));
        (void)db->execute(QStringLiteral("INSERT INTO USERS VALUES (1, 'BOSS', 1, 0, NULL, NULL)"));
        (void)db->execute(QStringLiteral("CREATE TABLE INQ (ID INTEGER, INQNO TEXT, CATEGORY TEXT, DESCR TEXT, AMOUNT REAL)"));
        // Forty rows give the report two groups, 15 of Hardware and 25 of Software. For example, i
        // = 16 becomes Q00016, Software, floor 2 (16 % 7) and the amount 20.00.
        for (int i = 1; i <= 40; ++i)
            (void)db->execute(QStringLiteral("INSERT INTO INQ VALUES (:i, :n, :c, :d, :a)"),
                              {{QStringLiteral(":i"), i}, {QStringLiteral(":n"), QStringLiteral("Q%1").arg(i, 5, 10, QLatin1Char('0'))},
                               {QStringLiteral(":c"), i <= 15 ? QStringLiteral("Hardware") : QStringLiteral("Software")},
                               {QStringLiteral(":d"), QStringLiteral("Printer on floor %1 does not print").arg(i % 7)},
                               {QStringLiteral(":a"), i * 1.25}});
        // The catalogue has one engine and four reports, three for the main menu and one for
        // inquiries; one of the three is disabled. The last two sections are empty.
        write(server + QStringLiteral("KVREPORTS.XML"),
              "<kelvaro-reports version=\"1.0\"><engines><engine name=\"standard\" caption=\"Kelvaro Standard Reports\" "
              "canedit=\"false\" alterparams=\"true\" preview=\"true\" print=\"true\" contype=\"internal\"/></engines>"
              "<main-menu-reports>"
              "<report id=\"A\" engine=\"standard\" name=\"Inquiries by category\" filename=\"bycat.xml\" title=\"Inquiries\"/>"
              "<report id=\"B\" engine=\"standard\" name=\"Time logged per operator\" filename=\"time.xml\" title=\"Time\"/>"
              "<report id=\"C\" engine=\"standard\" name=\"Old summary\" filename=\"old.xml\" title=\"Old\" enabled=\"False\"/>"
              "</main-menu-reports><inquiry-reports>"
              "<report id=\"D\" engine=\"standard\" name=\"Inquiry sheet\" filename=\"sheet.xml\" title=\"Inquiry\"/>"
              "</inquiry-reports><rma-reports/><known-issue-reports/></kelvaro-reports>");
        // The name must match the filename attribute of report A in the catalogue. The other
        // entries get no design here, so a test that opens a design has to use A.
        write(server + QStringLiteral("REPORTS/bycat.xml"), designXml());
        registry = std::make_unique<kv::registry::IniRegistry>(dir.filePath(QStringLiteral("registry.ini")));
    }

    // Static, so that the preview test can parse the design without going through the catalogue or
    // its file.
    static QByteArray designXml()
    {
        // The dataset is sorted by CATEGORY first, which keeps the rows of one group header
        // together; the band's condition names the same column. The row's last column starts at
        // 150 and is 36 wide, so it ends at 186, the width of the header line and the footer.
        return "<report-design name=\"Inquiries by category\" margin=\"12\">\n"
               "  <variable name=\"Title\" category=\"Parameters\" value=\"Inquiries by category\"/>\n"
               "  <dataset name=\"inq\">SELECT * FROM INQ ORDER BY CATEGORY, ID</dataset>\n"
               "  <band type=\"page-header\" name=\"Header\" height=\"14\">\n"
               "    <text width=\"186\" height=\"9\" size=\"16\" bold=\"true\">[Title]</text>\n"
               "    <line top=\"11\" width=\"186\" height=\"0\" line-width=\"0.5\"/>\n"
               "  </band>\n"
               "  <band type=\"group-header\" name=\"Cat\" condition=\"CATEGORY\" height=\"9\">\n"
               "    <box width=\"186\" height=\"7\" fill=\"#dde6f0\"/>\n"
               "    <text left=\"2\" top=\"1\" width=\"120\" bold=\"true\">[CATEGORY]</text>\n"
               "  </band>\n"
               "  <band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"6\">\n"
               "    <text width=\"25\">[INQNO]</text><text left=\"25\" width=\"120\">[DESCR]</text>\n"
               "    <text left=\"150\" width=\"36\" align=\"right\" format=\"%2.2f\">[AMOUNT]</text>\n"
               "  </band>\n"
               "  <band type=\"page-footer\" name=\"Footer\" height=\"8\">\n"
               "    <text width=\"186\" size=\"8\" align=\"center\">Page [Page#] of [TotalPages#]</text>\n"
               "  </band>\n"
               "</report-design>\n";
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        // Opening for writing replaces an existing file, and the destructor of QFile flushes and
        // closes it on return.
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
};

TEST(GalleryReports, KvReportsTMainForm)
{
    ReportsServer s;
    kv::reports::ReportManager manager(s.server, s.db, *s.registry, s.prompter);
    kv::reports::TFastReportsEngine engine(s.server, s.db);
    kv::reports::TMainForm form(manager, engine, s.prompter);
    // BOSS is the one user the constructor inserted, with SUPERVISOR set to 1.
    form.applyCommandLine(QStringLiteral("BOSS"));
    // The inner index is the first top-level node and the outer one its first child, so an entry
    // below a group is selected and not the group.
    form.tree()->setCurrentIndex(form.tree()->model()->index(0, 0, form.tree()->model()->index(0, 0)));
    save(form, QStringLiteral("KvReports.TMainForm"), QSize(720, 480));
}

TEST(GalleryReports, KvReportsTfrmParamEdit)
{
    application();
    kv::reports::TfrmParamEdit dialog(kv::FormatSettings::us());
    dialog.setParameter({QStringLiteral("Status"), QStringLiteral("Inquiry status"), QStringLiteral("String"),
                         QStringLiteral("Open"), true, {QStringLiteral("Open"), QStringLiteral("Closed"), QStringLiteral("Waiting")},
                         false, true});
    save(dialog, QStringLiteral("KvReports.TfrmParamEdit"), QSize(300, 360));
}

TEST(GalleryReports, KvReportsTDefaultDateDlg)
{
    application();
    kv::reports::TDefaultDateDlg dialog(kv::FormatSettings::us());
    save(dialog, QStringLiteral("KvReports.TDefaultDateDlg"), QSize(258, 235));
}

TEST(GalleryReports, KvReportsTReportDesigner)
{
    ReportsServer s;
    kv::reports::ReportManager manager(s.server, s.db, *s.registry, s.prompter);
    // The login comes before the manager's reports are read. An assertion guards it, because the
    // [0][0] below needs a first group with at least one entry.
    ASSERT_TRUE(manager.loginVerified(QStringLiteral("BOSS")));
    kv::reports::TFastReportsEngine engine(s.server, s.db);
    kv::reports::TReportDesigner designer(engine, manager.reports()[0][0].element, s.prompter);
    // The zoom is set on the preview's state before refresh(), so that the page is drawn smaller
    // beside the designer's other parts.
    designer.preview()->state().setZoom(0.6);
    designer.preview()->refresh();
    save(designer, QStringLiteral("KvReports.TReportDesigner"), QSize(1200, 800));
}

TEST(GalleryReports, TGetRptParamsDlg)
{
    application();
    QDomDocument doc;
    // The parameters cover a date, an end date, a free string, a string with a list of values, and
    // a Boolean, so the dialog has to show different kinds of input together.
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<report title=\"Calls from [From] to [To]\">"
        "<parameter name=\"From\" caption=\"From date\" datatype=\"Date\" default=\"THISMONTH\" fixed=\"0\"/>"
        "<parameter name=\"To\" caption=\"To date\" datatype=\"EndDate\" default=\"TODAY\" fixed=\"0\"/>"
        "<parameter name=\"Operator\" caption=\"Operator\" datatype=\"String\" default=\"ANN\" fixed=\"0\"/>"
        "<parameter name=\"Status\" caption=\"Status\" datatype=\"String\" default=\"Open\" fixed=\"0\">"
        "<value>Open</value><value>Closed</value></parameter>"
        "<parameter name=\"Billable\" caption=\"Billable only\" datatype=\"Boolean\" default=\"True\" fixed=\"0\"/>"
        "</report>")));
    // The model gets a fixed time, 4 March 2026 at 9:00, so that defaults such as TODAY and
    // THISMONTH do not depend on the day the test runs.
    kv::reports::TGetRptParamsDlg dialog{kv::reports::ReportParamsModel(
        kv::FormatSettings::us(), QDateTime(QDate(2026, 3, 4), QTime(9, 0)))};
    ASSERT_TRUE(dialog.RenderParams(doc.documentElement()).ok());
    save(dialog, QStringLiteral("TGetRptParamsDlg"), QSize(369, 355));
}

TEST(GalleryReports, ReportPreviewWindow)
{
    ReportsServer s;
    kv::report::ReportEngine engine;
    auto design = kv::report::parseDesign(ReportsServer::designXml());
    ASSERT_TRUE(design.ok());
    // The engine needs both the design and the connection before prepare(), which runs the
    // design's query to build the pages.
    engine.setDesign(*design);
    engine.setConnection(s.db);
    auto model = engine.prepare();
    ASSERT_TRUE(model.ok()) << model.error().toStdString();
    kv::report::ReportPreviewWindow window(s.prompter);
    // The pages are moved into the window, so model must not be used after this line.
    window.setReport(std::move(*model));
    window.state().setZoom(0.9);
    window.refresh();
    save(window, QStringLiteral("ReportPreviewWindow"), QSize(900, 1000));
}

} // namespace
} // namespace kvtest
