#include "gridrowsource.h"

#include <db/recordset.h>

namespace kv::grid {

int TRecordSetRows::indexOf(const QString &name) const
{
    return m_ds.indexOf(name);
}

QVariant TRecordSetRows::value(int column) const
{
    return m_ds.value(column);
}

} // namespace kv::grid
