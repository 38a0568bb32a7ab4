#include "escalation.h"

#include <common/crashreport.h>
#include <common/udKelvaro.h>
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
            auto data = TMainData::create(
                registry, TMainData::Database::Open,
                QStringLiteral("Unable to run escalation from this machine.  Please install a Kelvaro client first"));
            if (!data) {
                showStartupError(data.error());
                return 1;
            }
            JobProgramFrame frame(console, SchedulerNotifier::forServerDir(data.value()->ServerDir()));
            kv::escalate::EscalateOptions options;
            options.serverDir = data.value()->ServerDir();
            options.connection = std::shared_ptr<kv::db::Connection>(data.value()->KelvaroDatabase(),
                                                                     [](kv::db::Connection *) {});
            return kv::escalate::runKvEscalate(arguments, options, frame);
        },
        CrashReport::BugReportFile);
}
