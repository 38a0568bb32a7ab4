/*
 * Interprets the numeric codes held in filter criteria through functions that depend on their
 * arguments alone. The field group and the SQL operator steer how the filter text is written, and
 * the display texts name the same operation codes for people. Variable dates are resolved against
 * a day the caller passes in, so one stored index gives a different date as time goes on.
 */
#include "filtertypes.h"

namespace kv::filters {

FieldGroup fieldGroup(int fieldType)
{
    // Higher bits are masked off before the comparison: 0x102 becomes 2 and is numeric.
    switch (fieldType & 0xFF) {
    case 2: case 3: case 4: case 6: case 7: case 14: case 25: return FieldGroup::Numeric;
    case 9: case 10: case 11: return FieldGroup::Date;
    default: return FieldGroup::Text;
    }
}

QString OperationText(int code)
{
    switch (code) {
    case op::Equals: return QStringLiteral("=");
    case op::Less: return QStringLiteral("<");
    case op::LessOrEqual: return QStringLiteral("<=");
    case op::Greater: return QStringLiteral(">");
    case op::GreaterOrEqual: return QStringLiteral(">=");
    case op::BeginsWith: return QStringLiteral("begins with");
    case op::EndsWith: return QStringLiteral("ends with");
    case op::Contains: return QStringLiteral("contains");
    case op::NotEqual: return QStringLiteral("<>");
    case op::IsEmpty: return QStringLiteral("Is Empty");
    case op::IsNotEmpty: return QStringLiteral("Is Not Empty");
    default: return QStringLiteral("(not specified)");
    }
}

QString operationSql(int code)
{
    switch (code) {
    case op::Equals: return QStringLiteral(" = ");
    case op::Less: return QStringLiteral(" < ");
    case op::LessOrEqual: return QStringLiteral(" <= ");
    case op::Greater: return QStringLiteral(" > ");
    case op::GreaterOrEqual: return QStringLiteral(" >= ");
    // The three share one operator; what tells them apart is where criterionText puts the percent
    // signs in the value.
    case op::BeginsWith:
    case op::EndsWith:
    case op::Contains: return QStringLiteral(" like ");
    case op::NotEqual: return QStringLiteral(" <> ");
    // The empty result lets criterionText append the operator without a special case for the empty
    // tests, whose full condition it writes later.
    default: return {};
    }
}

const QStringList &variableDateNames()
{
    // The position is the stored index, so the order must match the cases of variableDateStart and
    // the length must equal VariableDateCount. Reordering would change the meaning of saved
    // filters.
    static const QStringList names{
        QStringLiteral("Today"),           QStringLiteral("Yesterday"),    QStringLiteral("Last 7 Days"),
        QStringLiteral("This Week"),       QStringLiteral("Last 14 days"), QStringLiteral("Last Week"),
        QStringLiteral("Last 30 days"),    QStringLiteral("This Month"),   QStringLiteral("Last 60 days"),
        QStringLiteral("Last Month"),      QStringLiteral("Last two months"), QStringLiteral("This Quarter"),
        QStringLiteral("Last Quarter"),    QStringLiteral("This Year"),    QStringLiteral("Last Year")};
    return names;
}

QString variableDateName(int index)
{
    return index >= 0 && index < VariableDateCount ? variableDateNames().at(index) : QString();
}

namespace {

// Monday of the week of `day`. The week is the ISO week that holds the day
// itself, also in the last days of December that already count as week 1 of
// the next year (a week number read back into the day's own calendar year
// would give a Monday eleven months earlier there).
QDate mondayOf(const QDate &day) { return day.addDays(1 - day.dayOfWeek()); }

// Integer division drops the month's place within its quarter: August gives 7 / 3 = 2, then 2 * 3
// + 1 = 7, so July 1.
QDate quarterStart(const QDate &day) { return QDate(day.year(), (day.month() - 1) / 3 * 3 + 1, 1); }

} // namespace

// Returns a start day without an end; a criterion's operation decides how it is compared.
QDate variableDateStart(int index, const QDate &today)
{
    switch (index) {
    case 0: return today;
    case 1: return today.addDays(-1);
    case 2: return today.addDays(-7);
    case 3: return mondayOf(today);
    case 4: return today.addDays(-14);
    case 5: return mondayOf(today).addDays(-7);
    case 6: return today.addDays(-30);
    case 7: return QDate(today.year(), today.month(), 1);
    case 8: return today.addDays(-60);
    // Going to the first of the month before subtracting keeps addMonths from having to shorten a
    // day such as the 31st.
    case 9: return QDate(today.year(), today.month(), 1).addMonths(-1);
    case 10: return QDate(today.year(), today.month(), 1).addMonths(-2);
    case 11: return quarterStart(today);
    // The day before this quarter lies in the previous one, also across a year: from February
    // 2024, January 1 steps back to December 31, 2023, which gives October 1, 2023.
    case 12: return quarterStart(quarterStart(today).addDays(-1));
    case 13: return QDate(today.year(), 1, 1);
    case 14: return QDate(today.year() - 1, 1, 1);
    default: return {};
    }
}

} // namespace kv::filters
