#include "sendlimit.h"

#include <services/common/jobfile.h>
#include <services/common/jobfilenames.h>
#include <services/common/postoffice.h>
#include <fs/fileops.h>
#include <fs/storedpath.h>

#include <QFileInfo>

namespace kv::services {

namespace k = jobkeys;

SendLimitEnvironment SendLimitEnvironment::fromProcessEnvironment()
{
    return {qEnvironmentVariable("KVJOBQUEUE"), qEnvironmentVariable("KVEMAILOUTBOXDIR")};
}

int sendLimitArgument(const QString &text)
{
    bool ok = false;
    const int limit = text.trimmed().toInt(&ok);
    if (!ok)
        return 1;
    return limit < 0 ? 0 : limit;
}

namespace {

// Renames the ".OUT" file of each cut message back to pending ".KVE"; a
// missing file is not reported. The folder is listed once for all of them:
// thousands of cut messages never list it thousands of times.
void handBack(const QString &outbox, const QStringList &cut)
{
    fs::FolderNames names(outbox);
    for (const QString &name : cut) {
        if (!isBareFileName(name))
            continue;
        if (const auto source = names.find(name + ext::InJob))
            (void)fs::renameWithin(names, *source, name + ext::Pending);
    }
}

} // namespace

int runKvSendLimit(const QStringList &arguments, const SendLimitEnvironment &environment, JobProgramFrame &frame)
{
    Console &console = frame.console();
    frame.banner({QStringLiteral("KvSendLimit ") + versionLine(programVersion())});

    const QString jobName = arguments.value(0);
    // The queue folder and the name are joined as they stand; the name must
    // still be a bare file name so that the argument cannot reach elsewhere.
    const QString queue = fs::withTrailingSeparator(fs::localPathFromStored(environment.jobQueue));
    const auto jobPath = environment.jobQueue.trimmed().isEmpty()
                             ? Result<QString>(makeError(QStringLiteral("KVJOBQUEUE is not set")))
                             : locateJobFile(queue, jobName);
    if (jobName.isEmpty() || !jobPath) {
        console.setColour(ConsoleColour::LightRed);
        frame.SendToScheduler(QStringLiteral("KvSendLimit Error: Missing Job file"), 0);
        return 0;
    }

    const int limit = sendLimitArgument(arguments.value(1));
    console.setColour(ConsoleColour::Cyan);
    console.writeLine(QStringLiteral("Processing Job: ") + jobName);
    console.writeLine(QStringLiteral("Limiting send e-mail count to ") + QString::number(limit));
    frame.SendToScheduler(QStringLiteral("KVSENDLIMIT : %1 (%2)").arg(jobName).arg(limit), 0);

    JobFile job(*jobPath);
    // Messages cut from the list go back to pending in the Out folder; without
    // that folder they could not, and would wait as ".OUT" in no job at all,
    // so the list is then left as it is.
    const QString outbox = environment.outbox.trimmed().isEmpty()
                               ? QString()
                               : fs::withTrailingSeparator(fs::localPathFromStored(environment.outbox));
    const bool outboxFound = !outbox.isEmpty() && QFileInfo(outbox).isDir();
    if (job.type().compare(k::EmailSend, Qt::CaseInsensitive) == 0) {
        const int count = job.messageCount();
        if (limit < count && !outboxFound) {
            frame.SendToScheduler(QStringLiteral("KvSendLimit Error: KVEMAILOUTBOXDIR does not name the Out folder; "
                                                 "the job is not limited"),
                                  LogLevelError);
        } else if (limit < count) {
            // One write cuts the list; the names it took off are exactly the
            // entries the job no longer reaches, so only they go back to
            // pending. When the write fails nothing was cut and they stay.
            const auto cut = job.limitMessages(limit);
            if (!cut) {
                frame.SendToScheduler(QStringLiteral("KvSendLimit Error: ") + cut.error(), LogLevelError);
            } else {
                handBack(outbox, *cut);
                frame.SendToScheduler(QStringLiteral("Limited outbound email job to %1 email messages.").arg(limit), 0);
            }
        }
    }
    console.setColour(ConsoleColour::LightGrey);
    return 0;
}

} // namespace kv::services
