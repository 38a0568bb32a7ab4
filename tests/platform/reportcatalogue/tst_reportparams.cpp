// The parameters dialog's rules: rows, values text, title references and the
// hand-over to the built-in engine.
#include <report/reportengine.h>
#include <reportcatalogue/reportcatalogue.h>
#include <reportcatalogue/reportparams.h>

#include <gtest/gtest.h>

using namespace kv::reports;

namespace {

// The element is a handle into doc, so the caller holds the document for as long as it uses the
// element. Bad XML is reported with EXPECT because ASSERT needs a function that returns void.
QDomElement reportOf(QDomDocument &doc, const QString &xml)
{
    EXPECT_TRUE(doc.setContent(xml));
    return doc.documentElement();
}

// The clock is pinned to 4 March 2026, 10:00, with US formats, so TODAY reads 3/4/2026 and TODAY-1
// reads 3/3/2026 on whatever day the tests run.
ReportParamsModel model()
{
    return ReportParamsModel(kv::FormatSettings::us(), QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
}

} // namespace

TEST(ReportParams, ValuesTextHasTheSpecifiedLayout)
{
    QDomDocument doc;
    // The parameters mix the accepted spellings of the flag: "-1" and "1" mean fixed, "0" and
    // "False" mean shown. FixedB stands after To on purpose, to show that fixed values are written
    // ahead of the shown ones.
    const QDomElement r = reportOf(doc,
        "<report title=\"Calls from [From] to [To] by [Who]\">"
        "<parameter name=\"Fixed A\" default=\"TODAY\" fixed=\"-1\"/>"
        "<parameter name=\"From\" caption=\"From\" datatype=\"Date\" default=\"TODAY-1\" fixed=\"0\"/>"
        "<parameter name=\"To\" caption=\"To\" datatype=\"EndDate\" default=\"TODAY\" fixed=\"False\"/>"
        "<parameter name=\"FixedB\" default=\"a&amp;b\" fixed=\"1\"/>"
        "<parameter name=\"Who\" caption=\"Who\" datatype=\"String\" default=\"x&lt;y&gt; &amp; &quot;z&quot;\" fixed=\"0\"/>"
        "<parameter name=\"Open\" caption=\"Open only\" datatype=\"Boolean\" default=\"yes\" fixed=\"0\"/>"
        "</report>");
    ReportParamsModel m = model();
    ASSERT_TRUE(m.renderParams(r).ok());
    // Fixed values come first, on one line, without a datatype and with the default untouched:
    // TODAY stays the word TODAY. Each shown value then ends its own line. In values only the
    // angle brackets are escaped, while the title is written raw. The EndDate value runs to the
    // end of the day, yet the title shows just its date.
    EXPECT_EQ(m.values(),
              "<report-params><values title=\"Calls from 3/3/2026 to 3/4/2026 by x<y> & \"z\"\">\r\n"
              "<param name=\"Fixed A\">TODAY</param><param name=\"FixedB\">a&b</param>"
              "<param name=\"From\" datatype=\"Date\">3/3/2026</param>\r\n"
              "<param name=\"To\" datatype=\"EndDate\">3/4/2026 23:59:59:99</param>\r\n"
              "<param name=\"Who\" datatype=\"String\">x&lt;y&gt; & \"z\"</param>\r\n"
              "<param name=\"Open\" datatype=\"Boolean\">True</param>\r\n"
              "</values></report-params>");
    ASSERT_EQ(m.rows().size(), 4);
    EXPECT_EQ(m.rows()[0].top, 16);
    // Rows are 22 apart, giving tops of 16, 38, 60 and 82, and the panel ends one step below the
    // last at 104.
    EXPECT_EQ(m.rows()[3].top, 82);
    EXPECT_EQ(m.panelHeight(), 104);
    EXPECT_EQ(m.rows()[0].objectName, "edFrom");

    // A reader gets the values back even though the title is not well-formed XML.
    auto read = parseParamValues(m.values());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->title, "Calls from 3/3/2026 to 3/4/2026 by x<y> & \"z\"");
    // Two fixed and four shown values come back in written order, not in declared order, so index
    // 0 is Fixed A, which has no datatype, and index 4 is Who.
    ASSERT_EQ(read->values.size(), 6);
    EXPECT_EQ(read->values[0].dataType, "");
    EXPECT_EQ(read->values[4].value, "x<y> & \"z\"");
}

