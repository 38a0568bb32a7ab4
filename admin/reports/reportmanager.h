#pragma once

#include <reportcatalogue/reportcatalogue.h>

#include <core/result.h>

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kv::db {
class Connection;
}
namespace kv::prompt {
class Prompter;
}
namespace kv::registry {
class Registry;
}

namespace kv::reports {

// One usable engine of the catalogue (tReportEngine).
struct tReportEngine {
    QString Name;
    QString Caption;
    bool AllowDesign = false;
    bool AllowParams = false;
    bool AllowPreview = false;
    bool AllowPrint = false;
    QString Driver; // the program of an outside engine; empty when not installed
};

// A node of the report tree: a group (a section) or a report in it.
struct ReportNode {
    bool group = false;
    int type = 0; // 0 main menu, 1 single inquiry, 2 single RMA, 3 single known issue
    QString text;
    QDomElement element;
};

// The buttons of the main page.
struct ReportButtons {
    bool remove = false, edit = false, moveUp = false, moveDown = false;
    bool designer = false, parameters = false, preview = false;
    bool designerVisible = false;
};

// The values of the report page ("New Report" / "Edit Report").
struct ReportPage {
    QString caption;
    bool newReport = true;
    QString engine; // empty: none chosen
    bool engineEnabled = true;
    int type = -1;  // -1: none chosen
    bool typeEnabled = true;
    QString name;
    QString fileName;
    QString title;
    bool isPrivate = false;
    bool enabled = true;
    bool fileNameReadOnly = false;
};

// Runs a program and waits until it ends (an outside report engine).
using ProgramRunner = std::function<Result<int>(const QString &program, const QStringList &arguments)>;
ProgramRunner waitingProgramRunner();

// The rules of the report manager KvReports without its window: the login,
// the report tree over the catalogue, the report page, the parameter list
// and the exchange with outside engines. The built-in engine's operations
// (design, preview, reload) are in ReportsEngineModule.
class ReportManager {
public:
    ReportManager(QString serverDir, std::shared_ptr<db::Connection> connection, const registry::Registry &registry,
                  prompt::Prompter &prompter);

    QString ServerDir() const { return m_serverDir; }
    QString cataloguePath() const;
    // The user's local folder for exchange files (created when missing).
    void setExchangeFolder(const QString &folder) { m_exchangeFolder = folder; }
    QString exchangeFolder() const { return m_exchangeFolder; }
    void setProgramRunner(ProgramRunner runner) { m_runner = std::move(runner); }

    // Supervisors and operators with the report right may log in; the
    // password is checked against its Argon2id hash. On failure the error
    // message has been shown and false is returned.
    bool login(const QString &userId, const QString &password);
    // A login already proven (a ticket from the client) for this user id.
    bool loginVerified(const QString &userId);

    // --- report tree
    void loadTree();
    QList<ReportNode> &groups() { return m_groups; }
    QList<QList<ReportNode>> &reports() { return m_reports; } // per group
    const QList<tReportEngine> &engines() const { return m_engines; }
    const tReportEngine *engine(const QString &name) const;
    bool modified() const { return m_modified; }
    ReportCatalogue &catalogue() { return m_catalogue; }
    // The buttons for a focused node: (group index, report index or -1), or nothing (-1, -1).
    ReportButtons buttons(int group, int report) const;

    // --- report page
    ReportPage addReport(int focusedType) const;
    [[nodiscard]] Result<ReportPage> editReport(int group, int report) const;
    static bool okEnabled(const ReportPage &page);
    // Applies the page to a new or the edited report; "Unable to locate report type" for a type without group.
    [[nodiscard]] Result<void> acceptReport(const ReportPage &page, int group = -1, int report = -1);
    bool removeReport(int group, int report); // asks first
    void moveReport(int group, int report, int delta);

    // --- parameters page
    QString parametersHeader(int group, int report) const;
    // Saves the catalogue and fills the parameter list from the report.
    [[nodiscard]] Result<void> openParameters(int group, int report);
    QList<ReportParameter> &parameterRows() { return m_rows; }
    // Outside engines: runs the program with "PARAMS" and appends new definitions.
    void reloadOutsideParameters(const QDomElement &report);
    bool deleteParameter(int row); // asks first
    void moveParameter(int row, int delta);
    void saveParameters(QDomElement report);

    // Outside engines: the values text goes to the exchange file and the
    // program runs with "<id> PREVIEW".
    [[nodiscard]] Result<void> previewOutside(const QDomElement &report, const QString &values);
    QString exchangeFile(const QString &id) const;

    [[nodiscard]] Result<void> saveCatalogue();
    // Called when the window closes: writes the catalogue only when modified.
    [[nodiscard]] Result<void> close();

    static QString dataTypeCaption(const QString &dataType);

private:
    QString m_serverDir;
    std::shared_ptr<db::Connection> m_connection;
    const registry::Registry &m_registry;
    prompt::Prompter &m_prompter;
    ProgramRunner m_runner;
    QString m_exchangeFolder;
    ReportCatalogue m_catalogue;
    QList<tReportEngine> m_engines;
    QList<ReportNode> m_groups;
    QList<QList<ReportNode>> m_reports;
    QList<ReportParameter> m_rows;
    bool m_modified = false;
    QString m_user;
};

namespace managertexts {
inline QString title() { return QStringLiteral("Kelvaro Reports Configuration"); }
inline QString loginFailed()
{
    return QStringLiteral("Unable to login.\r\n\r\nOnly supervisor accounts are allowed to change report configuration.");
}
inline QString noServer()
{
    return QStringLiteral("Unable to configure reports from this machine.  Please install a Kelvaro client first");
}
inline QString noReportType() { return QStringLiteral("Unable to locate report type"); }
inline QString confirmRemove() { return QStringLiteral("Are you sure you wish to remove the selected report?  "); }
inline QString confirmDeleteParameter() { return QStringLiteral("Are you sure you wish to delete the selected parameter?"); }
QString previewNotInstalled(const QString &engine);
QString paramsNotInstalled(const QString &engine);
inline QString noParameterFile() { return QStringLiteral("Unable to retrieve parameters from the reporting engine."); }
inline QString noParameters() { return QStringLiteral("No parameters were returned from the reporting engine."); }
} // namespace managertexts

} // namespace kv::reports
