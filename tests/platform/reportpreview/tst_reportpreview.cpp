// The preview window, printing through a printer object and the report
// parameters dialog, on the offscreen platform.
#include <reportpreview/getrptparamsdlg.h>
#include <reportpreview/reportpreviewwindow.h>
#include <reportpreview/reportprinting.h>

#include <prompter/scriptedprompter.h>
#include <report/reportengine.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::report;

namespace {

// QApplication keeps references to argc and argv for its whole life, so they are static. A process
// can have just one instance, so it is created by whichever test comes first and is left alive for
// the others.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "tst_platform_reportpreview";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Three pages of ten numbered lines each.
PageModel threePages()
{
    // Tests that call threePages and not ensureApplication themselves get their application from
    // here.
    ensureApplication();
    ReportEngine engine;
    int row = 0;
    // The four callbacks go to the first row, test for the end, step on and fetch a value. The row
    // runs from 1 to 30, and the field name is ignored, so [N] prints the row number. They capture
    // row by reference, which holds because prepare() runs before this function returns.
    engine.setUserDataset("n", {[&] { row = 1; }, [&] { return row > 30; }, [&] { ++row; },
                                [&](const QString &, bool *found) {
                                    *found = true;
                                    return QVariant(row);
                                }});
    // At height 25 ten rows fit on a page, so thirty rows make three pages. The page counts and
    // line numbers in the tests below depend on both figures.
    auto design = parseDesign("<report-design><dataset name=\"n\" kind=\"user\"/>"
                              "<band type=\"master\" name=\"Row\" dataset=\"n\" height=\"25\">"
                              "<text width=\"50\">Line [N]</text></band></report-design>");
    EXPECT_TRUE(design.ok());
    engine.setDesign(*design);
    engine.setTitle("Numbers");
    auto model = engine.prepare();
    EXPECT_TRUE(model.ok());
    return *model;
}

// This needs the pdftotext program on the path; without it the result is an empty string and the
// checks on the text fail. The "-" sends the text to standard output.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start("pdftotext", {path, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(PreviewState, NavigatesAndZoomsWithinBounds)
{
    PreviewState state(threePages());
    ASSERT_EQ(state.pageCount(), 3);
    EXPECT_EQ(state.pageCaption(), "Page 1 of 3");
    EXPECT_FALSE(state.canGoBack());
    // The third step has nowhere to go on three pages, and the index must stop at 2.
    state.next();
    state.next();
    state.next();
    EXPECT_EQ(state.pageIndex(), 2);
    EXPECT_FALSE(state.canGoForward());
    state.first();
    EXPECT_EQ(state.pageIndex(), 0);
    // Twenty steps are more than enough to reach the upper limit of 4.0, where further steps
    // change nothing.
    for (int i = 0; i < 20; ++i)
        state.zoomIn();
    EXPECT_DOUBLE_EQ(state.zoom(), 4.0);
    // A4 is 210 mm wide, which is 793.7 pixels at 96 dots per inch, so fitting 794 gives about
    // 1.0004 and the check needs its tolerance.
    state.fitWidth(794);
    EXPECT_NEAR(state.zoom(), 1.0, 0.001) << "A4 is 794 pixels wide at 96 dots per inch";
    EXPECT_EQ(PreviewState().pageCaption(), "No pages");
}

TEST(ReportPreviewWindow, ShowsPagesAndExportsThroughThePrompter)
{
    ensureApplication();
    kv::prompt::ScriptedPrompter prompter;
    QTemporaryDir dir;
    const QString path = dir.filePath("preview.pdf");
    // The path is queued before exportPdf asks for it, so no file dialog has to be answered by
    // hand.
    prompter.answerText(path);
    ReportPreviewWindow window(prompter);
    window.resize(900, 700);
    window.setReport(threePages());
    window.show();
    const QSize first = window.pageLabel()->pixmap().size();
    EXPECT_EQ(first, QSize(794, 1123));
    window.state().zoomOut();
    // The state was changed directly, so the window is refreshed before the label's pixmap is read
    // again.
    window.refresh();
    EXPECT_LT(window.pageLabel()->pixmap().width(), first.width());
    window.state().last();
    window.refresh();
    EXPECT_TRUE(window.findChild<QLabel *>() != nullptr);
    window.exportPdf();
    EXPECT_EQ(prompter.unanswered(), 0);
    // The last page is on display at this point, and finding the first line as well shows that the
    // export covers more than the current page.
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains("Line 1") && text.contains("Line 30"));
}

