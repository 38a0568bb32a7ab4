#pragma once

#include <QStringList>

namespace kv {

// Columns of the user-defined fields of the inquiry data record, in their fixed
// order: USERFLD_TEXT01..10, USERFLD_DATE01..05, USERFLD_NUM01..05, USERFLD_MEMO1..4.
const QStringList &UserFieldColumns();
// The default captions of those fields, same order ("User Text 1" ... "User Memo 4").
const QStringList &UserFieldCaptions();
// The 21 standard contact field names, in their fixed order.
const QStringList &StandardContactFieldNames();

} // namespace kv
