// The contact filter evaluator: And/Or precedence, groups, the comparisons
// and the trace it leaves, over contacts held in a table.

#include <generator/contactfilter.h>

#include <xml/xmlparser.h>

#include <QHash>

#include <gtest/gtest.h>

using namespace kv::status;

namespace {

// One filter row. Its join links it to the row after it, 0 for And and 1 for Or, so the join of
// the last row has nothing to link. The defaults give a used row that stands outside any group.
struct Row {
    const char *field;
    int op;
    const char *value;
    int join = 1;          // -99: attribute absent
    bool open = false;
    bool close = false;
    bool used = true;
};

// A contactfilter element built from rows, and contacts as field -> value.
struct Filter {
    explicit Filter(std::initializer_list<Row> rows)
    {
        // The evaluator reads the element tree that this parser holds, so the parser is a member
        // and lives as long as the filter does.
        parser.Parse(QStringLiteral("<contactfilter/>"));
        for (const Row &r : rows) {
            TXMLElement *item = parser.RootElement()->AddElement(QStringLiteral("item"));
            auto &a = item->Attributes();
            // A flag that is off is left out of the element instead of being written as 0.
            if (r.used)
                a.SetValue(QStringLiteral("userow"), QStringLiteral("1"));
            if (r.open)
                a.SetValue(QStringLiteral("openparen"), QStringLiteral("1"));
            if (r.close)
                a.SetValue(QStringLiteral("closeparen"), QStringLiteral("1"));
            a.SetValue(QStringLiteral("cmfield"), QString::fromLatin1(r.field));
            a.SetValue(QStringLiteral("operator"), QString::number(r.op));
            a.SetValue(QStringLiteral("value"), QString::fromLatin1(r.value));
            if (r.join != -99)
                a.SetValue(QStringLiteral("join"), QString::number(r.join));
        }
    }
    // Each call builds a fresh evaluator. The trace is replaced by each call, while the log keeps
    // the lines of earlier calls.
    bool evaluate(const QHash<QString, QString> &contact)
    {
        ContactFilterEvaluator e(parser.RootElement(),
                                 [contact](const QString &, const QString &field) -> kv::Result<QString> {
                                     // A field the table lacks comes back as an error, which keeps
                                     // it apart from a field that is present but empty.
                                     if (!contact.contains(field))
                                         return kv::makeError(QStringLiteral("no field"));
                                     return contact.value(field);
                                 },
                                 [this](const QString &line) { log << line; });
        // The evaluation starts with Or as its join, since no earlier row can supply one to the
        // first row or group.
        e.setLastOper(1);
        const bool r = e.EvaluateOneContact(QStringLiteral("C1"));
        trace = e.trace();
        return r;
    }
    TXMLParser parser;
    QStringList trace;
    QStringList log;
};

// Rows in the precedence and group tests compare with "y", so each flag is directly the truth of
// the row on that field.
QHash<QString, QString> abc(bool a, bool b, bool c)
{
    return {{QStringLiteral("A"), a ? QStringLiteral("y") : QStringLiteral("n")},
            {QStringLiteral("B"), b ? QStringLiteral("y") : QStringLiteral("n")},
            {QStringLiteral("C"), c ? QStringLiteral("y") : QStringLiteral("n")}};
}

} // namespace

TEST(ContactFilter, NoUsedRowPassesEveryContactWithItsTrace)
{
    Filter f({{"A", 0, "x", 1, false, false, false}});
    // The contact has no fields, so reading A would fail it. Passing shows that the unused row is
    // skipped before its field is read, and the trace has no ITEM line for it.
    EXPECT_TRUE(f.evaluate({}));
    EXPECT_EQ(f.trace, QStringList({QStringLiteral("===="), QStringLiteral("POP < END OF LIST"), QStringLiteral("FINAL RESULT TRUE")}));
}

TEST(ContactFilter, OneRowIgnoresLetterCaseAndTraces)
{
    Filter f({{"A", 0, "x"}});
    EXPECT_TRUE(f.evaluate({{QStringLiteral("A"), QStringLiteral("X")}}));
    EXPECT_EQ(f.trace, QStringList({QStringLiteral("ITEM 0"), QStringLiteral("PUSH > T"), QStringLiteral("===="),
                                    QStringLiteral("POP < T"), QStringLiteral("POP < END OF LIST"),
                                    QStringLiteral("FINAL RESULT TRUE")}));
}

TEST(ContactFilter, AndBindsTighterThanOr)
{
    // A or B and C
    struct Case {
        // The second case tells the two readings apart: with A and B true and C false, A or (B and
        // C) is true, while (A or B) and C would be false.
        bool a, b, c, expected;
    } cases[] = {{false, true, false, false}, {true, true, false, true}, {false, true, true, true}, {false, false, true, false}};
    for (const Case &k : cases) {
        Filter f({{"A", 0, "y", 1}, {"B", 0, "y", 0}, {"C", 0, "y", 1}});
        EXPECT_EQ(f.evaluate(abc(k.a, k.b, k.c)), k.expected) << k.a << k.b << k.c;
    }
}

