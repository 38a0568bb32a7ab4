// The archive programs' windows driven with real widgets: the export tree's
// selection and its Export button, the import wizard's pages from the
// archive's name to the finished page, and the "A" switch that installs and
// closes without stopping.

#include "archivefixture.h"

#include <reportarchive/archivetexts.h>
#include <reportarchive/exportform.h>
#include <reportarchive/importform.h>

#include <prompter/scriptedprompter.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kv::reportarchive;

namespace kvtest {
namespace {

// Works the export window and the import wizard with simulated keys and clicks over a real
// exporter and importer. application() has to run before the first widget is made, which the
// fixture's SetUp() sees to. exportTwo() checks the export window and at the same time makes the
// archive that the wizard tests import into the target. Questions and messages go to a scripted
// prompter: answers are queued before the click that needs them, and the recorded texts are
// checked after it.
void application()
{
    // QApplication keeps references to argc and argv for as long as it lives, so they are static.
    // The application itself is made once and then serves the later tests.
    static int argc = 1;
    static char name[] = "tst_admin_reportarchive";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

class ArchiveWindows : public ArchiveTest {
protected:
    void SetUp() override
    {
        application();
        ArchiveTest::SetUp();
    }
    // Exports two reports through the export window.
    QString exportTwo()
    {
        ReportExporter exporter(source);
        EXPECT_TRUE(exporter.open().ok());
        TfrmReportExport form(exporter, prompter);
        form.show();
        QTreeView *tree = form.tree();
        const QAbstractItemModel *model = tree->model();
        EXPECT_FALSE(form.exportButton()->isEnabled());
        tree->setCurrentIndex(model->index(0, 0));
        EXPECT_FALSE(form.exportButton()->isEnabled()); // a folder has the focus
        const QModelIndex open = model->index(0, 0, model->index(0, 0));
        const QModelIndex sheet = model->index(0, 0, model->index(1, 0));
        tree->setCurrentIndex(open);
        EXPECT_TRUE(form.exportButton()->isEnabled());
        // Plain Select adds to the selection without clearing it, so both reports stay chosen
        // although they lie under different sections. The current index alone could only give one.
        tree->selectionModel()->select(open, QItemSelectionModel::Select);
        tree->selectionModel()->select(sheet, QItemSelectionModel::Select);
        const QString path = dir.filePath(QStringLiteral("two"));
        // Queued before the click because the question is asked while the click is being handled.
        // The answer has no extension; the window appends ".KVZ", as the returned path does.
        prompter.answerText(path);
        QTest::mouseClick(form.exportButton(), Qt::LeftButton);
        // Exactly one prompt, the question for the file name; a second would be an error message.
        EXPECT_EQ(prompter.prompts().size(), 1) << prompter.texts().join(u'|').toStdString();
        return path + QStringLiteral(".KVZ");
    }
    // Belongs to the fixture, so it outlives the windows that a test creates on its stack. Its
    // record grows until it is cleared.
    kv::prompt::ScriptedPrompter prompter;
};

TEST_F(ArchiveWindows, ExportThenImportThroughTheWizard)
{
    const QString archive = exportTwo();
    ASSERT_TRUE(QFile::exists(archive));

    ReportImporter importer(target);
    ASSERT_TRUE(importer.open().ok());
    TfrmReportImport wizard(importer, prompter);
    // Takes away the wizard's pauses so that the test does not have to sit through them.
    wizard.setDelays(0, 0);
    wizard.show();
    EXPECT_EQ(wizard.page(), TfrmReportImport::Welcome);
    EXPECT_FALSE(wizard.nextButton()->isEnabled());
    // A missing file: the message, and the page stays.
    QTest::keyClicks(wizard.fileEdit(), dir.filePath(QStringLiteral("nothing.KVZ")));
    ASSERT_TRUE(wizard.nextButton()->isEnabled());
    // Drops the question recorded during the export, leaving only the wizard's own message to
    // compare.
    prompter.clear();
    QTest::mouseClick(wizard.nextButton(), Qt::LeftButton);
    EXPECT_EQ(prompter.texts(), QStringList{texts::fileMissing()});
    EXPECT_EQ(wizard.page(), TfrmReportImport::Welcome);

    wizard.fileEdit()->setText(archive);
    QTest::mouseClick(wizard.nextButton(), Qt::LeftButton);
    ASSERT_EQ(wizard.page(), TfrmReportImport::Confirm);
    EXPECT_EQ(wizard.backButton()->text(), QStringLiteral("Back"));
    QAbstractItemModel *list = wizard.reportList()->model();
    ASSERT_EQ(list->rowCount(), 4);
    EXPECT_EQ(list->index(0, 0).data().toString(), QStringLiteral("Main Menu Reports"));
    EXPECT_EQ(list->index(2, 0).data().toString(), QStringLiteral("Single Inquiry Reports"));
    EXPECT_EQ(list->index(3, 0).data(Qt::CheckStateRole), Qt::Checked);
    // Row 3 is the inquiry report, since its heading takes row 2.
    list->setData(list->index(3, 0), Qt::Unchecked, Qt::CheckStateRole); // not the inquiry sheet
    EXPECT_FALSE(wizard.replaceBox()->isChecked());

    QTest::mouseClick(wizard.nextButton(), Qt::LeftButton);
    // The installation need not be over when the click returns, so events are processed until the
    // last page shows, for at most five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wizard.page() == TfrmReportImport::Finished; }, 5000));
    EXPECT_EQ(wizard.nextButton()->text(), QStringLiteral("Finish"));
    // The unchecked report produces no line at all, not even one saying that it was skipped.
    ASSERT_EQ(wizard.resultList()->model()->rowCount(), 1);
    EXPECT_EQ(wizard.resultList()->model()->index(0, 0).data().toString(), QStringLiteral("Installed report \"Open work\""));
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("Reports/open.xml")));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("Reports/sheet.xml")));
    // On the last page the same button, now reading "Finish", closes the window.
    QTest::mouseClick(wizard.nextButton(), Qt::LeftButton);
    EXPECT_FALSE(wizard.isVisible());
}

