// Designs are outside input (the Reports folder, imported archives): a band
// that cannot fit on any page and oversized number formats end in a design
// error naming the band or object, never in a crash or a run-away run.
#include "reportfixture.h"

#include <report/reportdesign.h>

#include <QFile>

using namespace kv::report;

namespace {

class ReportLimits : public kvtest::ReportFixture {};

QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(KV_REPORT_TEST_DATA "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

} // namespace

TEST_F(ReportLimits, BandsThatCannotFitOnAnyPageAreDesignErrors)
{
    addRows(3);
    const struct {
        const char *file;
        const char *band;
    } cases[] = {
        {"page-header-taller-than-page.xml", "\"H\""},
        {"page-headers-together-taller-than-page.xml", "\"B\""},
        {"stretching-page-header.xml", "\"H\""},
        {"repeated-group-header-taller-than-page.xml", "\"G\""},
        {"page-footer-taller-than-page.xml", "\"S\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto model = tryPrepare(fixture(QString::fromLatin1(c.file)));
        ASSERT_FALSE(model.ok());
        EXPECT_EQ(model.failure().kind, kv::ErrorKind::InvalidInput);
        EXPECT_TRUE(model.error().contains(QLatin1String(c.band))) << model.error().toStdString();
        EXPECT_TRUE(model.error().contains(QLatin1String("does not fit on a page"))) << model.error().toStdString();
    }
}

TEST_F(ReportLimits, HeadersThatFillThePageExactlyStillPrint)
{
    // 297 mm less two 10 mm margins: two headers of 138.5 mm fit exactly, the
    // summary then goes to a page of its own.
    const auto model = tryPrepare(kvtest::design(
        "<band type=\"page-header\" name=\"A\" height=\"138.5\"/><band type=\"page-header\" name=\"B\" height=\"138.5\"/>"));
    ASSERT_TRUE(model.ok()) << model.error().toStdString();
    EXPECT_EQ(model->pageCount(), 1);
}

TEST_F(ReportLimits, TitleTallerThanAPageGoesOnUnderThePageHeaders)
{
    const auto model = tryPrepare(kvtest::design(
        "<band type=\"page-header\" name=\"H\" height=\"10\"/>"
        "<band type=\"title\" name=\"T\" height=\"400\"><text top=\"390\" width=\"50\">end of title</text></band>"));
    ASSERT_TRUE(model.ok()) << model.error().toStdString();
    ASSERT_EQ(model->pageCount(), 2);
    EXPECT_EQ(model->pages[1].bandNames(), QStringList({"H", "T"}));
    EXPECT_TRUE(model->pages[1].bands[1].continued);
}

TEST_F(ReportLimits, OversizedNumberFormatsAreDesignErrorsNamingTheObject)
{
    const struct {
        const char *file;
        const char *names;
    } cases[] = {
        {"number-format-huge-precision.xml", "the number format \"%.999999999f\" of \"Amount\" is not usable: the precision 999999999 is larger than 255"},
        {"number-format-huge-width.xml", "the number format \"%999999999d\" of <text> \"[X]\" is not usable: the width 999999999 is larger than 255"},
        {"number-format-precision-overflows-int.xml", "the precision 99999999999 is larger than 255"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto design = parseDesign(fixture(QString::fromLatin1(c.file)));
        ASSERT_FALSE(design.ok());
        EXPECT_TRUE(design.error().contains(QString::fromUtf8(c.names))) << design.error().toStdString();
    }
}

TEST_F(ReportLimits, NumberFormatsUpToTheBoundStillPrint)
{
    const auto model = tryPrepare(kvtest::design(
        "<variable name=\"X\" type=\"number\" value=\"1.5\"/>"
        "<band type=\"summary\" name=\"S\" height=\"10\"><text width=\"100\" format=\"%.255f\">[X]</text>"
        "<text width=\"100\" format=\"%8.1f\">[X]</text></band>"));
    ASSERT_TRUE(model.ok()) << model.error().toStdString();
    const QStringList texts = model->pages[0].texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("1.5") + QString(254, QLatin1Char('0')));
    EXPECT_EQ(texts[1], QStringLiteral("     1.5"));
}
