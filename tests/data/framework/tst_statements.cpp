/*
 * Checks, without opening a database, the functions the table modules rest on. The first test
 * builds statement texts for three dialects and compares them with literal SQL, running a table of
 * cases through one loop. The second gives valueForColumnType raw values together with a declared
 * column type, carries one result on into a TPDField, and ends with the strict comparison done by
 * VariantsEqual.
 */
#include <framework/adorootdm.h>

#include <gtest/gtest.h>

using namespace kv::data;
using kv::db::SqlDialect;
using kv::db::SqlMode;

// The statement texts of the table module, exactly as the original engines
// received them (modes 1 and 2), and as SQLite and PostgreSQL receive them.
TEST(TableModuleStatements, Texts)
{
    // The dialect decides where a row limit goes: SQL Server gets "top 10" before the column list,
    // the other two get LIMIT at the end. In the server cases a limit of 0 or -3 means no limit.
    const SqlDialect server(SqlMode::SqlServer);
    const SqlDialect sqlite(SqlMode::SQLite);
    // The PostgreSQL case also expects the brackets gone from the order text: [Name] becomes Name.
    const SqlDialect postgres(SqlMode::PostgreSQL);
    const struct {
        QString actual;
        const char *expected;
    } cases[] = {
        {statements::count(server, QStringLiteral("USERS"), QString(), QStringLiteral("*")), "select count(*) from USERS"},
        {statements::count(server, QStringLiteral("USERS"), QStringLiteral("   "), QStringLiteral("*")), "select count(*) from USERS"},
        {statements::count(server, QStringLiteral("BUGS"), QStringLiteral("PRICODE = 2"), QStringLiteral("max(BUGS_ID)")),
         "select max(BUGS_ID) from BUGS where PRICODE = 2"},
        {statements::select(server, QStringLiteral("BUGS"), QString(), QString(), 10, true, QStringLiteral("*")),
         "select DISTINCT top 10 * from BUGS"},
        {statements::select(server, QStringLiteral("BUGS"), QString(), QString(), 0, false, QStringLiteral("*")),
         "select * from BUGS"},
        {statements::select(server, QStringLiteral("BUGS"), QString(), QString(), -3, false, QStringLiteral("*")),
         "select * from BUGS"},
        {statements::select(server, QStringLiteral("TIMELOG"), QStringLiteral("INQUIRY_ID = 12"), QString(), 0, false,
                            QStringLiteral("*")),
         "select * from TIMELOG where INQUIRY_ID = 12"},
        {statements::select(sqlite, QStringLiteral("BUGS"), QStringLiteral("A = 1"), QStringLiteral("B"), 10, true,
                            QStringLiteral("*")),
         "select DISTINCT * from BUGS where A = 1 order by B LIMIT 10"},
        {statements::select(postgres, QStringLiteral("Reports"), QString(), QStringLiteral("[Name]"), 5, false,
                            QStringLiteral("*")),
         "select * from Reports order by Name LIMIT 5"},
        {statements::load(QStringLiteral("Reports"), QStringLiteral("REPORT_ID"), 7), "SELECT * FROM Reports WHERE REPORT_ID=7"},
        {statements::remove(QStringLiteral("BUGS"), QStringLiteral("BUGS_ID"), 3), "DELETE FROM BUGS WHERE BUGS_ID=3"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, QString::fromLatin1(c.expected));
}

TEST(TableModuleStatements, ValuesReadByDeclaredType)
{
    EXPECT_EQ(valueForColumnType(QVariant(qlonglong(1)), TFieldType::ftBoolean), QVariant(true));
    EXPECT_EQ(valueForColumnType(QVariant(0), TFieldType::ftBoolean), QVariant(false));
    EXPECT_EQ(valueForColumnType(QVariant(QStringLiteral("2024-03-05 14:07:09")), TFieldType::ftDateTime),
              QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))));
    // The type is compared, not the value, because QVariant compares numbers across types: a
    // qlonglong 42 would pass as equal to an int 42.
    EXPECT_EQ(valueForColumnType(QVariant(qlonglong(42)), TFieldType::ftInteger).typeId(), QMetaType::Int);
    // A stored value past int (SQLite keeps what was written) was cut to a
    // wrong number; it stays what it is, and reads as no int at all.
    for (const TFieldType type : {TFieldType::ftInteger, TFieldType::ftSmallint, TFieldType::ftWord}) {
        EXPECT_EQ(valueForColumnType(QVariant(qlonglong(5000000000)), type), QVariant(qlonglong(5000000000)));
        const QVariant kept(qlonglong(-5000000000));
        EXPECT_EQ(valueForColumnType(kept, type), kept);
        TPDField field;
        // 4294967297 is 2^32 + 1, so its low 32 bits alone would read as a believable 1.
        field.InitValue(valueForColumnType(QVariant(qlonglong(4294967297)), type), true);
        EXPECT_EQ(field.AsInteger(), 0) << "not 1, the value cut to 32 bits";
    }
    // NULL stays NULL and an invalid variant stays invalid; neither turns into False.
    EXPECT_TRUE(valueForColumnType(nullVariant(), TFieldType::ftBoolean).isNull());
    EXPECT_FALSE(valueForColumnType(QVariant(), TFieldType::ftBoolean).isValid());

    EXPECT_TRUE(VariantsEqual(QVariant(1), QVariant(1)));
    // Stricter than QVariant's own ==, which takes 1 and 1.0 as equal: the types must match too,
    // and an invalid variant differs from a null one.
    EXPECT_FALSE(VariantsEqual(QVariant(1), QVariant(1.0)));
    EXPECT_FALSE(VariantsEqual(QVariant(), nullVariant()));
}
