// The client's Reports menu: which reports it offers (rights, engines,
// enabled), the parameter files it writes and the reports it runs.
#include <client/reports/kvreportsdm.h>
#include <client/reports/reportsmenu.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>
#include <report/reportengine.h>
#include <reportpreview/reportpreviewwindow.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::client::reports;

namespace {

// QApplication keeps references to argc and argv for its whole life, so both are static. The
// object is created once and left in place, because a process can hold one application and later
// tests find it through instance().
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "tst_client_reports";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// The entries differ so that separate filter rules can be seen: R3 names an engine with no
// registry path, R4 is private and R5 is disabled. R1 writes "Standard" where the engine list has
// "standard" and must still be offered, so engine names match regardless of case. I1 is both
// disabled and private, yet has to print as a single-record report.
const char kCatalogue[] =
    "<kelvaro-reports version=\"1.0\"><engines><engine name=\"standard\"/><engine name=\"kvcrxi\"/>"
    "<engine name=\"absent\"/></engines>"
    "<main-menu-reports>"
    "<report id=\"R1\" engine=\"Standard\" name=\"Open inquiries\" filename=\"open.xml\" title=\"Open by [Who]\">"
    "<parameter name=\"Who\" caption=\"Operator\" datatype=\"String\" default=\"ANN\" fixed=\"0\"/></report>"
    "<report id=\"R2\" engine=\"kvcrxi\" name=\"Outside report\" filename=\"x.rpt\" title=\"X\"/>"
    "<report id=\"R3\" engine=\"absent\" name=\"Not installed\" filename=\"y.rpt\" title=\"Y\"/>"
    "<report id=\"R4\" engine=\"standard\" name=\"Private one\" filename=\"open.xml\" title=\"P\" private=\"True\"/>"
    "<report id=\"R5\" engine=\"standard\" name=\"Disabled\" filename=\"open.xml\" title=\"D\" enabled=\"False\"/>"
    "</main-menu-reports>"
    "<inquiry-reports><report id=\"I1\" engine=\"standard\" name=\"Inquiry sheet\" filename=\"sheet.xml\" "
    "title=\"Sheet\" enabled=\"False\" private=\"True\"/></inquiry-reports>"
    "<rma-reports/></kelvaro-reports>";

// Gives each test its own database file, server folder and registry file in a temporary directory,
// then builds the data module on them. Tests may therefore rewrite the catalogue without
// disturbing one another.
class ClientReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        kv::db::DataLink link;
        link.providerName = "SQLite";
        link.dataSource = m_dir.filePath("db.sqlite");
        m_db = *kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        ASSERT_TRUE(m_db->execute("CREATE TABLE INQUIRY (INQUIRY_ID INTEGER, INQNO TEXT, OPERID TEXT)").ok());
        // Two rows belong to ANN and one to BOB, so a report run for BOB must list exactly Q8.
        ASSERT_TRUE(m_db->execute("INSERT INTO INQUIRY VALUES (7, 'Q7', 'ANN'), (8, 'Q8', 'BOB'), (9, 'Q9', 'ANN')").ok());
        // The slash at the end matters, because the paths below are made by plain concatenation:
        // without it the catalogue would land in "serverKVREPORTS.XML".
        m_server = m_dir.filePath("server") + "/";
        QDir().mkpath(m_server + "REPORTS");
        write(m_server + "KVREPORTS.XML", kCatalogue);
        // The variable Who feeds the :Who parameter of the dataset, and ReportTitle receives the
        // title from the catalogue after its own [Who] is filled in. With BOB the page reads "Open
        // by BOB", then "Q8".
        write(m_server + "REPORTS/open.xml",
              "<report-design><variable name=\"Who\" category=\"Parameters\"/><variable name=\"ReportTitle\"/>"
              "<dataset name=\"q\">SELECT * FROM INQUIRY WHERE OPERID = :Who ORDER BY INQUIRY_ID</dataset>"
              "<band type=\"title\" name=\"T\" height=\"10\"><text width=\"100\">[ReportTitle]</text></band>"
              "<band type=\"master\" name=\"Row\" dataset=\"q\" height=\"6\"><text width=\"50\">[INQNO]</text></band>"
              "</report-design>");
        // This layout takes its values by the names RecordId and User. Record 9 with user ANN
        // selects one row and prints "Q9 for ANN".
        write(m_server + "REPORTS/sheet.xml",
              "<report-design><variable name=\"RecordId\" type=\"number\"/><variable name=\"User\"/>"
              "<dataset name=\"q\">SELECT * FROM INQUIRY WHERE INQUIRY_ID = :RecordId</dataset>"
              "<band type=\"master\" name=\"Row\" dataset=\"q\" height=\"6\"><text width=\"80\">[INQNO] for [User]</text></band>"
              "</report-design>");
        m_registry = std::make_unique<kv::registry::IniRegistry>(m_dir.filePath("registry.ini"));
        // A path is registered for kvcrxi and none for "absent". That difference alone keeps R2 in
        // the menu and drops R3.
        ASSERT_TRUE(m_registry->writeString("\\SOFTWARE\\Orvanel\\Kelvaro 4\\KVREPORTS", "kvcrxi", "/opt/x/kvcrxi").ok());
        m_dm = std::make_unique<TKvReportsDm>(m_db, *m_registry);
        m_dm->SetServerDir(m_server);
        m_dm->setExchangeFolder(m_dir.filePath("local/KVREPORTS"));
        // Fixed US formats keep the results independent of the locale of the machine running the
        // tests.
        m_dm->setFormatSettings(kv::FormatSettings::us());
    }

    // Opening with WriteOnly truncates, so a second call replaces the file, which the tests use to
    // swap catalogues. A failed ASSERT_TRUE leaves this helper but not its caller. The file is
    // closed on return, so the content is on disk before anyone reads it.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Flattens the menu to "caption:image" strings, so one comparison covers order, caption and
    // image number. If BuildMenu fails, the failure is recorded here and the list comes back
    // empty.
    QStringList captions(bool supervisor)
    {
        auto items = m_dm->BuildMenu(supervisor);
        EXPECT_TRUE(items.ok()) << items.error().toStdString();
        QStringList out;
        for (const ReportMenuItem &i : items.valueOr({}))
            out << QStringLiteral("%1:%2").arg(i.caption).arg(i.image);
        return out;
    }

    // Members are destroyed in reverse order, so the directory, declared first, is removed after
    // the connection has let go of its database file. The data module goes before the registry it
    // was built on.
    QTemporaryDir m_dir;
    std::shared_ptr<kv::db::Connection> m_db;
    QString m_server;
    std::unique_ptr<kv::registry::IniRegistry> m_registry;
    std::unique_ptr<TKvReportsDm> m_dm;
    kv::prompt::ScriptedPrompter m_prompter;
};

} // namespace

