#include "checksent.h"

#include <common/crashreport.h>
#include <common/schedulernotices.h>
#include <common/udKelvaro.h>
#include <db/connection.h>
#include <notify/notifiers.h>
#include <registry/iniregistry.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    using namespace kv::services;
    QCoreApplication app(argc, argv);
    Console console;
    const QStringList arguments = programArguments(argc, argv);
    return runJobProgram(
        console,
        [&] {
            const kv::registry::IniRegistry registry;
            auto data = TMainData::create(registry, TMainData::Database::None, NoServerConfigureMessage);
            if (!data) {
                showStartupError(data.error());
                return 1;
            }
            const QString serverDir = data.value()->ServerDir();
            JobProgramFrame frame(console, SchedulerNotifier::forServerDir(serverDir));
            frame.setJobType(JobTypeEmailOut);
            CheckSentOptions options;
            options.serverDir = serverDir;
            options.openDatabase = [serverDir] { return kv::db::Connection::openUdl(TMainData::udlPath(serverDir)); };
            return runKvCheckSent(arguments, options, frame);
        },
        CrashReport::BugReportFile);
}
