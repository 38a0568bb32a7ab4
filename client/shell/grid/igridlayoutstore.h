#pragma once

// Where a grid's global default layout is kept: one GLOBALSETTINGS row per
// grid name, DATA holding the layout text exactly as written (other programs
// read the same rows). Failures are raised as kv::Exception with the driver's text.

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::grid {

class IGridLayoutStore {
public:
    virtual ~IGridLayoutStore() = default;
    // The stored layout of that grid; empty when there is no row.
    virtual QString ReadLayout(const QString &gridName) = 0;
    // Edits the row (or appends one) with LASTUSER, LASTCHANGE and DATA.
    virtual void WriteLayout(const QString &gridName, const QString &layout) = 0;
};

// The store over a database connection; every value is a bound parameter.
class TGridLayoutDbStore : public IGridLayoutStore {
public:
    using Clock = std::function<QDateTime()>;
    TGridLayoutDbStore(std::shared_ptr<db::Connection> connection, QString operId, Clock clock = {});
    QString ReadLayout(const QString &gridName) override;
    void WriteLayout(const QString &gridName, const QString &layout) override;

private:
    std::shared_ptr<db::Connection> m_connection;
    QString m_operId;
    Clock m_clock;
};

} // namespace kv::grid
