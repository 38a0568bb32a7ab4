#pragma once
// The codes a saved filter stores: field-type codes (only three groups are
// told apart), operation codes with their display texts and SQL operators,
// and the 15 variable dates with the first day each stands for.
#include <QDate>
#include <QString>
#include <QStringList>

namespace kv::filters {

// Field type codes as the field lists and the stored criteria carry them
// (only the low byte counts): 2, 3, 4, 6, 7, 14, 25 numeric; 9, 10, 11 date;
// anything else (1 = string is the default) text.
enum class FieldGroup { Text, Numeric, Date };
FieldGroup fieldGroup(int fieldType);

// Operation codes of a criterion; -1 when none was chosen.
namespace op {
constexpr int None = -1;
constexpr int Equals = 1;
constexpr int Less = 2;
constexpr int LessOrEqual = 3;
constexpr int Greater = 4;
constexpr int GreaterOrEqual = 5;
constexpr int BeginsWith = 6;
constexpr int EndsWith = 7;
constexpr int Contains = 8;
constexpr int NotEqual = 9;
constexpr int IsEmpty = 10;
constexpr int IsNotEmpty = 11;
} // namespace op

// "=", "<", ... "begins with", "Is Empty"; "(not specified)" for any other code.
QString OperationText(int code);
// " = ", " < ", " like " ...; empty for 10, 11 and unknown codes.
QString operationSql(int code);

// The variable dates: 0 "Today" .. 14 "Last Year".
constexpr int VariableDateCount = 15;
const QStringList &variableDateNames();
// The name of one variable date; empty outside 0-14.
QString variableDateName(int index);
// The first day variable date `index` stands for on day `today`; an invalid
// date for an index outside 0-14.
QDate variableDateStart(int index, const QDate &today);

} // namespace kv::filters
