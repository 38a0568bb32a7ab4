/*
 * Runs the mail import inside runJobProgram, with a callback that creates the data module, the job
 * frame and the environment in that order.
 */
#include "mailimporter.h"

#include <common/crashreport.h>
#include <common/udKelvaro.h>
#include <registry/iniregistry.h>

#include <QCoreApplication>

using namespace kv::services;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Console console;
    return runJobProgram(
        console,
        [&] {
            const kv::registry::IniRegistry registry;
            auto data = TMainData::create(registry, TMainData::Database::Open, NoServerConfigureMessage);
            if (!data) {
                // Without a data module there is no frame yet, so the failure is reported directly
                // and the callback ends with 1.
                if (data.error() == NoServerConfigureMessage)
                    showStartupError(NoServerConfigureMessage);
                else
                    console.writeLine(data.error());
                return 1;
            }
            // The environment points to the data module's connection; `data` is a local of the
            // callback and so outlives the import.
            JobProgramFrame frame(console, SchedulerNotifier::forServerDir(data.value()->ServerDir()));
            MailImportEnvironment environment;
            environment.serverDir = data.value()->ServerDir();
            environment.database = data.value()->KelvaroDatabase();
            return runMailImport(QCoreApplication::arguments().mid(1), frame, environment);
        },
        CrashReport::BugReportFile);
}
