#include "sendlimit.h"

#include <common/jobfile.h>
#include <common/jobfilenames.h>
#include <common/postoffice.h>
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
            // The names above the limit, read before the list is cut.
            QStringList cut;
            for (int n = limit + 1; n <= count; ++n)
                cut << job.ini().readString(k::Email, k::MsgPrefix + QString::number(n), QString());
            const auto limited = job.limitMessages(limit);
            const bool countLowered = job.messageCount() <= limit;
            if (!limited) {
                frame.SendToScheduler(QStringLiteral("KvSendLimit Error: ") + limited.error(), LogLevelError);
            }
            // Only messages the job no longer reaches go back to pending;
            // when the count could not be lowered they stay in this job.
            if (countLowered) {
                const MessageFolder out(outbox);
                for (const QString &name : cut)
                    if (isBareFileName(name))
                        (void)out.changeState(name, ext::InJob, ext::Pending); // a missing file is not reported
                frame.SendToScheduler(QStringLiteral("Limited outbound email job to %1 email messages.").arg(limit), 0);
            }
        }
    }
    console.setColour(ConsoleColour::LightGrey);
    return 0;
}

} // namespace kv::services
