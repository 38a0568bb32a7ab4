#include "smtpjob.h"

#include <common/crashreport.h>
#include <common/schedulernotices.h>
#include <common/udKelvaro.h>
#include <notify/notifiers.h>
#include <registry/iniregistry.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    using namespace kv::services;
    QCoreApplication app(argc, argv); // the TLS backend needs an application object
    Console console;
    const QStringList arguments = programArguments(argc, argv);
    return runJobProgram(
        console,
        [&] {
            const kv::registry::IniRegistry registry;
            auto data = TMainData::create(registry, TMainData::Database::None, NoServerRunMessage);
            if (!data) {
                showStartupError(data.error());
                return 1;
            }
            JobProgramFrame frame(console, SchedulerNotifier::forServerDir(data.value()->ServerDir()));
            frame.setJobType(JobTypeEmailOut);
            SmtpJobOptions options;
            options.serverDir = data.value()->ServerDir();
            options.revealPassword = secretRevealerFor(options.serverDir);
            return runKvSmtp(arguments, options, frame);
        },
        CrashReport::None);
}
