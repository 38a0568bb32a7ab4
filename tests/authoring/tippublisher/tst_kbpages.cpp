// The page rules of the published knowledge base, without files: index
// paging and navigation, description order, word indexes and script data,
// escaping and file names.
#include <tippublisher/kbpages.h>
#include <tippublisher/pageproducer.h>
#include <tippublisher/publishsettings.h>

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kv::tippublisher;

namespace {

// Tip ids count from 1 and descriptions from 0, so the first tip is TIP0000001 with "Tip 0";
// expected rows must keep that offset in mind.
QList<ListedTip> tips(int n)
{
    QList<ListedTip> list;
    for (int i = 0; i < n; ++i)
        list << ListedTip{QStringLiteral("TIP%1").arg(i + 1, 7, 10, QLatin1Char('0')), QStringLiteral("Tip %1").arg(i), {}, {}, i};
    return list;
}

TEST(KbIndexPages, ThirtyOneTipsFifteenPerPage)
{
    // 31 tips at 15 a page fill two pages and leave one tip for the third.
    const auto pages = indexPages("0indexA", tips(31), 15, PublishSettings::defaultFormatString());
    ASSERT_EQ(pages.size(), 3);
    // File names count from 1 while the list counts from 0, so pages[0] is 0indexA1.htm.
    EXPECT_EQ(pages[0].fileName, "0indexA1.htm");
    EXPECT_EQ(pages[2].fileName, "0indexA3.htm");
    EXPECT_FALSE(pages[0].body.contains("Prev"));
    EXPECT_TRUE(pages[0].body.contains("<a href=\"0indexA2.htm\">[&gt;&gt; Next]</a>"));
    EXPECT_FALSE(pages[2].body.contains("Next]"));
    // The current page is bold and has no link. In this short strip each entry ends with a line
    // break, unlike the strip of twenty pages in the next test.
    EXPECT_TRUE(pages[0].body.contains("<b>1</b> &nbsp;\r\n<a href=\"0indexA2.htm\">2</a> &nbsp;\r\n<a href=\"0indexA3.htm\">3</a> &nbsp;\r\n"));
    EXPECT_EQ(pages[2].body.count("<tr><td>"), 2); // the heading and the one tip left
    // The description comes out in upper case: "Tip 0" is written as "TIP 0", while the tip id is
    // also the link's file name.
    EXPECT_TRUE(pages[0].body.startsWith("<table><tr><td><u><b>Tip ID</b></u></td><td colspan=2><u><b>Description</b></u></td></tr>\r\n"
                                         "<tr><td><a href=\"TIP0000001.htm\">TIP0000001</a>&nbsp;&nbsp;&nbsp;</td><td>TIP 0</td></tr>\r\n"));
    EXPECT_TRUE(pages[0].body.endsWith("<br><br><br><b><a href=\"#top\" class=s>Back to top of page</a></b>"));
}

TEST(KbIndexPages, TwoHundredTipsTenPerPageShowAWindowOfPages)
{
    const auto pages = indexPages("0indexA", tips(200), 10, PublishSettings::defaultFormatString());
    ASSERT_EQ(pages.size(), 20);
    // Page 12 is far enough from both ends to show an uncut window: five pages before it and four
    // after it, 7 to 16, ten in all.
    const QString &body = pages[11].body; // page 12
    EXPECT_TRUE(body.contains("<a href=\"0indexA11.htm\">[&lt;&lt; Prev]</a> &nbsp;"));
    EXPECT_TRUE(body.contains("<a href=\"0indexA13.htm\">[&gt;&gt; Next]</a>"));
    QString expected;
    for (int k = 7; k <= 11; ++k)
        expected += QStringLiteral("<a href=\"0indexA%1.htm\">%1</a> &nbsp;").arg(k);
    expected += "<b>12</b> &nbsp;";
    for (int k = 13; k <= 16; ++k)
        expected += QStringLiteral("<a href=\"0indexA%1.htm\">%1</a> &nbsp;").arg(k);
    EXPECT_TRUE(body.contains(expected)) << body.toStdString();
    // The closing "<" after the number ties the check to the strip's own link text, so that
    // neither neighbour of the window, 6 or 17, may appear.
    EXPECT_FALSE(body.contains("0indexA6.htm\">6<"));
    EXPECT_FALSE(body.contains("0indexA17.htm\">17<"));
}

TEST(KbIndexPages, DescriptionIndexCutsAndSortsWithoutCase)
{
    // Mixed case and overlong values in one list: a comparison that minded case would put "Apple"
    // before "banana" too, but the 50 x's and the 14-character id show where the cuts fall.
    QList<ListedTip> list{{"B1", "zebra", {}, {}, 0},
                          {"A1", QString(50, 'x'), {}, {}, 1},
                          {"C1", "Apple", {}, {}, 2},
                          {"LONGTIPIDVALUE", "banana", {}, {}, 3}};
    // byDescription returns shortened copies: ids are cut to 10 characters, so LONGTIPIDVALUE
    // becomes LONGTIPIDV, and descriptions to 45. The order is Apple, banana, the x's, zebra,
    // which puts the cut description at place 2.
    const auto sorted = byDescription(list);
    EXPECT_EQ(sorted[0].tipId, "C1");
    EXPECT_EQ(sorted[1].tipId, "LONGTIPIDV");
    EXPECT_EQ(sorted[2].description.size(), 45);
    // The index by tip id gets the list as it was and shows all 50 characters; the index by
    // description gets the shortened one, where no run of 46 can occur.
    const auto a = indexPages("0indexA", list, 15, PublishSettings::defaultFormatString());
    const auto b = indexPages("0indexB", sorted, 15, PublishSettings::defaultFormatString());
    EXPECT_TRUE(a[0].body.contains(QString(50, 'X')));
    EXPECT_FALSE(b[0].body.contains(QString(46, 'X')));
    EXPECT_TRUE(b[0].body.contains("<b>1</b> &nbsp;<br>")); // no line break after the current page
    // No tips still gives a first page, so its links resolve.
    EXPECT_EQ(indexPages("0indexA", {}, 15, PublishSettings::defaultFormatString()).size(), 1);
}

TEST(KbWordIndex, ExclusionsPositionsAndArrays)
{
    // A word is left out when it occurs anywhere inside the exclusion text, not just when it
    // equals an excluded word. HE lies within THE and would be dropped; HEAT does not and stays.
    WordIndex index(exclusionText({"the"}));
    // The number is the tip's position in the id array of the script. Words are put in upper case
    // and split at punctuation, so Paper-jam yields JAM as a word of its own.
    index.addText("The printer, THE printer! Paper-jam 42", 3);
    index.addText("printer heat", 5);
    const auto &e = index.entries();
    for (const char *w : {"THE", "TH", "HE", "T", "H", "E"})
        EXPECT_FALSE(e.contains(w)) << w;
    // Printer stands twice in the text of position 3, yet 3 is listed once: a position is recorded
    // once per word, however often the word occurs.
    EXPECT_EQ(e.value("PRINTER"), QList<int>({3, 5}));
    EXPECT_EQ(e.value("JAM"), QList<int>({3}));
    EXPECT_EQ(e.value("42"), QList<int>({3}));
    EXPECT_TRUE(e.contains("HEAT")); // holds HE, but is no part of the exclusions
    const QString script = scriptData({"A", "B"}, index);
    // a0 holds the tip ids and a1 the words with their positions in a0. Words come in sorted
    // order, digits before letters, so 42 leads.
    EXPECT_TRUE(script.startsWith("var a0=[\"A\",\"B\"];\r\nvar a1=[[\"42\",[3]],"));
    EXPECT_TRUE(script.contains("[\"PRINTER\",[3,5]]"));
    EXPECT_TRUE(script.endsWith("var aList=[a1];\r\n"));

    WordIndex empty(exclusionText({}));
    // An empty index still writes a1, because aList names it and the script would otherwise refer
    // to an undefined variable.
    EXPECT_EQ(scriptData({}, empty), "var a0=[];\r\nvar a1=[];\r\nvar aList=[a1];\r\n");
}

TEST(KbWordIndex, ArraysHoldAtMost101Entries)
{
    // The counts sit on the edges: 101 words just fill one array, 102 need a second, and 203 are
    // two full arrays and one word more.
    for (int count : {101, 102, 203}) {
        WordIndex index(exclusionText({}));
        // Padding with zeros makes W0000, W0001 and so on, all different, so the number of entries
        // equals count.
        for (int i = 0; i < count; ++i)
            index.addText(QStringLiteral("W%1").arg(i, 4, 10, QLatin1Char('0')), 0);
        const QString script = scriptData({"T"}, index);
        // Rounds the division up: (101 + 100) / 101 is 1, (102 + 100) / 101 is 2 and (203 + 100) /
        // 101 is 3.
        const int arrays = (count + 100) / 101;
        QString list = "var aList=[a1";
        for (int i = 2; i <= arrays; ++i)
            list += QStringLiteral(",a%1").arg(i);
        EXPECT_TRUE(script.endsWith(list + "];\r\n")) << count;
        // The list of names could be right while a surplus array is still written, so the next
        // number is checked as well.
        EXPECT_FALSE(script.contains(QStringLiteral("var a%1=").arg(arrays + 1)));
    }
}

TEST(KbEscaping, TipTextsAreShownAsTextAndNamesStayInTheFolder)
{
    const QString hostile = "</script><script>alert(1)";
    EXPECT_EQ(scriptString(hostile), "\"\\u003C/script\\u003E\\u003Cscript\\u003Ealert(1)\"");
    EXPECT_EQ(scriptString("a\"b\\c\u2028"), "\"a\\\"b\\\\c\\u2028\"");
    EXPECT_EQ(htmlEscape("<a href='x'>&"), "&lt;a href=&#39;x&#39;&gt;&amp;");
    // Dots and slashes each become an underscore, so "../../" turns into six of them and the name
    // cannot climb out of the folder.
    EXPECT_EQ(tipFileName("../../etc/passwd"), "______etc_passwd");
    EXPECT_EQ(tipFileName("TIP0000042"), "TIP0000042");
    // Both kinds of separator count, whatever system the test runs on. The last part is taken and
    // its leading dots are dropped, so "..hidden" gives "hidden"; a path ending in a separator
    // leaves nothing and falls back to "attachment".
    EXPECT_EQ(attachmentFileName("C:\\Docs\\guide.pdf"), "guide.pdf");
    EXPECT_EQ(attachmentFileName("/srv/docs/../..hidden"), "hidden");
    EXPECT_EQ(attachmentFileName("C:\\Docs\\"), "attachment");
    const QString row = indexRow(PublishSettings::defaultFormatString(), "<b>", hostile);
    EXPECT_FALSE(row.contains("<script>", Qt::CaseInsensitive));
    // The same id is written in two ways: as a file name in the link, where "<b>" becomes "_b_",
    // and as escaped text in the cell.
    EXPECT_TRUE(row.contains("href=\"_b_.htm\">&lt;b&gt;</a>"));
    EXPECT_EQ(resultTable({{"X\"Y", "<i>d</i>", {}, {}, 0}}).count("<i>"), 0);
}

// Tip ids and descriptions that once went into the pages unescaped: each one
// stays text in every place it is written.
TEST(KbEscaping, SavedHostileTextsStayText)
{
    QFile file(QStringLiteral(KV_TIPPUBLISHER_TESTDATA) + "/hostile-tip-texts.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // Guards against a shortened data file, with which the loop below would pass while checking
    // little or nothing.
    ASSERT_GE(lines.size(), 5);
    for (QString text : lines) {
        text.replace("\\u2028", QString(QChar(0x2028)));
        SCOPED_TRACE(text.toStdString());
        const ListedTip tip{text, text, {}, {}, 0};
        // The text is used as id, description and attachment entry at once, and the outputs are
        // joined, so one search covers the index row, the result table and the tip page.
        const QString pages = indexRow(PublishSettings::defaultFormatString(), text, text) + resultTable({tip})
                              + tipPageBody(text, text, ExportedTip{}, {{text, text}});
        EXPECT_FALSE(pages.contains("<script", Qt::CaseInsensitive));
        EXPECT_FALSE(pages.contains("<img"));
        EXPECT_FALSE(pages.contains("<!--"));
        const QString script = scriptString(text);
        EXPECT_FALSE(script.contains('<'));
        EXPECT_FALSE(script.contains(QChar(0x2028)));
        // The outer quotes are cut off first. A quote left inside with no backslash before it
        // would end the string literal early, and the rest of the text would run as script.
        EXPECT_FALSE(script.mid(1, script.size() - 2).contains(QRegularExpression("(^|[^\\\\])\"")));
        EXPECT_FALSE(tipFileName(text).contains('/'));
        EXPECT_FALSE(tipFileName(text).contains('.'));
    }
}

TEST(KbPageProducer, TagsFormatsAndLinks)
{
    // Tag names match without regard to case, attributes after the name are ignored and an unknown
    // tag becomes empty. Inserted values are not scanned again: the BODYONLOAD tag that comes in
    // with BODY stays as it is, so tip text cannot pull in other values.
    EXPECT_EQ(fillTemplate("a<#BODY>b<#bodyonload x=1>c<#OTHER>d", {{"BODY", "<#BODYONLOAD>"}, {"BODYONLOAD", "L"}}),
              "a<#BODYONLOAD>bLcd");
    // Values are taken in order, a placeholder without a value becomes empty and a doubled percent
    // sign gives one. Here the fourth %s has no value, so nothing stands after the last bar.
    EXPECT_EQ(formatString("<tr%s>%s|%s|%s 100%%", {"", "x", "y"}), "<tr>x|y| 100%");
    // Web and mail addresses are returned unchanged, with the scheme matched in any case. Other
    // targets are reduced to a file name and put behind the prefix.
    EXPECT_EQ(attachmentLink("HTTPS://example.test/a.pdf", "files/"), "HTTPS://example.test/a.pdf");
    EXPECT_EQ(attachmentLink("mailto:x@example.test", "files/"), "mailto:x@example.test");
    EXPECT_EQ(attachmentLink("C:\\Docs\\guide.pdf", "http://kb.example/att/"), "http://kb.example/att/guide.pdf");
    EXPECT_EQ(attachmentLink("javascript:alert(1)", ""), "javascript_alert_1_");
    // Read as a browser reads them: a tab does not make a script a web address.
    EXPECT_FALSE(attachmentLink("java\tscript:alert(1)", "files/").contains("script:"));
    EXPECT_TRUE(attachmentLink("java\tscript:alert(1)", "files/").startsWith("files/"));
    // The tab is skipped when the scheme is read, so this counts as http, but the returned address
    // still holds it.
    EXPECT_EQ(attachmentLink("ht\ttp://example.test/a.pdf", "files/"), "ht\ttp://example.test/a.pdf");
}

// A tip whose text links to "java<TAB>script:" once published a page whose
// link ran script in the browser; every hostile spelling now becomes "#".
TEST(KbEscaping, ScriptLinksInTipTextBecomeAnchors)
{
    for (const char *target : {"java\tab script:alert(1)", "javascript:alert(1)", " javascript:alert(1)",
                               "&#106;avascript:alert(1)", "vbscript:x", "data:text/html,x"}) {
        // Every document also carries an ordinary web link, so the test shows that the hostile
        // target alone is replaced and the rest of the text survives.
        const QString rtf = QStringLiteral("{\\rtf1\\ansi{\\field{\\*\\fldinst HYPERLINK \"%1\"}{\\fldrslt click}}"
                                           " and {\\field{\\*\\fldinst HYPERLINK \"http://example.test/\"}{\\fldrslt web}}}")
                                .arg(QString::fromUtf8(target));
        const ExportedTip exported = exportTipText("TIP1", rtf);
        SCOPED_TRACE(target);
        EXPECT_FALSE(exported.text.contains("script:", Qt::CaseInsensitive)) << exported.text.toStdString();
        EXPECT_FALSE(exported.text.contains("data:", Qt::CaseInsensitive)) << exported.text.toStdString();
        EXPECT_TRUE(exported.text.contains("href=\"#\"")) << exported.text.toStdString();
        EXPECT_TRUE(exported.text.contains("href=\"http://example.test/\"")) << exported.text.toStdString();
    }
}

} // namespace

// A tip page's title and style sheet belong in the head: the export hands
// them over apart from the text, and the page template places them there.
TEST(KbTipPages, TitleAndStyleGoIntoTheHead)
{
    const kv::tippublisher::ExportedTip e = kv::tippublisher::exportTipText(QStringLiteral("T<1>"), QStringLiteral("Plain words"));
    // The title is handed over unescaped; whoever puts it into a page must escape it, as the TITLE
    // value below does with htmlEscape.
    EXPECT_EQ(e.title, QStringLiteral("T<1>"));
    EXPECT_TRUE(e.head.startsWith(QStringLiteral("<style>")));
    EXPECT_TRUE(e.head.contains(QStringLiteral(".RVTS1 {")));
    EXPECT_FALSE(e.start.contains(QStringLiteral("<title")));
    EXPECT_FALSE(e.start.contains(QStringLiteral("<style")));
    // The installed template is used and not a copy made for the test, so moving its tags out of
    // the head would be noticed here.
    QFile file(QStringLiteral(KV_TIPPUBLISHER_FILES "/templates/pagetemplate.htm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = kv::tippublisher::fillTemplate(
        QString::fromUtf8(file.readAll()),
        {{QStringLiteral("TITLE"), kv::tippublisher::htmlEscape(e.title)},
         {QStringLiteral("HEAD"), e.head},
         {QStringLiteral("BODY"), kv::tippublisher::tipPageBody(QStringLiteral("T<1>"), QStringLiteral("D"), e, {})}});
    // The position of the body tag divides the page: title and style must come before it, and a
    // second search starting there must find neither again.
    const qsizetype bodyAt = page.indexOf(QStringLiteral("<body"));
    ASSERT_GT(bodyAt, 0);
    EXPECT_LT(page.indexOf(QStringLiteral("<title>T&lt;1&gt;</title>")), bodyAt);
    EXPECT_LT(page.indexOf(QStringLiteral("<style>")), bodyAt);
    EXPECT_EQ(page.indexOf(QStringLiteral("<style"), bodyAt), -1);
    EXPECT_EQ(page.indexOf(QStringLiteral("<title"), bodyAt), -1);
}