TEST(ReportParams, OnlyFixedParametersGiveAnEmptyDialog)
{
    QDomDocument doc;
    const QDomElement r = reportOf(doc, "<report title=\"T\"><parameter name=\"A\" default=\"1\" fixed=\"-1\"/></report>");
    ReportParamsModel m = model();
    ASSERT_TRUE(m.renderParams(r).ok());
    EXPECT_TRUE(m.rows().isEmpty());
    // The line break after the values tag stays, but none follows the fixed value, since breaks
    // belong to the shown rows.
    EXPECT_EQ(m.values(), "<report-params><values title=\"T\">\r\n<param name=\"A\">1</param></values></report-params>");
}

TEST(ReportParams, MissingOrBadFixedAttributeFailsTheDialog)
{
    // The first report lacks the fixed attribute and the second has a word that is neither true
    // nor false. Both must fail instead of falling back to shown or fixed.
    for (const char *xml : {"<report><parameter name=\"A\" datatype=\"String\"/></report>",
                            "<report><parameter name=\"A\" datatype=\"String\" fixed=\"maybe\"/></report>"}) {
        QDomDocument doc;
        ReportParamsModel m = model();
        EXPECT_FALSE(m.renderParams(reportOf(doc, xml)).ok()) << xml;
    }
}

TEST(ReportParams, TitleReferences)
{
    // A reference that matches no parameter is replaced by nothing, and the text around it is
    // kept: "Empty [] ref" keeps both of its spaces. Names match without regard to case.
    const struct {
        const char *title;
        const char *expected;
    } cases[] = {
        {"From [From] to [To]", "From 3/3/2026 to 3/4/2026"},
        {"[From] onwards", "3/3/2026 onwards"},
        {"Nothing [Unknown]here", "Nothing here"},
        {"Empty [] ref", "Empty  ref"},
        {"No references", "No references"},
        {"case [from]", "case 3/3/2026"},
    };
    for (const auto &c : cases) {
        QDomDocument doc;
        const QDomElement r = reportOf(doc, QStringLiteral(
            "<report title=\"%1\">"
            "<parameter name=\"From\" datatype=\"Date\" default=\"TODAY-1\" fixed=\"0\"/>"
            "<parameter name=\"To\" datatype=\"EndDate\" default=\"TODAY\" fixed=\"0\"/></report>").arg(c.title));
        ReportParamsModel m = model();
        ASSERT_TRUE(m.renderParams(r).ok());
        EXPECT_EQ(m.reportTitleWithValues(), QString::fromUtf8(c.expected)) << c.title;
    }
}

TEST(ReportParams, ControlsFollowTheDataType)
{
    QDomDocument doc;
    // The lower-case "string" checks that datatype names ignore case. S becomes a choice because
    // it lists values, whereas N, a Number without a list, gets a plain text row.
    const QDomElement r = reportOf(doc,
        "<report>"
        "<parameter name=\"S\" datatype=\"string\" default=\"free\" fixed=\"0\"><value>a</value><value>b</value></parameter>"
        "<parameter name=\"B1\" datatype=\"Boolean\" default=\"1\" fixed=\"0\"/>"
        "<parameter name=\"B2\" datatype=\"Boolean\" default=\"YES\" fixed=\"0\"/>"
        "<parameter name=\"N\" caption=\"Count\" datatype=\"Number\" default=\"5\" fixed=\"0\"/>"
        "</report>");
    ReportParamsModel m = model();
    ASSERT_TRUE(m.renderParams(r).ok());
    ASSERT_EQ(m.rows().size(), 4);
    EXPECT_EQ(m.rows()[0].kind, ReportParamsModel::Kind::Choice);
    EXPECT_EQ(m.rows()[0].choices, QStringList({"a", "b"}));
    EXPECT_EQ(m.valueText(m.rows()[0]), "free") << "a default that matches no value is shown and handed on";
    EXPECT_FALSE(m.rows()[1].checked) << "\"1\" does not check a box";
    EXPECT_TRUE(m.rows()[2].checked);
    EXPECT_EQ(m.rows()[3].kind, ReportParamsModel::Kind::Text);
    EXPECT_EQ(m.valueText(m.rows()[3]), "5");
}