TEST_F(ArchiveWindows, BackFromTheConfirmationReturnsToTheArchiveName)
{
    const QString archive = exportTwo();
    ReportImporter importer(target);
    ASSERT_TRUE(importer.open().ok());
    TfrmReportImport wizard(importer, prompter);
    wizard.setDelays(0, 0);
    wizard.show();
    wizard.fileEdit()->setText(archive);
    QTest::mouseClick(wizard.nextButton(), Qt::LeftButton);
    ASSERT_EQ(wizard.page(), TfrmReportImport::Confirm);
    // The history holds the pages behind the current one, so Confirm itself is not in it.
    EXPECT_EQ(wizard.history().entries(), QStringList{QStringLiteral("Welcome")});
    QTest::mouseClick(wizard.backButton(), Qt::LeftButton);
    EXPECT_EQ(wizard.page(), TfrmReportImport::Welcome);
    EXPECT_TRUE(wizard.history().isEmpty());
    // With no page to go back to, the same button turns into "Cancel".
    EXPECT_EQ(wizard.backButton()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(wizard.nextButton()->isEnabled());
    EXPECT_EQ(wizard.fileEdit()->text(), archive);
    QTest::mouseClick(wizard.nextButton(), Qt::LeftButton);
    EXPECT_EQ(wizard.page(), TfrmReportImport::Confirm);
    // Going back took the entry out, so a second trip forward leaves one "Welcome" and not two.
    EXPECT_EQ(wizard.history().entries(), QStringList{QStringLiteral("Welcome")});
    EXPECT_TRUE(QFile::exists(archive));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("Reports/open.xml"))); // nothing installed by going back and forth
}

TEST_F(ArchiveWindows, TheAutomaticSwitchInstallsAndCloses)
{
    const QString archive = exportTwo();
    writeFile(target + QStringLiteral("Reports/open.xml"), "older");
    // Two sections are enough, because the archive holds only a main menu report and an inquiry
    // report. M1 exists already, so without the replace switch it would be skipped and the older
    // layout would stay.
    writeFile(target + QStringLiteral("KVREPORTS.XML"),
              "<kelvaro-reports><engines/><main-menu-reports><report id=\"M1\" name=\"Older\" filename=\"open.xml\"/>"
              "</main-menu-reports><inquiry-reports/></kelvaro-reports>");
    ReportImporter importer(target);
    ASSERT_TRUE(importer.open().ok());
    TfrmReportImport wizard(importer, prompter);
    wizard.setDelays(0, 0);
    wizard.show();
    // From here on no button is clicked: the switches alone have to carry the wizard through to
    // its end.
    wizard.applySwitches(readImportCommandLine({archive, QStringLiteral("/R"), QStringLiteral("/a")}));
    EXPECT_TRUE(wizard.replaceBox()->isChecked());
    // The closed window marks the end of the run; the files may be checked only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard.isVisible(); }, 5000));
    EXPECT_EQ(readFile(target + QStringLiteral("Reports/open.xml")), readFile(source + QStringLiteral("Reports/open.xml")));
    EXPECT_TRUE(QFile::exists(target + QStringLiteral("Reports/sheet.xml")));
}

} // namespace
} // namespace kvtest
