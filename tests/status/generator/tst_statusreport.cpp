// The run report PDF: every page numbered in turn, the document's title and
// subject set, and the inquiries left out listed after the published ones.

#include <generator/statusreport.h>

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::status;

namespace {
// Blocks until the program ends, for at most 30 seconds, and returns its standard output alone. A
// program that cannot start gives an empty text, which shows up as a failed expectation in the
// test.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

TEST(StatusReport, PagesAreNumberedInTurnAndTheDocumentHasItsSubject)
{
    // Static because QGuiApplication keeps referring to argc and argv for as long as it lives, and
    // it is not deleted here.
    static int argc = 1;
    static char name[] = "tst_status_generator";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv); // fonts for the PDF
    QTemporaryDir dir;
    StatusReport report;
    report.ftpConfigured = true;
    report.ftpOk = false;
    // 120 log lines and 150 rows make the report run over several pages, as the page count checked
    // below requires.
    for (int i = 0; i < 120; ++i)
        report.ftpLines << QStringLiteral("18 Dec 2026 09:00 >> STOR page%1.htm").arg(i);
    for (int i = 0; i < 150; ++i)
        report.rows.append({QStringLiteral("1-%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Ann Lee, Кварц Ltd"),
                            QStringLiteral("555-0100"), QStringLiteral("Open")});
    report.skipped.append({QStringLiteral("1-9999"), QStringLiteral("its page could not be uploaded to the FTP server")});
    report.when = QDateTime(QDate(2026, 12, 18), QTime(9, 30));
    const QString path = dir.filePath(QStringLiteral("StatusGenReport.pdf"));
    ASSERT_TRUE(writeStatusReportPdf(report, path));

    const QString info = run(QStringLiteral("/usr/bin/pdfinfo"), {path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+Inquiry Status Publisher Status Report")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Inquiry Status Publisher Status Report")))) << info.toStdString();
    bool ok = false;
    // Without a match the captured text is empty, toInt() clears ok, and the test stops before the
    // page loop.
    const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt(&ok);
    ASSERT_TRUE(ok) << info.toStdString();
    ASSERT_GE(pages, 4);
    for (int page = 1; page <= pages; ++page) {
        const QString text = run(QStringLiteral("/usr/bin/pdftotext"),
                                 {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                  QStringLiteral("-layout"), path, QStringLiteral("-")});
        // The line end after the number keeps page 1 from being satisfied by "Page 10".
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1\n").arg(page))) << page << text.toStdString();
    }
    const QString all = run(QStringLiteral("/usr/bin/pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(all.contains(QStringLiteral("Кварц Ltd")));
    EXPECT_TRUE(all.contains(QStringLiteral("Inquiries not published:")));
    // 1-0149 is the last published row. If the left-out inquiry were missing, its index would be
    // -1, which is greater than no result of indexOf(), so that fails too.
    EXPECT_TRUE(all.indexOf(QStringLiteral("1-9999: its page")) > all.indexOf(QStringLiteral("1-0149")));
}