TEST(ReportParams, EngineVariablesAreSetAndUnknownNamesStopTheRun)
{
    // Each shown parameter needs a variable of the same name in the design, and the variable's
    // type decides how the engine hands the value back.
    auto design = kv::report::parseDesign(
        "<report-design><variable name=\"From\" category=\"Parameters\" type=\"date\"/>"
        "<variable name=\"To\" category=\"Parameters\" type=\"datetime\"/>"
        "<variable name=\"Open\" category=\"Parameters\" type=\"boolean\"/></report-design>");
    ASSERT_TRUE(design.ok());
    kv::report::ReportEngine engine;
    engine.setDesign(*design);
    QDomDocument doc;
    QDomElement r = reportOf(doc, "<report>"
                                  "<parameter name=\"From\" datatype=\"Date\" default=\"TODAY-1\" fixed=\"0\"/>"
                                  "<parameter name=\"To\" datatype=\"EndDate\" default=\"TODAY\" fixed=\"0\"/>"
                                  "<parameter name=\"Open\" datatype=\"Boolean\" default=\"True\" fixed=\"0\"/>"
                                  "</report>");
    ReportParamsModel m = model();
    ASSERT_TRUE(m.renderParams(r).ok());
    ASSERT_TRUE(m.setEngineValues(engine).ok());
    EXPECT_EQ(engine.variable("From").toDate(), QDate(2026, 3, 3));
    // The last field of the end-of-day text 23:59:59:99 counts hundredths of a second, so 99
    // becomes 990 milliseconds.
    EXPECT_EQ(engine.variable("To").toDateTime(), QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59, 990)));
    EXPECT_TRUE(engine.variable("Open").toBool());

    // The new node joins the same tree that r points into, so the next renderParams sees it after
    // From, To and Open.
    r.appendChild(doc.createElement("parameter")).toElement().setAttribute("fixed", "0");
    r.lastChildElement().setAttribute("name", "NotInDesign");
    r.lastChildElement().setAttribute("datatype", "String");
    // Rendering knows nothing of the design and succeeds. The mismatch shows up when the values
    // are handed to the engine.
    ASSERT_TRUE(m.renderParams(r).ok());
    EXPECT_TRUE(m.setEngineValues(engine).failedWith(kv::ErrorKind::NotFound));
}

TEST(ReportParams, RunnerAppliesAValuesFileAndDropsUnknownNames)
{
    auto design = kv::report::parseDesign(
        "<report-design><variable name=\"User\"/><variable name=\"From\" type=\"date\"/>"
        "<variable name=\"To\" type=\"datetime\"/><variable name=\"ReportTitle\"/></report-design>");
    ASSERT_TRUE(design.ok());
    kv::report::ReportEngine engine;
    engine.setDesign(*design);
    // The title is escaped here, unlike the one the model writes, and the parser has to read both
    // forms. RecordId has no variable in the design: applyParamValues passes over it and succeeds,
    // where setEngineValues would answer NotFound.
    const QString text = "<report-params><values title=\"T &amp; x\">\r\n<param name=\"User\">ann</param>"
                         "<param name=\"From\" datatype=\"date\">3/1/2026</param>\r\n"
                         "<param name=\"To\" datatype=\"EndDate\">3/4/2026 23:59:59:99</param>\r\n"
                         "<param name=\"RecordId\" datatype=\"number\">12</param>\r\n"
                         "</values></report-params>";
    auto values = parseParamValues(text);
    ASSERT_TRUE(values.ok());
    ASSERT_TRUE(applyParamValues(*values, engine, kv::FormatSettings::us()).ok());
    EXPECT_EQ(engine.variable("User").toString(), "ann");
    EXPECT_EQ(engine.variable("From").toDate(), QDate(2026, 3, 1));
    EXPECT_EQ(engine.variable("To").toDateTime(), QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59, 990)));
    // The title of the values file reaches the design through its ReportTitle variable, already
    // unescaped.
    EXPECT_EQ(engine.variable("ReportTitle").toString(), "T & x");
}

TEST(ReportParams, SingleRecordValuesFile)
{
    // This layout differs from the dialog's: there is a line break after the opening tag and
    // another at the very end, and the datatypes are in lower case.
    EXPECT_EQ(singleRecordParamValues("Inquiry", "ANN", 42),
              "<report-params>\r\n<values title=\"Inquiry\">\r\n"
              "<param name=\"User\" datatype=\"string\">ANN</param>\r\n"
              "<param name=\"RecordId\" datatype=\"number\">42</param>\r\n"
              "</values></report-params>\r\n");
}
