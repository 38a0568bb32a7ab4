// The six built-in layouts over the demo data on both engines, written as PDF
// and read back with pdftotext: captions, values, groups, totals and where
// the pages break.
#include <client/reports/reportsinternal.h>

#include <dbfixture.h>
#include <newdb/demodata.h>
#include <newdb/newdatabase.h>
#include <report/reportpainter.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::client::reports;

namespace {

// Runs on the connection "db" from DbTest, once for each engine. A test prepares pages, turns them
// into a PDF and looks for words in the extracted text, so it checks what a reader of the printout
// would get rather than the layout objects.
class ReportsInternal : public kvtest::DbTest {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "tst_client_reports";
        static char *argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        kvtest::DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone. Without
        // this check the code below would go on to use a database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("secret-1");
        // The tables have to exist before the demo data can be written to them.
        ASSERT_TRUE(kv::newdb::createSchema(*db, options).ok());
        kv::newdb::DemoDataOptions demo;
        demo.operatorPassword = QStringLiteral("secret-2");
        auto filled = kv::newdb::fillDemoData(*db, demo);
        ASSERT_TRUE(filled.ok()) << filled.error().toStdString();
        // A fixed clock makes the printed dates predictable: "Dec 18, 26" on the inquiry and
        // "Friday December 18, 2026" on the RMA list.
        m_now = QDateTime(QDate(2026, 12, 18), QTime(15, 30));
    }

    // The pages as text, one string per page (pdftotext's form feeds).
    QStringList pdfPages(const kv::report::PageModel &pages)
    {
        // Calls within a test overwrite the same file. That works because the text is read back
        // completely before the function returns.
        const QString path = m_dir.filePath(QStringLiteral("out.pdf"));
        EXPECT_TRUE(kv::report::exportPdf(pages, path, {}).ok());
        // ADD_FAILURE is used because ASSERT macros cannot return a value from a function like
        // this one. A missing tool therefore fails the test instead of passing unnoticed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            ADD_FAILURE() << "pdftotext is missing: install poppler-utils";
            return {};
        }
        QProcess p;
        // The -layout option keeps columns side by side as on the page, and "-" sends the text to
        // standard output, where it is read below.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(60000));
        // Ligatures of the PDF's font come back as one character.
        const QString all = QString::fromUtf8(p.readAllStandardOutput())
                                .replace(QChar(0xFB00), QStringLiteral("ff"))
                                .replace(QChar(0xFB01), QStringLiteral("fi"))
                                .replace(QChar(0xFB02), QStringLiteral("fl"));
        // pdftotext puts a form feed after each page, the last one included. Two pages come as
        // "A\fB\f", which splits into three parts, so the blank tail is dropped to keep size()
        // equal to the page count.
        QStringList out = all.split(QLatin1Char('\f'));
        if (!out.isEmpty() && out.last().trimmed().isEmpty())
            out.removeLast();
        return out;
    }

    // Returns a new object on each call, with US formats and the fixed clock. Anything set on it,
    // such as an output, is gone with the next call.
    TdmReportsInternal reports()
    {
        TdmReportsInternal r(db, kv::FormatSettings::us());
        r.setNow(m_now);
        return r;
    }

    // Gives the first column of the first row. A failed query is recorded as a failure and yields
    // an invalid QVariant, as does an empty result. toInt() turns that into 0, which is why
    // callers check ids and counts before relying on them.
    QVariant scalar(const QString &sql, const kv::db::Params &params = {})
    {
        auto rs = db->query(sql, params);
        EXPECT_TRUE(rs.ok()) << (rs.ok() ? "" : rs.error().toStdString());
        return rs.ok() && !(*rs)->eof() ? (*rs)->value(0) : QVariant();
    }

    QTemporaryDir m_dir;
    QDateTime m_now;
};

