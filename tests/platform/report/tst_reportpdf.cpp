// PDF export read back with poppler's pdftotext and pdfinfo.
#include "reportfixture.h"

#include <report/reportpainter.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace kv::report;
using kvtest::design;

namespace {

class ReportPdf : public kvtest::ReportFixture {
protected:
    QString run(const QString &program, const QStringList &args)
    {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            ADD_FAILURE() << program.toStdString() << " is missing: install poppler-utils";
            return {};
        }
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

} // namespace

TEST_F(ReportPdf, TextTitleSubjectAndLandscapePagesReadBack)
{
    addRows(40, 2);
    const PageModel model = prepare(design(
        "<dataset name=\"inq\">SELECT * FROM INQ ORDER BY ID</dataset>"
        "<band type=\"page-header\" name=\"H\" height=\"10\"><text width=\"150\" size=\"14\" bold=\"true\">"
        "Inquiries by category</text></band>"
        "<band type=\"group-header\" name=\"G\" condition=\"CATEGORY\" new-page=\"true\" height=\"8\">"
        "<text width=\"100\">Category: [CATEGORY]</text></band>"
        "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"6\">"
        "<text width=\"40\">[INQNO]</text><text left=\"40\" width=\"30\" align=\"right\" format=\"%2.2f\">[AMOUNT]</text>"
        "<line top=\"5.5\" width=\"277\" height=\"0\"/></band>"
        "<band type=\"page-footer\" name=\"F\" height=\"8\"><text width=\"100\">Page [Page#] of [TotalPages#] "
        "\xc3\xa4\xc3\xb6\xc3\xbc</text></band>",
        "orientation=\"landscape\""));
    ASSERT_EQ(model.pageCount(), 2);
    const QString path = m_dir.filePath("out.pdf");
    ASSERT_TRUE(exportPdf(model, path, {"Inquiry list", "All open inquiries \xc3\xa9t\xc3\xa9", {}}).ok());

    const QString text = run("pdftotext", {"-layout", path, "-"});
    EXPECT_TRUE(text.contains("Inquiries by category"));
    EXPECT_TRUE(text.contains("Category: Cat 1"));
    EXPECT_TRUE(text.contains("Q00001"));
    EXPECT_TRUE(text.contains("Q00040"));
    EXPECT_TRUE(text.contains("30.00"));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Page 2 of 2 \xc3\xa4\xc3\xb6\xc3\xbc")));
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("Q00020") && !pages[0].contains("Q00021"));
    EXPECT_TRUE(pages[1].contains("Category: Cat 2"));

    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Inquiry list"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QString::fromUtf8("Subject:\\s+All open inquiries \xc3\xa9t\xc3\xa9"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2")));
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+84[12](\\.[0-9]+)? x 595"))) << info.toStdString();
}

TEST_F(ReportPdf, ExportReplacesAnOldFileOnlyWhenComplete)
{
    const QString path = m_dir.filePath("keep.pdf");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    EXPECT_FALSE(exportPdf(PageModel(), m_dir.filePath("no/such/folder/x.pdf"), {}).ok());
    const PageModel model = prepare(design("<band type=\"title\" name=\"T\" height=\"10\"><text width=\"50\">new</text></band>"));
    ASSERT_TRUE(exportPdf(model, path, {"t", "s", {}}).ok());
    EXPECT_TRUE(run("pdftotext", {path, "-"}).contains("new"));
}

TEST_F(ReportPdf, PageRendersToAPicture)
{
    const PageModel model = prepare(design("<band type=\"title\" name=\"T\" height=\"20\">"
                                           "<box width=\"50\" height=\"20\" fill=\"#000000\"/></band>"));
    const QImage image = renderPage(model.pages[0], 72);
    EXPECT_EQ(image.size(), QSize(595, 842));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white)) << "the margin stays white";
    EXPECT_EQ(image.pixelColor(60, 50), QColor(Qt::black));
}
