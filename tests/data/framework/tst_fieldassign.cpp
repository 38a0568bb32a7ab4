// The field setters that clear a field for an empty text or a zero date.
#include <framework/fieldassign.h>
#include <framework/orvdmframework.h>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::data;

namespace {
// Accepts null and unassigned alike, so the tests do not fix which of the two clearing leaves
// behind.
bool isNullOrUnassignedField(const TPDField &f) { return isNullOrUnassigned(f.Value()); }
QDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, n, s)); }
} // namespace

TEST(FieldSetters, EmptyValuesClear)
{
    TPDField field(true);
    field.InitValue(QStringLiteral("old"), true);
    AssignFieldText(QString(), field);
    EXPECT_TRUE(isNullOrUnassignedField(field));
    EXPECT_TRUE(field.Modified());
    AssignFieldText(QStringLiteral("new"), field);
    EXPECT_EQ(field.AsString(), QStringLiteral("new"));
    // An invalid QDateTime counts as empty.
    AssignFieldDate(field, QDateTime());
    EXPECT_TRUE(isNullOrUnassignedField(field));
    AssignFieldText(QStringLiteral("x"), field);
    // Midnight of 30 December 1899 is day 0 of the date count, so it is taken as no date and
    // clears the field too.
    AssignFieldDate(field, at(1899, 12, 30));
    EXPECT_TRUE(isNullOrUnassignedField(field));
    AssignFieldDate(field, at(2024, 3, 5, 1, 2, 3));
    // The time must survive the trip through a fractional day count to the second.
    EXPECT_EQ(fromTDateTime(field.AsDateTime()), at(2024, 3, 5, 1, 2, 3));
}
