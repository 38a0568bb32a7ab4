#pragma once

// Demo data: a small, living help desk in a new database, made from a fixed
// seed so that two runs give the same rows. `scale` multiplies the number of
// contacts, inquiries, mails and known issues (1 for a demo, larger for
// benchmarks). The demo operators get the password given (the supervisor's
// first password), stored as a hash like every password.

#include <core/result.h>

#include <QString>
#include <QStringList>

namespace kv::db {
class Connection;
}
namespace kv::registry {
class Registry;
}

namespace kv::newdb {

struct DemoDataOptions {
    int scale = 1;
    quint32 seed = 20261217;
    QString operatorPassword; // required
    // Files the first demo hot tips link as attachments, one each (may be empty).
    QStringList tipAttachments;
    // The post office Inbox folder the inbox rows' message files (and their
    // ".ATT" archives) are written to; empty: the rows only.
    QString inboxFolder;
};

// What was added, for the tool's report.
struct DemoDataSummary {
    int operators = 0;
    int contacts = 0;
    int inquiries = 0;
    int timeLogs = 0;
    int tasks = 0;
    int mails = 0;
    int hotTips = 0;
    int knownIssues = 0;
};

// Fills a new database (made by createSchema) in one transaction.
Result<DemoDataSummary> fillDemoData(db::Connection &connection, const DemoDataOptions &options);

// The demo operators' ids, their department and whether they supervise.
struct DemoOperator {
    const char *operId;
    const char *name;
    const char *deptId;
    bool supervisor;
    bool tabHistory;
};
const QList<DemoOperator> &demoOperators();

// Makes `folder` a server folder for the database of an existing data link
// (a PostgreSQL server, say): the sub-folders, Configuration/KvConfig.udl for
// the programs of the server folder and Programs/KvClient.udl for the client,
// each written with its password sealed under a key beside it. With a
// registry, its ServerDir names the folder. Returns the client's data link.
Result<QString> attachServerFolder(const QString &folder, const QString &udlPath, kv::registry::Registry *registry);

// Writes a data link again with its password sealed under the key file beside
// it (made when missing), so no password stays in the clear.
Result<void> sealDataLink(const QString &udlPath);

} // namespace kv::newdb
