// The client's report windows in the gallery: "Print Inquiry", the report
// store's single-record picker and a preview of each built-in layout over the
// demo data.
#include <client/reports/inquiryreport.h>
#include <client/reports/reportsinternal.h>
#include <client/reports/reportsmenu.h>
#include <reportswidgets/inquiryreportdlg.h>

#include <dbfixture.h>
#include <newdb/demodata.h>
#include <newdb/newdatabase.h>
#include <prompter/scriptedprompter.h>
#include <reportpreview/reportpreviewwindow.h>

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "gallery.h"

namespace kvtest {
namespace {

using namespace kv::client::reports;

// Creates a SQLite database with the schema and demo data, adds a few rows, and takes pictures of
// the client's report windows over it. The picker and the single-record list are shown first; then
// each built-in layout is prepared into a page model and shown in a preview window of its own. The
// steps depend on their order: the schema comes before the data, and the data before the models
// that read it. application() must run before the first widget and creates the QApplication once,
// with arguments that are static because Qt keeps referring to them.
void application()
{
    static int argc = 1;
    static char name[] = "tst_gallery";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

TEST(Gallery, ClientReports)
{
    application();
    auto created = TestDatabase::create(Engine::SQLite);
    ASSERT_TRUE(created.ok());
    auto db = *(*created)->connect();
    kv::newdb::NewDatabaseOptions options;
    options.supervisorPassword = QStringLiteral("secret-1");
    // The demo data and the inserts below need the tables, so a failure here ends the test at
    // once.
    ASSERT_TRUE(kv::newdb::createSchema(*db, options).ok());
    kv::newdb::DemoDataOptions demo;
    demo.operatorPassword = QStringLiteral("secret-2");
    ASSERT_TRUE(kv::newdb::fillDemoData(*db, demo).ok());
    // These two rows must be in the table before model.load() reads the store for the picker.
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Reports (REPORT_ID, REPORT_TITLE, REPORT_DESC, REPORT_FILENAME, REPORTTYPE) "
                                           "VALUES (1, 'Inquiry Summary', 'One page per inquiry', 'InqSummary.xml', 'I'), "
                                           "(2, 'Inquiry with Notes', 'The inquiry and all its notes', 'InqNotes.xml', 'I')"))
                    .ok());
    // Gives the RMA list a return to print. The single RMA layout further down does not read this
    // row but gets its values as a map.
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO RMA (RMANO, RMAUSER, RMADATE, COMPLETE, STATUS, DESCR, CUSTCOM, CUSTNAME, "
                                           "CATEGORY, PRODUCT) VALUES ('RMA-001', 'ADMIN', '2026-05-04 10:00:00', 1, 'Shipped', "
                                           "'Broken unit', 'Acme', 'Ann', 'Hardware', 'Widget')"))
                    .ok());
    kv::prompt::ScriptedPrompter prompter;
    QTemporaryDir dir;
    // The model gets the database and an empty temporary folder; the files named in the two report
    // rows are not created there, as the picture needs only the list.
    InquiryReportModel model(db, dir.path());
    ASSERT_TRUE(model.load().ok());
    TfrmInquiryReport picker(model, prompter, {});
    save(picker, QStringLiteral("TfrmInquiryReport"), QSize(480, 300));

    // "Please select a report": the store's reports of one record kind, as
    // the Reports menu offers them for a single inquiry.
    QDomDocument doc;
    // The elements carry just a name attribute and are not appended to the document, which serves
    // only to create them.
    QList<QDomElement> entries;
    for (const char *name : {"Inquiry Summary", "Inquiry with Notes", "Time Log Detail"}) {
        QDomElement e = doc.createElement(QStringLiteral("report"));
        e.setAttribute(QStringLiteral("name"), QLatin1String(name));
        entries << e;
    }
    TSelectSingleReport single(entries);
    save(single, QStringLiteral("TSelectSingleReport"), QSize(320, 240));

    TdmReportsInternal reports(db, kv::FormatSettings::us());
    // The smallest inquiry number is taken from TIMELOG and not from the inquiries, so the chosen
    // inquiry is sure to have a time-log entry.
    const int inquiry = db->scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM TIMELOG"))->toInt();
    const int tip = db->scalar(QStringLiteral("SELECT MIN(HOTTIPS_ID) FROM HOTTIPS"))->toInt();
    // The layouts are prepared while this array is initialised, in the order written and before
    // the first check. Keeping the whole Result beside the name lets the loop say which layout
    // failed.
    const struct {
        const char *name;
        kv::Result<kv::report::PageModel> pages;
    } layouts[] = {
        {"rptSingleInquiry", reports.prepareInquiries(TdmReportsInternal::defaultInquirySql() + QStringLiteral(" WHERE R.INQUIRY_ID = :id"),
                                                      {{QStringLiteral("id"), inquiry}})},
        {"rptRmaList", reports.prepareRmaList({})},
        {"rptSingleRMA", reports.prepareRma({{QStringLiteral("RmaNo"), QStringLiteral("RMA-001")},
                                             {QStringLiteral("CustName"), QStringLiteral("Ann")},
                                             {QStringLiteral("Notepad"), QStringLiteral("Replaced the fan.")}})},
        {"rptSingleBug", reports.prepareKnownIssue({{QStringLiteral("BUGNAME"), QStringLiteral("KI-42")},
                                                    {QStringLiteral("ISSUETYPE"), 2},
                                                    {QStringLiteral("USERFLAG"), 1},
                                                    {QStringLiteral("ISSUENOTE"), QStringLiteral("Crashes on save.")}},
                                                   {{{QStringLiteral("INQNO"), QStringLiteral("INQ-7")},
                                                     {QStringLiteral("CONCOM"), QStringLiteral("Acme Ltd")}}})},
        {"rptHotTips", reports.prepareHotTips({}, {}, true, true, true, false)},
        {"rptHotTipsAttach", reports.prepareHotTipText(tip)},
    };
    for (const auto &layout : layouts) {
        // A failed layout ends the test here, so the pictures of the layouts after it are not
        // taken.
        ASSERT_TRUE(layout.pages.ok()) << layout.name << ": " << layout.pages.error().toStdString();
        kv::report::ReportPreviewWindow preview(prompter);
        preview.setReport(layout.pages.value());
        // The layout's name completes the picture's name, for example
        // TdmReportsInternal.rptRmaList.
        save(preview, QStringLiteral("TdmReportsInternal.") + QString::fromLatin1(layout.name), QSize(760, 900));
    }
}

} // namespace
} // namespace kvtest
