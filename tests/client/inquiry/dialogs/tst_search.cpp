// The search behind the search window over a real database: literal LIKE
// matching (quotes and wildcards in the typed text), one hit per caption,
// inquiries newest first with tips and known issues after them, pending tips
// never found, the preview page whose marks never touch its own markup, and
// Stop in the middle of a long search.

#include "dialogsfixture.h"

#include <dialogs/searchmodel.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

using kv::inquiry::HtmlEscapeHighlight;
using kv::inquiry::SearchKind;
using kv::inquiry::SearchModel;

namespace kvtest {
namespace {

// The page without the marks: what it would be with nothing marked, apart
// from the upper case of the marked text.
QString unmarked(QString html)
{
    // Only this exact spelling of the mark is removed. Text that happens to contain the same tag
    // is not touched, because its angle brackets have already become entities.
    html.remove(QStringLiteral("<font color=\"red\">"));
    html.remove(QStringLiteral("</font>"));
    return html;
}

// Lists the tags of a page in document order. It relies on the text being escaped, since a raw
// angle bracket from the text would show up here as an extra tag, which is what the preview test
// looks for.
QStringList tagsOf(const QString &html)
{
    QStringList tags;
    static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
    for (auto it = tag.globalMatch(html); it.hasNext();)
        tags << it.next().captured(0);
    return tags;
}

TEST(SearchText, EscapeAndMark)
{
    // Each row gives the text, the typed search and the exact HTML. An empty search marks nothing.
    // Marked text is put in upper case, a CR LF pair becomes one br tag, so searching for the CR
    // alone marks that whole break, and hits do not overlap: "aa" in "aaaa" gives two marks, not
    // three. Double quotes in the text stay as they are.
    const struct {
        const char *text;
        const char *search;
        const char *html;
    } cases[] = {
        {"line one\r\nline two", "", "line one<br>line two"},
        {"a <b>bold</b> & more", "", "a &LT;b&GT;bold&LT;/b&GT; &AMP; more"},
        {"Printer jams", "jam", "Printer <font color=\"red\">JAM</font>s"},
        {"JAM jam Jam", "jam", "<font color=\"red\">JAM</font> <font color=\"red\">JAM</font> <font color=\"red\">JAM</font>"},
        // Searches that name the page's own markup find only the text.
        {"first\r\nsecond", "br", "first<br>second"},
        {"a <b>b</b>", "b", "a &LT;<font color=\"red\">B</font>&GT;<font color=\"red\">B</font>&LT;/<font color=\"red\">B</font>&GT;"},
        {"Tom & Jerry", "amp", "Tom &AMP; Jerry"},
        {"x < y", "lt", "x &LT; y"},
        {"no match here", "font", "no match here"},
        {"<font color=\"red\">", "font", "&LT;<font color=\"red\">FONT</font> color=\"red\"&GT;"},
        {"a & b", "&", "a <font color=\"red\">&AMP;</font> b"},
        {"1 < 2 > 0", "<", "1 <font color=\"red\">&LT;</font> 2 &GT; 0"},
        {"x\r\ny", "\r", "x<font color=\"red\"><br></font>y"},
        {"aaaa", "aa", "<font color=\"red\">AA</font><font color=\"red\">AA</font>"},
        {"100% sure", "%", "100<font color=\"red\">%</font> sure"},
        {"", "x", ""},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString search = QString::fromUtf8(c.search);
        const QString html = HtmlEscapeHighlight(text, search);
        EXPECT_EQ(html, QString::fromUtf8(c.html)) << c.text << " / " << c.search;
        // A second check that does not depend on the expected column: with the marks removed, the
        // result must equal the page made with an empty search. Case is ignored because marking
        // changes it, as in "Printer JAMs" against "Printer jams".
        EXPECT_EQ(unmarked(html).compare(HtmlEscapeHighlight(text, QString()), Qt::CaseInsensitive), 0) << c.text << " / " << c.search;
    }
}

TEST(SearchText, LikeEscapeAndCaptions)
{
    // The exclamation mark is the escape character, so it must be doubled itself; otherwise a
    // typed one would change the meaning of the character after it. The percent sign and
    // underscore each get one in front, and the single quote comes back unchanged.
    EXPECT_EQ(kv::inquiry::EscapeLikeText(QStringLiteral("100%_a!b'c")), QStringLiteral("100!%!_a!!b'c"));
    EXPECT_EQ(kv::inquiry::FoundKeyOfCaption(QStringLiteral("Current Inquiry (1-0012)")), QStringLiteral("1-0012"));
    // A key may hold parentheses of its own. Ending at the first closing one would give "KI (old",
    // and starting at the last opening one would lose "KI".
    EXPECT_EQ(kv::inquiry::FoundKeyOfCaption(QStringLiteral("Known Issue (KI (old))")), QStringLiteral("KI (old)"));
    EXPECT_EQ(kv::inquiry::FoundKindOfCaption(QStringLiteral("History Inquiry (1-0012)")), 0);
    EXPECT_EQ(kv::inquiry::FoundKindOfCaption(QStringLiteral("Known Issue (KI-1)")), 3);
    EXPECT_EQ(kv::inquiry::FoundKindOfCaption(QStringLiteral("Hot Tip (7)")), 2);
    // The kind depends on the words before the key: the same "(7)" gives 2 after "Hot Tip" and -1
    // after words that are not a known caption.
    EXPECT_EQ(kv::inquiry::FoundKindOfCaption(QStringLiteral("Something (7)")), -1);
}

// Fixture for the tests that need a database. The helpers insert rows through db, and the searches
// then read them through services, so a test adds its rows before it starts a search.
class Search : public DialogsTest {
protected:
    // The finished flag decides whether the tests expect a "History Inquiry" or a "Current
    // Inquiry" caption. An invalid date is passed on as a null value, which gives an undated
    // inquiry.
    int inquiry(const QString &inqNo, const QString &origProb, const QString &notes, const QDateTime &last, bool finished = false,
                const QString &descr = {})
    {
        return addInquiry({{QStringLiteral("INQNO"), inqNo},
                           {QStringLiteral("ORIGPROB"), origProb},
                           {QStringLiteral("NOTES"), notes},
                           {QStringLiteral("DESCR"), descr},
                           {QStringLiteral("LDATE"), last.isValid() ? QVariant(last) : QVariant()},
                           {QStringLiteral("STATUS"), QStringLiteral("Open")},
                           {QStringLiteral("NOPER"), QStringLiteral("TBAKER")},
                           {QStringLiteral("LOPER"), QStringLiteral("TBAKER")},
                           {QStringLiteral("FINISHED"), finished ? 1 : 0}});
    }
    // The memo repeats the description, so a word from the description occurs in two columns of
    // the same tip, yet the tip must be listed once.
    void tip(const QString &tipId, const QString &desc, const QString &status)
    {
        auto key = db->insert(QStringLiteral("HOTTIPS"), QStringLiteral("HOTTIPS_ID"),
                              {{QStringLiteral("TIPID"), tipId},
                               {QStringLiteral("TIPDESC"), desc},
                               {QStringLiteral("TIPMEMO"), QStringLiteral("Step by step: ") + desc},
                               {QStringLiteral("TIPSTATUS"), status}});
        // A fatal assertion leaves only this helper, not the calling test, and it needs a function
        // that returns void. After a failed insert the test goes on and its later checks fail too.
        ASSERT_TRUE(key.ok()) << key.error().toStdString();
    }
    void knownIssue(const QString &name, const QString &descr, const QString &notes)
    {
        auto key = db->insert(QStringLiteral("BUGS"), QStringLiteral("BUGS_ID"),
                              {{QStringLiteral("BUGNAME"), name}, {QStringLiteral("DESCR"), descr}, {QStringLiteral("ISSUENOTE"), notes}});
        ASSERT_TRUE(key.ok()) << key.error().toStdString();
    }
    static QStringList captions(const SearchModel &model)
    {
        QStringList result;
        for (int r = 0; r < model.rowCount(); ++r)
            result << model.entry(r).caption;
        return result;
    }
    // Every call uses a new model, so no hits carry over from an earlier search. The default
    // choice covers inquiries, known issues and tips.
    QStringList search(const QString &text, SearchModel::What what = SearchModel::What())
    {
        SearchModel model(services);
        model.start(text, what);
        model.runToEnd();
        return captions(model);
    }
    // Gives 9:30 on a day of December 2026, so a higher number is a newer inquiry. The number must
    // be from 1 to 31; outside that the date is invalid and the inquiry would be stored undated.
    QDateTime day(int d) const { return QDateTime(QDate(2026, 12, d), QTime(9, 30)); }
};

TEST_P(Search, NewestFirstThenTipsAndIssuesOnceEach)
{
    inquiry(QStringLiteral("1-0001"), QStringLiteral("printer jams"), QString(), day(10));
    // Matches in both the problem and the notes, and in different case, but must appear once. It
    // is also the newest match, so it comes first although it is finished.
    inquiry(QStringLiteral("1-0002"), QStringLiteral("The PRINTER smokes"), QStringLiteral("printer replaced"), day(14), true);
    inquiry(QStringLiteral("1-0003"), QString(), QStringLiteral("printer driver"), day(12));
    // The newest inquiry of all, but without the word, so it must not appear.
    inquiry(QStringLiteral("1-0004"), QStringLiteral("no paper"), QString(), day(15));
    tip(QStringLiteral("7"), QStringLiteral("Printer queue reset"), QStringLiteral("Active"));
    tip(QStringLiteral("8"), QStringLiteral("Printer firmware"), QStringLiteral("Pending"));
    knownIssue(QStringLiteral("KI-9"), QStringLiteral("Printer driver crash"), QStringLiteral("printer"));
    EXPECT_EQ(search(QStringLiteral("printer")),
              (QStringList{QStringLiteral("History Inquiry (1-0002)"), QStringLiteral("Current Inquiry (1-0003)"),
                           QStringLiteral("Current Inquiry (1-0001)"), QStringLiteral("Known Issue (KI-9)"), QStringLiteral("Hot Tip (7)")}));
    // A default choice has every kind switched on; turning off the other two leaves the tips.
    SearchModel::What onlyTips;
    onlyTips.inquiries = onlyTips.knownIssues = false;
    EXPECT_EQ(search(QStringLiteral("printer"), onlyTips), QStringList{QStringLiteral("Hot Tip (7)")}) << "a pending tip is never found";
    // Empty text must find nothing. As a LIKE pattern it would otherwise match every row that has
    // a value.
    EXPECT_TRUE(search(QString()).isEmpty());
}

// Most rows come with a near miss. If the percent sign worked as a wildcard, "100%" would also
// find "disk 1000 full", and if the underscore did, "a_b" would also find "file axb.txt". The
// exclamation mark is there as the escape character, and the backslash because some databases
// treat it as one by default.
TEST_P(Search, TypedTextMatchesLiterally)
{
    inquiry(QStringLiteral("1-0001"), QStringLiteral("Call Mr O'Neil back"), QString(), day(1));
    inquiry(QStringLiteral("1-0002"), QStringLiteral("disk 100% full"), QString(), day(2));
    inquiry(QStringLiteral("1-0003"), QStringLiteral("disk 1000 full"), QString(), day(3));
    inquiry(QStringLiteral("1-0004"), QStringLiteral("file a_b.txt"), QString(), day(4));
    inquiry(QStringLiteral("1-0005"), QStringLiteral("file axb.txt"), QString(), day(5));
    inquiry(QStringLiteral("1-0006"), QStringLiteral("say hi! now"), QString(), day(6));
    inquiry(QStringLiteral("1-0007"), QStringLiteral("back\\slash"), QString(), day(7));
    // The quote and parenthesis would end a string literal if the text were pasted into a
    // statement. The row is stored, then searched for by part of that same text.
    inquiry(QStringLiteral("1-0008"), QStringLiteral("x'); DROP TABLE INQUIRY; --"), QString(), day(8));
    const struct {
        const char *text;
        QStringList found;
    } cases[] = {
        {"O'Neil", {QStringLiteral("Current Inquiry (1-0001)")}},
        {"o'neil", {QStringLiteral("Current Inquiry (1-0001)")}},
        {"100%", {QStringLiteral("Current Inquiry (1-0002)")}},
        {"%", {QStringLiteral("Current Inquiry (1-0002)")}},
        {"a_b", {QStringLiteral("Current Inquiry (1-0004)")}},
        {"_", {QStringLiteral("Current Inquiry (1-0004)")}},
        {"hi!", {QStringLiteral("Current Inquiry (1-0006)")}},
        {"!", {QStringLiteral("Current Inquiry (1-0006)")}},
        {"\\", {QStringLiteral("Current Inquiry (1-0007)")}},
        {"'); DROP", {QStringLiteral("Current Inquiry (1-0008)")}},
        {"nothing like this", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(search(QString::fromUtf8(c.text)), c.found) << c.text;
    // All eight rows must still be there after the searches. A failed query counts as 0 and so
    // fails the check as well.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM INQUIRY")).valueOr(0).toInt(), 8);
}

TEST_P(Search, PreviewMarksTextNeverMarkup)
{
    inquiry(QStringLiteral("1-0001"), QStringLiteral("first line\r\n<b>bold</b> & <br> brown bread"), QStringLiteral("Tom & Jerry"),
            day(3), false, QStringLiteral("Broken <i>tags</i>"));
    inquiry(QStringLiteral("1-0002"), QStringLiteral("br b amp font"), QString(), day(2), true);
    knownIssue(QStringLiteral("KI-1"), QStringLiteral("Bad <b> tag"), QStringLiteral("br & b & font"));
    // These are pieces of the page's own tags, attributes and entities, or single letters found in
    // them. A search without hits has no rows, so the loop below checks nothing for it.
    for (const char *hostile : {"br", "b", "amp", "&", "<", ">", "<b>", "<br>", "font", "red", "color", "td", "html", "\"", "r", "a"}) {
        const QString s = QString::fromUtf8(hostile);
        SearchModel model(services);
        model.start(s);
        model.runToEnd();
        for (int row = 0; row < model.rowCount(); ++row) {
            const auto marked = model.preview(row);
            // An explicit empty search gives the same page without marks, as the reference for the
            // two comparisons below.
            const auto plain = model.preview(row, QString());
            ASSERT_TRUE(marked.html);
            EXPECT_EQ(unmarked(marked.text).compare(plain.text, Qt::CaseInsensitive), 0) << hostile << " " << model.entry(row).caption.toStdString();
            // This comparison is case sensitive, unlike the one above. A page tag that was put in
            // upper case by marking would pass the text comparison but is caught here.
            QStringList tags = tagsOf(marked.text);
            tags.removeAll(QStringLiteral("<font color=\"red\">"));
            tags.removeAll(QStringLiteral("</font>"));
            EXPECT_EQ(tags, tagsOf(plain.text)) << hostile;
            // A known issue found by its description shows it in the title only.
            EXPECT_TRUE(marked.text.contains(QStringLiteral("<font color=\"red\">")) || marked.title.contains(s, Qt::CaseInsensitive))
                << hostile << " is marked in "
                                                                                      << model.entry(row).caption.toStdString();
        }
    }
    SearchModel model(services);
    model.start(QStringLiteral("bold"));
    model.runToEnd();
    // The preview of row 0 below needs exactly this one hit, so the test stops here otherwise.
    ASSERT_EQ(model.rowCount(), 1);
    const auto p = model.preview(0);
    EXPECT_EQ(p.title, QStringLiteral("[INQUIRY] 1-0001 :  ()"));
    // The line break in the text becomes a real br tag, while the br tag typed by the user stays
    // visible as escaped text. Only the word between the escaped b tags is marked.
    EXPECT_TRUE(p.text.contains(QStringLiteral("first line<br>&LT;b&GT;<font color=\"red\">BOLD</font>&LT;/b&GT; &AMP; &LT;br&GT; brown bread")))
        << p.text.toStdString();
    EXPECT_TRUE(p.text.contains(QStringLiteral("<tr><td><b>Description:</b></td><td>Broken &LT;i&GT;tags&LT;/i&GT;</td></tr>")));
    EXPECT_TRUE(p.text.contains(QStringLiteral("<tr><td><b>Inquiry Status:</b></td><td>Open</td></tr>")));
}

TEST_P(Search, FinishedAndKnownIssuePages)
{
    inquiry(QStringLiteral("1-0002"), QStringLiteral("toner empty"), QString(), day(2), true);
    knownIssue(QStringLiteral("KI-1"), QStringLiteral("Toner warning"), QStringLiteral("toner sensor"));
    SearchModel model(services);
    model.start(QStringLiteral("toner"));
    model.runToEnd();
    ASSERT_EQ(captions(model), (QStringList{QStringLiteral("History Inquiry (1-0002)"), QStringLiteral("Known Issue (KI-1)")}));
    const auto finished = model.preview(0);
    // The date is the one from day(2), written month first and without leading zeros. On a
    // finished inquiry this line appears and the status row, checked next, does not.
    EXPECT_TRUE(finished.text.contains(QStringLiteral("Inquiry was finished on 12/2/2026 by TBAKER</b></div><br>"))) << finished.text.toStdString();
    EXPECT_FALSE(finished.text.contains(QStringLiteral("Inquiry Status:")));
    const auto issue = model.preview(1);
    // The title shows the description as stored, without marks or upper case, though it contains
    // the search word.
    EXPECT_EQ(issue.title, QStringLiteral("[KNOWN ISSUE] KI-1 : Toner warning"));
    // The headings stay on the page even when their notes are empty, as with the technical notes
    // here and the release notes below.
    EXPECT_TRUE(issue.text.contains(QStringLiteral("<b>Issue Notes</b><br><font color=\"red\">TONER</font> sensor<br><br><b>Technical Notes</b><br>")));
    EXPECT_TRUE(issue.text.endsWith(QStringLiteral("<b>Release Notes</b><br><br><br></td></tr></table></body></html>")));
}

TEST_P(Search, StopKeepsHitsFoundSoFar)
{
    // One transaction around the 600 inserts avoids a separate commit for each row.
    ASSERT_TRUE(db->beginTransaction().ok());
    // Numbers run from 1-0000 to 1-0599, each one minute later than the one before, so the last
    // row inserted is the newest.
    for (int i = 0; i < 600; ++i)
        inquiry(QStringLiteral("1-%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("long search %1").arg(i), QString(),
                day(1).addSecs(60 * i));
    ASSERT_TRUE(db->commit().ok());
    SearchModel model(services);
    // Small steps leave the search unfinished after the four steps below. The exact number of hits
    // by then is not fixed, only that it lies between 0 and 600.
    model.rowsPerStep = 50;
    int finishedSignals = 0;
    QObject::connect(&model, &SearchModel::searchFinished, [&] { ++finishedSignals; });
    ASSERT_TRUE(model.start(QStringLiteral("long search")));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(model.step());
    const int found = model.rowCount();
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 600);
    model.stop();
    EXPECT_FALSE(model.searching());
    // A step after the stop must do nothing: it returns false, adds no row and does not send the
    // finished signal a second time.
    EXPECT_FALSE(model.step());
    EXPECT_EQ(model.rowCount(), found);
    EXPECT_EQ(model.countText(), QStringLiteral("%1 Instances found.").arg(found));
    EXPECT_EQ(finishedSignals, 1);
    // The hits found so far are the newest, in order.
    EXPECT_EQ(model.entry(0).caption, QStringLiteral("Current Inquiry (1-0599)"));
    // Equal dates are allowed; only a newer hit below an older one fails.
    for (int r = 1; r < model.rowCount(); ++r)
        EXPECT_GE(model.entry(r - 1).date, model.entry(r).date);
    // A new search starts afresh and finds them all.
    model.start(QStringLiteral("long search"));
    model.runToEnd();
    // Exactly 600 also shows that the hits from the stopped search were cleared, since keeping
    // them would give more.
    EXPECT_EQ(model.rowCount(), 600);
}

// The word is in the problem, the notes or the description, depending on the row, and the
// insertion order differs from the date order. The expected list follows days 9, 7, 5 and 3.
TEST_P(Search, InsertPositionByDate)
{
    // Hits arriving out of date order still list newest first; undated last.
    inquiry(QStringLiteral("1-0001"), QStringLiteral("mouse"), QString(), day(5));
    inquiry(QStringLiteral("1-0002"), QString(), QStringLiteral("mouse"), day(9));
    inquiry(QStringLiteral("1-0003"), QString(), QString(), day(7), false, QStringLiteral("mouse"));
    inquiry(QStringLiteral("1-0004"), QString(), QStringLiteral("mouse"), day(3));
    // Without a date it goes below every dated inquiry, but still above the tip, because the kind
    // of hit counts before the date.
    inquiry(QStringLiteral("1-0005"), QString(), QString(), QDateTime(), false, QStringLiteral("mouse"));
    tip(QStringLiteral("1"), QStringLiteral("mouse pad"), QStringLiteral("Active"));
    EXPECT_EQ(search(QStringLiteral("mouse")),
              (QStringList{QStringLiteral("Current Inquiry (1-0002)"), QStringLiteral("Current Inquiry (1-0003)"),
                           QStringLiteral("Current Inquiry (1-0001)"), QStringLiteral("Current Inquiry (1-0004)"),
                           QStringLiteral("Current Inquiry (1-0005)"), QStringLiteral("Hot Tip (1)")}));
}

// Supplies the parameters for the TEST_P cases of this fixture, which would not run without them.
// The SearchText tests are plain tests and do not depend on it.
KV_DB_INSTANTIATE(Search);

} // namespace
} // namespace kvtest
