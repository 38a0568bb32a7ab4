// Layout of bands into pages: pagination, repeated headers, groups, child
// bands, bands split across pages, placeholders and formats.
#include "reportfixture.h"

using namespace kv::report;
using kvtest::design;

namespace {

class ReportLayout : public kvtest::ReportFixture {};

const QString kInquiries = QStringLiteral("<dataset name=\"inq\">SELECT * FROM INQ ORDER BY ID</dataset>");
const QString kHeaderFooter = QStringLiteral(
    "<band type=\"page-header\" name=\"Header\" height=\"10\"><text width=\"100\">Inquiry list</text></band>"
    "<band type=\"page-footer\" name=\"Footer\" height=\"10\"><text width=\"100\">Page [Page#] of [TotalPages#]</text></band>");

int countBands(const Page &page, const QString &name)
{
    return int(page.bandNames().count(name));
}

} // namespace

TEST_F(ReportLayout, RowsFillPagesAndHeadersAndFootersRepeatOnEachPage)
{
    addRows(60);
    const PageModel model = prepare(design(kInquiries + kHeaderFooter
                                           + "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"10\">"
                                             "<text width=\"50\">[INQNO]</text></band>"));
    // 297 mm less two 10 mm margins, a 10 mm header and a 10 mm footer leave 257 mm: 25 rows.
    ASSERT_EQ(model.pageCount(), 3);
    EXPECT_EQ(countBands(model.pages[0], "Row"), 25);
    EXPECT_EQ(countBands(model.pages[1], "Row"), 25);
    EXPECT_EQ(countBands(model.pages[2], "Row"), 10);
    for (int p = 0; p < 3; ++p) {
        const Page &page = model.pages[p];
        EXPECT_EQ(page.texts().first(), "Inquiry list") << "page " << p + 1;
        EXPECT_EQ(page.texts().last(), QStringLiteral("Page %1 of 3").arg(p + 1)) << "page " << p + 1;
        EXPECT_DOUBLE_EQ(page.bands.last().top, 277) << "the footer stands at the bottom margin";
        for (const PlacedBand &b : page.bands)
            EXPECT_LE(b.top + b.height, 287.0 + 1e-6) << "no band reaches into the bottom margin";
    }
    EXPECT_EQ(model.pages[1].texts()[1], "Q00026");
    EXPECT_EQ(model.pages[2].texts()[10], "Q00060");
}

TEST_F(ReportLayout, TitlePrintsOnceAboveTheFirstPageHeaderAndSummaryAtTheEnd)
{
    addRows(30);
    const PageModel model = prepare(design(
        kInquiries + kHeaderFooter
        + "<band type=\"title\" name=\"Title\" height=\"20\"><text width=\"100\">All inquiries</text></band>"
          "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"10\"><text width=\"50\">[INQNO]</text></band>"
          "<band type=\"summary\" name=\"Sum\" height=\"10\"><text width=\"50\">End</text></band>"));
    ASSERT_EQ(model.pageCount(), 2);
    EXPECT_EQ(model.pages[0].bandNames().mid(0, 2), QStringList({"Title", "Header"}));
    EXPECT_EQ(model.pages[1].bandNames().first(), "Header");
    EXPECT_EQ(countBands(model.pages[0], "Row") + countBands(model.pages[1], "Row"), 30);
    EXPECT_EQ(countBands(model.pages[0], "Row"), 23);
    EXPECT_EQ(model.pages[1].bandNames().mid(model.pages[1].bands.size() - 2, 1), QStringList({"Sum"}));
}

TEST_F(ReportLayout, GroupsStartOnANewPageWithHeaderAndFooter)
{
    addRows(12, 3);
    const PageModel model = prepare(design(
        kInquiries
        + "<band type=\"group-header\" name=\"CatHead\" condition=\"CATEGORY\" new-page=\"true\" height=\"8\">"
          "<text width=\"80\">Category [CATEGORY]</text></band>"
          "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"6\"><text width=\"50\">[INQNO]</text></band>"
          "<band type=\"group-footer\" name=\"CatFoot\" height=\"6\"><text width=\"80\">End of [CATEGORY]</text></band>"));
    ASSERT_EQ(model.pageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        const QStringList texts = model.pages[p].texts();
        ASSERT_EQ(texts.size(), 6);
        EXPECT_EQ(texts.first(), QStringLiteral("Category Cat %1").arg(p + 1));
        // The footer sees the last row of its group.
        EXPECT_EQ(texts.last(), QStringLiteral("End of Cat %1").arg(p + 1));
    }
}

