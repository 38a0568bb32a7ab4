#pragma once

// The about box without widgets, and the technical support report it sends:
// the problem the user describes, the installation's configuration (data
// link, version, contact-manager link, every GlobalSettings row) and the
// workstation. The report never carries a secret: the data link's password
// is dropped, and in the settings every value whose name or form looks like
// a password, key or token, and every sealed value, reads as asterisks.

#include "neighbours.h"

#include <supportinfo/secretmask.h>
#include <supportinfo/workstationinfo.h>

#include <launcher/launcher.h>
#include <prompter/prompter.h>

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kv {
class IKelvaroSettings;
}
namespace kv::db {
class Connection;
struct DataLink;
} // namespace kv::db
namespace kv::data {
class IUSERS;
}

namespace kv::client {


// The masking of secrets and the workstation's facts live in
// platform/supportinfo, shared with the database utility's report.
namespace secretmask = ::kv::secretmask;
using WorkstationInfo = ::kv::WorkstationInfo;

struct SupportReportInput {
    QString problem;
    QString connectionString;
    QString versionLabel;
    std::optional<ICMLinks::ModuleInfo> link;
    QString operId;
    QList<QPair<QString, QString>> settings; // GlobalSettings rows in the order read: DataKey, Data
    WorkstationInfo workstation;
    QDateTime created;
};

// The report's lines.
QStringList buildSupportReport(const SupportReportInput &input);

struct AboutContext {
    std::shared_ptr<db::Connection> connection; // required for the report
    IKelvaroSettings *settings = nullptr;       // vendor addresses
    ICMLinks *cmLinks = nullptr;
    launch::Launcher *launcher = nullptr;       // the mail client
    prompt::Prompter *prompter = nullptr;
    std::function<std::shared_ptr<data::IUSERS>()> currentUser;
    QString programVersion;                     // "5.0.0.1"
    // The problem description (the add-note dialog "Problem Details"); empty when cancelled.
    std::function<std::optional<QString>()> askProblem;
    std::function<WorkstationInfo()> workstation; // empty: WorkstationInfo::current()
    std::function<QDateTime()> clock;             // empty: now
};

// TfrmAbout's rules.
class AboutController {
public:
    explicit AboutController(AboutContext context) : m_context(std::move(context)) {}

    // "Connecting To:  <description>  Version <version>" or "Connecting To:  N/A".
    QString linkLabel() const;
    // "Version <program version>".
    QString versionLabel() const;

    QString supportAddress() const;
    QString salesAddress() const;
    // The mail messages to the vendor, handed to the mail client.
    bool mailSupport();
    bool mailSales();

    // "Submit Technical Support Information": asks for the problem, builds the
    // report and hands it to the mail client. False when cancelled or failed.
    bool submitTechnicalSupport();
    // The report for a problem text (the mail's body).
    QStringList report(const QString &problem) const;
    QString reportSubject() const;

private:
    bool compose(const QString &to, const QString &subject, const QString &body);

    AboutContext m_context;
};

} // namespace kv::client
