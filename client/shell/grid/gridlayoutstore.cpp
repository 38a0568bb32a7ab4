#include "igridlayoutstore.h"

#include <core/exception.h>
#include <db/connection.h>

namespace kv::grid {

TGridLayoutDbStore::TGridLayoutDbStore(std::shared_ptr<db::Connection> connection, QString operId, Clock clock)
    : m_connection(std::move(connection)), m_operId(std::move(operId)), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

QString TGridLayoutDbStore::ReadLayout(const QString &gridName)
{
    auto rs = m_connection->query(
        QStringLiteral("select * from globalsettings where DataKey = :key order by GlobalSettings_ID"),
        {{QStringLiteral(":key"), gridName}});
    if (!rs)
        throw kv::Exception(rs.error());
    if ((*rs)->isEmpty())
        return QString();
    (*rs)->first();
    return (*rs)->value(QStringLiteral("DATA")).toString();
}

void TGridLayoutDbStore::WriteLayout(const QString &gridName, const QString &layout)
{
    const QDateTime now = m_clock();
    auto id = m_connection->scalar(
        QStringLiteral("select GlobalSettings_ID from globalsettings where DataKey = :key order by GlobalSettings_ID"),
        {{QStringLiteral(":key"), gridName}});
    if (!id)
        throw kv::Exception(id.error());
    if (id->isValid() && !id->isNull()) {
        auto done = m_connection->execute(
            QStringLiteral("update GLOBALSETTINGS set LastUser = :user, LastChange = :stamp, Data = :data "
                           "where GlobalSettings_ID = :id"),
            {{QStringLiteral(":user"), m_operId}, {QStringLiteral(":stamp"), now},
             {QStringLiteral(":data"), layout}, {QStringLiteral(":id"), *id}});
        if (!done)
            throw kv::Exception(done.error());
        return;
    }
    auto added = m_connection->insert(QStringLiteral("GLOBALSETTINGS"), QStringLiteral("GlobalSettings_ID"),
                                      {{QStringLiteral("DataKey"), gridName},
                                       {QStringLiteral("LastUser"), m_operId},
                                       {QStringLiteral("LastChange"), now},
                                       {QStringLiteral("Data"), layout}});
    if (!added)
        throw kv::Exception(added.error());
}

} // namespace kv::grid
