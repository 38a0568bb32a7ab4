#pragma once

#include <report/reportengine.h>

#include <core/result.h>

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace kv::db {
class Connection;
}

namespace kv::reports {

// One report of the report store: the record of its ".DAT" entry.
struct TReportData {
    QString caption;    // menu item and picker entry
    QString designName; // the ".FR3" entry's name, without folder and extension
    QString title;
    bool isPrivate = false; // only supervisors see it in the menu
    QChar kind;             // "G" a menu report, any other a single-record report of that kind ("I" inquiry)
    QByteArray trailing;    // the record's trailing text, kept as read
};

// The built-in report engine's designs (TFastReportsEngine), shared by the
// report manager and the client:
// - the catalogue's layouts: the design file of a catalogue report, a
//   prepared preview with chosen values, the parameter list derived from the
//   design's "Parameters" variables (KvReports);
// - the report store StdReports.dat in the server folder: a compound file
//   with "REPORTS/REGISTRY.TXT" (report names in menu order), one
//   "REPORTS/<name>.DAT" record per report and its "REPORTS/<design>.FR3"
//   design, read once and read-only (the client's Reports menu and its
//   single-record printouts when there is no catalogue).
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

    // --- the report store
    // Opens "<folder>/StdReports.dat" when it is there and reads its
    // registry and records (names without a record are skipped). A missing
    // file leaves the store unavailable (no error); a damaged one is an error.
    [[nodiscard]] Result<void> LoadReports(const QString &folder);
    // A store was opened (also an empty one or one without a registry).
    bool IsAvailable() const { return m_storeOpen; }
    const QList<TReportData> &reports() const { return m_reports; }
    // The menu reports ("G") this user sees, as indexes into reports(), in registry order.
    QList<int> menuReports(bool isSupervisor) const;
    // The single-record reports of `kind` (any privacy), as indexes.
    QList<int> singleReports(QChar kind) const;
    // A report engine with report `index`'s design from the store, its
    // "ReportTitle" object given the record's title, on the connection.
    [[nodiscard]] Result<std::unique_ptr<report::ReportEngine>> loadStoreReport(int index) const;
    // The same for one record: the design must declare "RecordId", which is
    // set to `recordId`; otherwise the error the user is shown.
    [[nodiscard]] Result<std::unique_ptr<report::ReportEngine>> loadSingleReport(int index, int recordId) const;

    static QString noSingleReportsText()
    {
        return QStringLiteral("Unable to print.\r\n\r\nThere are no single reports currently configured.");
    }
    static QString missingRecordIdText()
    {
        return QStringLiteral("Unable to print report.\r\n\r\nThe requested report is missing the required variable 'RecordId'.");
    }
    static QString configureDisabledText()
    {
        return QStringLiteral("Configuration of FastReports has been disabled until version 4.0");
    }

    // Writes a store file (the store is written by no program of the system;
    // this is the tool that makes one, for installations and tests).
    struct StoreEntry {
        TReportData record;
        QByteArray design; // the ".FR3" content; empty: no design entry
    };
    [[nodiscard]] static Result<void> writeStore(const QString &path, const QList<StoreEntry> &entries);
    // The 269-byte fixed part, the length and the trailing text of a record.
    static QByteArray encodeRecord(const TReportData &record);
    [[nodiscard]] static Result<TReportData> decodeRecord(const QByteArray &bytes);

private:
    QString m_serverDir;
    bool m_storeOpen = false;
    QList<TReportData> m_reports;
    QHash<QString, QByteArray> m_designs; // ".FR3" contents by upper-case design name
    std::shared_ptr<db::Connection> m_connection;
};

} // namespace kv::reports
