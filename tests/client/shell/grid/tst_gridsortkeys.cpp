// Sort texts: fixed-width numbers and dates, the folded text comparison.

#include <grid/gridsortkeys.h>

#include <gtest/gtest.h>

using namespace kv::grid;

TEST(GridSortKeys, FixedWidthKeys)
{
    // Integer keys are padded with zeros to 15 digits, so comparing them as text gives the numeric
    // order of non-negative values: 9 stands before 42. A minus sign comes on top of the 15
    // digits.
    EXPECT_EQ(integerSortKey(42), QStringLiteral("000000000000042"));
    EXPECT_EQ(integerSortKey(-42), QStringLiteral("-000000000000042"));
    // Four decimals, padded with spaces on the left to 30 characters: 3.5 gives the six characters
    // 3.5000 after 24 spaces.
    EXPECT_EQ(floatSortKey(3.5), QString(24, QLatin1Char(' ')) + QStringLiteral("3.5000"));
    EXPECT_EQ(floatSortKey(3.5).size(), 30);
    EXPECT_EQ(dateSortKey(QDateTime(QDate(2012, 12, 3), QTime(3, 39, 36))), QStringLiteral("20121203033936"));
}

TEST(GridSortKeys, DatasetValuesByKind)
{
    struct Case {
        const char *name;
        QVariant value;
        QString key;
    } cases[] = {
        {"int", QVariant(42), QStringLiteral("000000000000042")},
        {"long long", QVariant(qint64(7)), QStringLiteral("000000000000007")},
        {"double", QVariant(3.5), floatSortKey(3.5)},
        {"date time", QVariant(QDateTime(QDate(2012, 12, 3), QTime(3, 39, 36))), QStringLiteral("20121203033936")},
        {"date", QVariant(QDate(2012, 12, 3)), QStringLiteral("20121203000000")},
        {"blob", QVariant(QByteArray("xy")), QString()},
        {"text", QVariant(QStringLiteral("abc")), QStringLiteral("abc")},
        {"bool", QVariant(true), QStringLiteral("True")},
    };
    // The type held by the QVariant picks the rule: a bare date counts as midnight, a blob gets an
    // empty key and a bool its word.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(variantSortKey(c.value), c.key);
    }
}

TEST(GridSortKeys, RecordFieldsByDeclaredType)
{
    using enum kv::data::TFieldType;
    kv::data::TPDField f;
    // The value is text; the declared type passed to the call decides the key: 42 is padded as
    // ftInteger, kept as ftWideString and dropped as ftMemo.
    f.InitValue(QVariant(QStringLiteral("42")), true);
    EXPECT_EQ(fieldSortKey(f, ftInteger), QStringLiteral("000000000000042"));
    EXPECT_EQ(fieldSortKey(f, ftWideString), QStringLiteral("42"));
    EXPECT_EQ(fieldSortKey(f, ftMemo), QString());
    f.InitValue(QVariant(2.25), true);
    EXPECT_EQ(fieldSortKey(f, ftFloat), floatSortKey(2.25));
}

TEST(GridSortKeys, ComparisonFoldsAsciiThenCodes)
{
    EXPECT_EQ(compareSortTexts(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    EXPECT_LT(compareSortTexts(QStringLiteral("ab"), QStringLiteral("ABC")), 0); // a proper prefix first
    EXPECT_LT(compareSortTexts(QStringLiteral("Z"), QStringLiteral("_")), 0);    // 'Z' < '_' by code
    // 'a' folds to 'A' (0x41), which is below '_' (0x5F).
    EXPECT_GT(compareSortTexts(QStringLiteral("_"), QStringLiteral("a")), 0);
    // Digits are compared as characters, 1 before 9, which is why numbers need the padded keys.
    EXPECT_LT(compareSortTexts(QStringLiteral("10"), QStringLiteral("9")), 0);
}
