/*
 * Runs the mail import inside runServerJobProgram, whose data module supplies the server folder
 * and the database connection; the program name is dropped, so the job file argument comes first.
 */
#include "mailimporter.h"

#include <services/common/serverjobprogram.h>

#include <QCoreApplication>

using namespace kv::services;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Console console;
    return runServerJobProgram(
        console, {TMainData::Database::Open, NoServerConfigureMessage, CrashReport::BugReportFile},
        [&](TMainData &data, JobProgramFrame &frame) {
            MailImportEnvironment environment;
            environment.serverDir = data.ServerDir();
            environment.database = data.KelvaroDatabase();
            return runMailImport(QCoreApplication::arguments().mid(1), frame, environment);
        });
}
