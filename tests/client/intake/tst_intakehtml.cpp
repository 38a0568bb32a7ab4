// The HTML of an intake form: the fixed lines, every answer kind with stored
// answers and with defaults (the contact manager's before the question's),
// formatting rows, styles, buttons, the checks, and the escaping of every
// typed text.

#include "intakefixture.h"

#include <intake/intakehtml.h>

#include <gtest/gtest.h>

using namespace kv::intake;

namespace kvtest {
namespace {

// The generated HTML is compared byte for byte, so every expected piece uses this CR LF pair
// between lines; a bare LF in the builder's output would make the comparisons fail.
const QString kCrLf = QStringLiteral("\r\n");

// Builds the six lines that open a form, up to the table tag. The join puts breaks between lines
// but none after the last, so a caller adds kCrLf before whatever follows. contactField is the
// text as it stands in the hidden field, already hex encoded, and stays empty when no contact is
// given. The blank after "value=" in two of the lines belongs to the expected output.
QString fixedHead(int formId, int filledId, int inquiryId, const QString &contactField = {})
{
    return QStringList{QStringLiteral("<form action=\"InternalIntakeForm\" method=\"get\">"),
                       QStringLiteral("<input type=\"hidden\" id=\"contactid\" name=\"contactid\" value=\"%1\">").arg(contactField),
                       QStringLiteral("<input type=\"hidden\" name=\"intakeform_id\" value=\"%1\">").arg(formId),
                       QStringLiteral("<input type=\"hidden\" name=\"inquiryintakeform_id\" value= \"%1\">").arg(filledId),
                       QStringLiteral("<input type=\"hidden\" name=\"inquiry_id\" value= \"%1\">").arg(inquiryId),
                       QStringLiteral("<table CellPadding=\"0\" CellSpacing=\"0\" width=100%>")}
        .join(kCrLf);
}

// Runs each test against the engine given as its parameter, with a new IntakeDemo per test. A test
// first creates questions, forms and rows through demo, then calls build; filled and answer come
// between them when stored answers are needed, since an answer refers to both a filled form and a
// row.
class IntakeHtml : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        // The server check has to come before ready(): an engine that is absent skips the test,
        // while one that is present but cannot be prepared fails it. In both cases the test body
        // does not run.
        demo = std::make_unique<IntakeDemo>(GetParam());
        if (!demo->server)
            GTEST_SKIP() << "engine not available";
        ASSERT_TRUE(demo->ready());
    }
    // Passes the contact twice: hex encoded for the hidden field and raw for looking up contact
    // values. filledId 0 stands for a new form, which shows defaults; another value shows the
    // stored answers of that filled form. inquiryId defaults to 7, the inquiry that filled()
    // writes.
    QString build(int formId, int filledId = 0, const QString &contactId = {}, bool buttons = false, int inquiryId = 7)
    {
        return BuildIntakeFormHtml(demo->services, QStringLiteral("InternalIntakeForm"), HexEncodeText(contactId), contactId, formId, filledId,
                                   inquiryId, buttons);
    }
    // Stores the record of a filled form for inquiry 7 and returns its new key, which answer() and
    // build() take as filledId. It holds no answers yet, so building with it at once would show
    // empty controls.
    int filled(int formId)
    {
        auto id = demo->db->insert(QStringLiteral("INQUIRYINTAKEFORMS"), QStringLiteral("INQUIRYINTAKEFORMS_ID"),
                                   {{QStringLiteral("INQUIRY_ID"), 7},
                                    {QStringLiteral("INTAKEFORM_ID"), formId},
                                    {QStringLiteral("ADDED_DATE"), QDateTime(QDate(2026, 12, 2), QTime(8, 0))},
                                    {QStringLiteral("MODIFIED_DATE"), QDateTime(QDate(2026, 12, 2), QTime(8, 0))}});
        EXPECT_TRUE(id.ok());
        return int(*id);
    }
    // Ties the value to a row of the form, not to the question: rowId is the key that demo->row
    // returned, the same number that appears in the control's name.
    void answer(int filledId, int rowId, const QString &value)
    {
        auto id = demo->db->insert(QStringLiteral("INTAKEANSWERS"), QStringLiteral("INTAKEANSWER_ID"),
                                   {{QStringLiteral("INQUIRYINTAKEFORMS_ID"), filledId},
                                    {QStringLiteral("INTAKEFORMQUESTIONS_ID"), rowId},
                                    {QStringLiteral("ANSWERVALUE"), value}});
        EXPECT_TRUE(id.ok());
    }
    std::unique_ptr<IntakeDemo> demo;
};

