// The statement scanner that finds ":name" parameters and [bracketed] names.
#include <db/sqlscan_p.h>

#include <gtest/gtest.h>

using namespace kv::db::detail;

namespace {

struct ParamCase {
    const char *sql;
    const char *text;
    QStringList names;
};

TEST(SqlScan, ParametersOutsideQuotesOnly)
{
    const ParamCase cases[] = {
        {"select * from T where A = :a and B = :b", "select * from T where A = ? and B = ?", {"a", "b"}},
        {"select ':x', \":y\", [z:w] from T where A=:a", "select ':x', \":y\", [z:w] from T where A=?", {"a"}},
        {"select 'it''s :x' where a = :p_1", "select 'it''s :x' where a = ?", {"p_1"}},
        {"select a::text from T where b = :b", "select a::text from T where b = ?", {"b"}},
        {"select 1 -- :c\n, :d /* :e */", "select 1 -- :c\n, ? /* :e */", {"d"}},
        {"select $$ :a $$, $t$ :b $t$, :c", "select $$ :a $$, $t$ :b $t$, ?", {"c"}},
        {"select $1, :x", "select $1, ?", {"x"}},
        {"at 10:30", "at 10:30", {}},
        {":a:b", "??", {"a", "b"}},
        {"select :a, :a", "select ?, ?", {"a", "a"}},
        {"unterminated ':x", "unterminated ':x", {}},
    };
    for (const ParamCase &c : cases) {
        const PositionalSql p = toPositional(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}

TEST(SqlScan, BracketedNames)
{
    // A bracketed name that is a plain identifier loses its brackets, while "Order Date", with its
    // space, gets double quotes instead. The subscript in arr[1] has to survive unchanged, as do
    // brackets in string literals and comments.
    const std::pair<const char *, const char *> cases[] = {
        {"select [NAME] from [USERS]", "select NAME from USERS"},
        {"select '[NAME]' from T", "select '[NAME]' from T"},
        {"select [Order Date] from T", "select \"Order Date\" from T"},
        {"select arr[1] from T", "select arr[1] from T"},
        {"-- [x]\nselect [y]", "-- [x]\nselect y"},
        {"no brackets", "no brackets"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(unbracketNames(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(SqlScan, PlainIdentifiers)
{
    EXPECT_TRUE(isPlainIdentifier(QStringLiteral("BUGS_ID")));
    EXPECT_TRUE(isPlainIdentifier(QStringLiteral("_x1")));
    EXPECT_FALSE(isPlainIdentifier(QStringLiteral("1x")));
    EXPECT_FALSE(isPlainIdentifier(QStringLiteral("a b")));
    EXPECT_FALSE(isPlainIdentifier(QStringLiteral("a;--")));
    // A null string has no first character to judge and must come out as not plain.
    EXPECT_FALSE(isPlainIdentifier(QString()));
}

} // namespace
