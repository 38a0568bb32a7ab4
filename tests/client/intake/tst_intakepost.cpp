// What a posted form stores: a new filled-in form at the first submission,
// one answer per question row at every submission, check boxes as Yes/No,
// hostile answers (markup, quotes, very long, broken UTF-8) stored as typed
// and shown as text; a broken post stores nothing. And the reading of the
// posted query and the hex form of the contact id.

#include "intakefixture.h"

#include <intake/intakefill.h>
#include <intake/intakehtml.h>

#include <framework/framework.h>
#include <tables/kelvarodminterfaces.h>

#include <gtest/gtest.h>

using namespace kv::intake;

namespace kvtest {
namespace {

// Each case pairs a raw query with the "name=value" lines that ParseIntakeQuery must return, in
// the order of the query. A name posted without "=" still yields a line with an empty value, so
// "b" comes back as "b=".
TEST(IntakeQuery, NamesAndValuesAreDecoded)
{
    struct Case {
        const char *name;
        QByteArray query;
        QStringList values;
    };
    // Splitting has to come before decoding: in "q=x+y%20z%26%3D%22" the escaped & and = end up
    // inside the one value and start no new pair. The bytes FF and FE each turn into one
    // replacement character, and the pair that follows them is still read.
    const Case cases[] = {
        {"plain", "a=1&b=two", {QStringLiteral("a=1"), QStringLiteral("b=two")}},
        {"blanks and escapes", "q=x+y%20z%26%3D%22", {QStringLiteral("q=x y z&=\"")}},
        {"empty value and no value", "a=&b", {QStringLiteral("a="), QStringLiteral("b=")}},
        {"utf-8", "n=%C3%A9t%C3%A9", {QStringLiteral("n=\u00e9t\u00e9")}},
        {"broken utf-8 keeps the rest", "n=ab%FF%FEcd&m=ok", {QStringLiteral("n=ab\ufffd\ufffdcd"), QStringLiteral("m=ok")}},
        {"markup", "n=%3Cscript%3E", {QStringLiteral("n=<script>")}},
        {"empty", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseIntakeQuery(c.query), c.values);
    }
    // A long answer must not be cut: 200000 characters plus the two of "v=" make a line of 200002.
    const QByteArray longValue(200000, 'x');
    const QStringList parsed = ParseIntakeQuery("v=" + longValue);
    ASSERT_EQ(parsed.size(), 1);
    EXPECT_EQ(parsed.front().size(), 200002);
}

TEST(IntakeQuery, HexFormOfTheContactId)
{
    // The encoded form may hold nothing but 0-9 and A-F, which have no meaning in HTML, so an id
    // with quotes or markup can stand in an attribute. Decoding must then give back the same id,
    // non-Latin characters included.
    for (const QString &id : {QString(), QStringLiteral("C-1"), QStringLiteral("\"><script>&amp;"), QStringLiteral("M\u00fcller \u65e5")}) {
        SCOPED_TRACE(id.toStdString());
        const QString hex = HexEncodeText(id);
        for (const QChar c : hex)
            EXPECT_TRUE((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
        EXPECT_EQ(HexDecodeText(hex), id);
    }
    // "C-1" is the bytes 43 2D 31. Decoding stops at the first pair that is not hex, so "4142zz43"
    // gives "AB" and the 43 at the end is dropped. A single digit left over is ignored: "414"
    // gives "A".
    EXPECT_EQ(HexEncodeText(QStringLiteral("C-1")), QStringLiteral("432D31"));
    EXPECT_EQ(HexDecodeText(QStringLiteral("4142zz43")), QStringLiteral("AB"));
    EXPECT_EQ(HexDecodeText(QStringLiteral("414")), QStringLiteral("A"));
}

// Names match without regard to case, and a value is all that follows the first "=", so "Name=a=b"
// reads as "a=b". setPostValue replaces a line where it stands and appends one when the name is
// new; the final comparison checks that order too.
TEST(IntakeQuery, PostValuesByName)
{
    QStringList v{QStringLiteral("Name=a=b"), QStringLiteral("other=1")};
    EXPECT_EQ(postValue(v, QStringLiteral("name")), QStringLiteral("a=b"));
    EXPECT_TRUE(hasPostName(v, QStringLiteral("OTHER")));
    EXPECT_FALSE(hasPostName(v, QStringLiteral("none")));
    setPostValue(v, QStringLiteral("other"), QStringLiteral("2"));
    setPostValue(v, QStringLiteral("new"), QStringLiteral("3"));
    EXPECT_EQ(v, (QStringList{QStringLiteral("Name=a=b"), QStringLiteral("other=2"), QStringLiteral("new=3")}));
}

// Runs its tests once per database engine over one form of five rows: a line, a text question, a
// check box, a notepad and the text question again. The line takes no answer, so a stored form has
// four answers.
class IntakePost : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        demo = std::make_unique<IntakeDemo>(GetParam());
        // The skip comes before the first use of the database and also keeps the test body from
        // running, so an absent engine is not reported as a failure.
        if (!demo->server)
            GTEST_SKIP() << "engine not available";
        ASSERT_TRUE(demo->ready());
        text = demo->question(QStringLiteral("T"), QStringLiteral("Name"), atString);
        check = demo->question(QStringLiteral("C"), QStringLiteral("Ok?"), atCheckbox);
        notes = demo->question(QStringLiteral("N"), QStringLiteral("Notes"), atNotepad);
        form = demo->form(QStringLiteral("Intake"));
        demo->row(form, 0, 0, kLineFormat);
        // Row ids, not question ids, name the posted fields ("intakequestion" plus the row id) and
        // key the stored answers. That is why the text question can hold two different answers,
        // one under rText and one under rTwice.
        rText = demo->row(form, 1, text);
        rCheck = demo->row(form, 2, check);
        rNotes = demo->row(form, 3, notes);
        rTwice = demo->row(form, 4, text); // the same question placed twice
        inquiryId = demo->inquiry->INQUIRY_ID().AsInteger();
    }
    // Builds the lines SaveIntakeFormPost reads: four keys, then the answers. A filled value of 0
    // asks for a new filled-in form, any other value names the one to rewrite. Keep intakeform_id
    // second, because the broken-post test replaces it by index.
    QStringList post(int filled, const QStringList &answers)
    {
        QStringList v{QStringLiteral("contactid=C-1"), QStringLiteral("intakeform_id=%1").arg(form),
                      QStringLiteral("inquiryintakeform_id=%1").arg(filled), QStringLiteral("inquiry_id=%1").arg(inquiryId)};
        return v + answers;
    }
    // Reads the answer of one row in one filled-in form. QString treats null and empty as equal,
    // so an empty result does not tell the two apart; the tests count the answer rows separately.
    QString answerOf(int filled, int row)
    {
        return demo
            ->value(QStringLiteral("SELECT ANSWERVALUE FROM INTAKEANSWERS WHERE INQUIRYINTAKEFORMS_ID = %1 AND INTAKEFORMQUESTIONS_ID = %2")
                        .arg(filled)
                        .arg(row))
            .toString();
    }
    std::unique_ptr<IntakeDemo> demo;
    int text = 0, check = 0, notes = 0, form = 0, rText = 0, rCheck = 0, rNotes = 0, rTwice = 0, inquiryId = 0;
};

TEST_P(IntakePost, TheFirstSubmissionMakesTheFilledInFormAndEveryAnswer)
{
    // The notepad row is left out of this post on purpose: it must still get an answer row, with
    // an empty value.
    const int filled = SaveIntakeFormPost(demo->services, post(0, {QStringLiteral("intakequestion%1=Pat").arg(rText),
                                                                   QStringLiteral("intakequestion%1=on").arg(rCheck),
                                                                   QStringLiteral("intakequestion%1=second").arg(rTwice)}));
    ASSERT_GT(filled, 0);
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM INQUIRYINTAKEFORMS")), 1);
    auto row = kv::data::As<kv::data::IINQUIRYINTAKEFORMS>(kv::data::LoadObject(QStringLiteral("InquiryIntakeForms"), filled));
    EXPECT_EQ(row->INQUIRY_ID().AsInteger(), inquiryId);
    EXPECT_EQ(row->INTAKEFORM_ID().AsInteger(), form);
    EXPECT_EQ(row->CONID().AsString(), QStringLiteral("C-1"));
    EXPECT_EQ(row->ADDED_USER().AsString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(row->MODIFIED_USER().AsString(), QStringLiteral("ADMIN"));
    // The comparison is with an exact moment, so it depends on the demo supplying a fixed time
    // instead of the machine's clock.
    EXPECT_EQ(kv::data::fromTDateTime(row->ADDED_DATE().AsDateTime()), QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM INTAKEANSWERS WHERE INQUIRYINTAKEFORMS_ID = %1").arg(filled)), 4);
    EXPECT_EQ(answerOf(filled, rText), QStringLiteral("Pat"));
    EXPECT_EQ(answerOf(filled, rCheck), QStringLiteral("Yes"));
    EXPECT_EQ(answerOf(filled, rNotes), QString());
    EXPECT_EQ(answerOf(filled, rTwice), QStringLiteral("second"));

    // A later submission rewrites the same answers; an unchecked box is absent: "No".
    EXPECT_EQ(SaveIntakeFormPost(demo->services, post(filled, {QStringLiteral("intakequestion%1=Lee").arg(rText)})), filled);
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM INQUIRYINTAKEFORMS")), 1);
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM INTAKEANSWERS WHERE INQUIRYINTAKEFORMS_ID = %1").arg(filled)), 4);
    EXPECT_EQ(answerOf(filled, rText), QStringLiteral("Lee"));
    EXPECT_EQ(answerOf(filled, rCheck), QStringLiteral("No"));
    // This row held "second" after the first submission. An answer missing from a later post is
    // cleared, not kept.
    EXPECT_EQ(answerOf(filled, rTwice), QString());
}

TEST_P(IntakePost, HostileAnswersAreStoredAsTypedAndShownAsText)
{
    const QString markup = QStringLiteral("<script>document.forms[0].submit()</script>");
    const QString quotes = QStringLiteral("\" onfocus=\"alert(1)\" x='y'");
    // The closing tag stands after 100000 characters, so it shows both that the answer is stored
    // to its end and that the tag cannot end the text area early.
    const QString huge = QString(100000, QLatin1Char('w')) + QStringLiteral("</textarea>");
    // Broken UTF-8 arrives through the query reader as replacement characters.
    const QStringList answers = ParseIntakeQuery(QStringLiteral("intakequestion%1=").arg(rTwice).toUtf8() + "bad%FF%C3end");
    const int filled = SaveIntakeFormPost(demo->services, post(0, QStringList{QStringLiteral("intakequestion%1=").arg(rText) + markup,
                                                                              QStringLiteral("intakequestion%1=").arg(rNotes) + huge} +
                                                                      answers));
    EXPECT_EQ(answerOf(filled, rText), markup);
    EXPECT_EQ(answerOf(filled, rNotes), huge);
    // FF can never begin a UTF-8 character, and C3 needs a continuation byte but is followed by
    // "e". Each gives one replacement character, and "end" survives.
    EXPECT_EQ(answerOf(filled, rTwice), QStringLiteral("bad\ufffd\ufffdend"));
    // The typed closing tag appears escaped, directly followed by the page's own real one.
    EXPECT_TRUE(BuildIntakeFormHtml(demo->services, QStringLiteral("InternalIntakeForm"), {}, {}, form, filled, inquiryId, false)
                    .contains(QStringLiteral("wwww&lt;/textarea&gt;</textarea>")));
    SaveIntakeFormPost(demo->services, post(filled, {QStringLiteral("intakequestion%1=").arg(rText) + quotes}));
    EXPECT_EQ(answerOf(filled, rText), quotes);

    const QString html = BuildIntakeFormHtml(demo->services, QStringLiteral("InternalIntakeForm"), {}, {}, form, filled, inquiryId, false);
    EXPECT_FALSE(html.contains(QStringLiteral("onfocus=\"alert")));
    // With its quotes written as &quot; and &#39;, the whole answer stays inside the value
    // attribute and cannot add an onfocus attribute to the field.
    EXPECT_TRUE(html.contains(QStringLiteral("value=\"&quot; onfocus=&quot;alert(1)&quot; x=&#39;y&#39;\">")));
}

TEST_P(IntakePost, ABrokenPostStoresNothing)
{
    // Runs a post that must throw and compares the exact message. A post that goes through is
    // recorded as a failure without ending the test, so the remaining cases still run. The
    // parameter text is the expected message and hides the fixture's question id of that name.
    auto fails = [&](const QStringList &values, const QString &text) {
        try {
            SaveIntakeFormPost(demo->services, values);
            ADD_FAILURE() << "no error for " << text.toStdString();
        } catch (const kv::Exception &e) {
            EXPECT_EQ(e.message(), text);
        }
    };
    const QStringList full = post(0, {});
    // Each turn removes one required key from an otherwise complete post. The message names the
    // missing key.
    for (const char *name : {"intakeform_id", "contactid", "inquiry_id"}) {
        QStringList v;
        for (const QString &line : full)
            if (!line.startsWith(QLatin1String(name) + QLatin1Char('=')))
                v << line;
        const QString text = QString::fromLatin1(name) == QLatin1String("intakeform_id") ? QStringLiteral("cIntakeFormID is not in PostData")
                             : QString::fromLatin1(name) == QLatin1String("contactid") ? QStringLiteral("cContactID is not in PostData")
                                                                                       : QStringLiteral("cInquiryID is not in PostData");
        fails(v, text);
    }
    // A check box accepts "on", as the first test shows, but not "checked". The text answer in the
    // same post is valid, and its row comes before the check box in the form, yet the counts at
    // the end must be zero: one bad answer keeps the whole post out.
    fails(post(0, {QStringLiteral("intakequestion%1=checked").arg(rCheck), QStringLiteral("intakequestion%1=lost").arg(rText)}),
          QStringLiteral("\"Value\" has a bad checkbox value"));
    QStringList notNumber = full;
    // Index 1 is the intakeform_id line that post() builds. A number followed by other characters
    // is refused, not read as 12.
    notNumber[1] = QStringLiteral("intakeform_id=12x");
    EXPECT_THROW(SaveIntakeFormPost(demo->services, notNumber), kv::Exception);
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM INQUIRYINTAKEFORMS")), 0);
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM INTAKEANSWERS")), 0);
}

TEST_P(IntakePost, TheFillInWindowStoresUnderItsOwnKeys)
{
    IntakeFormEditorModel editor(demo->services);
    editor.OpenNewForm(inquiryId, form, QStringLiteral("C\"1"));
    EXPECT_EQ(editor.namePanel(), QStringLiteral("Intake Form: \"Intake\""));
    EXPECT_EQ(editor.creationDate(), QStringLiteral("12/17/2026"));
    // The page carries the contact id in hex, here 432231 for C"1, so the quote in it cannot end
    // the attribute.
    EXPECT_TRUE(editor.pageHtml().contains(QStringLiteral("value=\"") + HexEncodeText(QStringLiteral("C\"1")) + QStringLiteral("\"")));
    // A page that posts other keys still stores into this inquiry and form.
    QStringList values{QStringLiteral("contactid=") + HexEncodeText(QStringLiteral("C\"1")), QStringLiteral("intakeform_id=999"),
                       QStringLiteral("inquiryintakeform_id=0"), QStringLiteral("inquiry_id=123456"),
                       QStringLiteral("intakequestion%1=Ann").arg(rText)};
    // The model puts its own inquiry, form and contact in place of the posted 999 and 123456; the
    // two queries below confirm the inquiry and the contact.
    EXPECT_EQ(editor.Submit(values), IntakeFormEditorModel::SubmitResult::Stored);
    const int filled = editor.inquiryIntakeFormId();
    EXPECT_EQ(demo->count(QStringLiteral("SELECT INQUIRY_ID FROM INQUIRYINTAKEFORMS WHERE INQUIRYINTAKEFORMS_ID = %1").arg(filled)), inquiryId);
    EXPECT_EQ(demo->value(QStringLiteral("SELECT CONID FROM INQUIRYINTAKEFORMS WHERE INQUIRYINTAKEFORMS_ID = %1").arg(filled)).toString(),
              QStringLiteral("C\"1"));

    IntakeFormEditorModel reopened(demo->services);
    reopened.OpenFilledForm(inquiryId, form, filled, QStringLiteral("C\"1"));
    EXPECT_TRUE(reopened.pageHtml().contains(QStringLiteral("value=\"Ann\"")));
    // An id with no filled-in form behind it throws instead of opening an empty form.
    EXPECT_THROW(reopened.OpenFilledForm(inquiryId, form, 987654, {}), kv::Exception);

    IntakeFormEditorModel preview(demo->services);
    preview.OpenPreview(form);
    EXPECT_FALSE(preview.okVisible());
    EXPECT_EQ(preview.cancelCaption(), QStringLiteral("&Ok"));
    // The same values that were stored above are handed to the preview, which reports Preview and
    // leaves the count at the one form already there.
    EXPECT_EQ(preview.Submit(values), IntakeFormEditorModel::SubmitResult::Preview);
    EXPECT_EQ(demo->count(QStringLiteral("SELECT COUNT(*) FROM INQUIRYINTAKEFORMS")), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, IntakePost, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineParamName());

} // namespace
} // namespace kvtest
