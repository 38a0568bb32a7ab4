#pragma once

#include <QDateTime>
#include <QString>

namespace kv::data {

class TPDField;

// Sets a field of a data-layer record: an empty text, or a date of 0 (an
// invalid date-time, or day zero of the date system), clears it to NULL.
void AssignFieldText(const QString &Value, TPDField &Field);
void AssignFieldDate(TPDField &Field, const QDateTime &Value);

} // namespace kv::data