TEST_P(IntakeHtml, AFormWithoutRowsIsTheHiddenFieldsAndAnEmptyTable)
{
    const int form = demo->form(QStringLiteral("Empty"));
    // With no rows, the closing tags follow the head directly; the filled id is printed as 0 and
    // not left empty.
    EXPECT_EQ(build(form), fixedHead(form, 0, 7) + kCrLf + QStringLiteral("</table>") + kCrLf + QStringLiteral("</form>"));
}

TEST_P(IntakeHtml, EachAnswerKindOfANewFormWithItsDefault)
{
    const QString style = QStringLiteral("style=\"width:100%; Font: 9pt Arial;\"");
    // One answer kind with its picklist values, its default and the control expected for it. The
    // control keeps %1 open because the row key is known only once the row has been inserted.
    struct Case {
        const char *name;
        int type;
        QString values, defaultValue;
        QString control; // %1: the row key
    };
    // A default does not reach every kind: "Yes" leaves the check box without CHECKED, and "Red"
    // leaves its option unselected. In the picklist values "Red, blank line, Blue, line break" the
    // blank line gives an empty option, but the final line break adds none, so there are three
    // options.
    const Case cases[] = {
        {"string", atString, {}, QStringLiteral("Acme"),
         QStringLiteral("<input type=\"text\" name=\"intakequestion%1\" ") + style + QStringLiteral(" value=\"Acme\">")},
        {"checkbox", atCheckbox, {}, QStringLiteral("Yes"),
         QStringLiteral("<input type=\"checkbox\" name=\"intakequestion%1\" ") + style + QStringLiteral(" >")},
        {"picklist", atPickList, QStringLiteral("Red\r\n\r\nBlue\r\n"), QStringLiteral("Red"),
         QStringLiteral("<select name=\"intakequestion%1\" ") + style +
             QStringLiteral(">\r\n<option  value=\"Red\">Red</option>\r\n<option  value=\"\"></option>\r\n<option  value=\"Blue\">Blue</option>") +
             kCrLf + QStringLiteral("</select>")},
        {"empty picklist", atPickList, {}, {}, QStringLiteral("<select name=\"intakequestion%1\" ") + style + QStringLiteral(">") + kCrLf + QStringLiteral("</select>")},
        {"notepad", atNotepad, {}, QStringLiteral("line 1\r\nline 2"),
         QStringLiteral("<textarea rows=\"4\" name=\"intakequestion%1\" ") + style + QStringLiteral(">line 1\r\nline 2</textarea>")},
    };
    // All cases share one database, so each gets its own question and form; the single row makes
    // the whole page predictable.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int q = demo->question(QStringLiteral("Q"), QStringLiteral("What?"), c.type, c.values, c.defaultValue);
        const int form = demo->form(QStringLiteral("F"));
        const int row = demo->row(form, 0, q);
        // The page is compared as a whole, so an extra cell, blank or line break fails the test.
        // Only the control text goes through arg(); the percent signs in the widths are not
        // followed by a digit and so are not taken as place markers.
        const QString expected = fixedHead(form, 0, 7) + kCrLf + QStringLiteral("<tr>") + kCrLf + QStringLiteral("<tr valign=top>") + kCrLf +
                                 QStringLiteral("<td width=65% colspan=2 style=\"font-size:9pt; color:#000000;\">What?</td>") + kCrLf +
                                 QStringLiteral("<td width=18>&nbsp;</td>") + kCrLf + QStringLiteral("<td width=30%>") + kCrLf +
                                 c.control.arg(row) + kCrLf + QStringLiteral("</td>") + kCrLf + QStringLiteral("</tr>") + kCrLf +
                                 QStringLiteral("</table>") + kCrLf + QStringLiteral("</form>");
        EXPECT_EQ(build(form), expected);
    }
}

