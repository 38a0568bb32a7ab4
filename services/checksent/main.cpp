/*
 * Hands runServerJobProgram a body that sets the job type, fills CheckSentOptions from the
 * TMainData it is given, and returns the result of runKvCheckSent.
 */
#include "checksent.h"

#include <services/common/serverjobprogram.h>
#include <services/common/schedulernotices.h>
#include <db/connection.h>
#include <notify/notifiers.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    using namespace kv::services;
    QCoreApplication app(argc, argv);
    Console console;
    const QStringList arguments = programArguments(argc, argv);
    return runServerJobProgram(
        console, {TMainData::Database::None, NoServerConfigureMessage, CrashReport::BugReportFile},
        [&](TMainData &data, JobProgramFrame &frame) {
            frame.setJobType(JobTypeEmailOut);
            CheckSentOptions options;
            options.serverDir = data.ServerDir();
            // The closure keeps its own copy of the folder, and a connection is opened at each
            // call, not here.
            options.openDatabase = [serverFolder = data.serverFolder()] {
                return kv::db::Connection::openUdl(TMainData::udlPath(serverFolder));
            };
            return runKvCheckSent(arguments, options, frame);
        });
}
