// The page history behind Back: each row runs a list of operations from an
// empty history and names the entries left and what the last pop returned.
// The hosts of the wizard programs build their Back, return and "back to"
// rules from exactly these steps.

#include <pages/pagehistory.h>

#include <gtest/gtest.h>

#include <functional>

using kv::pages::PageHistory;

namespace {

// One operation with its argument. Pop, DropTop and UnwindToMark take no name, and the rows give
// them an empty one.
struct Step {
    enum Op { Push, PushMark, PushUnlessOnTop, Pop, DropTop, PopThrough, UnwindTo, UnwindToMark } op;
    QString name;
};

// Entries are listed oldest first and as stored, so a marked page shows its leading "#".
// lastPopped stays empty in rows that pop nothing.
struct Case {
    const char *name;
    QList<Step> steps;
    QStringList entries;
    QString lastPopped;
    bool hasMark = false;
};

// Pop alone sets the returned text. With several pops the last one counts, and later steps of
// other kinds leave it as it is.
QString run(PageHistory &h, const QList<Step> &steps)
{
    QString popped;
    for (const Step &s : steps) {
        switch (s.op) {
        case Step::Push: h.push(s.name); break;
        case Step::PushMark: h.pushMark(s.name); break;
        case Step::PushUnlessOnTop: h.pushUnlessOnTop(s.name); break;
        case Step::Pop: popped = h.pop(); break;
        case Step::DropTop: h.dropTop(); break;
        case Step::PopThrough: h.popThrough(s.name); break;
        case Step::UnwindTo: h.unwindTo(s.name); break;
        case Step::UnwindToMark: h.unwindToMark(); break;
        }
    }
    return popped;
}

QString n(const char *text) { return QString::fromLatin1(text); }

} // namespace

TEST(PageHistory, OperationsLeaveTheseEntries)
{
    // The removing steps differ in what they leave. From TA, TB, TC, both PopThrough and UnwindTo
    // with TB leave TA, for a plain entry goes too. A marked entry survives UnwindTo: "#TA", TB
    // unwound to "ta" leaves "#TA". UnwindToMark goes down to the newest mark, and without one it
    // stops at the bottom entry. A name that is not found empties the whole history, so a caller
    // must be sure of it.
    const QList<Case> cases = {
        {"push keeps the order, newest last", {{Step::Push, n("TA")}, {Step::Push, n("TB")}}, {n("TA"), n("TB")}, {}, false},
        {"a pushed name loses a leading mark", {{Step::Push, n("#TA")}}, {n("TA")}, {}, false},
        {"a mark is stored with one #", {{Step::PushMark, n("TA")}, {Step::PushMark, n("#TB")}}, {n("#TA"), n("#TB")}, {}, true},
        {"push unless on top ignores case and marks",
         {{Step::PushMark, n("TA")}, {Step::PushUnlessOnTop, n("ta")}, {Step::PushUnlessOnTop, n("TB")}},
         {n("#TA"), n("TB")}, {}, true},
        {"pop returns the entry as stored", {{Step::PushMark, n("TA")}, {Step::Pop, {}}}, {}, n("#TA"), false},
        {"pop of nothing returns nothing", {{Step::Pop, {}}, {Step::DropTop, {}}}, {}, {}, false},
        {"pop through removes the named entry too",
         {{Step::Push, n("TA")}, {Step::Push, n("TB")}, {Step::Push, n("TC")}, {Step::PopThrough, n("tb")}}, {n("TA")}, {}, false},
        {"pop through an unknown name empties it",
         {{Step::Push, n("TA")}, {Step::Push, n("TB")}, {Step::PopThrough, n("TX")}}, {}, {}, false},
        {"unwind to a plain entry removes it",
         {{Step::Push, n("TA")}, {Step::Push, n("TB")}, {Step::Push, n("TC")}, {Step::UnwindTo, n("TB")}}, {n("TA")}, {}, false},
        {"unwind to a marked entry keeps the mark",
         {{Step::PushMark, n("TA")}, {Step::Push, n("TB")}, {Step::UnwindTo, n("ta")}}, {n("#TA")}, {}, true},
        {"unwind to an unknown name empties it", {{Step::Push, n("TA")}, {Step::UnwindTo, n("TX")}}, {}, {}, false},
        {"unwind to the mark stops at the newest mark",
         {{Step::Push, n("TA")}, {Step::PushMark, n("TB")}, {Step::Push, n("TC")}, {Step::Push, n("TD")}, {Step::UnwindToMark, {}}},
         {n("TA"), n("#TB")}, {}, true},
        {"without a mark the bottom entry stays",
         {{Step::Push, n("TA")}, {Step::Push, n("TB")}, {Step::Push, n("TC")}, {Step::UnwindToMark, {}}}, {n("TA")}, {}, false},
    };
    for (const Case &c : cases) {
        // A new history for each row, so no row depends on the one before.
        PageHistory h;
        const QString popped = run(h, c.steps);
        EXPECT_EQ(h.entries(), c.entries) << c.name;
        EXPECT_EQ(popped, c.lastPopped) << c.name;
        EXPECT_EQ(h.hasMark(), c.hasMark) << c.name;
    }
}

// Case and a leading mark are ignored, but the rest must match in full: "TEntryMenu" does not name
// "TEntryMenuForm".
TEST(PageHistory, NamesCompareWithoutCaseOrMark)
{
    EXPECT_TRUE(PageHistory::names(QStringLiteral("#TEntryMenuForm"), QStringLiteral("tentrymenuform")));
    EXPECT_FALSE(PageHistory::names(QStringLiteral("TEntryMenuForm"), QStringLiteral("TEntryMenu")));
    PageHistory h;
    // An empty history has no top, so it names nothing.
    EXPECT_FALSE(h.topNames(QStringLiteral("TA")));
    h.pushMark(QStringLiteral("TA"));
    EXPECT_TRUE(h.topIsMarkOf(QStringLiteral("ta")));
    // The same page is now on top without a mark. topNames() accepts it, while topIsMarkOf() asks
    // for the mark on the top entry itself and does not look at the one below.
    h.push(QStringLiteral("TA"));
    EXPECT_TRUE(h.topNames(QStringLiteral("TA")));
    EXPECT_FALSE(h.topIsMarkOf(QStringLiteral("TA")));
}