TEST_P(IntakeHtml, StoredAnswersAreShownAndDefaultsAreNot)
{
    const int text = demo->question(QStringLiteral("T"), QStringLiteral("Name"), atString, {}, QStringLiteral("default"));
    const int check = demo->question(QStringLiteral("C"), QStringLiteral("Ok?"), atCheckbox);
    const int pick = demo->question(QStringLiteral("P"), QStringLiteral("Colour"), atPickList, QStringLiteral("Red\r\nBlue"));
    // This row gets no answer below although its question has a default, which separates "not
    // answered" from "new form".
    const int later = demo->question(QStringLiteral("L"), QStringLiteral("Later"), atString, {}, QStringLiteral("since given"));
    const int form = demo->form(QStringLiteral("F"));
    const int r1 = demo->row(form, 0, text), r2 = demo->row(form, 1, check), r3 = demo->row(form, 2, pick), r4 = demo->row(form, 3, later);
    const int f = filled(form);
    answer(f, r1, QStringLiteral("typed"));
    answer(f, r2, QStringLiteral("Yes"));
    answer(f, r3, QStringLiteral("Blue"));
    const QString html = build(form, f);
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"intakequestion%1\" style=\"width:100%; Font: 9pt Arial;\" value=\"typed\">").arg(r1)));
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"intakequestion%1\" style=\"width:100%; Font: 9pt Arial;\" CHECKED>").arg(r2)));
    EXPECT_TRUE(html.contains(QStringLiteral("<option selected value=\"Blue\">Blue</option>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<option  value=\"Red\">Red</option>")));
    EXPECT_TRUE(html.contains(QStringLiteral("name=\"intakequestion%1\" style=\"width:100%; Font: 9pt Arial;\" value=\"\">").arg(r4)))
        << "a row without an answer shows nothing, not the default";
    EXPECT_FALSE(html.contains(QStringLiteral("since given")));
    // The closing quote in the pattern keeps a key such as 3 from also matching 30. One match
    // means that the select carries the name and its options do not repeat it.
    EXPECT_EQ(html.count(QStringLiteral("intakequestion%1\"").arg(r3)), 1);

    // A check box is checked only by the exact text "Yes".
    demo->db->execute(QStringLiteral("UPDATE INTAKEANSWERS SET ANSWERVALUE = 'yes' WHERE INTAKEFORMQUESTIONS_ID = %1").arg(r2));
    // The form is built again with the same filled id, so the changed answer is read anew. The
    // form has a single check box, so no CHECKED may remain anywhere.
    EXPECT_FALSE(build(form, f).contains(QStringLiteral("CHECKED")));
}

TEST_P(IntakeHtml, ContactManagerDefaultsComeBeforeTheQuestionsDefault)
{
    const int q = demo->question(QStringLiteral("CO"), QStringLiteral("Company"), atString, {}, QStringLiteral("typed default"),
                                 QStringLiteral("Contact1.COMPANY"));
    const int n = demo->question(QStringLiteral("NO"), QStringLiteral("Notes"), atNotepad, {}, QStringLiteral("note default"),
                                 QStringLiteral("Contact1.NOTES"));
    const int form = demo->form(QStringLiteral("F"));
    demo->row(form, 0, q);
    demo->row(form, 1, n);
    // The key is the contact id, a bar and the field name. Only the company gets a value;
    // Contact1.NOTES is left out so that its lookup comes back empty.
    demo->contactFields.insert(QStringLiteral("C-1|Contact1.COMPANY"), QStringLiteral("Northwind"));
    // Contact C-1: the company from the contact manager, the notes field is
    // empty there and is used as it comes.
    const QString withContact = build(form, 0, QStringLiteral("C-1"));
    EXPECT_TRUE(withContact.contains(QStringLiteral("value=\"Northwind\">")));
    EXPECT_FALSE(withContact.contains(QStringLiteral("typed default")));
    EXPECT_FALSE(withContact.contains(QStringLiteral("note default")));
    // "C-1" is written as the hex codes of its characters: C is 43, the hyphen 2D and 1 is 31,
    // giving 432D31.
    EXPECT_TRUE(withContact.contains(QStringLiteral("<input type=\"hidden\" id=\"contactid\" name=\"contactid\" value=\"432D31\">")));
    // No contact (a preview): the question's defaults.
    const QString without = build(form, 0, QString());
    EXPECT_TRUE(without.contains(QStringLiteral("value=\"typed default\">")));
    EXPECT_TRUE(without.contains(QStringLiteral(">note default</textarea>")));
}