TEST_F(ReportLayout, RepeatedGroupHeaderOpensEachPageOfItsGroup)
{
    addRows(60, 2);
    const PageModel model = prepare(design(
        kInquiries
        + "<band type=\"group-header\" name=\"CatHead\" condition=\"CATEGORY\" repeat=\"true\" height=\"10\">"
          "<text width=\"80\">[CATEGORY]</text></band>"
          "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"10\"><text width=\"50\">[INQNO]</text></band>"));
    ASSERT_GE(model.pageCount(), 3);
    for (const Page &page : model.pages)
        EXPECT_EQ(page.bandNames().first(), "CatHead");
    EXPECT_EQ(model.pages[1].texts().first(), "Cat 1");
    EXPECT_EQ(model.pages.last().texts().first(), "Cat 2");
}

TEST_F(ReportLayout, ChildBandIsHiddenForRowsWhereItsConditionFails)
{
    addRows(9);
    const PageModel model = prepare(design(
        kInquiries
        + "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"6\"><text width=\"50\">[INQNO]</text></band>"
          "<band type=\"child\" name=\"Notes\" parent=\"Row\" visible-if=\"NOTES\" height=\"6\">"
          "<text width=\"80\">Notes: [NOTES]</text></band>"
          "<band type=\"child\" name=\"Big\" parent=\"Row\" visible-if=\"AMOUNT &gt;= 12\" height=\"6\">"
          "<text width=\"80\">big</text></band>"));
    ASSERT_EQ(model.pageCount(), 1);
    EXPECT_EQ(model.pages[0].texts(),
              QStringList({"Q00001", "Q00002", "Q00003", "Notes: note 3", "Q00004", "Q00005", "Q00006",
                           "Notes: note 6", "Q00007", "Q00008", "big", "Q00009", "Notes: note 9", "big"}));
}

TEST_F(ReportLayout, DetailRowsAreBoundFromTheMasterRow)
{
    addRows(3);
    for (int i = 1; i <= 3; ++i)
        for (int k = 0; k < i; ++k)
            ASSERT_TRUE(m_db->execute("INSERT INTO TLOG VALUES (:id, :m, :t)",
                                      {{":id", i}, {":m", 10 * (k + 1)}, {":t", QStringLiteral("log %1.%2").arg(i).arg(k)}})
                            .ok());
    const PageModel model = prepare(design(
        kInquiries
        + "<dataset name=\"logs\" master=\"inq\">SELECT * FROM TLOG WHERE INQ_ID = :ID ORDER BY MINS</dataset>"
          "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"6\"><text width=\"50\">[INQNO]</text></band>"
          "<band type=\"detail\" name=\"Log\" dataset=\"logs\" height=\"5\">"
          "<text width=\"80\">[inq.INQNO] [TEXT] [MINS]</text></band>"));
    EXPECT_EQ(model.pages[0].texts(),
              QStringList({"Q00001", "Q00001 log 1.0 10", "Q00002", "Q00002 log 2.0 10", "Q00002 log 2.1 20", "Q00003",
                           "Q00003 log 3.0 10", "Q00003 log 3.1 20", "Q00003 log 3.2 30"}));
}

TEST_F(ReportLayout, MasterWithNewPageStartsEachRecordOnItsOwnPage)
{
    addRows(4);
    const PageModel model = prepare(design(kInquiries
                                           + "<band type=\"master\" name=\"Row\" dataset=\"inq\" new-page=\"true\" "
                                             "height=\"6\"><text width=\"50\">[INQNO]</text></band>"));
    ASSERT_EQ(model.pageCount(), 4);
    EXPECT_EQ(model.pages[3].texts(), QStringList({"Q00004"}));
}

TEST_F(ReportLayout, LongTextSplitsAcrossPagesKeepingEveryLineInOrder)
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("line %1").arg(i);
    m_engine.setUserDataset("one", {[] {}, [n = std::make_shared<int>(0)]() mutable { return (*n)++ > 0; }, [] {},
                                    [&](const QString &f, bool *found) {
                                        *found = f == "BODY";
                                        return QVariant(lines.join("\r\n"));
                                    }});
    const PageModel model = prepare(design(
        "<dataset name=\"one\" kind=\"user\"/>"
        "<band type=\"master\" name=\"Before\" dataset=\"one\" height=\"200\"><text width=\"50\">start</text></band>"
        "<band type=\"child\" name=\"Body\" parent=\"Before\" split=\"true\" height=\"5\">"
        "<text width=\"150\" stretch=\"true\">[BODY]</text></band>"
        + kHeaderFooter));
    ASSERT_GE(model.pageCount(), 3);
    QStringList seen;
    for (const Page &page : model.pages)
        for (const PageItem &item : page.items)
            if (item.band == "Body")
                seen << item.text;
    EXPECT_EQ(seen, lines);
    // The band starts on the first page right after the 200 mm band and goes on on the next pages.
    EXPECT_TRUE(model.pages[0].bandNames().contains("Body"));
    EXPECT_TRUE(model.pages[1].bands[1].continued);
    EXPECT_EQ(model.pages[1].bands[1].name, "Body");
}

