// The windows of KvReports on the offscreen platform.
#include <admin/reports/mainform.h>
#include <admin/reports/paramedit.h>
#include <admin/reports/reportdesigner.h>

#include <db/connection.h>
#include <passwords/userpasswords.h>
#include <prompter/scriptedprompter.h>
#include <registry/iniregistry.h>
#include <reportpreview/reportpreviewwindow.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kv::reports;

namespace {

// Widgets need a QApplication, and there can be only one in a process, so the first test creates
// it and later ones reuse it. QApplication keeps a reference to argc and uses argv for its whole
// life, which is why these are static.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "tst_admin_reports";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Sets up a small server folder with two filled groups, one engine and an inquiry table, so that
// the windows work on real data. Each test builds its own window on the shared manager, engine and
// prompter.
class ReportsWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before a test creates its first widget.
        ensureApplication();
        kv::db::DataLink link;
        link.providerName = "SQLite";
        link.dataSource = m_dir.filePath("db.sqlite");
        m_db = *kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        ASSERT_TRUE(m_db->execute("CREATE TABLE USERS (USERS_ID INTEGER PRIMARY KEY, OPERID TEXT, SUPERVISOR INTEGER, "
                                  "SEC_REPORT_CONF INTEGER, OPPASS TEXT, OPPASSHASH TEXT)").ok());
        // BOSS is a supervisor with no password stored; the tests log in by name alone.
        ASSERT_TRUE(m_db->execute("INSERT INTO USERS VALUES (1, 'BOSS', 1, 0, NULL, NULL)").ok());
        ASSERT_TRUE(m_db->execute("CREATE TABLE INQ (ID INTEGER, INQNO TEXT)").ok());
        // Five rows, Q1 to Q5, are what the designer test counts its pages by.
        for (int i = 1; i <= 5; ++i)
            ASSERT_TRUE(m_db->execute("INSERT INTO INQ VALUES (:i, :n)", {{":i", i}, {":n", QStringLiteral("Q%1").arg(i)}}).ok());
        m_server = m_dir.filePath("server") + "/";
        QDir().mkpath(m_server + "REPORTS");
        QFile catalogue(m_server + "KVREPORTS.XML");
        ASSERT_TRUE(catalogue.open(QIODevice::WriteOnly));
        catalogue.write("<kelvaro-reports version=\"1.0\"><engines><engine name=\"standard\" caption=\"Kelvaro Standard "
                        "Reports\" alterparams=\"true\" preview=\"true\"/></engines><main-menu-reports>"
                        "<report id=\"A\" engine=\"standard\" name=\"Inquiry list\" filename=\"list.xml\" title=\"List\"/>"
                        "<report id=\"B\" engine=\"standard\" name=\"Disabled report\" filename=\"off.xml\" title=\"Off\" "
                        "enabled=\"False\"/></main-menu-reports><inquiry-reports><report id=\"C\" engine=\"standard\" "
                        "name=\"Single inquiry\" filename=\"one.xml\" title=\"One\"/></inquiry-reports><rma-reports/>"
                        "<known-issue-reports/></kelvaro-reports>");
        // The object stays in scope until SetUp ends, so the explicit close is what puts the text
        // on disk at this point.
        catalogue.close();
        m_registry = std::make_unique<kv::registry::IniRegistry>(m_dir.filePath("registry.ini"));
        m_manager = std::make_unique<ReportManager>(m_server, m_db, *m_registry, m_prompter);
        m_engine = std::make_unique<TFastReportsEngine>(m_server, m_db);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<kv::db::Connection> m_db;
    QString m_server;
    std::unique_ptr<kv::registry::IniRegistry> m_registry;
    kv::prompt::ScriptedPrompter m_prompter;
    std::unique_ptr<ReportManager> m_manager;
    std::unique_ptr<TFastReportsEngine> m_engine;
};

} // namespace

