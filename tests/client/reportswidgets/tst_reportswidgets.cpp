// The Reports menu over the report store and the inquiry report picker,
// driven offscreen with a recording output.
#include <reportswidgets/fastreportsmenu.h>
#include <reportswidgets/inquiryreportdlg.h>

#include <db/connection.h>
#include <prompter/scriptedprompter.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace kv::client::reports;
using kv::reports::TFastReportsEngine;
using kv::reports::TReportData;

namespace {

// Called from the Fixture constructor, so the application exists before a test creates its first
// widget. The arguments are static because Qt refers to them for as long as the application lives.
void application()
{
    static int argc = 1;
    static char name[] = "tst_client_reportswidgets";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Derives the design name from the caption by upper-casing it and removing spaces, so "Daily"
// becomes "DAILY". Captions within one store should differ, or their design names would coincide.
TReportData record(const char *caption, QChar kind, bool isPrivate = false)
{
    TReportData r;
    r.caption = QString::fromLatin1(caption);
    r.designName = r.caption.toUpper().remove(u' ');
    r.title = r.caption;
    r.kind = kind;
    r.isPrivate = isPrivate;
    return r;
}

// The variable RecordId is what makes a design usable for a single record. Its default 0 matches
// no row of T, so "Five" on the page shows that id 5 really arrived.
const QByteArray kSingle = "<report-design name=\"one\"><variable name=\"RecordId\" type=\"number\" value=\"0\"/>"
                           "<dataset name=\"t\">SELECT NAME FROM T WHERE ID = :RecordId</dataset>"
                           "<band type=\"master\" name=\"R\" dataset=\"t\" height=\"6\"><text width=\"100\">[NAME]</text></band>"
                           "</report-design>";
// Has neither a dataset nor a RecordId. It prints without any data and also serves as the design
// that must be refused for a single record.
const QByteArray kPlain = "<report-design name=\"plain\"><band type=\"title\" name=\"T\" height=\"6\"><text width=\"100\">Hello</text></band>"
                          "</report-design>";

// A local object in each test instead of a gtest fixture class. The output lambda captures this,
// so the object must stay where it was created and not be copied or moved. The directory is
// declared first and so outlives the connection to the database file in it.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<kv::db::Connection> db;
    kv::prompt::ScriptedPrompter prompter;
    QStringList shown;
    // Records each print as "title:texts", for example "Daily:Hello", with several texts joined by
    // "|". value(0) gives an empty page when there are none, so a report without pages is recorded
    // as just its title and colon.
    ReportOutput output = [this](kv::report::PageModel pages, const kv::report::PdfInfo &info, bool preview) -> kv::Result<void> {
        EXPECT_TRUE(preview);
        shown << info.title + QLatin1Char(':') + pages.pages.value(0).texts().join(u'|');
        return {};
    };
    Fixture()
    {
        application();
        kv::db::DataLink link;
        link.providerName = QStringLiteral("SQLite");
        link.dataSource = dir.filePath(QStringLiteral("db.sqlite"));
        db = *kv::db::Connection::open(link, kv::db::OpenMode::CreateIfMissing);
        EXPECT_TRUE(db->execute(QStringLiteral("CREATE TABLE T (ID INTEGER, NAME TEXT)")).ok());
        EXPECT_TRUE(db->execute(QStringLiteral("INSERT INTO T VALUES (5, 'Five')")).ok());
    }
};

TEST(FastReportsMenu, MenuItemsAboveTheSeparatorAndConfigureForSupervisors)
{
    Fixture f;
    ASSERT_TRUE(TFastReportsEngine::writeStore(f.dir.filePath(QStringLiteral("StdReports.dat")),
                                               {{record("Daily", QLatin1Char('G')), kPlain},
                                                {record("Payroll", QLatin1Char('G'), true), kPlain},
                                                {record("Sheet", QLatin1Char('I')), kSingle}})
                    .ok());
    TFastReportsEngine engine(f.dir.path(), f.db);
    ASSERT_TRUE(engine.LoadReports(f.dir.path()).ok());
    QWidget window;
    FastReportsMenu menu(engine, f.prompter, f.output, &window);
    const auto captions = [](QMenu &m) {
        QStringList out;
        for (QAction *a : m.actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    QMenu plain;
    // The stale items on both sides of the separator have to go. The separator itself stays even
    // when nothing follows it.
    plain.addAction(QStringLiteral("old item"));
    plain.addSeparator();
    plain.addAction(QStringLiteral("Configure Reports"));
    menu.BuildMenu(&plain, false);
    EXPECT_EQ(captions(plain), (QStringList{QStringLiteral("Daily"), QStringLiteral("-")}));
    QMenu boss;
    boss.addSeparator();
    menu.BuildMenu(&boss, true);
    EXPECT_EQ(captions(boss), (QStringList{QStringLiteral("Daily"), QStringLiteral("Payroll"), QStringLiteral("-"),
                                           QStringLiteral("Configure")}));
    int asked = 0;
    // The dialog returns after each run until it is cancelled. The calls answer true, true and
    // false, so three showings give two printouts.
    menu.setDialogRunner([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Specify Report Parameters"));
        return ++asked < 3; // OK twice, then Cancel
    });
    boss.actions().first()->trigger();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(f.shown, (QStringList{QStringLiteral("Daily:Hello"), QStringLiteral("Daily:Hello")}));
    // Configure is offered to supervisors, but choosing it just shows a message.
    boss.actions().last()->trigger();
    EXPECT_EQ(f.prompter.texts().last(), TFastReportsEngine::configureDisabledText());
}

TEST(FastReportsMenu, SingleRecordPrintouts)
{
    Fixture f;
    ASSERT_TRUE(TFastReportsEngine::writeStore(f.dir.filePath(QStringLiteral("StdReports.dat")),
                                               {{record("Sheet", QLatin1Char('I')), kSingle},
                                                {record("Other", QLatin1Char('I')), kPlain},
                                                {record("Issue", QLatin1Char('B')), kSingle}})
                    .ok());
    TFastReportsEngine engine(f.dir.path(), f.db);
    ASSERT_TRUE(engine.LoadReports(f.dir.path()).ok());
    QWidget window;
    FastReportsMenu menu(engine, f.prompter, f.output, &window);
    int asked = 0;
    int answer = 0;
    // The picker receives the captions in store order and returns an index, or -1 for Cancel. The
    // answer is captured by reference, so changing the variable below changes the next reply.
    menu.setPicker([&](const QStringList &choices) {
        ++asked;
        EXPECT_EQ(choices, (QStringList{QStringLiteral("Sheet"), QStringLiteral("Other")}));
        return answer;
    });
    // The lower-case letter must find the same reports as "I". Index 0 is Sheet, which selects the
    // row with id 5.
    menu.PrintSingleReport(QLatin1Char('i'), 5);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.shown, QStringList{QStringLiteral("Sheet:Five")});
    answer = 1; // a design without RecordId
    menu.PrintSingleReport(QLatin1Char('I'), 5);
    EXPECT_EQ(f.prompter.texts().last(), TFastReportsEngine::missingRecordIdText());
    answer = -1; // Cancel
    menu.PrintSingleReport(QLatin1Char('I'), 5);
    // Still one printout: neither the refused design nor the cancelled choice reached the output.
    EXPECT_EQ(f.shown.size(), 1);
    menu.PrintSingleReport(QLatin1Char('B'), 5); // one report: no picker
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(f.shown.last(), QStringLiteral("Issue:Five"));
    menu.PrintSingleReport(QLatin1Char('R'), 5);
    EXPECT_EQ(f.prompter.texts().last(), TFastReportsEngine::noSingleReportsText());
}

TEST(InquiryReportPicker, PrintsTheChosenReportAndStaysOpen)
{
    Fixture f;
    ASSERT_TRUE(f.db->execute(QStringLiteral("CREATE TABLE VIEWREPORTS (REPORT_ID INTEGER, REPORT_TITLE TEXT, REPORT_DESC TEXT, "
                                             "REPORT_FILENAME TEXT, REPORTTYPE TEXT)"))
                    .ok());
    // Row 3 is of type C and must be left out. Rows 1 and 2 are stored against their title order,
    // which shows whether the list is sorted. Row 2 has folders in its file name, written with
    // backslashes.
    ASSERT_TRUE(f.db->execute(QStringLiteral("INSERT INTO VIEWREPORTS VALUES (1, 'B sheet', 'x', 'sheet.xml', 'I'), "
                                             "(2, 'A missing', 'y', '..\\..\\etc\\missing.xml', 'I'), (3, 'Contacts', 'z', 'c.xml', 'C')"))
                    .ok());
    QDir(f.dir.path()).mkpath(QStringLiteral("REPORTS"));
    QFile design(f.dir.filePath(QStringLiteral("REPORTS/sheet.xml")));
    ASSERT_TRUE(design.open(QIODevice::WriteOnly));
    design.write(kSingle);
    // Closing flushes the design to disk before the dialog reads it.
    design.close();
    InquiryReportModel model(f.db, f.dir.path());
    ASSERT_TRUE(model.load().ok());
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("A missing"));
    // Only the last part of the stored name is used, so "..\..\etc\missing.xml" becomes
    // missing.xml inside REPORTS and cannot lead out of that folder.
    EXPECT_EQ(model.layoutPath(model.reports()[0]), f.dir.filePath(QStringLiteral("REPORTS/missing.xml")));
    // The inquiry has to be set before printing, since its id 5 becomes the RecordId of the
    // design.
    model.SetInquiry(5, QStringLiteral("1-0005"), QStringLiteral("TBAKER"));
    TfrmInquiryReport dialog(model, f.prompter, f.output);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print Inquiry"));
    // No row has been picked yet, so the button acts on the first one, "A missing". Its file does
    // not exist, which must end in a message and no printout.
    QTest::mouseClick(dialog.printButton(), Qt::LeftButton);
    EXPECT_TRUE(f.shown.isEmpty());
    EXPECT_TRUE(f.prompter.texts().last().contains(QStringLiteral("is not in the server folder's REPORTS folder")));
    // Row 1 is "B sheet", whose design was written above, so the same button now prints.
    dialog.list()->setCurrentIndex(model.index(1, 0));
    QTest::mouseClick(dialog.printButton(), Qt::LeftButton);
    EXPECT_EQ(f.shown, QStringList{QStringLiteral("B sheet:Five")});
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // An inquiry without a number cannot be printed.
    model.SetInquiry(5, QString(), QStringLiteral("TBAKER"));
    // Row 1 printed a moment ago, so the empty inquiry number is the one thing that can cause this
    // error.
    EXPECT_EQ(model.print(1).errorKind(), kv::ErrorKind::InvalidInput);
}

} // namespace