TEST(ReportPrinting, PrintsEveryPageOnAPrinterObject)
{
    // The model comes before the printer because threePages also creates the application that
    // QPrinter needs.
    const PageModel model = threePages();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    ASSERT_TRUE(printPages(model, printer).ok());
    const QString text = pdfText(dir.filePath("printed.pdf"));
    EXPECT_EQ(text.count(u'\f'), 3);
    EXPECT_TRUE(text.contains("Line 21"));
    // The check runs just on machines without a default printer; elsewhere it would send real
    // pages to one.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        EXPECT_TRUE(printToDefaultPrinter(model).failedWith(kv::ErrorKind::NotConfigured));
    }
}

TEST(TGetRptParamsDlg, RowsFollowTheParametersAndInputReachesTheValues)
{
    ensureApplication();
    QDomDocument doc;
    // The title refers to Who, but the parameter is called "Who Is", so the reference finds
    // nothing and the title ends after "by ".
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<report title=\"Calls by [Who]\">"
        "<parameter name=\"Fix\" default=\"1\" fixed=\"-1\"/>"
        "<parameter name=\"Who Is\" caption=\"Operator\" datatype=\"String\" default=\"ANN\" fixed=\"0\"/>"
        "<parameter name=\"State\" caption=\"State\" datatype=\"String\" default=\"Neither\" fixed=\"0\">"
        "<value>Open</value><value>Closed</value></parameter>"
        "<parameter name=\"From\" caption=\"From\" datatype=\"Date\" default=\"1/2/2026\" fixed=\"0\"/>"
        "<parameter name=\"Open\" caption=\"Open only\" datatype=\"Boolean\" default=\"False\" fixed=\"0\"/>"
        "</report>")));
    kv::reports::TGetRptParamsDlg dialog(
        kv::reports::ReportParamsModel(kv::FormatSettings::us(), QDateTime(QDate(2026, 3, 4), QTime(9, 0))));
    ASSERT_TRUE(dialog.RenderParams(doc.documentElement()).ok());
    EXPECT_EQ(dialog.windowTitle(), "Specify Report Parameters");
    // Controls are looked up by parameter name, spaces included, while the object name drops the
    // space.
    auto *who = qobject_cast<QLineEdit *>(dialog.control("Who Is"));
    ASSERT_TRUE(who);
    EXPECT_EQ(who->objectName(), "edWhoIs");
    EXPECT_EQ(who->geometry(), QRect(160, 13, 153, 21));
    auto *state = qobject_cast<QComboBox *>(dialog.control("State"));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->currentText(), "Neither");
    EXPECT_EQ(qobject_cast<QDateEdit *>(dialog.control("From"))->date(), QDate(2026, 1, 2));
    auto *open = qobject_cast<QCheckBox *>(dialog.control("Open"));
    ASSERT_TRUE(open);
    // Fix gets no row, so Open is the fourth: 16 plus three steps of 22 gives 82. The check box
    // starts at the left edge, where the other rows have their captions.
    EXPECT_EQ(open->geometry(), QRect(15, 82, 158, 17));

    who->setText("B<O>B");
    // Index 1 is Closed, so the default "Neither" was displayed without being added to the list.
    state->setCurrentIndex(1);
    open->setChecked(true);
    EXPECT_EQ(dialog.GetReportTitle(), "Calls by ");
    EXPECT_EQ(dialog.GetValues(), "<report-params><values title=\"Calls by \">\r\n<param name=\"Fix\">1</param>"
                                  "<param name=\"Who Is\" datatype=\"String\">B&lt;O&gt;B</param>\r\n"
                                  "<param name=\"State\" datatype=\"String\">Closed</param>\r\n"
                                  "<param name=\"From\" datatype=\"Date\">1/2/2026</param>\r\n"
                                  "<param name=\"Open\" datatype=\"Boolean\">True</param>\r\n"
                                  "</values></report-params>");
}
