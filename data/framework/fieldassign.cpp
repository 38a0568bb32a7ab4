/*
 * Both helpers end in a setter or in Clear, so the field counts as modified even if it already
 * held the same value.
 */
#include "fieldassign.h"

#include "orvdmframework.h"

#include <foundation/dateconvert.h>

namespace kv::data {

void AssignFieldText(const QString &Value, TPDField &Field)
{
    if (Value.isEmpty())
        Field.Clear();
    else
        Field.SetAsString(Value);
}

void AssignFieldDate(TPDField &Field, const QDateTime &Value)
{
    if (!Value.isValid() || Value == QDateTime(DateSystemDayZero(), QTime(0, 0)))
        Field.Clear();
    else
        Field.SetAsDateTime(toTDateTime(Value));
}

} // namespace kv::data
