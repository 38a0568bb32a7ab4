#pragma once

#include <QString>
#include <QVariant>

namespace kv::client {

// A Contacts value as the contact windows show it: dates in the short date
// format (with the time when it is not midnight), yes/no columns as "True" or
// "False", NULL as an empty text.
QString contactCellText(const QVariant &value, int fieldType);

} // namespace kv::client