TEST_P(ReportsInternal, SingleInquiryWithTimeLogsAndLinksOnePagePerInquiry)
{
    // Taking the id from TIMELOG picks an inquiry that surely has time logs. An empty table gives
    // NULL, so 0, and the next line stops the test.
    const int id = scalar(QStringLiteral("SELECT MIN(INQUIRY_ID) FROM TIMELOG")).toInt();
    ASSERT_GT(id, 0);
    // The link is added here so that its text and date are known: March 4, 2026 must print as "Mar
    // 04, 26".
    exec(QStringLiteral("INSERT INTO LINKS (INQUIRY_ID, LINKDATE, LINKUSER, LINKTYPE, LINKS_DESCRIPTION) "
                        "VALUES (:id, :d, 'ADMIN', 1, 'Screenshot of the error')"),
         {{QStringLiteral("id"), id}, {QStringLiteral("d"), QDateTime(QDate(2026, 3, 4), QTime(9, 5))}});
    const QString inqno = scalar(QStringLiteral("SELECT INQNO FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral("id"), id}}).toString();
    // The highest id serves as the second inquiry. It has to differ from the first, since the
    // first page must not show its number.
    const int second = scalar(QStringLiteral("SELECT MAX(INQUIRY_ID) FROM INQUIRY")).toInt();
    // The default SQL is extended with a condition on its alias R. The ORDER BY puts the inquiry
    // with the time logs first, because the other one has the highest id of all.
    auto pages = reports().prepareInquiries(TdmReportsInternal::defaultInquirySql() +
                                                QStringLiteral(" WHERE R.INQUIRY_ID IN (:a, :b) ORDER BY R.INQUIRY_ID"),
                                            {{QStringLiteral("a"), id}, {QStringLiteral("b"), second}});
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    const QStringList text = pdfPages(*pages);
    // An inquiry may run over several pages, so at least two are expected, and the second inquiry
    // is looked for on the last page instead of page two.
    ASSERT_GE(text.size(), 2);
    const QString first = text.first();
    for (const char *caption : {"Inquiry", "Owner", "Category", "Priority", "Contact Information", "Original Problem Notes",
                                "Resolution Notes", "Time Logs", "--- Minutes ---", "Logged", "Billed", "Billable",
                                "Inquiry Links", "Link Type / Description", "Screenshot of the error", "Printed on Dec 18, 26"})
        EXPECT_TRUE(first.contains(QString::fromLatin1(caption))) << caption << "\n" << first.toStdString();
    EXPECT_TRUE(first.contains(inqno));
    EXPECT_TRUE(first.contains(QStringLiteral("Mar 04, 26")));
    // Each inquiry starts its own page.
    const QString secondNo = scalar(QStringLiteral("SELECT INQNO FROM INQUIRY WHERE INQUIRY_ID = :id"), {{QStringLiteral("id"), second}}).toString();
    EXPECT_FALSE(first.contains(secondNo));
    EXPECT_TRUE(text.last().contains(secondNo));
}

TEST_P(ReportsInternal, RmaListCountsItsRowsAndBreaksPages)
{
    // The number is padded to three digits so that text order equals numeric order, with RMA-002
    // before RMA-010. The day i % 28 + 1 stays between 1 and 28: i = 27 gives 28 and i = 28 gives
    // 1. COMPLETE is 1 for 3, 6 and so on up to 30, which makes ten rows.
    for (int i = 1; i <= 30; ++i)
        exec(QStringLiteral("INSERT INTO RMA (RMANO, RMAUSER, RMADATE, COMPLETE, STATUS, DESCR, CUSTCOM, CUSTNAME, CATEGORY, PRODUCT) "
                            "VALUES (:no, 'ADMIN', :d, :c, 'Open', 'Broken unit', 'Acme', 'Ann', 'Hardware', 'Widget')"),
             {{QStringLiteral("no"), QStringLiteral("RMA-%1").arg(i, 3, 10, QLatin1Char('0'))},
              {QStringLiteral("d"), QDateTime(QDate(2026, 5, i % 28 + 1), QTime(10, 0))},
              {QStringLiteral("c"), i % 3 == 0 ? 1 : 0}});
    auto pages = reports().prepareRmaList(TdmReportsInternal::defaultRmaSql() + QStringLiteral(" ORDER BY R.RMANO"));
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    const QStringList text = pdfPages(*pages);
    ASSERT_GE(text.size(), 2) << "30 RMAs of 26 mm each do not fit on one page";
    EXPECT_TRUE(text.first().contains(QStringLiteral("RMA Listing")));
    EXPECT_TRUE(text.first().contains(QStringLiteral("Friday December 18, 2026")));
    EXPECT_TRUE(text.last().contains(QStringLiteral("RMA Listing"))); // the header on every page
    EXPECT_TRUE(text.first().contains(QStringLiteral("RMA-001")));
    EXPECT_FALSE(text.first().contains(QStringLiteral("RMA-030")));
    EXPECT_TRUE(text.last().contains(QStringLiteral("RMA-030")));
    // The total counts every row of the RMA table, so it is 30 only as long as the demo data adds
    // no RMAs of its own.
    EXPECT_TRUE(text.last().contains(QStringLiteral("RMAs listed: 30")));
    // "Complete" shows for every third RMA only.
    EXPECT_EQ(text.join(QString()).count(QStringLiteral("Complete")), 10);
}

TEST_P(ReportsInternal, SingleRmaFromItsValues)
{
    // The values are handed over directly, so no RMA row is needed. Complete given as the text
    // "-1" counts as true and prints "Closed". UserPrompt1 is the caption for the value in
    // UserFld01. Layouts use square brackets for fields, so "FastShip [x]" checks that brackets
    // inside a value are printed as they are.
    auto pages = reports().prepareRma({{QStringLiteral("RmaNo"), QStringLiteral("RMA-777")},
                                       {QStringLiteral("Complete"), QStringLiteral("-1")},
                                       {QStringLiteral("RmaType"), QStringLiteral("Repair")},
                                       {QStringLiteral("CustName"), QStringLiteral("Ann O'Neil")},
                                       {QStringLiteral("UserPrompt1"), QStringLiteral("Courier")},
                                       {QStringLiteral("UserFld01"), QStringLiteral("FastShip [x]")},
                                       {QStringLiteral("Notepad"), QStringLiteral("Replaced the fan.")}});
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    const QString text = pdfPages(*pages).join(QString());
    // "Shipping Notes", "Date Received" and "Authorized By" are expected although no values are
    // passed for them, so these captions do not depend on content.
    for (const char *s : {"RMA", "RMA-777", "Closed", "Type", "Repair", "Ann O'Neil", "Courier", "FastShip [x]", "RMA Notes",
                          "Replaced the fan.", "Shipping Notes", "Date Received", "Authorized By"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(s))) << s;
    // Holds for the whole printout: the status must not read "Open", and no caption may contain
    // that word.
    EXPECT_FALSE(text.contains(QStringLiteral("Open")));
}

TEST_P(ReportsInternal, SingleKnownIssueWithAndWithoutLinkedInquiries)
{
    // Type 2 prints as "Enhancement", and type 5, set further down, as "Other / Unknown". The
    // empty TECHNOTES makes its "Technical Notes" heading disappear.
    RecordValues issue{{QStringLiteral("BUGNAME"), QStringLiteral("KI-42")},
                       {QStringLiteral("ISSUETYPE"), 2},
                       {QStringLiteral("USERFLAG"), 3},
                       {QStringLiteral("ISSUENOTE"), QStringLiteral("  Crashes on save.  ")},
                       {QStringLiteral("TECHNOTES"), QString()},
                       {QStringLiteral("EFFORT"), 2.5}};
    const RecordValues inquiry{{QStringLiteral("INQUIRY_ID"), 7}, {QStringLiteral("INQNO"), QStringLiteral("INQ-7")},
                               {QStringLiteral("CONCOM"), QStringLiteral("Acme Ltd")}, {QStringLiteral("STATUS"), QStringLiteral("Open")}};
    auto with = reports().prepareKnownIssue(issue, {inquiry});
    ASSERT_TRUE(with.ok()) << with.error().toStdString();
    const QString text = pdfPages(*with).join(QString());
    for (const char *s : {"Issue #", "KI-42", "Enhancement", "Issue Notes", "Crashes on save.", "Linked Inquiries", "INQ-7",
                          "Acme Ltd", "Estimated Effort (days):", "2.5"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(s))) << s << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Technical Notes")));
    EXPECT_EQ(pdfPages(*with).size(), 1);
    // Two things change for the second run: the type, and the list of inquiries, which is now
    // empty. The "Linked Inquiries" heading must then go too, instead of standing over nothing.
    issue[QStringLiteral("ISSUETYPE")] = 5;
    auto without = reports().prepareKnownIssue(issue, {});
    ASSERT_TRUE(without.ok());
    const QString alone = pdfPages(*without).join(QString());
    EXPECT_TRUE(alone.contains(QStringLiteral("Other / Unknown")));
    EXPECT_FALSE(alone.contains(QStringLiteral("Linked Inquiries")));
}

TEST_P(ReportsInternal, HotTipsGroupedWithKeywordsAndAttachments)
{
    // At least two tips are needed for the page checks below to mean anything.
    const int tips = scalar(QStringLiteral("SELECT COUNT(*) FROM HOTTIPS")).toInt();
    ASSERT_GE(tips, 2);
    const int first = scalar(QStringLiteral("SELECT MIN(HOTTIPS_ID) FROM HOTTIPS")).toInt();
    exec(QStringLiteral("UPDATE HOTTIPS SET TIPATTACH = 'manual.pdf' WHERE HOTTIPS_ID = :id"), {{QStringLiteral("id"), first}});
    // Clearing the other attachments leaves exactly one tip with a file, so the count of one
    // "Attachments" heading does not depend on the demo data.
    exec(QStringLiteral("UPDATE HOTTIPS SET TIPATTACH = '' WHERE HOTTIPS_ID <> :id"), {{QStringLiteral("id"), first}});
    // The doubled quote is SQL for a single one, so the stored keyword is O'Reilly. It must reach
    // the page with its apostrophe intact.
    exec(QStringLiteral("INSERT INTO HTKEYS (HOTTIPS_ID, KEYWORD) VALUES (:id, 'O''Reilly')"), {{QStringLiteral("id"), first}});
    const QString sql = QStringLiteral("SELECT * FROM HOTTIPS ORDER BY TIPID");
    // The four flags are all reversed in the second call below. With this set each tip has its own
    // page, with keywords and attachments. With the other set several tips share a page, "Hot Tip
    // Text" appears and the keywords are gone.
    auto pages = reports().prepareHotTips(sql, {}, false, true, true, true);
    ASSERT_TRUE(pages.ok()) << pages.error().toStdString();
    const QStringList text = pdfPages(*pages);
    EXPECT_EQ(text.size(), tips) << "each tip starts a new page";
    const QString all = text.join(QString());
    // Counts one heading per tip. The search text would also match "Hot Tip Text", so the count is
    // right only because that caption is absent in this form, as checked below.
    EXPECT_EQ(all.count(QStringLiteral("Hot Tip ")), tips);
    EXPECT_EQ(all.count(QStringLiteral("Attachments")), 1);
    EXPECT_TRUE(all.contains(QStringLiteral("manual.pdf")));
    EXPECT_TRUE(all.contains(QStringLiteral("O'Reilly"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Hot Tip Text")));

    auto together = reports().prepareHotTips(sql, {}, true, false, false, false);
    ASSERT_TRUE(together.ok()) << together.error().toStdString();
    const QStringList compact = pdfPages(*together);
    EXPECT_LT(compact.size(), tips);
    EXPECT_TRUE(compact.join(QString()).contains(QStringLiteral("Hot Tip Text")));
    EXPECT_FALSE(compact.join(QString()).contains(QStringLiteral("Keywords")));
}

TEST_P(ReportsInternal, HotTipTextExportedAsPdf)
{
    const int id = scalar(QStringLiteral("SELECT MIN(HOTTIPS_ID) FROM HOTTIPS")).toInt();
    exec(QStringLiteral("UPDATE HOTTIPS SET TIPMEMO = 'Restart the spooler, then print again.' WHERE HOTTIPS_ID = :id"),
         {{QStringLiteral("id"), id}});
    const QString path = m_dir.filePath(QStringLiteral("tip.pdf"));
    // Leaves a file at the target path first, to check that the export replaces it. It is closed
    // before the export so that no open handle gets in the way.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(reports().ExportHotTipPdf(id, path).ok());
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("Restart the spooler")));
    QProcess info;
    // pdfinfo prints the properties of the document, not its text, so this checks that the tip's
    // id went into the PDF's own information.
    info.start(QStringLiteral("pdfinfo"), {path});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString tipId = scalar(QStringLiteral("SELECT TIPID FROM HOTTIPS WHERE HOTTIPS_ID = :id"), {{QStringLiteral("id"), id}}).toString();
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(tipId));
    // An id that matches no tip has to be reported as NotFound rather than produce an empty
    // document.
    EXPECT_EQ(reports().ExportHotTipPdf(999999, path).errorKind(), kv::ErrorKind::NotFound);
}

TEST_P(ReportsInternal, PrintGoesToTheOutput)
{
    // One object is kept for the whole test, because an output set on a fresh result of reports()
    // would be lost with it.
    TdmReportsInternal r = reports();
    EXPECT_FALSE(r.PrintRma({}).ok()); // no output set up
    QList<bool> previews;
    r.setOutput([&](kv::report::PageModel pages, const kv::report::PdfInfo &, bool preview) -> kv::Result<void> {
        // Holds for the empty record too: a known issue without values still gives at least one
        // page.
        EXPECT_GE(pages.pageCount(), 1);
        previews << preview;
        return {};
    });
    ASSERT_TRUE(r.PrintRma({{QStringLiteral("RmaNo"), QStringLiteral("1")}}).ok());
    ASSERT_TRUE(r.PrintHotTips({}, true, false, true, true, false).ok());
    ASSERT_TRUE(r.PrintKnownIssue({}, {}).ok());
    // The flags arrive in the order of the three prints. The hot tips are the one call here that
    // asks for a preview.
    EXPECT_EQ(previews, (QList<bool>{false, true, false}));
}

// Tests written with TEST_P run only when they are given parameters. This line supplies the
// database engines.
KV_DB_INSTANTIATE(ReportsInternal);

} // namespace