// Page 0 is the login, page 1 the tree and page 2 the report page. A user named on the command
// line skips the first.
TEST_F(ReportsWindows, CommandLineLogsInAndShowsTheTree)
{
    TMainForm form(*m_manager, *m_engine, m_prompter);
    EXPECT_EQ(form.windowTitle(), "Kelvaro Reports Configuration");
    EXPECT_EQ(form.pages()->currentIndex(), 0);
    form.applyCommandLine("BOSS");
    // If the login fails, the page stays at 0, and the prompter's texts are printed to tell why.
    ASSERT_EQ(form.pages()->currentIndex(), 1) << m_prompter.texts().join('|').toStdString();
    const QAbstractItemModel *tree = form.tree()->model();
    ASSERT_EQ(tree->rowCount(), 2);
    const QModelIndex mainMenu = tree->index(0, 0);
    EXPECT_EQ(mainMenu.data().toString(), "Main Menu Reports");
    // A disabled report is still listed; only its Enabled role differs.
    EXPECT_EQ(tree->index(1, 0, mainMenu).data().toString(), "Disabled report");
    EXPECT_FALSE(tree->index(1, 0, mainMenu).data(int(ReportTreeRole::Enabled)).toBool());
    EXPECT_TRUE(form.tree()->isExpanded(mainMenu));
    // No report is selected yet. Selecting one below is enough to switch the actions on, with no
    // further call.
    EXPECT_FALSE(form.action("Edit Report")->isEnabled());
    form.tree()->setCurrentIndex(tree->index(0, 0, mainMenu));
    EXPECT_TRUE(form.action("Edit Report")->isEnabled());
    EXPECT_TRUE(form.action("Designer")->isVisible());
    // The first of two reports can move down but not up.
    EXPECT_FALSE(form.action("Move Up")->isEnabled());
    EXPECT_TRUE(form.action("Move Down")->isEnabled());
}

TEST_F(ReportsWindows, AddReportThroughTheReportPage)
{
    TMainForm form(*m_manager, *m_engine, m_prompter);
    form.applyCommandLine("BOSS");
    // The selected group decides the type preset on the new page, here Single Inquiry Report.
    form.tree()->setCurrentIndex(form.tree()->model()->index(1, 0));
    form.addReportClick();
    ASSERT_EQ(form.pages()->currentIndex(), 2);
    // With one engine in the catalogue the choice is already made and locked.
    EXPECT_EQ(form.engineChoice()->currentData().toString(), "standard");
    EXPECT_FALSE(form.engineChoice()->isEnabled());
    EXPECT_EQ(form.typeChoice()->currentText(), "Single Inquiry Report");
    // OK stays off until name, file and title are all filled in.
    EXPECT_FALSE(form.reportOk()->isEnabled());
    QTest::keyClicks(form.reportName(), "Inquiry sheet");
    QTest::keyClicks(form.reportFile(), "sheet.xml");
    QTest::keyClicks(form.reportTitle(), "Sheet");
    EXPECT_TRUE(form.reportOk()->isEnabled());
    QTest::mouseClick(form.reportOk(), Qt::LeftButton);
    EXPECT_EQ(form.pages()->currentIndex(), 1);
    const QModelIndex inquiryGroup = form.tree()->model()->index(1, 0);
    // The tree must show the new report at once, after the one already in the group.
    EXPECT_EQ(form.tree()->model()->rowCount(inquiryGroup), 2);
    EXPECT_EQ(form.tree()->model()->index(1, 0, inquiryGroup).data().toString(), "Inquiry sheet");
    // The change is only in memory until now; closing the window saves the catalogue, which is
    // then read back from disk.
    form.close();
    EXPECT_TRUE(QFile(m_server + "KVREPORTS.XML").open(QIODevice::ReadOnly));
    auto saved = ReportCatalogue::load(m_server + "KVREPORTS.XML");
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved->reports(ReportSection::Inquiry).size(), 2);
}

