// The report catalogue: defaults, reading flags, and saves that keep every
// section and element this program does not edit.
#include <reportcatalogue/reportcatalogue.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::reports;

namespace {

const char kCatalogue[] =
    "<?xml version=\"1.0\"?>\n"
    "<kelvaro-reports version=\"1.0\">"
    "<engines><engine name=\"standard\" caption=\"Std\" canedit=\"false\" alterparams=\"TRUE\" preview=\"true\"/>"
    "<engine name=\"kvcrxi\" caption=\"Outside\"/></engines>"
    "<main-menu-reports>"
    "<report id=\"A\" engine=\"standard\" name=\"Open inquiries\" filename=\"open.xml\" title=\"Open [From]\">"
    "<parameter name=\"From\" caption=\"From\" datatype=\"Date\" default=\"TODAY\" fixed=\"0\"/>"
    "<future-element keep=\"me\">text</future-element></report>"
    "<report id=\"B\" engine=\"standard\" name=\"Private\" private=\"True\" enabled=\"False\"/>"
    "</main-menu-reports>"
    "<inquiry-reports/>"
    "<rma-reports><report id=\"R\" engine=\"kvcrxi\" name=\"RMA\"><parameter name=\"x\" fixed=\"-1\"/></report></rma-reports>"
    "<known-issue-reports/>"
    "<custom-section a=\"1\"><anything/></custom-section>"
    "</kelvaro-reports>";

} // namespace

TEST(ReportCatalogue, DefaultsHoldTheStandardEngineAndFourEmptySections)
{
    const ReportCatalogue c = ReportCatalogue::defaults();
    EXPECT_EQ(c.root().tagName(), "kelvaro-reports");
    EXPECT_EQ(c.root().attribute("version"), "1.0");
    const auto engines = c.engines();
    ASSERT_EQ(engines.size(), 1);
    EXPECT_EQ(engines[0].name, "standard");
    EXPECT_EQ(engines[0].caption, "Kelvaro Standard Reports");
    EXPECT_FALSE(engines[0].canEdit);
    EXPECT_TRUE(engines[0].alterParams && engines[0].preview && engines[0].print);
    EXPECT_EQ(engines[0].conType, "internal");
    for (ReportSection s : {ReportSection::MainMenu, ReportSection::Inquiry, ReportSection::Rma, ReportSection::KnownIssue}) {
        EXPECT_FALSE(c.section(s).isNull());
        EXPECT_FALSE(c.section(s).hasChildNodes());
    }
    const auto imported = ReportCatalogue::importDefaults().engines();
    ASSERT_EQ(imported.size(), 2);
    EXPECT_EQ(imported[1].name, "kvcrxi");
    EXPECT_EQ(imported[1].caption, "Crystal Reports XI");
    EXPECT_EQ(imported[1].conType, "odbc");
}

TEST(ReportCatalogue, FlagsAndParametersReadAsSpecified)
{
    auto c = ReportCatalogue::fromXml(kCatalogue);
    ASSERT_TRUE(c.ok());
    const auto engines = c->engines();
    EXPECT_TRUE(engines[0].alterParams) << "flags compare ignoring case";
    EXPECT_FALSE(engines[1].preview) << "an absent flag is false";
    const auto reports = c->reports(ReportSection::MainMenu);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(ReportCatalogue::isEnabled(reports[0]));
    EXPECT_FALSE(ReportCatalogue::isPrivate(reports[0]));
    EXPECT_FALSE(ReportCatalogue::isEnabled(reports[1]));
    EXPECT_TRUE(ReportCatalogue::isPrivate(reports[1]));
    const auto params = ReportCatalogue::parameters(c->reports(ReportSection::Rma)[0]);
    ASSERT_EQ(params.size(), 1);
    EXPECT_TRUE(params[0].fixed);
    EXPECT_FALSE(params[0].hasDefault);
}

TEST(ReportCatalogue, EditsAndSavesKeepUnknownContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KVREPORTS.XML");
    auto c = ReportCatalogue::fromXml(kCatalogue);
    ASSERT_TRUE(c.ok());
    for (int round = 0; round < 3; ++round) {
        QDomElement added = c->addReport(ReportSection::Inquiry, "standard");
        added.setAttribute("name", QStringLiteral("Added %1").arg(round));
        QDomElement first = c->reports(ReportSection::MainMenu)[0];
        auto params = ReportCatalogue::parameters(first);
        params[0].caption = QStringLiteral("From date %1").arg(round);
        ReportCatalogue::setParameters(first, params);
        ASSERT_TRUE(c->save(path).ok());
        auto again = ReportCatalogue::load(path);
        ASSERT_TRUE(again.ok()) << again.error().toStdString();
        c = std::move(again);
    }
    EXPECT_EQ(c->reports(ReportSection::Inquiry).size(), 3);
    const QDomElement rma = c->reports(ReportSection::Rma)[0];
    EXPECT_EQ(rma.attribute("name"), "RMA");
    EXPECT_EQ(rma.firstChildElement().attribute("fixed"), "-1");
    const QDomElement custom = c->root().firstChildElement("custom-section");
    EXPECT_EQ(custom.attribute("a"), "1");
    EXPECT_FALSE(custom.firstChildElement("anything").isNull());
    const QDomElement param = c->reports(ReportSection::MainMenu)[0].firstChildElement("parameter");
    EXPECT_EQ(param.attribute("caption"), "From date 2");
    EXPECT_EQ(param.attribute("fixed"), "0");
    EXPECT_EQ(param.attribute("default"), "TODAY");
    // The element order of the root stays as it was.
    QStringList order;
    for (QDomElement e = c->root().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        order << e.tagName();
    EXPECT_EQ(order, QStringList({"engines", "main-menu-reports", "inquiry-reports", "rma-reports",
                                  "known-issue-reports", "custom-section"}));
}

TEST(ReportCatalogue, NewReportIdsAreGuidsWithoutBraces)
{
    const QString id = newReportId();
    EXPECT_EQ(id.size(), 36);
    EXPECT_FALSE(id.contains('{'));
    EXPECT_EQ(id.count('-'), 4);
    EXPECT_NE(id, newReportId());
}

TEST(ReportCatalogue, ParametersSaveValuesAsLinesAndFixedAsMinusOne)
{
    ReportCatalogue c = ReportCatalogue::defaults();
    QDomElement r = c.addReport(ReportSection::MainMenu, "standard");
    ReportCatalogue::setParameters(r, {{"Status", "Status", "String", "Open", true, {"Open", "Closed", ""}, true, true},
                                       {"Flag", "Flag", "Boolean", "", true, {}, false, true}});
    const auto back = ReportCatalogue::parameters(r);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].values, QStringList({"Open", "Closed"})) << "the values text is trimmed";
    EXPECT_EQ(r.firstChildElement().attribute("fixed"), "-1");
    EXPECT_EQ(back[1].values, QStringList());
    EXPECT_TRUE(back[1].hasDefault);
}

TEST(ReportCatalogue, MissingAndBrokenFilesAreReportedByKind)
{
    QTemporaryDir dir;
    EXPECT_TRUE(ReportCatalogue::load(dir.filePath("none.xml")).failedWith(kv::ErrorKind::NotFound));
    QFile f(dir.filePath("bad.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<kelvaro-reports><engines>");
    f.close();
    EXPECT_TRUE(ReportCatalogue::load(f.fileName()).failedWith(kv::ErrorKind::InvalidInput));
}
