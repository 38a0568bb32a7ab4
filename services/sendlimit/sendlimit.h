#pragma once

#include <services/common/jobprogram.h>

#include <QString>
#include <QStringList>

namespace kv::services {

// The folders the send limiter takes from the job script's environment (it
// reads no registry and no settings): KVJOBQUEUE and KVEMAILOUTBOXDIR, both
// as stored (a trailing separator, '\' or '/').
struct SendLimitEnvironment {
    QString jobQueue;
    QString outbox;

    static SendLimitEnvironment fromProcessEnvironment();
};

// The limit argument: a whole number, anything else (or none) is 1. A
// negative number counts as 0, so that the job's count never goes below 0.
int sendLimitArgument(const QString &text);

// KvSendLimit <job file> [limit]. Lowers the job's count to the limit, empties
// the entries above it and renames their ".OUT" files back to pending ".KVE".
// The job file is changed before any message is renamed: a message is never
// pending while a job still lists it. Always 0 (the job script goes on).
int runKvSendLimit(const QStringList &arguments, const SendLimitEnvironment &environment, JobProgramFrame &frame);

} // namespace kv::services