// Puts the formatting rows and two question rows on one form and looks for each fragment
// separately. After form and position, the row arguments are question, format, parent row,
// required mark, font size, colour, bold, italic and underline.
TEST_P(IntakeHtml, FormattingRowsStylesAndButtons)
{
    const int q = demo->question(QStringLiteral("Q"), QStringLiteral("Serial"), atString);
    const int sub = demo->question(QStringLiteral("S"), QStringLiteral("Where?"), atString);
    const int h = demo->header(QStringLiteral("Printer"));
    const int form = demo->form(QStringLiteral("F"));
    // The lowest byte is red, so 0x0000FF has to come out as #FF0000; read as RGB it would be
    // blue.
    demo->row(form, 0, 0, h, 0, false, 14, 0x0000FF /* red as BGR */, true);
    demo->row(form, 1, 0, kLineFormat);
    demo->row(form, 2, 0, kBlankLineFormat, 0, false, 4);
    // The key is kept because the next row names it as its parent, so this row must be inserted
    // first. The true after the parent argument is what puts the asterisk in the narrow cell.
    const int parent = demo->row(form, 3, q, 0, 0, true, 10, QVariant(int(0x80000008)) /* window text */, false, true, true);
    demo->row(form, 4, sub, 0, parent, false, 9, QVariant() /* null: black */);
    demo->row(form, 5, 0, 0); // a formatting row without a kind adds nothing
    const QString html = build(form, 0, {}, true);
    const QStringList lines = html.split(kCrLf);
    // Formatting rows have an empty line before their closing tag, which the question rows lack;
    // hence the doubled line break here and in the next two checks.
    EXPECT_TRUE(html.contains(QStringLiteral("<tr>\r\n<td colspan=2 style=\"font-size:14pt; color:#FF0000; font-weight:bold;\">Printer</td>\r\n"
                                             "<td colspan=2>&nbsp</td>\r\n\r\n</tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr>\r\n<td colspan=4><hr></td>\r\n\r\n</tr>")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("<tr>\r\n<td colspan=4><span style=\"font: Arial; font-size: 4pt;\">&nbsp</td>\r\n\r\n</tr>")));
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<td width=65% colspan=2 style=\"font-size:10pt; color:#000000; font-style:italic; text-decoration:underline\">Serial</td>\r\n"
        "<td width=18>*</td>")));
    // A row with a parent splits the 65% question cell into a 5% indent and a 60% text cell, so
    // the answer columns stay aligned with those of the other rows.
    EXPECT_TRUE(html.contains(QStringLiteral("<td width=5%>&nbsp;</td>\r\n<td width=60% style=\"font-size:9pt; color:#000000;\">Where?</td>\r\n"
                                             "<td width=18>&nbsp;</td>")));
    // The row without question and format still leaves an empty table row.
    EXPECT_TRUE(html.contains(QStringLiteral("<tr>\r\n</tr>")));
    // Comparing the last nine lines fixes the place of the buttons as well as their text: after
    // all the form's rows and before the table closes. Both buttons stand on one line.
    const QStringList tail = lines.mid(lines.size() - 9);
    EXPECT_EQ(tail, (QStringList{QStringLiteral("<tr><td colspan=4></td></tr>"), QStringLiteral("<tr>"), QStringLiteral("<td colspan=3></td>"),
                                 QStringLiteral("<td align=\"right\">"),
                                 QStringLiteral("<input name=\"ok\" type=\"submit\" value=\"Ok\" accesskey=\"0\">&nbsp;&nbsp;<input "
                                                "name=\"cancel\" type=\"submit\" value=\"Cancel\" accesskey=\"C\">"),
                                 QStringLiteral("</td>"), QStringLiteral("</tr>"), QStringLiteral("</table>"), QStringLiteral("</form>")}));
}

