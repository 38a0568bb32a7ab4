/*
 * Both methods work on one in-memory list and leave the name rules to the shared functions.
 */
#include "sessionvalues.h"

#include "namevaluelist.h"

namespace kv::maindata {

QString SessionValues::get(const QString &name) const { return nameValue(m_lines, name); }

void SessionValues::set(const QString &name, const QString &value) { setNameValue(m_lines, name, value); }

} // namespace kv::maindata
