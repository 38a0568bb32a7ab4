/*
 * Keeps each grid's layout text as a global settings row under the grid's name, stamped with the
 * operator and time of writing. Database errors leave both methods as kv::Exception.
 */
#include "igridlayoutstore.h"

#include <core/exception.h>
#include <db/connection.h>
#include <settings/globalsettingstable.h>

namespace kv::grid {

TGridLayoutDbStore::TGridLayoutDbStore(std::shared_ptr<db::Connection> connection, QString operId, Clock clock)
    : m_connection(std::move(connection)), m_operId(std::move(operId)), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

QString TGridLayoutDbStore::ReadLayout(const QString &gridName)
{
    auto data = GlobalSettingsTable(*m_connection).groupData(gridName);
    // Two levels of result: an error raises, while a grid without a stored layout reads as empty
    // text.
    if (!data)
        throw kv::Exception(data.error());
    return data->value_or(QString());
}

void TGridLayoutDbStore::WriteLayout(const QString &gridName, const QString &layout)
{
    const QDateTime now = m_clock();
    GlobalSettingsTable table(*m_connection);
    auto row = table.firstRow(gridName);
    if (!row)
        throw kv::Exception(row.error());
    // An existing row is replaced under its own id; a new one is added only when the name has
    // none.
    if (*row) {
        auto done = table.replaceRowStamped((*row)->id, layout, m_operId, now);
        if (!done)
            throw kv::Exception(done.error());
        return;
    }
    auto added = table.addGroupStamped(gridName, layout, m_operId, now);
    if (!added)
        throw kv::Exception(added.error());
}

} // namespace kv::grid
