#pragma once

// Demo data: a small, living help desk in a new database, made from a fixed
// seed so that two runs give the same rows. `scale` multiplies the number of
// contacts, inquiries, mails and known issues (1 for a demo, larger for
// benchmarks). The demo operators get the password given (the supervisor's
// first password), stored as a hash like every password.

#include <core/result.h>

#include <QString>

namespace kv::db {
class Connection;
}

namespace kv::newdb {

struct DemoDataOptions {
    int scale = 1;
    quint32 seed = 20261217;
    QString operatorPassword; // required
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

} // namespace kv::newdb
