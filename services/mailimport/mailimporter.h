#pragma once

#include <services/common/jobprogram.h>

#include <QString>
#include <QStringList>

namespace kv::db {
class Connection;
}

namespace kv::services {

struct MailImportEnvironment {
    QString serverDir;                 // ends with '/'
    db::Connection *database = nullptr; // the frame's connection
    int dropLockWaitMs = 10 * 60 * 1000; // how long to wait while a fetcher fills the drop
};

// KvMailImport: moves every fetched message of the mail drop into the Inbox,
// records it in EMAILINBOX and lists it in the job file for the splitter.
// A drop file is deleted only after its Inbox copy is complete, its row is
// written and it is listed; a run that ends earlier leaves it to the next run,
// which finds its copy and updates the same row. An Inbox file or row of the
// same base name that holds another message is never replaced: the message
// gets a free name instead (inboxname.h). The run holds the drop's
// lock, so importers never work on one drop at once. Returns the exit code.
int runMailImport(const QStringList &arguments, JobProgramFrame &frame, const MailImportEnvironment &environment);

} // namespace kv::services