// A supervisor gains the private R4 and Configure, but not R3 or R5: a missing engine and
// enabled="False" hide a report from both kinds of user. The image number follows the engine, 32
// for standard and 33 for kvcrxi, while Configure has 34.
TEST_F(ClientReports, MenuIsFilteredByRightsEnginesAndEnabled)
{
    ASSERT_TRUE(m_dm->ConfigExists());
    EXPECT_EQ(captions(false), QStringList({"Open inquiries:32", "Outside report:33"}));
    EXPECT_EQ(captions(true), QStringList({"Open inquiries:32", "Outside report:33", "Private one:32", "Configure:34"}));
    // The catalogue lists three engines but one counts as installed: the standard engine is not in
    // this list, and "absent" has no path.
    ASSERT_EQ(m_dm->installedEngines().size(), 1);
    EXPECT_EQ(m_dm->installedEngines()[0].second, "/opt/x/kvcrxi");
}

// A missing engines section is an error, while an empty one is accepted. A missing
// main-menu-reports section just means no reports. The same data module sees both rewritten files,
// so BuildMenu has to read the catalogue again on each call.
TEST_F(ClientReports, CatalogueWithoutEnginesOrReportsSections)
{
    write(m_server + "KVREPORTS.XML", "<kelvaro-reports><main-menu-reports/></kelvaro-reports>");
    auto items = m_dm->BuildMenu(true);
    ASSERT_FALSE(items.ok());
    EXPECT_EQ(items.error(), "Missing engine configuration in KVREPORTS.XML");
    write(m_server + "KVREPORTS.XML", "<kelvaro-reports><engines/></kelvaro-reports>");
    EXPECT_EQ(captions(true), QStringList({"Configure:34"}));
    EXPECT_EQ(captions(false), QStringList());
}

