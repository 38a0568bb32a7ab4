/*
 * Checks how a field converts the value it holds, how it tracks loading and change, and how dates
 * map to day counts. InitValue puts a value in as loaded data without marking a change, while the
 * setters and Clear do mark one. The date test holds the free conversion functions and the field's
 * own date methods to the same numbers.
 */
#include <framework/orvdmframework.h>

#include <QDate>

#include <gtest/gtest.h>

using namespace kv::data;

namespace {

struct ReadCase {
    const char *name;
    QVariant value;
    QString asString;
    int asInteger;
    double asFloat;
    bool asBoolean;
    double asDateTime;
};

QVariant at(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return QVariant(QDateTime(QDate(y, m, d), QTime(h, n, s)));
}

} // namespace

// The read side of a field never fails: each kind of value reads as itself or
// as the neutral value of the requested type.
TEST(TPDField, ReadConversions)
{
    // Halves round to the even number, so 2.5 reads as 2, while 3.75 reads as 4. The text $1F is 1
    // * 16 + 15 = 31 as an integer but 0 as a float. True reads as -1, yet the integer 1 is not
    // true. Two to the power 40 does not fit an int and gives 0, though a double holds it exactly.
    const ReadCase cases[] = {
        {"unassigned", QVariant(), "", 0, 0, false, 0},
        {"null", nullVariant(), "", 0, 0, false, 0},
        {"digits", QVariant(QStringLiteral("12")), "12", 12, 12, false, 0},
        {"letters", QVariant(QStringLiteral("abc")), "abc", 0, 0, false, 0},
        {"decimal text rounds half to even", QVariant(QStringLiteral("2.5")), "2.5", 2, 2.5, false, 0},
        {"hex text", QVariant(QStringLiteral("$1F")), "$1F", 31, 0, false, 0},
        {"integer one is not true", QVariant(1), "1", 1, 1, false, 0},
        {"true", QVariant(true), "True", -1, -1, true, 0},
        {"false", QVariant(false), "False", 0, 0, false, 0},
        {"double", QVariant(3.75), "3.75", 4, 3.75, false, 0},
        {"date text is not a date", QVariant(QStringLiteral("2024-03-05")), "2024-03-05", 0, 0, false, 0},
        {"epoch", at(1899, 12, 30), "1899-12-30", 0, 0, false, 0},
        {"date and time", at(2024, 3, 5, 12), "2024-03-05 12:00:00", 45356, 45356.5, false, 45356.5},
        {"big integer overflows to zero", QVariant(qlonglong(1) << 40), "1099511627776", 0, 1099511627776.0, false, 0},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        TPDField f;
        f.InitValue(c.value, true);
        EXPECT_EQ(f.AsString(), c.asString);
        EXPECT_EQ(f.AsInteger(), c.asInteger);
        EXPECT_DOUBLE_EQ(f.AsFloat(), c.asFloat);
        EXPECT_EQ(f.AsBoolean(), c.asBoolean);
        EXPECT_DOUBLE_EQ(f.AsDateTime(), c.asDateTime);
    }
}

TEST(TPDField, NewFieldIsUnassignedAndNotLoaded)
{
    TPDField f;
    EXPECT_FALSE(f.Loaded());
    // Unassigned and null are separate states, even though both read as the same neutral values.
    EXPECT_TRUE(f.IsUnassigned());
    EXPECT_FALSE(f.IsNull());
    EXPECT_FALSE(f.Modified());
}

TEST(TPDField, SettersKeepLoadedAndMarkModified)
{
    TPDField f;
    f.InitValue(QVariant(QStringLiteral("old")), true);
    EXPECT_FALSE(f.Modified());
    f.SetAsString(QStringLiteral("new"));
    EXPECT_TRUE(f.Loaded());
    EXPECT_TRUE(f.Modified());
    EXPECT_EQ(f.Value(), QVariant(QStringLiteral("new")));

    f.InitValue(QVariant(5), true);
    // Clear takes the field back to unassigned but counts as a change, and the field stays loaded.
    f.Clear();
    EXPECT_TRUE(f.Loaded());
    EXPECT_TRUE(f.IsUnassigned());
    EXPECT_TRUE(f.Modified());
}

TEST(TPDField, DateTimeIsDayCountFromEpoch)
{
    // 1 January 1900 at 18:00 is 2 days and 0.75 of a day after the epoch, so 2.75. Before the
    // epoch the time still counts away from zero: 29 December 1899 at 6:00 is day -1 with a
    // quarter day, written -1.25 and not -0.75.
    const struct {
        QDateTime value;
        double days;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(18, 0)), 2.75},
        {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), 45356 + (14 * 3600 + 7 * 60 + 9) / 86400.0},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(toTDateTime(c.value), c.days) << c.value.toString().toStdString();
        EXPECT_EQ(fromTDateTime(c.days), c.value);
        TPDField f;
        f.SetAsDateTime(c.days);
        EXPECT_DOUBLE_EQ(f.AsDateTime(), c.days);
    }
}
