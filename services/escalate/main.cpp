/*
 * Starts the escalation run: runServerJobProgram supplies the data module and the job frame, and
 * the callback turns them into options for runKvEscalate and hands back its result.
 */
#include "escalation.h"

#include <services/common/serverjobprogram.h>
#include <notify/notifiers.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    using namespace kv::services;
    QCoreApplication app(argc, argv);
    Console console;
    const QStringList arguments = programArguments(argc, argv);
    return runServerJobProgram(
        console,
        {TMainData::Database::Open,
         QStringLiteral("Unable to run escalation from this machine.  Please install a Kelvaro client first"),
         CrashReport::BugReportFile},
        [&](TMainData &data, JobProgramFrame &frame) {
            // The clock keeps its default, the current system time, and beforeEscalate stays
            // unset. The connection's shared pointer has an empty deleter, so dropping the last
            // copy closes nothing.
            kv::escalate::EscalateOptions options;
            options.serverFolder = data.serverFolder();
            // The data module owns the connection for the whole run.
            options.connection = std::shared_ptr<kv::db::Connection>(data.KelvaroDatabase(), [](kv::db::Connection *) {});
            return kv::escalate::runKvEscalate(arguments, options, frame);
        });
}