TEST_F(ClientReports, MenuItemsGoAboveTheSeparatorAndConfigureBelow)
{
    QWidget window;
    QMenu menu;
    // Two separators divide the menu in three. What stands above the first and below the last is
    // replaced, and "Fixed item" between them must survive.
    menu.addAction("old report");
    menu.addSeparator();
    menu.addAction("Fixed item");
    menu.addSeparator();
    menu.addAction("old configure");
    ReportsMenu reports(*m_dm, m_prompter, &window);
    ASSERT_TRUE(reports.BuildMenu(&menu, true).ok());
    QStringList texts;
    for (QAction *a : menu.actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, QStringList({"Open inquiries", "Outside report", "Private one", "-", "Fixed item", "-", "Configure"}));
    int configured = 0;
    // The handler is set after the menu was built, so the Configure action has to look it up when
    // triggered rather than keep a copy from build time.
    reports.setConfigureHandler([&] { ++configured; });
    menu.actions().last()->trigger();
    EXPECT_EQ(configured, 1);
    ASSERT_TRUE(reports.BuildMenu(&menu, false).ok());
    // Without supervisor rights the five actions are two reports, a separator, "Fixed item" and a
    // separator. Leftovers from the earlier build of seven would raise the count.
    EXPECT_EQ(menu.actions().size(), 5) << "rebuilding replaces the items";
}

