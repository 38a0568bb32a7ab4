/*
 * Runs the mail fetcher as a program: the server folder comes from the registry data and feeds
 * both the scheduler notifier and the fetcher's environment.
 */
#include "pop3fetcher.h"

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
            auto data = TMainData::create(registry, TMainData::Database::None, NoServerRunMessage);
            if (!data) {
                // No frame exists yet, so the failure is shown directly and the body returns 1.
                showStartupError(NoServerRunMessage);
                return 1;
            }
            const QString serverDir = data.value()->ServerDir();
            JobProgramFrame frame(console, SchedulerNotifier::forServerDir(serverDir));
            Pop3Environment environment;
            environment.serverDir = serverDir;
            environment.revealSecret = secretRevealerFor(serverDir);
            // Drops the program name, leaving the job's own arguments.
            return runPop3Fetcher(QCoreApplication::arguments().mid(1), frame, environment);
        },
        CrashReport::None);
}
