// The finder's search terms and its statement: tables of search texts with
// the terms they give and the bound values that reach the database, and the
// same statements run on both engines against keywords with apostrophes,
// percent signs and shared prefixes.
#include <client/hottips/findterms.h>
#include <client/hottips/hottipfinder.h>
#include <client/hottips/hottiproles.h>

#include <dbfixture.h>
#include <newdb/newdatabase.h>

#include <gtest/gtest.h>

using namespace kv::hottips;

namespace kvtest {
namespace {

QStringList nonEmpty(const QStringList &terms)
{
    QStringList out;
    for (const QString &t : terms)
        if (!t.isEmpty())
            out << t;
    return out;
}

TEST(HotTipSearchTerms, TextsBecomeTerms)
{
    const struct {
        const char *text;
        QStringList terms; // the non-empty ones, in order
    } cases[] = {
        {"printer-setup/win", {"PRINTER-SETUP", "WIN"}},
        {"o'neil", {"O'NEIL"}},
        {"", {}},
        {",,,", {}},
        {"   leading blanks", {"LEADING", "BLANKS"}},
        {"(a).b;c[d]\\e", {"A", "B", "C", "D", "E"}},
        {"100% under_score", {"100%", "UNDER_SCORE"}},
        {"tab\tand\nline", {"TAB", "AND", "LINE"}},
        {"\"a b\"", {"A,B"}}, // a double-quoted item keeps the comma the blank became
        {"one,two", {"ONE", "TWO"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nonEmpty(BuildSearchTerms(QString::fromUtf8(c.text))), c.terms);
    }
    // A quoted item of comma-text keeps its commas and blanks.
    EXPECT_EQ(splitCommaText(QStringLiteral("\"A, B\",C")), QStringList({"A, B", "C"}));
    EXPECT_EQ(splitCommaText(QStringLiteral("A,,B")), QStringList({"A", "", "B"}));
}

TEST(HotTipSearchTerms, TermsAreBoundNeverSpliced)
{
    const struct {
        const char *text;
        int likes;
        QStringList values; // bound after the status
    } cases[] = {
        {"", 0, {}},
        {",,,", 0, {}},
        {"o'neil", 1, {"O'NEIL%"}},
        {"printer win", 2, {"PRINTER%", "WIN%"}},
        {"x'); DROP TABLE HOTTIPS; --", 5, {"X'%", "DROP%", "TABLE%", "HOTTIPS%", "--%"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const FindQuery q = buildFindQuery(BuildSearchTerms(QString::fromUtf8(c.text)));
        EXPECT_EQ(q.sql.count(QStringLiteral("KEYWORD LIKE")), c.likes);
        EXPECT_EQ(q.sql.count(QStringLiteral("\r\nOR\r\n")), std::max(0, c.likes - 1));
        EXPECT_FALSE(q.sql.contains(QLatin1Char('\''))) << q.sql.toStdString();
        ASSERT_EQ(q.params.size(), c.values.size() + 1);
        EXPECT_EQ(q.params.at(0).second.toString(), "Active");
        for (int i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(q.params.at(i + 1).second.toString(), c.values.at(i));
        EXPECT_EQ(q.sql.contains(QStringLiteral("AND (")), c.likes > 0);
    }
    const FindQuery one = buildTipIdQuery(QStringLiteral("TIP'1"));
    EXPECT_FALSE(one.sql.contains(QLatin1Char('\'')));
    EXPECT_EQ(one.params.at(1).second.toString(), "TIP'1");
}

TEST(HotTipSearchTerms, CountHits)
{
    EXPECT_EQ(CountHits(QString()), 0);
    EXPECT_EQ(CountHits(QStringLiteral("A")), 1);
    EXPECT_EQ(CountHits(QStringLiteral("A,B,C")), 3);
}

class HotTipFinderDb : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || !db)
            return;
        kv::newdb::NewDatabaseOptions options;
        options.supervisorPassword = QStringLiteral("pw");
        ASSERT_TRUE(kv::newdb::createSchema(*db, options).ok());
        // tip, status, email, print, keywords
        tip(1, "TIP0000001", "Active", true, true, {"O'NEIL", "PRINTER"});
        tip(2, "TIP0000002", "Active", false, true, {"PRINTER-SETUP", "WIN", "WINDOWS"});
        tip(3, "tip0000003", "Active", true, false, {"100%", "NETWORK"});
        tip(4, "TIP0000004", "Pending", true, true, {"PRINTER"});
        tip(5, "TIP0000005", "Active", true, true, {});
        exec("INSERT INTO HTKEYS (HTKEYS_ID, HOTTIPS_ID, KEYWORD) VALUES (999, 77, 'PRINTER')"); // tip deleted
    }
    void tip(int id, const char *tipId, const char *status, bool email, bool print, const QStringList &keys)
    {
        exec("INSERT INTO HOTTIPS (HOTTIPS_ID, TIPID, TIPDESC, TIPMEMO, TIPATTACH, TIPSTATUS, TIP_EMAIL, TIP_PRINT, TIPDATE) "
             "VALUES (:id, :t, :d, :m, :a, :s, :e, :p, :date)",
             {{":id", id}, {":t", tipId}, {":d", QStringLiteral("Tip %1").arg(id)}, {":m", "{\\rtf1 body\\par}"},
              {":a", "Guide|guide.txt\r\nSite|https://example.test/\r\n"}, {":s", status}, {":e", email}, {":p", print},
              {":date", QDateTime(QDate(2024, 1, id), QTime(9, 0))}});
        int k = 0;
        for (const QString &key : keys)
            exec("INSERT INTO HTKEYS (HTKEYS_ID, HOTTIPS_ID, KEYWORD) VALUES (:k, :id, :w)", {{":k", id * 100 + k++}, {":id", id}, {":w", key}});
    }
    HotTipContext context()
    {
        HotTipContext c;
        c.connection = db;
        c.tagged = &tagged;
        return c;
    }
    QStringList shownIds(HotTipFinder &f)
    {
        QStringList ids;
        for (int r = 0; r < f.rowCount(); ++r)
            ids << f.data(f.index(r, 0), TipIdRole).toString();
        return ids;
    }
    TaggedHotTips tagged;
};

TEST_P(HotTipFinderDb, SearchesGroupByTipWithHits)
{
    HotTipFinder f(context());
    const struct {
        const char *text;
        QStringList ids; // most hits first, then in order of appearance
        QList<int> hits;
    } cases[] = {
        {"o'neil", {"TIP0000001"}, {1}},
        {"printer", {"TIP0000001", "TIP0000002"}, {1, 1}},
        {"win printer-setup", {"TIP0000002"}, {3}},
        {"100%", {"tip0000003"}, {1}},
        {",,,", {}, {}},
        {"nothing", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(f.search(QString::fromUtf8(c.text)).ok());
        if (QByteArray(c.text) == ",,,") {
            // No keyword condition: every active tip with keywords, all keywords as hits.
            EXPECT_EQ(f.rowCount(), 3);
            EXPECT_EQ(f.data(f.index(0, HotTipFinder::ColTitle), TipIdRole).toString(), "TIP0000002");
            EXPECT_EQ(f.data(f.index(0, HotTipFinder::ColHits), Qt::DisplayRole).toInt(), 3);
            continue;
        }
        QStringList ids = shownIds(f);
        QStringList expected = c.ids;
        ids.sort();
        expected.sort();
        EXPECT_EQ(ids, expected);
        for (int r = 0; r < f.rowCount(); ++r)
            EXPECT_EQ(f.data(f.index(r, HotTipFinder::ColHits), HitsRole).toInt(), c.hits.value(r));
    }
    // Two keywords of one tip: Hits 2 and both keywords listed.
    ASSERT_TRUE(f.search(QStringLiteral("printer-setup windows")).ok());
    ASSERT_EQ(f.rowCount(), 1);
    EXPECT_EQ(f.data(f.index(0, HotTipFinder::ColHits), Qt::DisplayRole).toInt(), 2);
    QStringList words = f.data(f.index(0, HotTipFinder::ColKeyWords), Qt::DisplayRole).toString().split(',');
    words.sort();
    EXPECT_EQ(words, QStringList({"PRINTER-SETUP", "WINDOWS"}));
    // One tip by number: every keyword a hit; a pending one is not found.
    auto one = f.loadByTipId(QStringLiteral("TIP0000002"));
    ASSERT_TRUE(one.ok());
    EXPECT_TRUE(*one);
    EXPECT_EQ(f.data(f.index(0, HotTipFinder::ColHits), HitsRole).toInt(), 3);
    EXPECT_FALSE(*f.loadByTipId(QStringLiteral("TIP0000004")));
    EXPECT_FALSE(*f.loadByTipId(QStringLiteral("TIP0000005")));
}

TEST_P(HotTipFinderDb, TagsMoveToTheListAndComeBack)
{
    {
        HotTipFinder f(context());
        ASSERT_TRUE(f.search(QStringLiteral("printer")).ok());
        const int one = f.rowOf(QStringLiteral("TIP0000001"));
        const int two = f.rowOf(QStringLiteral("TIP0000002"));
        ASSERT_GE(one, 0);
        // A tip that may not be mailed has no check box and cannot be tagged.
        EXPECT_FALSE(f.flags(f.index(two, HotTipFinder::ColTag)).testFlag(Qt::ItemIsUserCheckable));
        EXPECT_FALSE(f.setData(f.index(two, HotTipFinder::ColTag), Qt::Checked, Qt::CheckStateRole));
        EXPECT_TRUE(f.setData(f.index(one, HotTipFinder::ColTag), Qt::Checked, Qt::CheckStateRole));
        EXPECT_EQ(f.data(f.index(one, HotTipFinder::ColTag), Qt::DisplayRole).toString(), "X");
        auto tip = f.tipAt(one);
        EXPECT_TRUE(tip->MemoTagged);
        EXPECT_TRUE(tip->Attachments.at(0)->Tagged && tip->Attachments.at(1)->Tagged);
        // Untagging the body leaves the tip tagged through its attachments.
        f.setMemoTagged(one, false);
        EXPECT_EQ(f.data(f.index(one, HotTipFinder::ColTag), Qt::CheckStateRole).toInt(), Qt::Checked);
        f.fillTree(true);
        EXPECT_EQ(f.rowCount(), 1);
    }
    // Dropped with the window: in the list, and the same object found again.
    ASSERT_EQ(tagged.count(), 1);
    auto kept = tagged.find(QStringLiteral("TIP0000001"));
    HotTipFinder again(context());
    ASSERT_TRUE(again.search(QStringLiteral("printer")).ok());
    const int row = again.rowOf(QStringLiteral("TIP0000001"));
    EXPECT_EQ(again.tipAt(row), kept);
    EXPECT_EQ(again.data(again.index(row, HotTipFinder::ColTag), Qt::CheckStateRole).toInt(), Qt::Checked);
    // Clear Tags and a new search take it out of the list.
    again.untagTip(row);
    ASSERT_TRUE(again.search(QStringLiteral("printer")).ok());
    EXPECT_EQ(tagged.count(), 0);
}

TEST_P(HotTipFinderDb, HeaderClicksFollowTheSortRules)
{
    HotTipFinder f(context());
    ASSERT_TRUE(f.search(QString()).ok());
    ASSERT_EQ(f.rowCount(), 3);
    EXPECT_EQ(f.sortColumn(), HotTipFinder::ColHits);
    // Title once: reverse case-insensitive order (the comparison is negated).
    f.headerClicked(HotTipFinder::ColTitle);
    EXPECT_EQ(shownIds(f), QStringList({"tip0000003", "TIP0000002", "TIP0000001"}));
    f.headerClicked(HotTipFinder::ColTitle);
    EXPECT_EQ(shownIds(f), QStringList({"TIP0000001", "TIP0000002", "tip0000003"}));
    f.headerClicked(HotTipFinder::ColTitle);
    EXPECT_EQ(f.sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(shownIds(f), QStringList({"TIP0000001", "TIP0000002", "tip0000003"}));
    // Date ascending: newest first (date of the second minus the first).
    f.headerClicked(HotTipFinder::ColDate);
    EXPECT_EQ(shownIds(f), QStringList({"tip0000003", "TIP0000002", "TIP0000001"}));
    // Tag: tagged tips first, ties by the title rule.
    f.tagTip(f.rowOf(QStringLiteral("TIP0000001")));
    f.headerClicked(HotTipFinder::ColTag);
    EXPECT_EQ(shownIds(f).first(), "TIP0000001");
}

KV_DB_INSTANTIATE(HotTipFinderDb);

} // namespace
} // namespace kvtest