TEST_F(ClientReports, MenuReportRunsWithTheDialogsValuesUntilCancel)
{
    QWidget window;
    QMenu menu;
    menu.addSeparator();
    ReportsMenu reports(*m_dm, m_prompter, &window);
    ASSERT_TRUE(reports.BuildMenu(&menu, false).ok());
    int shown = 0;
    // Takes the place of showing the dialog: true counts as OK and false as Cancel. The first call
    // accepts and the second cancels, which gives one run and two showings.
    reports.setDialogRunner([&](QDialog &dialog) {
        if (shown++ > 0)
            return false; // the dialog comes back after the run; Cancel ends
        // The edit field is found by its object name, "ed" followed by the parameter name. BOB
        // replaces the default ANN, so the result shows that the typed value was used.
        dialog.findChild<QLineEdit *>("edWho")->setText("BOB");
        return true;
    });
    menu.actions().first()->trigger();
    EXPECT_EQ(shown, 2);
    auto *preview = window.findChild<kv::report::ReportPreviewWindow *>("ReportPreview");
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->state().model().pages[0].texts(), QStringList({"Open by BOB", "Q8"}));
    QFile file(m_dm->parameterFile("R1"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The title is stored with [Who] already replaced, and the lines end in CR LF. The comparison
    // is byte for byte, so a change in attribute order or line ends fails here.
    EXPECT_EQ(file.readAll(), "<report-params><values title=\"Open by BOB\">\r\n"
                              "<param name=\"Who\" datatype=\"String\">BOB</param>\r\n</values></report-params>");
}

TEST_F(ClientReports, OutsideReportGetsItsIdAndPreview)
{
    QStringList calls;
    // Records the command line instead of starting a program and reports exit code 0.
    m_dm->setRunner([&](const QString &program, const QStringList &args) -> kv::Result<int> {
        calls << program + " " + args.join(' ');
        return 0;
    });
    ASSERT_TRUE(m_dm->BuildMenu(false).ok());
    // The index refers to the menu just built, so BuildMenu has to come first. Entry 0 is R1 and
    // entry 1 is R2.
    auto run = m_dm->runReport(m_dm->node(1), "<report-params><values title=\"X\">\r\n</values></report-params>");
    ASSERT_TRUE(run.ok());
    // Success without a value is the normal outcome for an outside engine: the program does its
    // own preview and no pages come back.
    EXPECT_FALSE(run->has_value());
    EXPECT_EQ(calls, QStringList({"/opt/x/kvcrxi R2 PREVIEW"}));
    EXPECT_TRUE(QFile::exists(m_dm->parameterFile("R2")));
}

TEST_F(ClientReports, SingleRecordReportIgnoresEnabledAndPrivateAndBindsTheRecord)
{
    auto reports = m_dm->singleReports('i');
    ASSERT_TRUE(reports.ok());
    ASSERT_EQ(reports->size(), 1);
    // Record 9 is bound to RecordId and ANN to User. The parameter file written on the way differs
    // from the menu's: it has a line break after the root tag and puts User before RecordId.
    auto pages = m_dm->printSingle(reports->first(), "ANN", 9);
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    ASSERT_TRUE(pages->has_value());
    EXPECT_EQ((*pages)->pages[0].texts(), QStringList({"Q9 for ANN"}));
    QFile file(m_dm->parameterFile("I1"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "<report-params>\r\n<values title=\"Sheet\">\r\n"
                              "<param name=\"User\" datatype=\"string\">ANN</param>\r\n"
                              "<param name=\"RecordId\" datatype=\"number\">9</param>\r\n"
                              "</values></report-params>\r\n");
    // The inquiry section is the one filled section for single records, so an empty section, a
    // missing one and an unknown letter must all end in the same message.
    for (QChar kind : {QChar('R'), QChar('B'), QChar('X')}) {
        auto none = m_dm->singleReports(kind);
        ASSERT_FALSE(none.ok());
        EXPECT_EQ(none.error(), "Unable to print.\r\n\r\nThere are no single reports currently configured.");
    }
}

TEST_F(ClientReports, SinglePrintShowsThePickerOnlyForSeveralReports)
{
    QWidget window;
    ReportsMenu reports(*m_dm, m_prompter, &window);
    int dialogs = 0;
    reports.setDialogRunner([&](QDialog &) {
        ++dialogs;
        return true;
    });
    // With one inquiry report there is nothing to choose, so it goes straight to the preview and
    // the dialog runner stays uncalled.
    reports.PrintSingleReport('I', 7, "ANN");
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(window.findChild<kv::report::ReportPreviewWindow *>("ReportPreview"));

    // Adds a second inquiry report by putting it in front of the closing tag, in a copy of the
    // catalogue.
    QByteArray two = kCatalogue;
    two.replace("</inquiry-reports>", "<report id=\"I2\" engine=\"standard\" name=\"Second sheet\" filename=\"sheet.xml\" "
                                      "title=\"Sheet 2\"/></inquiry-reports>");
    write(m_server + "KVREPORTS.XML", two);
    TKvReportsDm dm(m_db, *m_registry);
    dm.SetServerDir(m_server);
    dm.setExchangeFolder(m_dir.filePath("local/KVREPORTS"));
    ReportsMenu again(dm, m_prompter, &window);
    QStringList offered;
    again.setDialogRunner([&](QDialog &dialog) {
        // The cast gives null for a different dialog. The loop then does not run and the
        // comparison of the offered names fails, rather than the test crashing.
        auto *picker = qobject_cast<TSelectSingleReport *>(&dialog);
        for (int i = 0; picker && i < picker->list()->model()->rowCount(); ++i)
            offered << picker->list()->model()->index(i, 0).data().toString();
        EXPECT_EQ(dialog.windowTitle(), "Please select a report");
        return false;
    });
    again.PrintSingleReport('I', 7, "ANN");
    EXPECT_EQ(offered, QStringList({"Inquiry sheet", "Second sheet"}));
    // Clearing first makes text 0 the message of the next call.
    m_prompter.clear();
    again.PrintSingleReport('R', 7, "ANN");
    EXPECT_EQ(m_prompter.texts().value(0), noSingleReports());
}
