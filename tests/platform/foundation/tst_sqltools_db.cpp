// Date literals run against the real engines: rows are found by them.
#include "foundationfixture.h"

#include <dbfixture.h>

#include <settings/sqltools.h>

#include <gtest/gtest.h>

using namespace kv;
using fixture::at;

namespace {

// Stores four moments around 5 March 2024 in the fixture's database, then counts the rows that
// comparisons with the generated literals select. The mode comes from the open connection, so the
// literal's dialect is tested on the engine that has to parse it.
class SqlToolsOnEngine : public kvtest::DbTest {};

} // namespace

TEST_P(SqlToolsOnEngine, LiteralsSelectTheRightRows)
{
    exec(isPg() ? QStringLiteral("CREATE TABLE T (ID integer, WHEN_AT timestamp)")
                : QStringLiteral("CREATE TABLE T (ID INTEGER, WHEN_AT DATETIME)"));
    // The first two rows lie one second apart on either side of midnight, so a literal off by a
    // second changes a count.
    const QDateTime moments[] = {at(2024, 3, 4, 23, 59, 59), at(2024, 3, 5, 0, 0, 0), at(2024, 3, 5, 14, 7, 9),
                                 at(2024, 3, 6, 8, 0, 0)};
    int id = 0;
    for (const QDateTime &m : moments)
        exec(QStringLiteral("INSERT INTO T (ID, WHEN_AT) VALUES (:id, :w)"),
             {{QStringLiteral(":id"), ++id}, {QStringLiteral(":w"), m}});
    const db::SqlMode mode = db->sqlMode();
    const FormatSettings fs = FormatSettings::us();
    auto count = [&](const QString &where) {
        auto n = db->scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE ") + where);
        EXPECT_TRUE(n.ok()) << n.error().toStdString();
        // No expected count is negative, so a failed query cannot pass as a match.
        return n ? n->toInt() : -1;
    };
    // The noon in the argument must be dropped: the literal means midnight, so the 00:00:00 row
    // counts too and the result is 3, not 2.
    EXPECT_EQ(count(QStringLiteral("WHEN_AT >= ") + DateToSQL(mode, at(2024, 3, 5, 12), fs)), 3);
    EXPECT_EQ(count(QStringLiteral("WHEN_AT >= ") + DateTimeToSQL(mode, at(2024, 3, 5, 14, 7, 9), fs)), 2);
    EXPECT_EQ(count(QStringLiteral("WHEN_AT < ") + DateTimeToSQL(mode, at(2024, 3, 5, 0, 0, 0), fs)), 1);
}

KV_DB_INSTANTIATE(SqlToolsOnEngine);
