// The list printout on both engines: an issue linked to three inquiries
// printed to PDF and read back with pdftotext, the note options, the filter
// lines, grouping, and an empty list.
#include "bugsfixture.h"

#include <bugs/buglinks.h>
#include <bugs/bugprint.h>

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

using namespace kv::bugs;

namespace kvtest {
namespace {

// Prints issue lists to PDF files in the fixture's server folder and checks the text that the
// pdftotext program reads back. The fixture class makes sure a GUI application exists before the
// database is set up, and gives the tests the rows to print and the text of a finished file. The
// rows come from an unfiltered query, so the filter lines in a report's setup are plain text to
// the printout and narrow nothing. Each file must be complete before pdfText opens it, which is
// why the tests assert the print result first.
class BugPrintDb : public BugsDb {
protected:
    // Text is laid out with fonts, which need a (offscreen) GUI application.
    void SetUp() override
    {
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so all
        // three must outlast this function.
        static int argc = 1;
        static char name[] = "tst_client_bugs";
        static char *argv[] = {name, nullptr};
        // SetUp runs before every test, but a process may have only one application object.
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv); // lives until the test program ends
        BugsDb::SetUp();
    }
    QString pdfText(const QString &path)
    {
        // A missing tool counts as a failure and not as a skip, so the printout cannot go
        // unchecked unnoticed.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            ADD_FAILURE() << "pdftotext is missing: install poppler-utils";
            return {};
        }
        QProcess p;
        // The -layout option keeps text of one line together as on the page, and the final dash
        // sends the result to standard output.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QList<BugRow> shown()
    {
        auto rows = queryBugRows(*db, QString());
        EXPECT_TRUE(rows.ok());
        // EXPECT_TRUE does not leave the function, so a failed query must not be dereferenced
        // here; the test goes on with an empty list.
        return rows.ok() ? *rows : QList<BugRow>{};
    }
};

TEST_P(BugPrintDb, IssueWithThreeInquiriesPrintsToPdf)
{
    // Inquiries 1 to 3 are expected in the report by their numbers, 1001 to 1003, joined in one
    // line.
    for (qint64 inquiry : {1, 2, 3})
        ASSERT_TRUE(linkInquiry(*db, 1, inquiry, QStringLiteral("ANNA"), QDateTime(QDate(2025, 6, 2), QTime(9, 0))).ok());
    BugReportSetup setup;
    setup.options.problemNotes = true;
    setup.options.technicalNotes = true;
    setup.options.linkedInquiries = true;
    BugListFilter filter;
    // This filter only words the header line. shown() still returns every issue, so "Router drops
    // VPN" is expected although it does not contain jam.
    filter.quickFilter = true;
    filter.status = QStringLiteral("Open");
    filter.text = QStringLiteral("jam");
    setup.quickFilterLine = quickFilterLine(filter);
    setup.userFilterLine = userFilterLine(QStringLiteral("ANNA"));
    // The square brackets are expected back as round ones.
    setup.title = QStringLiteral("Printers [today]");
    const QString path = server.filePath(QStringLiteral("bugs.pdf"));
    auto done = printBugListPdf(db, shown(), setup, kv::FormatSettings::us(), path);
    ASSERT_TRUE(done.ok()) << done.failure().message.toStdString();
    const QString text = pdfText(path);
    for (const char *expected : {"Printers (today)", "Including Open issues where Description contains \"jam\"", "Issue Description",
                                 "0000101", "Paper jam on tray two", "Issue Notes:", "Jams after 40 pages", "Linked Inquiries:",
                                 "1001, 1002, 1003", "Router drops VPN", "Report includes records assigned to ANNA only",
                                 "Report generated", "Page 1"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected))) << expected << "\n" << text.toStdString();
    // Notes not chosen, and notes of blanks only, print no band.
    EXPECT_FALSE(text.contains(QStringLiteral("Resolution Notes:")));
    // The technical notes were chosen above, so this covers notes of blanks only; the resolution
    // notes cover an option left off.
    EXPECT_FALSE(text.contains(QStringLiteral("Technical Notes:")));
}

TEST_P(BugPrintDb, GroupingAndEmptyList)
{
    BugReportSetup setup;
    setup.grouping = BugReportGrouping::Column;
    // The column stores a number, but the group headings are expected to show the type's name,
    // such as BUG for 0.
    setup.groupColumn = QStringLiteral("ISSUETYPE");
    // Building the report by itself first shows the message of a failure before any PDF is
    // written.
    auto model = bugListReport(db, shown(), setup, kv::FormatSettings::us());
    ASSERT_TRUE(model.ok()) << model.failure().message.toStdString();
    const QString path = server.filePath(QStringLiteral("grouped.pdf"));
    ASSERT_TRUE(printBugListPdf(db, shown(), setup, kv::FormatSettings::us(), path).ok());
    const QString grouped = pdfText(path);
    for (const char *expected : {"BUG", "ENHANCEMENT", "DOCUMENTATION"})
        EXPECT_TRUE(grouped.contains(QString::fromLatin1(expected))) << expected;

    // The product is named together with its category, because grouping is by the pair.
    setup.grouping = BugReportGrouping::CategoryProduct;
    ASSERT_TRUE(printBugListPdf(db, shown(), setup, kv::FormatSettings::us(), path).ok());
    EXPECT_TRUE(pdfText(path).contains(QStringLiteral("Printers / Laser printer")));

    // An untouched setup and no rows still give a page with the default title and the column
    // headings.
    BugReportSetup plain;
    ASSERT_TRUE(printBugListPdf(db, {}, plain, kv::FormatSettings::us(), path).ok());
    const QString empty = pdfText(path);
    EXPECT_TRUE(empty.contains(QStringLiteral("Known Issues List")));
    EXPECT_TRUE(empty.contains(QStringLiteral("Issue Description")));
    // The file is written under the same path as the grouped one, so this also shows that nothing
    // of the earlier content is left.
    EXPECT_FALSE(empty.contains(QStringLiteral("0000101")));
}

KV_DB_INSTANTIATE(BugPrintDb);

} // namespace
} // namespace kvtest