TEST_F(ReportLayout, BandThatDoesNotFitMovesWholeToTheNextPage)
{
    addRows(2);
    const PageModel model = prepare(design(
        kInquiries + "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"150\"><text width=\"50\">[INQNO]</text>"
                     "<text top=\"140\" width=\"50\">bottom [INQNO]</text></band>"));
    ASSERT_EQ(model.pageCount(), 2);
    EXPECT_EQ(model.pages[1].texts(), QStringList({"Q00002", "bottom Q00002"}));
    EXPECT_FALSE(model.pages[1].bands[0].continued);
}

TEST_F(ReportLayout, PlaceholdersTakeFieldsVariablesAndFixedFormats)
{
    addRows(2);
    const PageModel model = prepare(design(
        "<variable name=\"From\" category=\"Parameters\" type=\"date\" value=\"2026-01-01\"/>"
        "<variable name=\"Who\" category=\"Parameters\" value=\"Ann &amp; Bob\"/>"
        "<dataset name=\"inq\">SELECT * FROM INQ WHERE OPENED &gt;= :From ORDER BY ID</dataset>"
        "<band type=\"title\" name=\"T\" height=\"20\">"
        "<text width=\"100\">For [Who] from [From]</text>"
        "<text top=\"5\" width=\"100\" format=\"dddd mmmm d, yyyy\">[Date]</text>"
        "<text top=\"10\" width=\"100\">Printed on [Date] [Time]</text></band>"
        "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"5\">"
        "<text width=\"30\" format=\"%2.2f\">[AMOUNT]</text>"
        "<text left=\"30\" width=\"30\" format=\"mmm dd, yy\">[OPENED]</text>"
        "<text left=\"60\" width=\"30\" format=\"hh:nn am/pm\">[OPENED]</text>"
        "<text left=\"90\" width=\"30\" format=\"dd/mm/yyyy\">[OPENED]</text>"
        "<text left=\"120\" width=\"30\">#[INQNO]</text></band>"));
    const QStringList texts = model.pages[0].texts();
    ASSERT_EQ(texts.size(), 13);
    EXPECT_EQ(texts[0], "For Ann & Bob from 1/1/2026");
    EXPECT_EQ(texts[1], "Wednesday March 4, 2026");
    EXPECT_EQ(texts[2], "Printed on 3/4/2026 9:05:00 AM");
    EXPECT_EQ(texts.mid(3, 5), QStringList({"1.50", "Jan 02, 26", "08:30 am", "02/01/2026", "#Q00001"}));
    EXPECT_EQ(texts.mid(8, 5), QStringList({"3.00", "Jan 03, 26", "08:30 am", "03/01/2026", "#Q00002"}));
}

TEST_F(ReportLayout, VariablesSetByTheCallerBindTheSelect)
{
    addRows(10);
    const QByteArray xml = design("<variable name=\"MinId\" category=\"Parameters\" type=\"number\"/>"
                                  "<dataset name=\"inq\">SELECT * FROM INQ WHERE ID &gt; :MinId ORDER BY ID</dataset>"
                                  "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"5\">"
                                  "<text width=\"50\">[INQNO]</text></band>");
    auto parsed = parseDesign(xml);
    ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
    m_engine.setDesign(*parsed);
    ASSERT_TRUE(m_engine.setVariable("MINID", 7).ok());
    EXPECT_TRUE(m_engine.setVariable("Missing", 1).failedWith(kv::ErrorKind::NotFound));
    EXPECT_EQ(m_engine.variableNames("Parameters"), QStringList({"MinId"}));
    auto model = m_engine.prepare();
    ASSERT_TRUE(model.ok()) << model.error().toStdString();
    EXPECT_EQ(model->pages[0].texts(), QStringList({"Q00008", "Q00009", "Q00010"}));
}

TEST_F(ReportLayout, LandscapeDesignGivesWidePages)
{
    addRows(1);
    const PageModel model = prepare(design(kInquiries + "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"5\">"
                                                        "<text left=\"250\" width=\"30\">[INQNO]</text></band>",
                                           "orientation=\"landscape\""));
    ASSERT_EQ(model.pageCount(), 1);
    EXPECT_EQ(model.pages[0].size, QSizeF(297, 210));
    EXPECT_TRUE(model.pages[0].landscape);
}