TEST(ContactFilter, GroupsTakeThePendingJoin)
{
    // (A or B) and C
    struct Case {
        // The first case needs the parentheses: with only A true, (A or B) and C is false, while
        // the same rows without a group would give true.
        bool a, b, c, expected;
    } grouped[] = {{true, false, false, false}, {true, false, true, true}, {false, true, true, true}, {false, false, true, false}};
    for (const Case &k : grouped) {
        Filter f({{"A", 0, "y", 1, true, false}, {"B", 0, "y", 0, false, true}, {"C", 0, "y", 1}});
        EXPECT_EQ(f.evaluate(abc(k.a, k.b, k.c)), k.expected) << "(A or B) and C " << k.a << k.b << k.c;
    }
    // A and (B or C)
    Case second[] = {{true, false, true, true}, {false, true, true, false}, {true, false, false, false}, {true, true, false, true}};
    for (const Case &k : second) {
        Filter f({{"A", 0, "y", 0}, {"B", 0, "y", 1, true, false}, {"C", 0, "y", 1, false, true}});
        EXPECT_EQ(f.evaluate(abc(k.a, k.b, k.c)), k.expected) << "A and (B or C) " << k.a << k.b << k.c;
    }
}

TEST(ContactFilter, GroupTrace)
{
    Filter f({{"A", 0, "y", 1, true, false}, {"B", 0, "y", 0, false, true}, {"C", 0, "y", 1}});
    EXPECT_FALSE(f.evaluate(abc(true, false, false)));
    // Closing the group pops F and T, then the 1 beneath them, and pushes T for "true or false".
    // Row C then pushes F, And pops both values and pushes F, and that last value is the result.
    EXPECT_EQ(f.trace.join(QLatin1Char('|')),
              QStringLiteral("ITEM 0|PUSH > T|ITEM 1|PUSH > F|POP < F|POP < T|POP < 1|PUSH > T|ITEM 2|PUSH > F|POP < F|"
                             "POP < T|PUSH > F|====|POP < F|POP < END OF LIST|FINAL RESULT FALSE"));
}

TEST(ContactFilter, Comparisons)
{
    // Operators 0 to 7 are equal, not equal, greater, greater or equal, less, less or equal,
    // contains and starts with, all ignoring letter case. An empty search text is contained in
    // nothing, yet starts everything. For 8 and -1 the comparison is false and pushes is false
    // too, which sets an unknown operator apart from a comparison that failed.
    struct Case {
        int op;
        const char *v;
        const char *w;
        bool expected;
        bool pushes;
    } cases[] = {
        {0, "abc", "ABC", true, true},   {1, "abc", "abd", true, true},  {1, "abc", "ABC", false, true},
        {2, "b", "A", true, true},       {2, "a", "B", false, true},     {3, "b", "B", true, true},
        {4, "a", "B", true, true},       {5, "b", "B", true, true},      {5, "c", "B", false, true},
        {6, "Hello World", "LO W", true, true}, {6, "anything", "", false, true},
        {7, "Hello", "he", true, true},  {7, "Hello", "", true, true},   {7, "He", "Hello", false, true},
        {8, "x", "x", false, false},     {-1, "x", "x", false, false},
    };
    for (const Case &c : cases) {
        bool pushes = false;
        EXPECT_EQ(ContactFilterEvaluator::compare(c.op, QString::fromLatin1(c.v), QString::fromLatin1(c.w), &pushes), c.expected)
            << c.op << " " << c.v << " " << c.w;
        EXPECT_EQ(pushes, c.pushes) << c.op;
    }
}

TEST(ContactFilter, MissingOrUnchosenJoinLeavesValuesToTheFinalOr)
{
    // A is false and B is true, so an And between them would give false. With the join absent or
    // -1 both values stay on the stack, and the final Or finds the true one.
    Filter missing({{"A", 0, "y", -99}, {"B", 0, "y", 1}});
    EXPECT_TRUE(missing.evaluate(abc(false, true, false)));
    Filter unchosen({{"A", 0, "y", -1}, {"B", 0, "y", 1}});
    EXPECT_TRUE(unchosen.evaluate(abc(false, true, false)));
}

TEST(ContactFilter, AnUnreadableFieldFailsTheContactAndIsLogged)
{
    // A is true and joined by Or, so counting NOPE as merely false would still pass the contact.
    // The unreadable field has to fail it as a whole.
    Filter f({{"A", 0, "y", 1}, {"NOPE", 0, "y", 1}});
    EXPECT_FALSE(f.evaluate(abc(true, true, true)));
    ASSERT_EQ(f.log.size(), 1);
    EXPECT_EQ(f.log.first(), QStringLiteral("Unable to locate contact field NOPE for contact id C1"));
}
