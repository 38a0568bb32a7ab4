#pragma once

#include <report/reportengine.h>

#include <core/result.h>

#include <QDomElement>
#include <QString>

#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::reports {

// The manager's use of the built-in engine (TFastReportsEngine): the design
// file of a catalogue report, a prepared preview with chosen values, and the
// parameter list derived from the design's "Parameters" variables.
class TFastReportsEngine {
public:
    TFastReportsEngine(QString serverDir, std::shared_ptr<db::Connection> connection);

    // The server folder's REPORTS directory + the report's file name (base name only).
    QString layoutPath(const QDomElement &item) const;
    bool layoutExists(const QDomElement &item) const;

    // A report engine on the connection, with the item's title and its
    // design folder, but no design yet.
    std::unique_ptr<report::ReportEngine> newEngine(const QDomElement &item) const;
    // A report engine with the item's design loaded and the connection set.
    [[nodiscard]] Result<std::unique_ptr<report::ReportEngine>> load(const QDomElement &item) const;

    // Adds a `parameter` element for every "Parameters" variable of the
    // design that the item lacks (names compared ignoring case); returns how
    // many were added. Existing elements are never changed or removed.
    [[nodiscard]] Result<int> ReloadParams(QDomElement item) const;

    // Writes a design text for the item (temp + rename); used by the designer.
    [[nodiscard]] Result<void> saveLayout(const QDomElement &item, const QByteArray &xml) const;

private:
    QString m_serverDir;
    std::shared_ptr<db::Connection> m_connection;
};

} // namespace kv::reports
