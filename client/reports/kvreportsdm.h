#pragma once

#include <report/pagemodel.h>
#include <reportcatalogue/reportcatalogue.h>

#include <core/formatsettings.h>
#include <core/result.h>

#include <QDomElement>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kv::db {
class Connection;
}
namespace kv::registry {
class Registry;
}

namespace kv::client::reports {

// One report item of the Reports menu.
struct ReportMenuItem {
    QString caption;
    int image = 32;     // 33 for the outside engine "kvcrxi", 34 for "Configure"
    int node = -1;      // index into nodes(); -1 for "Configure"
    bool configure = false;
};

// Runs a program and waits until it ends.
using WaitingRunner = std::function<Result<int>(const QString &program, const QStringList &arguments)>;

// The client's side of the report catalogue (TKvReportsDm) without widgets:
// which reports the Reports menu offers, the parameter files, running a
// report in the built-in engine or an outside program, and single-record
// printouts. The menu widget and the parameters dialog sit on top of it.
class TKvReportsDm {
public:
    TKvReportsDm(std::shared_ptr<db::Connection> connection, const registry::Registry &registry);

    void SetServerDir(const QString &path);
    QString cataloguePath() const { return m_cataloguePath; }
    bool ConfigExists() const;
    // The user's local folder of parameter files.
    void setExchangeFolder(const QString &folder) { m_exchangeFolder = folder; }
    void setRunner(WaitingRunner runner) { m_runner = std::move(runner); }
    void setFormatSettings(const FormatSettings &fs) { m_formats = fs; }

    // The report items in catalogue order, and "Configure" last for
    // supervisors. A catalogue without engines is the error
    // "Missing engine configuration in KVREPORTS.XML".
    [[nodiscard]] Result<QList<ReportMenuItem>> BuildMenu(bool isSupervisor);
    QDomElement node(int index) const { return m_nodes.value(index); }
    // name=path of the installed outside engines.
    const QList<QPair<QString, QString>> &installedEngines() const { return m_engines; }

    QString parameterFile(const QString &id) const;
    [[nodiscard]] Result<void> writeParameterFile(const QString &id, const QString &text) const;

    // Runs a report with a values text: the parameter file is written; the
    // built-in engine returns the prepared pages to preview, an outside
    // program is started with "<id> PREVIEW" and waited for (no pages).
    [[nodiscard]] Result<std::optional<report::PageModel>> runReport(const QDomElement &report, const QString &values);

    // The reports for a single-record printout ("B" known issue, "I"
    // inquiry, "R" RMA; any case); the error is the message to show.
    [[nodiscard]] Result<QList<QDomElement>> singleReports(QChar kind);
    // Runs a single-record report for one record, as the user.
    [[nodiscard]] Result<std::optional<report::PageModel>> printSingle(const QDomElement &report, const QString &user,
                                                                       int recordId);

    // The report manager's program in the server folder.
    QString reportManagerProgram() const;

private:
    QString enginePath(const QString &engine) const;

    std::shared_ptr<db::Connection> m_connection;
    const registry::Registry &m_registry;
    QString m_serverDir;
    QString m_cataloguePath;
    QString m_exchangeFolder;
    WaitingRunner m_runner;
    FormatSettings m_formats;
    kv::reports::ReportCatalogue m_catalogue;
    QList<QDomElement> m_nodes;
    QList<QPair<QString, QString>> m_engines;
};

inline QString missingEngines() { return QStringLiteral("Missing engine configuration in KVREPORTS.XML"); }
inline QString noSingleReports()
{
    return QStringLiteral("Unable to print.\r\n\r\nThere are no single reports currently configured.");
}

} // namespace kv::client::reports