TEST_F(ReportLayout, RichTextFromRtfStretchesItsBand)
{
    m_engine.setUserDataset("tip", {[] {}, [n = std::make_shared<int>(0)]() mutable { return (*n)++ > 0; }, [] {},
                                    [](const QString &, bool *found) {
                                        *found = true;
                                        return QVariant(QStringLiteral(
                                            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 First {\\b bold} "
                                            "paragraph\\par Second paragraph\\par Third\\par}"));
                                    }});
    const PageModel model = prepare(design("<dataset name=\"tip\" kind=\"user\"/>"
                                           "<band type=\"master\" name=\"Tip\" dataset=\"tip\" height=\"5\">"
                                           "<rich width=\"100\" height=\"5\" stretch=\"true\" field=\"TIPMEMO\"/></band>"
                                           "<band type=\"summary\" name=\"After\" height=\"5\"><text width=\"20\">x</text></band>"));
    const Page &page = model.pages[0];
    ASSERT_EQ(page.items.first().kind, ObjectKind::RichText);
    EXPECT_TRUE(page.items.first().text.startsWith("First bold paragraph\nSecond paragraph\nThird"));
    EXPECT_GT(page.bands[0].height, 10.0) << "three lines of 10 pt are more than 10 mm";
    EXPECT_DOUBLE_EQ(page.bands[1].top, 10 + page.bands[0].height);
}

TEST_F(ReportLayout, UnknownNameInATextIsAnErrorNotASilentBlank)
{
    addRows(1);
    auto model = tryPrepare(design(kInquiries + "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"5\">"
                                                "<text width=\"50\">[NOSUCHFIELD]</text></band>"));
    ASSERT_FALSE(model.ok());
    EXPECT_TRUE(model.error().contains("NOSUCHFIELD"));
}

TEST_F(ReportLayout, PictureFromResourceAndPicturesOutsideTheDesignFolderRefused)
{
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    m_engine.setPicture("flag1", red);
    const PageModel model = prepare(design("<band type=\"title\" name=\"T\" height=\"10\">"
                                           "<picture width=\"10\" height=\"10\" source=\"resource:FLAG1\"/></band>"));
    ASSERT_EQ(model.pages[0].items.size(), 1);
    EXPECT_EQ(model.pages[0].items[0].image.pixelColor(5, 5), QColor(Qt::red));
    auto refused = tryPrepare(design("<band type=\"title\" name=\"T\" height=\"10\">"
                                     "<picture width=\"10\" height=\"10\" source=\"../../etc/x.png\"/></band>"));
    EXPECT_FALSE(refused.ok());
}

TEST_F(ReportLayout, GroupFootersAndTheSummaryPrintTheirTotals)
{
    addRows(10, 3);
    const PageModel model = prepare(design(
        "<dataset name=\"inq\">SELECT * FROM INQ ORDER BY CATEGORY, ID</dataset>"
        "<band type=\"group-header\" name=\"G\" condition=\"CATEGORY\" height=\"6\"><text width=\"100\">[CATEGORY]</text></band>"
        "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"6\"><text width=\"50\">[INQNO]</text></band>"
        "<band type=\"group-footer\" name=\"GF\" height=\"6\"><text width=\"150\">[COUNT()] rows, [SUM(AMOUNT)] in all</text></band>"
        "<band type=\"summary\" name=\"S\" height=\"6\"><text width=\"150\">Total [COUNT()] / [SUM(inq.AMOUNT)]</text></band>"));
    QStringList footers;
    QString summary;
    double all = 0;
    for (const Page &page : model.pages)
        for (const QString &t : page.texts()) {
            if (t.contains(QStringLiteral(" rows, ")))
                footers << t;
            if (t.startsWith(QStringLiteral("Total ")))
                summary = t;
        }
    auto rs = m_db->query(QStringLiteral("SELECT CATEGORY, COUNT(*), SUM(AMOUNT) FROM INQ GROUP BY CATEGORY ORDER BY CATEGORY"));
    ASSERT_TRUE(rs.ok());
    QStringList expected;
    for (auto &r = **rs; !r.eof(); r.next()) {
        expected << QStringLiteral("%1 rows, %2 in all").arg(r.value(1).toInt()).arg(r.value(2).toDouble());
        all += r.value(2).toDouble();
    }
    EXPECT_EQ(footers, expected);
    EXPECT_EQ(summary, QStringLiteral("Total 10 / %1").arg(all));
    // A total outside a footer or the summary is a design error.
    EXPECT_FALSE(tryPrepare(design(kInquiries + "<band type=\"master\" name=\"Row\" dataset=\"inq\" height=\"6\">"
                                                "<text width=\"50\">[COUNT()]</text></band>")).ok());
}