TEST_P(IntakeHtml, EveryTypedTextIsEscaped)
{
    // Holds each character that has to be replaced: both angle brackets, both kinds of quote and
    // the ampersand. The expected text also catches double escaping, which would turn "&lt;" into
    // "&amp;lt;".
    const QString hostile = QStringLiteral("<script>alert('x')</script> \"quoted\" & more");
    const QString escaped = QStringLiteral("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &quot;quoted&quot; &amp; more");
    const int q = demo->question(QStringLiteral("Q"), hostile, atString, {}, hostile);
    // The text contains no line break, so it stays one option and "plain" becomes the second.
    const int p = demo->question(QStringLiteral("P"), QStringLiteral("Pick"), atPickList, hostile + QStringLiteral("\r\nplain"));
    // Unescaped, this default would close the text area early and let the rest act as markup.
    const int n = demo->question(QStringLiteral("N"), QStringLiteral("Notes"), atNotepad, {}, QStringLiteral("</textarea><b>bold</b>"));
    const int h = demo->header(QStringLiteral("<i>header</i>"));
    const int form = demo->form(QStringLiteral("F"));
    demo->row(form, 0, 0, h);
    demo->row(form, 1, q);
    const int pr = demo->row(form, 2, p);
    demo->row(form, 3, n);
    // The contact id is hostile too, but reaches the page hex encoded. The questions name no
    // contact field, so their own defaults still appear although a contact is given.
    const QString html = build(form, 0, QStringLiteral("\"><script>"));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<i>header")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>bold")));
    EXPECT_TRUE(html.contains(QStringLiteral(">&lt;i&gt;header&lt;/i&gt;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">") + escaped + QStringLiteral("</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("value=\"") + escaped + QStringLiteral("\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<option  value=\"") + escaped + QStringLiteral("\">") + escaped + QStringLiteral("</option>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">&lt;/textarea&gt;&lt;b&gt;bold&lt;/b&gt;</textarea>")));
    // A stored hostile answer selects its (escaped) option by its raw text.
    const int f = filled(form);
    answer(f, pr, hostile);
    EXPECT_TRUE(build(form, f).contains(QStringLiteral("<option selected value=\"") + escaped + QStringLiteral("\">")));
}

TEST_P(IntakeHtml, BrokenInputIsRefusedWithItsText)
{
    const int form = demo->form(QStringLiteral("F"));
    // Runs the call and compares the message exactly. A call that returns is reported without
    // ending the test, so the later cases still run; an exception of another type is not caught
    // here and fails the test.
    auto fails = [&](const std::function<void()> &call, const QString &text) {
        try {
            call();
            ADD_FAILURE() << "no error for " << text.toStdString();
        } catch (const kv::Exception &e) {
            EXPECT_EQ(e.message(), text);
        }
    };
    fails([&] { BuildIntakeFormHtml(demo->services, QString(), {}, {}, form, 0, 0, false); }, QStringLiteral("Action is empty"));
    fails([&] { BuildIntakeFormHtml(demo->services, QStringLiteral("a"), {}, {}, 0, 0, 0, false); },
          QStringLiteral("IntakeForm_ID is not greater than zero"));
    // Each bad row gets a form of its own, because a form that already fails on one row could not
    // show the error of another. A negative format that is not a known kind is refused, unlike
    // format 0, which gives an empty row.
    demo->row(form, 0, 0, -3);
    fails([&] { build(form); }, QStringLiteral("Bad value for IntakeQuestion.INTAKEFORMFORMAT_ID.AsInteger"));
    const int other = demo->form(QStringLiteral("G"));
    // A question id that no record has: the build fails as a whole instead of leaving the row out.
    demo->row(other, 0, 987654);
    fails([&] { build(other); }, QStringLiteral("Question does not support IIntakeQuestions"));
    const int third = demo->form(QStringLiteral("H"));
    // The same for a format: a positive id is looked up as a stored format, and this one does not
    // exist.
    demo->row(third, 0, 0, 987654);
    fails([&] { build(third); }, QStringLiteral("Format does not support IIntakeFormFormat"));
}

// These functions need no database, so this is a plain test outside the engine fixture and runs
// even when no engine is available.
TEST(IntakeHtmlText, ColoursAndThePage)
{
    // The bytes are turned round: 11 is the lowest and becomes red, 22 stays green in the middle,
    // and 33 becomes blue.
    EXPECT_EQ(htmlColor(QVariant(0x00332211)), QStringLiteral("#112233"));
    EXPECT_EQ(htmlColor(QVariant()), QStringLiteral("#000000"));
    // The high bit marks a system colour and the low part is its index, so the value must not be
    // read as three colour bytes.
    EXPECT_EQ(htmlColor(QVariant(int(0x80000005))), QStringLiteral("#FFFFFF")); // the window colour
    // An empty colour falls back to #E4E4E4. The page is checked from its start, so anything after
    // the closing html tag is left open.
    const QString page = IntakePageHtml(QString(), QStringLiteral("<form></form>"));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n<html>\r\n  <head>\r\n  </head>\r\n"
                                               "  <Body bgcolor=\"#E4E4E4\" style=\"font-family:verdana;\">\r\n    <form></form>\r\n  </body>\r\n</html>")));
    EXPECT_TRUE(IntakePageHtml(QStringLiteral("#FFFFFF"), {}).contains(QStringLiteral("bgcolor=\"#FFFFFF\"")));
    // The colour is a caller's text placed inside an attribute, so a quote in it must not end the
    // attribute.
    EXPECT_TRUE(IntakePageHtml(QStringLiteral("\"><x"), {}).contains(QStringLiteral("bgcolor=\"&quot;&gt;&lt;x\"")));
}

// Runs each parameterised test once per engine; where an engine is not available, SetUp skips its
// half.
INSTANTIATE_TEST_SUITE_P(Engines, IntakeHtml, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