// The dialog is never shown, so isVisible would be false for its widgets whatever their state. The
// test asks isHidden, which tells whether a widget was hidden explicitly.
TEST_F(ReportsWindows, ParamEditorFollowsTheDataType)
{
    TfrmParamEdit dialog(kv::FormatSettings::us());
    EXPECT_EQ(dialog.windowTitle(), "Modify Report Parameter");
    // The type is given in lower case and still selects entry 3; parameter() later returns it in
    // the list's own spelling, "String".
    dialog.setParameter({"Status", "Status", "string", "Open", true, {"Open", "Closed"}, true, true});
    EXPECT_EQ(dialog.edParamName->text(), "Status");
    EXPECT_FALSE(dialog.edParamName->isEnabled());
    EXPECT_EQ(dialog.edParamType->currentIndex(), 3);
    // A String parameter with a list of values gets the combo box for its default instead of the
    // plain edit.
    EXPECT_FALSE(dialog.edParamDefaultCombo->isHidden());
    EXPECT_TRUE(dialog.edParamDefaultEdit->isHidden());
    EXPECT_EQ(dialog.edParamDefaultCombo->count(), 2);
    EXPECT_EQ(dialog.edParamDefaultCombo->currentText(), "Open");
    EXPECT_TRUE(dialog.valuesPanel->isEnabled());
    // The combo follows the values text as it changes: three lines give three entries, and the
    // final line break adds none.
    dialog.edParamValues->setPlainText("Open\nClosed\nWaiting\n");
    EXPECT_EQ(dialog.edParamDefaultCombo->count(), 3);
    // Without a default the parameter cannot be fixed, so the box is disabled, but its check mark
    // is kept and parameter() still returns fixed as true.
    dialog.edParamDefaultCombo->setEditText("");
    EXPECT_FALSE(dialog.edParamFixed->isEnabled());
    EXPECT_TRUE(dialog.edParamFixed->isChecked()) << "the check state is kept";
    const ReportParameter back = dialog.parameter();
    EXPECT_EQ(back.dataType, "String");
    EXPECT_EQ(back.values, QStringList({"Open", "Closed", "Waiting"}));
    EXPECT_TRUE(back.fixed);
    EXPECT_EQ(back.defaultValue, "");

    // Type 0 is a date: plain edit and date button appear, and the list of values is switched off.
    dialog.edParamType->setCurrentIndex(0);
    EXPECT_FALSE(dialog.edParamDefaultEdit->isHidden());
    EXPECT_FALSE(dialog.edParamDefaultButton->isHidden());
    EXPECT_FALSE(dialog.valuesPanel->isEnabled());
    dialog.edParamType->setCurrentIndex(4);
    EXPECT_TRUE(dialog.edParamDefaultButton->isHidden());
    // "Currency" is not in the list, so no type is selected and the default and fixed fields are
    // locked.
    dialog.setParameter({"Odd", "Odd", "Currency", "1", true, {}, false, true});
    EXPECT_EQ(dialog.edParamType->currentIndex(), -1);
    EXPECT_FALSE(dialog.edParamDefaultEdit->isEnabled());
    EXPECT_FALSE(dialog.edParamFixed->isEnabled());
}

TEST_F(ReportsWindows, DefaultDateDialogGivesKeywordsOrASpecificDate)
{
    TDefaultDateDlg dialog(kv::FormatSettings::us());
    EXPECT_EQ(dialog.windowTitle(), "Select Default Date");
    // An empty result is a valid outcome and clears the default.
    EXPECT_EQ(dialog.DateStr(), "") << "nothing chosen empties the default";
    // The options share their order with defaultDateString: option 1 gives a keyword, and option 8
    // uses the date edit.
    dialog.options()[1]->setChecked(true);
    EXPECT_EQ(dialog.DateStr(), "TODAY-1");
    EXPECT_EQ(dialog.options()[1]->pos(), QPoint(144, 16));
    dialog.options()[8]->setChecked(true);
    dialog.dateEdit()->setDate(QDate(2026, 7, 9));
    // The US format puts the month first and adds no zeros, so this is July 9.
    EXPECT_EQ(dialog.DateStr(), "7/9/2026");
}

TEST_F(ReportsWindows, DesignerPreviewsTheTextLiveAndWritesOnlyOnSave)
{
    ASSERT_TRUE(m_manager->loginVerified("BOSS"));
    const QDomElement item = m_manager->reports()[0][0].element;
    const QString path = m_server + "REPORTS/list.xml";
    m_prompter.answer(kv::prompt::Answer::No);
    {
        TReportDesigner designer(*m_engine, item, m_prompter);
        // The design file does not exist yet, but the designer still opens with an empty page.
        EXPECT_EQ(designer.status()->text(), "1 page(s)");
        designer.reject();
    }
    EXPECT_FALSE(QFile::exists(path)) << "leaving without changes creates no file";

    TReportDesigner designer(*m_engine, item, m_prompter);
    // A dataset may only read. The statement must be refused before it runs; the row count at the
    // end confirms that nothing was deleted.
    designer.editor()->setPlainText("<report-design><dataset name=\"inq\">DELETE FROM INQ</dataset></report-design>");
    designer.refreshPreview();
    EXPECT_TRUE(designer.status()->text().contains("only a SELECT"));
    // Five rows of this height fill three pages, two rows on each of the first two and one on the
    // last, so page index 2 holds only Q5.
    designer.editor()->setPlainText("<report-design><dataset name=\"inq\">SELECT * FROM INQ ORDER BY ID</dataset>"
                                    "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"100\">"
                                    "<text width=\"50\">[INQNO]</text></band></report-design>");
    // Refreshing directly renders the current text at once. The preview works from the editor and
    // not from the file, which is written by save.
    designer.refreshPreview();
    EXPECT_EQ(designer.status()->text(), "3 page(s)");
    EXPECT_EQ(designer.preview()->state().model().pages[2].texts(), QStringList({"Q5"}));
    ASSERT_TRUE(designer.save().ok());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(m_db->scalar("SELECT COUNT(*) FROM INQ")->toInt(), 5);
}
